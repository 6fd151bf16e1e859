// people_models: writes every person of the story and the levels (quest givers, helpers, the player's avatars) on one shared humanoid skeleton, with a shared clip library and a recipe per figure.
#include "generator_support.h"
#include "people_body.h"
#include "tool.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;
using gen::people::Hat;
namespace people = gen::people;

// One value picks several things in Body: skirt, head shape, skin material and what grows on the
// head. The looks exclude each other, so a robot in a skirt would need a new value.
enum class Look { Plain, Skirt, Robot, Alien };

// The initialisers in Figures follow this field order by position. Coat, legs and hair share one
// type, so swapping two of them compiles and only shows as wrong colours.
struct Figure {
    // Goes into the material names, the .mob name and every animation file name, so it has to be
    // unique among the figures.
    const char* name;
    float scale;
    Colour coat, legs, hair;
    Look look;
    Hat hat;
    bool adult;   // carries "tag_photo"
    bool shovel;  // carries "tag_shovel"
    // Each entry is both written into the description by Body and requested as a file by MakeAll.
    // It must be a name that Clip knows.
    std::vector<const char*> clips;
};

// Shared by five of the six figures with tag_photo; npc_female_hawaii spells out its own list,
// without "tilt". A clip added here does not reach her.
const std::vector<const char*> kAdultClips = {"walk", "turn", "tilt", "talk_3", "talk_2", "talk_1",
                                              "sit",  "run",  "round", "relief", "idle", "hand"};

