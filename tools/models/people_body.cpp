// The people's shared skeleton and body parts, written the same for every person and dancer.
#include "people_body.h"

#include "generator_support.h"

#include <sstream>

namespace gen::people {

namespace {

// Pivots are for the adult at k = 1 and in model space, not relative to the parent: forearm_l
// stands at z 100 although its parent arm_l is at 122. To move a limb, change each joint down its
// chain.
struct Joint {
    const char* name;
    const char* parent;
    float x, y, z;
};

// Parents stand before their children, and Skeleton keeps this order in the text. The shapes, tags
// and clips name these joints as plain strings, so a renamed joint has to be renamed in all of
// them. The left side is +x.
const Joint kJoints[] = {
    {"root", nullptr, 0, 0, 0},        {"hips", "root", 0, 0, 80},       {"spine", "hips", 0, 0, 95},
    {"chest", "spine", 0, 0, 112},     {"neck", "chest", 0, 0, 126},     {"head", "neck", 0, 0, 132},
    {"arm_l", "chest", 20, 0, 122},    {"forearm_l", "arm_l", 22, 0, 100}, {"hand_l", "forearm_l", 23, 0, 80},
    {"arm_r", "chest", -20, 0, 122},   {"forearm_r", "arm_r", -22, 0, 100}, {"hand_r", "forearm_r", -23, 0, 80},
    {"leg_l", "hips", 9, 0, 80},       {"shin_l", "leg_l", 9, 0, 42},    {"foot_l", "shin_l", 9, 0, 8},
    {"leg_r", "hips", -9, 0, 80},      {"shin_r", "leg_r", -9, 0, 42},   {"foot_r", "shin_r", -9, 0, 8},
};

// A point of the adult's body at the figure's scale.
struct Scaled {
    // Applied by operator() to all three numbers. A lone radius or height does not pass through
    // it, so such values carry their own "* k" below; one without it would stay adult-sized on a
    // child.
    float k;
    // Serves positions as well as sizes and radii, since both scale about the origin between the
    // feet. At k = 0.7 the shoulder (20, 0, 122) becomes (14, 0, 85.4).
    std::string operator()(float x, float y, float z) const { return F(x * k) + " " + F(y * k) + " " + F(z * k); }
};

} // namespace

// Only the pivots shrink with k; names and parents stay the same, which lets one clip text drive a
// child and an adult. At k = 0.7 the hips land at z 56.
std::string Skeleton(float k)
{
    const Scaled P{k};
    std::ostringstream s;
    for (const Joint& j : kJoints) {
        s << "joint " << j.name;
        // The root has a null parent and gets no parent clause; streaming the null pointer would
        // be undefined behaviour.
        if (j.parent)
            s << " parent " << j.parent;
        s << " pivot " << P(j.x, j.y, j.z) << "\n";
    }
    return s.str();
}

// Writes three meshes: coat, legs and shoes. A shape belongs to the last "mesh" line before it, so
// the order of these blocks decides each shape's material. Every shape is tied to one joint, and
// neighbours meet or overlap at the joints to hide the seams.
std::string Clothes(float k, const std::string& coatMaterial, const std::string& legsMaterial, bool skirt)
{
    const Scaled P{k};
    std::ostringstream s;
    // A rounded chest and belly, shoulders and sleeves, a collar at the neck.
    s << "mesh coat material " << coatMaterial << "\n"
      << "sphere center " << P(0, 0, 111) << " radius " << P(16.5f, 10.5f, 17) << " rings 6 segments 12 joint chest\n"
      << "cylinder center " << P(0, 0, 98) << " radius " << F(13.5f * k) << " top " << F(15.5f * k) << " height "
      << F(18 * k) << " segments 12 joint spine\n"
      << "sphere center " << P(0, 0, 89) << " radius " << P(14.5f, 9.5f, 8) << " rings 4 segments 12 joint spine\n"
      << "cylinder center " << P(0, 0, 126) << " radius " << F(7 * k) << " top " << F(5.5f * k) << " height "
      << F(4 * k) << " segments 10 joint chest\n";
    // Mirrors one arm by the sign of x, right first. The upper sleeve, centred at 111 and 22 high,
    // spans z 100 to 122, exactly elbow to shoulder; the lower one runs from 81.5 to 100.5 and so
    // overlaps it slightly.
    for (int side = -1; side <= 1; side += 2) {
        // Positive x must give "l", as in kJoints; swapped, each sleeve would follow the opposite
        // arm.
        const char* lr = side > 0 ? "l" : "r";
        s << "sphere center " << P(19.0f * side, 0, 121) << " radius " << P(6, 6, 5.5f)
          << " rings 4 segments 8 joint arm_" << lr << "\n"
          << "cylinder center " << P(21.0f * side, 0, 111) << " radius " << F(4.8f * k) << " height " << F(22 * k)
          << " segments 8 joint arm_" << lr << "\n"
          << "cylinder center " << P(22.5f * side, 0, 91) << " radius " << F(4.2f * k) << " height " << F(19 * k)
          << " segments 8 joint forearm_" << lr << "\n";
    }
    s << "mesh legs material " << legsMaterial << "\n"
      << "box center " << P(0, 0, 79) << " size " << P(28, 18, 8) << " joint hips\n";
    // Thigh and shin fill the gaps between the pivots: z 42 to 80 and 8 to 42. The foot box covers
    // 0 to 8 and is shifted to y -4, so the toes point the way the figure faces.
    for (int side = -1; side <= 1; side += 2) {
        const char* lr = side > 0 ? "l" : "r";
        s << "cylinder center " << P(9.0f * side, 0, 61) << " radius " << F(6 * k) << " height " << F(38 * k)
          << " segments 8 joint leg_" << lr << "\n"
          << "cylinder center " << P(9.0f * side, 0, 25) << " radius " << F(5 * k) << " height " << F(34 * k)
          << " segments 8 joint shin_" << lr << "\n"
          << "box center " << P(9.0f * side, -4, 4) << " size " << P(9, 17, 8) << " joint foot_" << lr << "\n";
    }
    // Written while the legs mesh is still current, so the skirt takes the legs material. It hangs
    // from z 82 to 54 on the hips joint alone and does not bend with the thighs.
    if (skirt)
        s << "cylinder center " << P(0, 0, 68) << " radius " << F(21 * k) << " top " << F(15 * k) << " height "
          << F(28 * k) << " segments 12 joint hips\n";
    // Shoes over the feet, and a belt where the coat meets the trousers.
    s << "mesh shoes material people_shoes.mom\n";
    // Each shoe is a little larger than its foot box on every side (10.5 x 19 x 8.6 around 9 x 17
    // x 8), so the foot stays hidden inside.
    for (int side = -1; side <= 1; side += 2)
        s << "box center " << P(9.0f * side, -4.5f, 4) << " size " << P(10.5f, 19, 8.6f) << " joint foot_"
          << (side > 0 ? "l" : "r") << "\n";
    // The belt comes after the shoes line on purpose: it joins that mesh and shares the shoe
    // material. A skirted figure has none.
    if (!skirt)
        s << "cylinder center " << P(0, 0, 83) << " radius " << F(14.8f * k) << " height " << F(3.5f * k)
          << " segments 12 joint hips\n";
    return s.str();
}

// Writes four meshes: skin, eyes, pupils and mouth. Only the first uses the given material; the
// face refers to fixed names that the calling tool has to create.
std::string Skin(float k, const std::string& material, bool boxHead)
{
    const Scaled P{k};
    std::ostringstream s;
    s << "mesh skin material " << material << "\n";
    // The box spans z 132 to 152, starting at the head's pivot. It has no nose, and the ears are
    // left out further down.
    if (boxHead)
        s << "box center " << P(0, 0, 142) << " size " << P(22, 20, 20) << " joint head\n";
    else
        s << "sphere center " << P(0, 0, 141) << " radius " << P(11, 11, 12) << " rings 6 segments 10 joint head\n"
          << "sphere center " << P(0, -11, 140) << " radius " << P(2.5f, 2.5f, 2.5f)
          << " rings 3 segments 6 joint head\n";
    for (int side = -1; side <= 1; side += 2)
        s << "sphere center " << P(23.0f * side, 0, 78) << " radius " << P(4.5f, 4.5f, 4.5f)
          << " rings 3 segments 6 joint hand_" << (side > 0 ? "l" : "r") << "\n";
    // Reaches from z 125 to 133, past both the neck pivot at 126 and the head pivot at 132, so no
    // gap opens when the head nods.
    s << "cylinder center " << P(0, 0, 129) << " radius " << F(4.5f * k) << " height " << F(8 * k)
      << " segments 8 joint neck\n";
    if (!boxHead)
        for (int side = -1; side <= 1; side += 2)
            s << "sphere center " << P(11.0f * side, 0, 141) << " radius " << P(2, 3, 3.5f)
              << " rings 3 segments 6 joint head\n"; // the ears
    // The face, towards -y: the whites of the eyes, the pupils looking ahead, and the mouth.
    const float front = boxHead ? -10.0f : -10.1f;
    // The front value is the depth of the face: y -10 is the box's front side, and -10.1 lies just
    // outside the round head at eye height. Eyes, pupils and mouth are placed from it, so changing
    // a head's depth means changing it too.
    s << "mesh eyes material people_eye_white.mom\n";
    for (int side = -1; side <= 1; side += 2)
        s << "sphere center " << P(4.2f * side, front, 143.5f) << " radius " << P(2.7f, 1.3f, 3.1f)
          << " rings 4 segments 8 joint head\n";
    s << "mesh pupils material people_eye.mom\n";
    // Pupils sit 1 further forward but are thinner: on the round head they reach y -11.9 against
    // -11.4 for the whites, so they show in front by 0.5.
    for (int side = -1; side <= 1; side += 2)
        s << "sphere center " << P(4.2f * side, front - 1.0f, 143.2f) << " radius " << P(1.5f, 0.8f, 1.9f)
          << " rings 3 segments 6 joint head\n";
    s << "mesh mouth material people_mouth.mom\n"
      << "box center " << P(0, front + 0.3f, 135.5f) << " size " << P(6.5f, 1.6f, 1.5f) << " joint head\n";
    return s.str();
}

// Has no "mesh" line of its own. The caller must write one just before, or the hair would join
// whichever mesh came last.
std::string Hair(float k)
{
    const Scaled P{k};
    // The hair over the crown and the back of the head, a fringe over the forehead, and the eyebrows.
    std::string s = "sphere center " + P(0, 3, 146) + " radius " + P(11.6f, 11.2f, 9) +
                    " rings 5 segments 10 joint head\n" + "sphere center " + P(0, 4, 139) + " radius " +
                    P(11.4f, 8.5f, 9) + " rings 5 segments 10 joint head\n" + "sphere center " + P(0, -7.2f, 151) +
                    " radius " + P(8.5f, 4, 2.6f) + " rings 4 segments 8 joint head\n";
    // The brows start at z 146.95, just above the whites of the eyes, which end at 146.6.
    for (int side = -1; side <= 1; side += 2)
        s += "box center " + P(4.3f * side, -10.4f, 147.6f) + " size " + P(5, 1.6f, 1.3f) + " joint head\n";
    return s;
}

// Like Hair, it relies on the caller's mesh line. Each rod spans z 152 to 164, and the ball
// centred at 165 covers its tip.
std::string Antennae(float k)
{
    const Scaled P{k};
    std::ostringstream s;
    for (int side = -1; side <= 1; side += 2)
        s << "cylinder center " << P(5.0f * side, 0, 158) << " radius " << F(1 * k) << " height " << F(12 * k)
          << " segments 4 joint head\nsphere center " << P(5.0f * side, 0, 165) << " radius " << P(2.5f, 2.5f, 2.5f)
          << " rings 3 segments 6 joint head\n";
    return s.str();
}

// Also without a mesh line, so a hat takes the material of the mesh before it. Hat::None gives an
// empty string, which callers can append unconditionally.
std::string HatShapes(float k, Hat hat)
{
    const Scaled P{k};
    std::ostringstream s;
    // There is no default case: a new Hat value without a case here would yield no shapes and no
    // error.
    switch (hat) {
    // The brim lies at z 150 to 152, and the crown begins at 151.5 inside it, so the two join
    // without a gap.
    case Hat::Cowboy:
        s << "cylinder center " << P(0, 0, 151) << " radius " << F(20 * k) << " height " << F(2 * k)
          << " segments 14 joint head\ncylinder center " << P(0, 0, 157) << " radius " << F(10 * k) << " top "
          << F(8 * k) << " height " << F(11 * k) << " segments 10 joint head\n";
        break;
    case Hat::Top:
        s << "cylinder center " << P(0, 0, 151) << " radius " << F(15 * k) << " height " << F(2 * k)
          << " segments 12 joint head\ncylinder center " << P(0, 0, 161) << " radius " << F(9 * k) << " height "
          << F(18 * k) << " segments 10 joint head\n";
        break;
    case Hat::Chef:
        s << "cylinder center " << P(0, 0, 157) << " radius " << F(10 * k) << " top " << F(13 * k) << " height "
          << F(16 * k) << " segments 10 joint head\n";
        break;
    // The peak is centred at y -12, over the face.
    case Hat::Cap:
        s << "sphere center " << P(0, 0, 150) << " radius " << P(11.5f, 11.5f, 5) << " rings 4 segments 10 joint head\n"
          << "box center " << P(0, -12, 148) << " size " << P(14, 8, 1.5f) << " joint head\n";
        break;
    // Tied to the chest rather than the head, so the garland stays put when the head turns.
    case Hat::Flower:
        s << "cylinder center " << P(0, 0, 124) << " radius " << F(14 * k) << " height " << F(3 * k)
          << " segments 12 joint chest\n";
        break;
    case Hat::None:
        break;
    }
    return s.str();
}

// The tags lie at ground height, z 0, yet hang on the foot joints, so they rise and swing with the
// feet in a walk.
std::string FootTags(float k)
{
    const Scaled P{k};
    return "tag tag_foot_l position " + P(9, -4, 0) + " joint foot_l\n" + "tag tag_foot_r position " + P(-9, -4, 0) +
           " joint foot_r\n";
}

} // namespace gen::people