// The table is built on the first call, which comes from MakeAll under main, so kAdultClips is
// already initialised when it is copied in.
const std::vector<Figure>& Figures()
{
    static const std::vector<Figure> figures = {
        {"npc_grandpa", 1.0f, {110, 90, 70}, {70, 80, 120}, {230, 230, 230}, Look::Plain, Hat::Cap, false, false,
         {"idle", "back", "scratch", "talk_1", "talk_2", "talk_3", "walk", "round"}},
        {"npc_grandma", 0.95f, {200, 90, 150}, {150, 60, 110}, {225, 225, 235}, Look::Skirt, Hat::None, false, false,
         {"idle", "basket", "glasses", "talk_1", "talk_2", "talk_3", "walk", "round", "grief_start", "grief_circle",
          "grief_finish"}},
        {"npc_cook", 1.05f, {240, 240, 240}, {60, 60, 70}, {90, 60, 40}, Look::Plain, Hat::Chef, false, false,
         {"idle", "scarf", "stomp", "talk_1", "talk_2", "talk_3", "walk", "round"}},
        {"npc_mayor", 1.05f, {40, 40, 70}, {30, 30, 40}, {60, 50, 40}, Look::Plain, Hat::Top, false, false,
         {"idle", "look", "talk_1", "talk_2", "walk"}},
        {"npc_trader", 1.0f, {210, 170, 50}, {110, 80, 50}, {150, 80, 30}, Look::Plain, Hat::Cap, false, true,
         {"idle", "gape", "pocket", "talk_1", "talk_2", "talk_3", "walk", "round", "swoon", "dig", "work_in",
          "work_1", "work_2"}},
        {"npc_confect", 0.95f, {240, 150, 190}, {250, 240, 240}, {200, 120, 60}, Look::Skirt, Hat::Chef, false, false,
         {"idle", "stomp", "talk_1", "talk_2", "walk", "run", "round", "grief_start", "grief_finish",
          "grief_circle"}},
        {"npc_elder", 0.95f, {120, 120, 100}, {90, 80, 60}, {240, 240, 240}, Look::Plain, Hat::None, false, false,
         {"idle", "pipe", "smoke", "stick", "talk_1", "talk_2", "talk_3", "walk", "round"}},
        {"npc_alien", 0.9f, {110, 220, 110}, {60, 160, 200}, {80, 200, 90}, Look::Alien, Hat::None, false, false,
         {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}},
        {"npc_helper_1", 0.8f, {230, 120, 40}, {70, 90, 150}, {240, 200, 60}, Look::Plain, Hat::Cap, false, false,
         {"sorrow", "walk", "idle_2", "idle", "happy"}},
        {"npc_helper_2", 0.85f, {90, 140, 220}, {150, 160, 170}, {200, 60, 50}, Look::Robot, Hat::None, false, false,
         {"walk", "sorrow", "round", "idle", "happy"}},
        {"npc_male", 1.0f, {60, 110, 200}, {50, 60, 90}, {110, 70, 40}, Look::Plain, Hat::None, true, false,
         kAdultClips},
        {"npc_male_hawaii", 1.0f, {250, 120, 60}, {240, 220, 170}, {110, 70, 40}, Look::Plain, Hat::Flower, true,
         false, kAdultClips},
        {"npc_male_cowboy", 1.0f, {170, 60, 50}, {60, 80, 140}, {110, 70, 40}, Look::Plain, Hat::Cowboy, true, false,
         kAdultClips},
        {"npc_female", 0.95f, {150, 80, 200}, {220, 200, 230}, {240, 190, 80}, Look::Skirt, Hat::None, true, false,
         kAdultClips},
        {"npc_female_hawaii", 0.95f, {60, 200, 180}, {250, 160, 200}, {240, 190, 80}, Look::Skirt, Hat::Flower, true,
         false, {"walk", "turn", "talk_3", "talk_2", "talk_1", "sit", "run", "round", "relief", "idle", "hand"}},
        {"npc_female_cowgirl", 0.95f, {200, 70, 90}, {70, 90, 150}, {240, 190, 80}, Look::Skirt, Hat::Cowboy, true,
         false, kAdultClips},
        {"npc_boy", 0.7f, {70, 170, 90}, {60, 70, 120}, {130, 80, 40}, Look::Plain, Hat::Cap, false, false,
         {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1", "stone", "still", "run", "round", "idle", "hug"}},
        {"npc_girl", 0.7f, {240, 200, 60}, {220, 90, 120}, {200, 120, 50}, Look::Skirt, Hat::None, false, false,
         {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1", "still", "run", "round", "idle", "hug", "hair"}},
    };
    return figures;
}

// Keys for a gesture that turns one joint out and back: rest, the pose at `peak`, rest again at the end.
std::string Swing(const std::string& joint, float peak, float end, const std::string& angles)
{
    // A key without an angle is the rest pose. Swing("head", 1, 2, "0 0 25") writes head at rest
    // at 0, turned at 1 and at rest at 2. The peak has to lie between 0 and the end.
    return "key 0 " + joint + "\nkey " + F(peak) + " " + joint + " rotate " + angles + "\nkey " + F(end) + " " +
           joint + "\n";
}

// The shared clip library: every clip by its name, at 15 frames a second. Walks and runs loop; talk and gestures
// last 1 to 3 s. A walking foot lifts well above the ground so it leaves prints.
std::string Clip(const std::string& name)
{
    // The name alone picks the branch, and several names may share one. The figure's scale is not
    // passed in, so a "move" distance is the same text for a child of 0.7 and for an adult.
    std::ostringstream s;
    // Must be called once, before any key is written, since the keys belong to the clip line above
    // them. Adding 0.5 before the cast rounds to the nearest frame: 0.6 s gives 9 frames, 2.5 s
    // gives 38.
    auto header = [&s, &name](float seconds, bool loop) {
        s << "clip " << name << " fps 15 frames " << static_cast<int>(seconds * 15 + 0.5f) << (loop ? " loop\n" : "\n");
    };
    // One stride for both gaits, with times as fractions of the cycle t so that changing its
    // length keeps the phases. Left and right limbs mirror each other, and each arm turns against
    // the leg of its own side, at 0.8 of its angle.
    if (name == "walk" || name == "run") {
        const bool run = name == "run";
        // Walking takes 1 s with legs at 25 degrees, running 0.6 s with 40. The arms follow at 20
        // and 32.
        const float t = run ? 0.6f : 1.0f, a = run ? 40.0f : 25.0f;
        header(t, true);
        // Legs and arms have keys only at 0 and t/2; the way back to the first pose depends on the
        // clip being marked as a loop.
        s << "key 0 leg_l rotate " << F(-a) << " 0 0\nkey " << F(t / 2) << " leg_l rotate " << F(a) << " 0 0\n"
          << "key 0 leg_r rotate " << F(a) << " 0 0\nkey " << F(t / 2) << " leg_r rotate " << F(-a) << " 0 0\n"
          << "key 0 shin_l\nkey " << F(t / 4) << " shin_l rotate 35 0 0\nkey " << F(t / 2) << " shin_l\n"
          << "key " << F(t / 2) << " shin_r\nkey " << F(3 * t / 4) << " shin_r rotate 35 0 0\nkey " << F(t)
          << " shin_r\n"
          << "key 0 arm_l rotate " << F(a * 0.8f) << " 0 0\nkey " << F(t / 2) << " arm_l rotate " << F(-a * 0.8f)
          << " 0 0\n"
          << "key 0 arm_r rotate " << F(-a * 0.8f) << " 0 0\nkey " << F(t / 2) << " arm_r rotate " << F(a * 0.8f)
          << " 0 0\n"
          // The hips sink as the legs spread, so the standing foot stays on the ground.
          << "key 0 hips move 0 0 " << (run ? -15 : -7) << "\nkey " << F(t / 4) << " hips move 0 0 " << (run ? 4 : 0)
          << "\nkey " << F(t / 2) << " hips move 0 0 " << (run ? -15 : -7) << "\nkey " << F(3 * t / 4)
          << " hips move 0 0 " << (run ? 4 : 0) << "\n";
        // A single key holds the spine at one angle for the whole run.
        if (run)
            s << "key 0 spine rotate -12 0 0\n";
    } else if (name == "idle" || name == "idle_2" || name == "still" || name == "wait") {
        // All four share a 2 s breath of the chest, and only "still" plays once. "wait" adds a
        // foot tap that ends at 1 s, leaving the second half quiet.
        header(2, name != "still");
        s << "key 0 chest\nkey 1 chest rotate -3 0 0\nkey 2 chest\n";
        if (name == "idle_2")
            s << Swing("head", 1, 2, "0 0 25");
        if (name == "wait")
            s << Swing("foot_r", 0.5f, 1, "-20 0 0");
    } else if (name.compare(0, 5, "talk_") == 0) {
        // The digit sets both length and gesture, so the name needs one digit after the
        // underscore. talk_2 lasts 2 s: the forearm peaks at 1 s with a z angle of 20, the head
        // nods at about 0.67 s.
        const int n = name[5] - '0';
        header(1.0f + 0.5f * n, false);
        const float end = 1.0f + 0.5f * n;
        s << Swing("forearm_r", end / 2, end, "-70 0 " + std::to_string(10 * n)) << Swing("head", end / 3, end, "-8 0 0");
        // Even numbers use both hands, odd ones only the right.
        if (n % 2 == 0)
            s << Swing("forearm_l", end / 2, end, "-60 0 0");
    } else if (name == "round" || name == "turn") {
        // "round" makes a full turn in 2 s and ends as it began. "turn" makes half a turn in 1 s
        // and ends facing the other way, not at rest.
        const float t = name == "round" ? 2.0f : 1.0f;
        header(t, false);
        s << "key 0 root\nkey " << F(t / 2) << " root rotate 0 0 " << (name == "round" ? 180 : 90) << "\nkey "
          << F(t) << " root rotate 0 0 " << (name == "round" ? 360 : 180) << "\n";
    } else if (name == "tilt" || name == "look" || name == "gape") {
        // One 1.5 s head gesture on a different axis for each name; only "tilt" bends the spine
        // along, by half the head's angle.
        header(1.5f, false);
        s << Swing("head", 0.75f, 1.5f, name == "tilt" ? "0 20 0" : name == "look" ? "0 0 40" : "20 0 0");
        if (name == "tilt")
            s << Swing("spine", 0.75f, 1.5f, "0 10 0");
    } else if (name == "sit") {
        // No key leads back, so the clip ends seated. The thighs turn by -90 and the shins by +90,
        // which cancel out and keep the shins upright.
        header(2, false);
        s << "key 0 hips\nkey 0.6 hips move 0 0 -35\nkey 0 leg_l\nkey 0.6 leg_l rotate -90 0 0\n"
          << "key 0 leg_r\nkey 0.6 leg_r rotate -90 0 0\nkey 0 shin_l\nkey 0.6 shin_l rotate 90 0 0\n"
          << "key 0 shin_r\nkey 0.6 shin_r rotate 90 0 0\n";
    } else if (name == "relief" || name == "sorrow" || name == "back") {
        // "relief" and "sorrow" are the same movement; only "back" bends the spine the other way.
        header(2, false);
        s << Swing("spine", 1, 2, name == "back" ? "15 0 0" : "-20 0 0") << Swing("head", 1, 2, "-15 0 0");
    } else if (name == "hand" || name == "scarf" || name == "glasses" || name == "scratch" || name == "hair" ||
               name == "pipe" || name == "smoke") {
        // The arm keys end at 1.5 s for all of these. "smoke" is a second longer because its head
        // movement peaks at 1.5 s, just as the arm is down, and ends at 2.5.
        header(name == "smoke" ? 2.5f : 1.5f, false);
        s << Swing("arm_r", 0.7f, 1.5f, "0 -140 0") << Swing("forearm_r", 0.7f, 1.5f, "-60 0 0");
        if (name == "smoke")
            s << Swing("head", 1.5f, 2.5f, "10 0 0");
    } else if (name == "hug" || name == "basket" || name == "work_in") {
        header(2, false);
        s << Swing("arm_l", 1, 2, "-80 0 0") << Swing("arm_r", 1, 2, "-80 0 0");
    } else if (name == "happy" || name == "stomp" || name == "fly") {
        // The keys end at 1 s whatever the length, so the remainder is a pause: 0.5 s for a hop or
        // stomp, 2 s in each round of the looping "fly".
        header(name == "fly" ? 3.0f : 1.5f, name == "fly");
        const int up = name == "fly" ? 30 : name == "happy" ? 15 : 6;
        s << "key 0 hips\nkey 0.5 hips move 0 0 " << up << "\nkey 1 hips\n"
          << Swing("arm_l", 0.5f, 1, "0 140 0") << Swing("arm_r", 0.5f, 1, "0 -140 0");
    } else if (name == "swoon") {
        header(4, false); // more than 50 frames: the script waits through it
        // The body stays down: the root ends at -85 degrees, raised by 10, with no key back to
        // rest. Only the arm returns, at 4 s.
        s << "key 0 root\nkey 1.5 root rotate -20 0 0\nkey 3 root rotate -85 0 0 move 0 0 10\n"
          << Swing("arm_l", 1.5f, 4, "0 90 0");
    } else if (name == "dig" || name == "work_1" || name == "work_2" || name == "stone" || name == "stick") {
        // Only "dig" repeats. "stone" differs in the right arm alone, raised to -160 instead of
        // -70.
        header(1.5f, name == "dig");
        s << Swing("spine", 0.6f, 1.5f, "-25 0 0") << Swing("arm_l", 0.6f, 1.5f, "-70 0 0")
          << Swing("arm_r", 0.6f, 1.5f, name == "stone" ? "-160 0 0" : "-70 0 0");
    } else if (name == "pocket") {
        header(1.5f, false);
        s << Swing("arm_r", 0.7f, 1.5f, "30 0 0");
    } else if (name == "grief_start" || name == "grief_circle" || name == "grief_finish") {
        // The three clips are meant to join: the start ends at spine -30 and forearms -110, the
        // circle holds exactly that pose, and the finish leaves from it. Change an angle in all
        // three, or the figure jumps between them.
        header(name == "grief_circle" ? 2.0f : 1.0f, name == "grief_circle");
        const std::string bent = "key 0 spine rotate -30 0 0\nkey 0 forearm_l rotate -110 0 0\n"
                                 "key 0 forearm_r rotate -110 0 0\n";
        if (name == "grief_start")
            s << "key 0 spine\nkey 1 spine rotate -30 0 0\nkey 0 forearm_l\nkey 1 forearm_l rotate -110 0 0\n"
              << "key 0 forearm_r\nkey 1 forearm_r rotate -110 0 0\n";
        else if (name == "grief_finish")
            s << "key 0 spine rotate -30 0 0\nkey 1 spine\nkey 0 forearm_l rotate -110 0 0\nkey 1 forearm_l\n"
              << "key 0 forearm_r rotate -110 0 0\nkey 1 forearm_r\n";
        else
            s << bent << "key 1 head rotate 0 10 0\nkey 0 head rotate 0 -10 0\n";
    } else {
        // A misspelt clip in a figure's list ends here with its name in the message instead of
        // leaving an empty clip in the description.
        throw mdl::Error("no clip " + name);
    }
    return s.str();
}

// A figure by its recipe: the shared skeleton scaled, body, head, limbs, its clothes and hat, and its tags.
std::string Body(const Figure& f)
{
    // The lambda repeats Scaled from people_body.cpp, which is private to that file.
    const float k = f.scale;
    auto P = [k](float x, float y, float z) { return F(x * k) + " " + F(y * k) + " " + F(z * k); };
    std::ostringstream s;
    s << "# " << f.name << ": one of the people on the shared skeleton\n" << people::Skeleton(k);
    // These names must match the materials MakeAll creates for the same figure, there without the
    // suffix: people_npc_cook_coat becomes people_npc_cook_coat.mom here.
    const std::string coat = std::string("people_") + f.name + "_coat.mom";
    const std::string legs = std::string("people_") + f.name + "_legs.mom";
    const std::string hair = std::string("people_") + f.name + "_hair.mom";
    // Skins are shared between figures rather than made for each, so a recipe has no skin colour.
    const std::string skin = f.look == Look::Alien ? "people_alien_skin.mom"
                             : f.look == Look::Robot ? "people_robot_metal.mom"
                                                     : "people_skin.mom";
    // The hair mesh line must come after Skin and directly before the head shapes, because Hair,
    // Antennae and HatShapes add to the current mesh. Earlier, it would be closed by the next
    // mesh; left out, hair and hat would get the mouth's material.
    s << people::Clothes(k, coat, legs, f.look == Look::Skirt) << people::Skin(k, skin, f.look == Look::Robot)
      << "mesh hair material " << hair << "\n";
    switch (f.look) {
    case Look::Alien:
        s << people::Antennae(k);
        break;
    case Look::Robot:
        // The robot has one rod instead of hair, from z 152, the top of its box head, to 162. It
        // takes the figure's hair colour.
        s << "cylinder center " << P(0, 0, 157) << " radius " << F(1.5f * k) << " height " << F(10 * k)
          << " segments 4 joint head\n";
        break;
    default:
        s << people::Hair(k);
        // Longer hair for skirted figures: a flat ball behind the neck, from z 120 to 144, that
        // turns with the head.
        if (f.look == Look::Skirt)
            s << "sphere center " << P(0, 9, 132) << " radius " << P(10, 5, 12)
              << " rings 4 segments 8 joint head\n";
        break;
    }
    // The hair mesh is still current, so a hat or garland has the colour of the hair.
    s << people::HatShapes(k, f.hat) << people::FootTags(k);
    // Placed 6 in front of the right hand's centre, just beyond its radius of 4.5, and carried
    // along by hand_r.
    if (f.adult)
        s << "tag tag_photo position " << P(-23, -6, 78) << " joint hand_r\n";
    if (f.shovel)
        s << "tag tag_shovel position " << P(-23, -4, 78) << " joint hand_r\n";
    // Clips come last, after the joints they move. An error thrown by Clip leaves Body before any
    // text is returned, so Make is not reached for that figure.
    for (const char* clip : f.clips)
        s << Clip(clip);
    return s.str();
}

// Texture and material share one name. The shading brightens every pixel whose x + y divides by 4,
// such as (1, 3), by 12 percent, which draws thin diagonal stripes.
void Material(const std::string& name, Colour c)
{
    gen::AddShadedTexture("people", name, 8, c, [](int x, int y) { return ((x + y) % 4 == 0) ? 1.12f : 1.0f; });
    gen::AddMaterial(name, "People", "people", name, true);
}

void MakeAll()
{
    // The shared materials are made once, before the figures. Body and the shapes in
    // people_body.cpp refer to them by fixed names, so a name changed here must change there too.
    Material("people_skin", {240, 200, 170});
    Material("people_alien_skin", {140, 230, 120});
    Material("people_robot_metal", {190, 195, 205});
    Material("people_shoes", {70, 48, 34});
    Material("people_eye_white", {250, 250, 250});
    Material("people_eye", {40, 32, 30});
    Material("people_mouth", {170, 60, 60});
    for (const Figure& f : Figures()) {
        const std::string n = f.name;
        Material("people_" + n + "_coat", f.coat);
        Material("people_" + n + "_legs", f.legs);
        Material("people_" + n + "_hair", f.hair);
        // Each request pairs an output with its path: npc_mayor gets "mob=npc_mayor.mob" and, for
        // its walk, "mobsa:walk=animation/npc_mayor_walk.mobsa".
        std::vector<std::string> requests = {"mob=" + n + ".mob"};
        for (const char* clip : f.clips)
            requests.push_back(std::string("mobsa:") + clip + "=animation/" + n + "_" + clip + ".mobsa");
        // Body and the requests go through the same clip list, so no request can name a clip that
        // the description lacks.
        Make(n, Body(f), requests);
    }
}

} // namespace

// MakeAll is handed over as a callback, and the result of Run becomes the exit status.
int main(int argc, char** argv) { return gen::Run(argc, argv, "people_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
