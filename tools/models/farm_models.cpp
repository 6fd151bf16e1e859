// farm_models: writes the farm's buildings, overlays, storage tags, product boxes and butterflies with their clips, materials and colour textures.
#include "generator_support.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// A 16 x 16 colour texture with darker planks, so the surfaces read as wood or crate sides.
float Planks(int x, int y) { return (y % 4 == 0) ? 0.7f : ((x + y / 4 * 5) % 16 == 0 ? 0.8f : 1.0f); }

// The shading repeats in bands of four rows. The first row of a band is a dark line at 0.7, and
// the other three have one 0.8 seam that shifts by five texels per band: it lies at x = 0 in rows
// 1 to 3, at x = 11 in rows 5 to 7, and at 6 and 1 in the last two bands.
void Texture(const std::string& name, Colour c) { gen::AddShadedTexture("farm", name, 16, c, Planks); }

// A material drawing one of those textures with the plain mesh shaders (per-vertex animated or still).
void Material(const std::string& name, Colour c)
{
    // The texture keeps the bare name and the material gets the farm_ prefix. Descriptions refer
    // to the material with .mom added, so Material("box", ...) is what farm_box.mom in a mesh line
    // means.
    Texture(name, c);
    gen::AddMaterial("farm_" + name, "Farm", "farm", name, false);
}

// A product's material: its colour with a faint grain, kept smooth so the shapes read.
void ProductMaterial(const std::string& name, Colour c)
{
    // The darker texels satisfy x = y modulo 5, which draws thin diagonals: x = 0, 5, 10, 15 in
    // row 0 and x = 1, 6, 11 in row 1. At 0.93 they stay far weaker than the lines of Planks.
    gen::AddShadedTexture("farm", name, 16, c, [](int x, int y) { return ((x * 7 + y * 3) % 5 == 0) ? 0.93f : 1.0f; });
    gen::AddMaterial("farm_" + name, "Farm", "farm", name, false);
}

// One kind of building. The name goes into the texture, the material and the output files, so
// renaming an entry renames all of them.
struct Stem {
    const char* name;
    Colour colour;
    // Building switches on this twice, once for the shape and once for the keys, and the two must
    // agree. Any value other than 0 or 1 falls into the tank case.
    int feature; // 0 chimney that puffs, 1 wheel that turns, 2 tank that rocks
};

// Each entry yields four buildings, one per level. The size is written out, so it must change with
// the list: a shorter list would leave entries with a null name, which Building and MakeAll turn
// into a std::string. The name "well" also selects a different body in Building.
const Stem kStems[17] = {
    {"well", {90, 120, 200}, 1},      {"storage", {150, 100, 60}, 2},   {"mixer", {220, 200, 90}, 1},
    {"dryer", {230, 150, 60}, 0},     {"bakery", {200, 120, 80}, 0},    {"confect", {230, 130, 190}, 2},
    {"butcher", {190, 60, 60}, 0},    {"separator", {220, 230, 240}, 2}, {"butter", {250, 230, 120}, 2},
    {"spinner", {160, 200, 120}, 1},  {"cheese", {240, 200, 60}, 2},    {"sausage", {170, 80, 70}, 0},
    {"paint", {120, 80, 200}, 1},     {"weaver", {90, 170, 170}, 1},    {"studio", {200, 90, 140}, 2},
    {"smoke", {110, 110, 110}, 0},    {"grill", {60, 60, 60}, 0},
};

// A building's width at a level: wide enough to read from the level's camera, narrow enough that neighbouring
// places (120 apart) keep a gap.
float BuildingWidth(int level) { return 80.0f + 7.0f * level; }

// A building of a stem at a level: the body grows and gains a window per level; its feature moves in "process".
std::string Building(const Stem& stem, int level)
{
    // Level 1 gives width 87, body height 55 and roof height 27; level 4 gives 108, 76 and 36. All
    // later measures are fractions of these plus small fixed offsets, so the parts keep their
    // places as the building grows.
    const float w = BuildingWidth(level), h = 48.0f + 7.0f * level, roof = 24.0f + 3.0f * level;
    const bool well = std::string(stem.name) == "well";
    std::ostringstream s;
    s << "# " << stem.name << " at level " << level << "\n";
    s << "joint root pivot 0 0 0\n";
    // The pivot of the moving part: a quarter of the width to the side and halfway up the roof, at
    // level 1 x = 21.75 and z = 68.5. The feature shapes below are placed around the same point,
    // so joint and shape must move together.
    const float fx = w * 0.25f, fz = h + roof * 0.5f;
    s << "joint work parent root pivot " << F(fx) << " 0 " << F(fz) << "\n";
    // MakeAll compares this material name with its own walls string to pick the texture cell, so
    // both must be spelled alike.
    s << "mesh body material farm_" << stem.name << ".mom\n";
    // The well's body is half the body height, centred at a quarter of it, so it stands on the
    // ground and leaves room below the roof.
    if (well)
        s << "cylinder center 0 0 " << F(h * 0.25f) << " radius " << F(w * 0.4f) << " height " << F(h * 0.5f)
          << " segments 12 joint root\n";
    else
        s << "box center 0 0 " << F(h * 0.5f) << " size " << F(w) << " " << F(w * 0.8f) << " " << F(h)
          << " joint root\n";
    s << "mesh roof material farm_roof.mom\n";
    // The well gets a cone on two posts. The posts are centred at 0.75 h and are 0.5 h tall, so
    // they run from the rim at h / 2 up to the roof at h. The other buildings get a four-sided
    // pyramid, as top 0 closes the cylinder to a point. Its radius of 0.72 w exceeds the 0.64 w
    // from the centre to a corner of the body.
    if (well)
        s << "cylinder center 0 0 " << F(h + roof * 0.5f) << " radius " << F(w * 0.45f) << " top 0 height "
          << F(roof) << " segments 8 joint root\n"
          << "box center " << F(w * 0.35f) << " 0 " << F(h * 0.75f) << " size 3 3 " << F(h * 0.5f) << " joint root\n"
          << "box center " << F(-w * 0.35f) << " 0 " << F(h * 0.75f) << " size 3 3 " << F(h * 0.5f) << " joint root\n";
    else
        s << "cylinder center 0 0 " << F(h + roof * 0.5f) << " radius " << F(w * 0.72f) << " top 0 height "
          << F(roof) << " segments 4 joint root\n";
    // The door is 1.2 deep and centred 0.6 in front of the wall at -0.4 w, so its back touches the
    // wall and its front stands clear of it. It belongs to the roof mesh and so takes the roof's
    // colour.
    if (!well)
        s << "box center " << F(-w * 0.3f) << " " << F(-w * 0.4f - 0.6f) << " " << F(h * 0.3f) << " size "
          << F(w * 0.16f) << " 1.2 " << F(h * 0.6f) << " joint root\n";
    // One window per level, 0.12 w wide at steps of 0.15 w, which leaves gaps of 0.03 w. The
    // fourth ends at 0.46 w, still inside the wall's edge at 0.5 w; a fifth would pass it.
    for (int i = 0; i < level; ++i)
        s << "box center " << F(-w * 0.05f + i * w * 0.15f) << " " << F(-w * 0.4f - 0.5f) << " " << F(h * 0.55f)
          << " size " << F(w * 0.12f) << " 1 " << F(h * 0.25f) << " joint root\n";
    s << "mesh feature material farm_roof.mom\n";
    // The shapes hang on the work joint, which the clip below moves. The chimney's foot and the
    // tank's centre are measured from the pivot height. The wheel is moved out to 3 in front of
    // the wall and lies along y, the axis it turns about, so it spins in place.
    switch (stem.feature) {
    case 0:
        s << "cylinder center " << F(fx) << " 0 " << F(fz + 6) << " radius 4 height 12 segments 8 joint work\n";
        break;
    case 1:
        s << "cylinder center " << F(fx) << " " << F(-w * 0.4f - 3) << " " << F(fz)
          << " radius 9 height 2 axis y segments 10 joint work\n";
        break;
    default:
        s << "sphere center " << F(fx) << " 0 " << F(fz + 4) << " radius 6 6 8 rings 4 segments 8 joint work\n";
        break;
    }
    // Ten frames at 10 fps make one second, and the key times are in seconds. MakeAll asks for the
    // clip by the name "process", so a new name must be changed there as well.
    s << "clip process fps 10 frames 10 loop\n";
    switch (stem.feature) {
    case 0:
        s << "key 0 work\nkey 0.5 work move 0 0 4\n";
        break;
    // A full turn ends in the pose it began with, so the loop joins without a jump. The key at 180
    // degrees gives the turn a halfway point.
    case 1:
        s << "key 0 work\nkey 0.5 work rotate 0 180 0\nkey 1 work rotate 0 360 0\n";
        break;
    default:
        s << "key 0 work rotate 0 0 0\nkey 0.25 work rotate 12 0 0\nkey 0.75 work rotate -12 0 0\n";
        break;
    }
    return s.str();
}

// The eight box places in two rows of four in front of the storage at a level.
std::string StorageTags(int level)
{
    // Uses the same width as Building, so the places follow the storage's front wall at -0.4 w as
    // it grows.
    const float w = BuildingWidth(level);
    std::ostringstream s;
    s << "# Box places of the level-" << level << " storage\n";
    // i % 4 picks the column and i / 4 the row. Columns lie at -0.375, -0.125, 0.125 and 0.375 of
    // the width, rows 8 and 19 in front of the wall. At level 1, where w is 87, tag 6 has i = 5,
    // so column 1 and row 1: x = -32.625 + 21.75 = -10.875 and y = -34.8 - 8 - 11 = -53.8.
    for (int i = 0; i < 8; ++i)
        s << "tag tag_box_item_" << i + 1 << " position " << F(-w * 0.375f + (i % 4) * w * 0.25f) << " "
          << F(-w * 0.4f - 8 - (i / 4) * 11) << " 5\n";
    return s.str();
}

// The purchase scaffold rises round the plot; the upgrade arrows climb and spin. Both run 40 frames.
std::string Overlay(bool upgrade)
{
    // All shapes hang on the lift joint, so a single track moves the whole overlay. Neither clip
    // has the loop word that the buildings use.
    std::ostringstream s;
    s << (upgrade ? "# The upgrade overlay\n" : "# The purchase overlay\n");
    s << "joint root pivot 0 0 0\njoint lift parent root pivot 0 0 0\n";
    s << "mesh frame material farm_" << (upgrade ? "upgrade" : "buy") << ".mom\n";
    if (upgrade) {
        // Three arrows at x = -12, 0 and 12. Each shaft spans z 0 to 16 and its cone starts there,
        // centred at 19 with height 6. The row is symmetrical about the pivot, so the half turn at
        // the end brings the outer two into each other's places.
        for (int i = 0; i < 3; ++i) {
            const float x = -12.0f + 12.0f * i;
            s << "box center " << F(x) << " 0 8 size 3 3 16 joint lift\n"
              << "cylinder center " << F(x) << " 0 19 radius 5 top 0 height 6 segments 6 joint lift\n";
        }
        // 40 frames at 30 fps number 0 to 39, and frame 39 falls at 1.3 seconds, which is why both
        // overlays put their last key there.
        s << "clip process fps 30 frames 40\nkey 0 lift\nkey 1.3 lift rotate 0 0 180 move 0 0 20\n";
    } else {
        // i % 2 chooses the side in x and i / 2 the side in y, which gives the four corners of a
        // square at plus and minus 35.
        for (int i = 0; i < 4; ++i) {
            const float x = (i % 2 ? 1.0f : -1.0f) * 35.0f, y = (i / 2 ? 1.0f : -1.0f) * 35.0f;
            s << "box center " << F(x) << " " << F(y) << " 25 size 4 4 50 joint lift\n";
        }
        // The beams are 74 long to reach the outer faces of the posts: 35 + 35 between centres
        // plus half a post of 4 at each end.
        s << "box center 0 -35 48 size 74 3 3 joint lift\nbox center 0 35 48 size 74 3 3 joint lift\n";
        // The posts are 50 tall and the beams end at 49.5, so a start at -50 puts the whole
        // scaffold below the ground. It stands at full height after one second and then rises 10
        // more.
        s << "clip process fps 30 frames 40\nkey 0 lift move 0 0 -50\nkey 1 lift\nkey 1.3 lift move 0 0 10\n";
    }
    return s.str();
}

// One crate's content. The name becomes the item_ part of the model and material names, and the
// shapes text is split by ProductBox.
struct Product {
    const char* name;
    // colour goes to the material farm_item_NAME used by the "P" shapes, detail to
    // farm_item_NAME_detail used by the "D" shapes.
    Colour colour, detail;
    // What lies in the crate, in the product's colour ("P") and its second colour ("D"): shape lines without their
    // skin, each starting with the mesh letter.
    const char* shapes;
};

// Each product as a player knows it, lying in a low wooden crate: eggs, a bowl of egg mix, a milk can and so on.
const Product kProducts[24] = {
    {"chicken", {250, 244, 225}, {235, 205, 110},
     "D box center 0 0 7 size 34 26 2\nP sphere center -9 -4 13 radius 6 6 8\nP sphere center 4 -6 13 radius 6 6 8\n"
     "P sphere center -2 6 13 radius 6 6 8\nP sphere center 10 5 13 radius 6 6 8"},
    {"mixer", {250, 220, 90}, {90, 140, 210},
     "D cylinder center 0 0 12 radius 11 top 15 height 12 segments 16\nP cylinder center 0 0 17 radius 14 height 2 segments 16\n"
     "D box center 6 0 24 size 2 2 16"},
    {"cow", {235, 238, 245}, {70, 120, 220},
     "P cylinder center 0 0 17 radius 10 height 22 segments 14\nP cylinder center 0 0 31 radius 10 top 5 height 6 segments 14\n"
     "D cylinder center 0 0 35.5 radius 6 height 3 segments 12\nD cylinder center 0 0 17 radius 10.5 height 4 segments 14"},
    {"separator", {250, 248, 235}, {120, 180, 230},
     "P cylinder center -7 0 15 radius 8 height 18 segments 12\nD cylinder center -7 0 25.5 radius 9 height 3 segments 12\n"
     "P cylinder center 9 2 13 radius 7 height 14 segments 12\nD cylinder center 9 2 21.5 radius 8 height 3 segments 12"},
    {"sheep", {248, 246, 236}, {210, 200, 180},
     "P sphere center -6 -3 15 radius 10 10 9\nP sphere center 7 -2 14 radius 9 9 8\nP sphere center 0 7 17 radius 9 9 9\n"
     "P sphere center 1 0 24 radius 8 8 7"},
    {"bakery", {200, 130, 70}, {250, 200, 215},
     "P cylinder center 0 0 13 radius 15 height 12 segments 16\nD cylinder center 0 0 20 radius 15.5 height 3 segments 16\n"
     "D sphere center 0 0 24 radius 3.5 3.5 3.5"},
    {"sugar", {252, 252, 255}, {90, 140, 220},
     "P box center -5 -5 11 size 9 9 9\nP box center 5 -5 11 size 9 9 9\nP box center -5 5 11 size 9 9 9\n"
     "P box center 5 5 11 size 9 9 9\nP box center 0 0 20 size 9 9 9\nD box center 0 0 6.5 size 24 24 1"},
    {"pig", {240, 150, 150}, {250, 245, 235},
     "P sphere center -2 0 15 radius 14 11 9\nD cylinder center 14 0 15 radius 2.5 height 10 axis x segments 8\n"
     "D sphere center 19 0 15 radius 3.5 3.5 3.5"},
    {"butcher", {200, 45, 45}, {250, 235, 225},
     "P sphere center -3 0 12 radius 15 11 5\nD sphere center 9 3 13 radius 5 4 4.5\nP sphere center 6 -6 17 radius 8 6 4"},
    {"spinner", {150, 210, 100}, {240, 240, 230},
     "P sphere center -7 0 15 radius 9 9 9\nP sphere center 8 2 14 radius 8 8 8\nD cylinder center 0 -8 8 radius 1 height 24 axis x segments 6"},
    {"confect", {240, 90, 160}, {250, 220, 60},
     "D box center 0 0 9 size 30 24 4\nP sphere center -8 -5 14 radius 5 5 5\nD sphere center 2 -5 14 radius 5 5 5\n"
     "P sphere center 11 4 14 radius 5 5 5\nD sphere center -6 6 14 radius 5 5 5\nP sphere center 3 6 19 radius 5 5 5"},
    {"ferment", {120, 190, 90}, {245, 240, 220},
     "P cylinder center 0 0 16 radius 8 height 20 segments 12\nP cylinder center 0 0 29 radius 8 top 3 height 6 segments 12\n"
     "D cylinder center 0 0 33 radius 3 height 4 segments 8\nD box center 0 -8.2 16 size 10 1 8"},
    {"dryer", {245, 190, 80}, {190, 60, 40},
     "P cylinder center 0 0 16 radius 11 height 20 segments 14\nD cylinder center 0 0 27 radius 11.5 height 3 segments 14\n"
     "D cylinder center 0 0 16 radius 11.3 height 6 segments 14"},
    {"butter", {252, 225, 90}, {250, 250, 245},
     "P box center 0 0 12 size 26 16 11\nD box center 0 0 12 size 8 16.6 11.6"},
    {"sausage", {190, 80, 70}, {230, 200, 170},
     "P cylinder center 0 -7 10 radius 4.5 height 30 axis x segments 10\nP cylinder center 0 1 10 radius 4.5 height 30 axis x segments 10\n"
     "P cylinder center 0 5 18 radius 4.5 height 30 axis x segments 10\nD box center 16 -1 12 size 3 2 10"},
    {"smoker", {120, 55, 35}, {220, 190, 120},
     "P cylinder center 0 -6 11 radius 5 height 30 axis x segments 10\nP cylinder center 0 6 11 radius 5 height 30 axis x segments 10\n"
     "D cylinder center 0 0 18 radius 1 height 34 axis x segments 6"},
    {"coal", {45, 45, 50}, {160, 120, 80},
     "D cylinder center 0 0 13 radius 14 top 11 height 14 segments 12\nP sphere center -4 -3 21 radius 6 5 4\n"
     "P sphere center 5 2 21 radius 6 5 4\nP sphere center -2 6 22 radius 5 4 4"},
    {"weaver", {70, 170, 175}, {235, 235, 225},
     "P box center 0 0 9 size 30 22 5\nD box center 0 0 14 size 30 22 5\nP box center 0 0 19 size 30 22 5"},
    {"color", {50, 110, 230}, {230, 60, 60},
     "P cylinder center -8 -2 14 radius 8 height 14 segments 12\nD cylinder center 9 3 14 radius 8 height 14 segments 12\n"
     "D cylinder center -8 -2 22 radius 8.5 height 2 segments 12\nP cylinder center 9 3 22 radius 8.5 height 2 segments 12"},
    {"paint", {140, 70, 210}, {250, 210, 60},
     "P box center 0 0 9 size 30 22 5\nD box center 0 0 14 size 30 22 5\nP box center 0 0 19 size 30 22 5\n"
     "D box center 0 0 23 size 30 22 3"},
    {"chalk", {252, 252, 248}, {230, 200, 230},
     "P cylinder center 0 0 9 radius 16 height 2 segments 16\nD cylinder center 0 0 11 radius 12 height 2 segments 12\n"
     "P cylinder center 0 0 13 radius 14 height 2 segments 16\nD cylinder center 0 0 15 radius 7 height 2 segments 10"},
    {"studio", {235, 80, 140}, {250, 230, 240},
     "P cylinder center 0 0 16 radius 14 top 6 height 20 segments 14\nP box center 0 0 30 size 10 7 9\n"
     "D box center 0 0 36 size 14 2 2\nD cylinder center 0 0 26 radius 6.5 height 2 segments 12"},
    {"cheese", {250, 205, 60}, {215, 160, 40},
     "P cylinder center 0 0 14 radius 17 height 14 segments 3\nD sphere center 3 -6 21 radius 2.5 2.5 1\n"
     "D sphere center -5 3 21 radius 2 2 1"},
    {"grill", {130, 50, 25}, {200, 200, 205},
     "P cylinder center 0 -6 14 radius 4.5 height 28 axis x segments 10\nP cylinder center 0 6 14 radius 4.5 height 28 axis x segments 10\n"
     "D cylinder center 0 0 14 radius 1 height 40 axis x segments 6\nD box center 0 0 8 size 34 3 2"},
};

// A product in its crate, 1.4 times the size of the shapes above: big enough to tell apart on the field from the
// level's camera at 1024x768 (about a hen's size), still well inside its pick sphere of 100. The product comes
// first: the hover glow lights the first mesh.
std::string ProductBox(const Product& p)
{
    std::ostringstream s;
    s << "# " << p.name << ": the product in its crate\njoint root pivot 0 0 0\n";
    // Reads the shapes once per letter, because a mesh has one material and the table mixes "P"
    // and "D" lines freely. The order of the letters is the order of the meshes, so 'P' must stay
    // first.
    for (const char letter : {'P', 'D'}) {
        std::string shapes;
        std::istringstream lines(p.shapes);
        // Each line must be a letter, one space and the shape, since substr(2) cuts exactly two
        // characters. "P box center 0 0 12 size 26 16 11" becomes "box center 0 0 12 size 26 16 11
        // joint root". A line with another letter would be skipped without an error.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == letter)
                shapes += line.substr(2) + " joint root\n";
        // A letter with no shapes gets no mesh line, so no mesh is left without geometry.
        if (!shapes.empty())
            s << "mesh " << (letter == 'P' ? "product" : "detail") << " material farm_item_" << p.name
              << (letter == 'P' ? "" : "_detail") << ".mom\n" << shapes;
    }
    // The floor fills z 0 to 6 and the four sides run from 2 to 10, so the rim stands 4 above the
    // floor. Shapes that reach below 6 are partly sunk into the floor. Outside, the crate measures
    // 40 by 32, or 56 by 44.8 after scaling.
    s << "mesh crate material farm_box.mom\n"
         "box center 0 0 3 size 38 30 6 joint root\n"
         "box center 0 -15 6 size 38 2 8 joint root\nbox center 0 15 6 size 38 2 8 joint root\n"
         "box center -19 0 6 size 2 30 8 joint root\nbox center 19 0 6 size 2 30 8 joint root\n";
    return gen::ScaleDescription(s.str(), 1.4f);
}

// kind runs from 1 to 4 and sets the wing size, the wing material and the clip name. Each wing's
// inner edge stays on its joint at y = 1 or -1 whatever the kind, because centre and width grow
// together: for kind 4 the centre is 4.7 and the width 7.4, so the wing spans 1 to 8.4. The wings
// turn in opposite directions because they lie on opposite sides, so both rise and fall together.
// Eight frames at 20 fps last 0.4 seconds, with the opposite stroke halfway.
std::string Butterfly(int kind)
{
    std::ostringstream s;
    s << "# Butterfly " << kind << ": a body and two wings that beat\n"
      << "joint body pivot 0 0 0\njoint wing_l parent body pivot 0 1 0\njoint wing_r parent body pivot 0 -1 0\n"
      << "mesh body material farm_roof.mom\ncylinder center 0 0 0 radius 0.8 height 6 axis x segments 6 joint body\n"
      << "mesh wings material farm_butterfly_" << kind << ".mom\n"
      << "box center 0 " << F(1 + 2.5f + kind * 0.3f) << " 0 size 4 " << F(5 + kind * 0.6f) << " 0.2 joint wing_l\n"
      << "box center 0 " << F(-1 - 2.5f - kind * 0.3f) << " 0 size 4 " << F(5 + kind * 0.6f) << " 0.2 joint wing_r\n"
      << "clip fly_" << kind << " fps 20 frames 8 loop\n"
      << "key 0 wing_l rotate 40 0 0\nkey 0.2 wing_l rotate -40 0 0\n"
      << "key 0 wing_r rotate -40 0 0\nkey 0.2 wing_r rotate 40 0 0\n";
    return s.str();
}

// Five carriers circling at their own heights and radii, each carrying one butterfly's tag (the farm's butterflies
// follow tags 1 to 3, the shooting targets any of the five).
std::string ButterflyPath()
{
    // Each carrier pivots at the origin and its tag sits off to the side, so turning the joint
    // sweeps the tag round a circle whose radius is the tag's x.
    std::ostringstream s;
    s << "# The butterflies' shared path: tags on three circling carriers\njoint root pivot 0 0 0\n";
    for (int i = 1; i <= 5; ++i)
        s << "joint carrier_" << i << " parent root pivot 0 0 0\n";
    // The marker hangs on root, so it stays at the centre while the carriers turn.
    s << "mesh marker\nbox center 0 0 0 size 1 1 1 joint root\n";
    // Tag 1 starts from radius 90 and height 55, tag 5 from 210 and 115. The steps of 30 and 15
    // keep the five circles apart.
    for (int i = 1; i <= 5; ++i)
        s << "tag butterfly_tag_" << i << " position " << 60 + 30 * i << " 0 " << 40 + 15 * i << " joint carrier_" << i
          << "\n";
    s << "clip process fps 10 frames 60 loop\n";
    // The six seconds of the last key match 60 frames at 10 fps. Odd carriers turn one way and
    // even ones the other, each from its own starting angle. Carrier 2 goes from 80 degrees
    // through -100, raised by 20, to -280, which is the same heading as 80. The last key has no
    // move, so the height returns to its start too and the loop closes.
    for (int i = 1; i <= 5; ++i) {
        const int turn = (i % 2) ? 360 : -360;
        s << "key 0 carrier_" << i << " rotate 0 0 " << 40 * i << "\n"
          << "key 3 carrier_" << i << " rotate 0 0 " << 40 * i + turn / 2 << " move 0 0 " << 10 * i << "\n"
          << "key 6 carrier_" << i << " rotate 0 0 " << 40 * i + turn << "\n";
    }
    return s.str();
}

// Registers the materials and hands each description to Make with its list of outputs. An output
// reads kind=path, or kind:clip=path for an animation, and the clip must be one that the
// description names.
void MakeAll()
{
    Material("roof", {150, 70, 50}); // also the butterflies' bodies
    Material("box", {170, 120, 70});
    Material("buy", {230, 200, 120});
    Material("upgrade", {90, 210, 90});
    // The same values as the "roof" material above. Buildings take their roof colour from their
    // own texture and not from that material, so the two must be changed together to keep
    // matching.
    const Colour roof{150, 70, 50};
    for (const Stem& stem : kStems) {
        // One texture and one mesh for the whole building: its walls and its roof each in a cell.
        gen::AddAtlasTexture("farm", stem.name, {stem.colour, roof}, Planks);
        // Must equal the name that Building writes on its body mesh. If they differed, the test
        // below would send the walls to the roof's cell.
        const std::string walls = std::string("farm_") + stem.name + ".mom";
        gen::AddMaterial(std::string("farm_") + stem.name, "Farm", "farm", stem.name, false);
        for (int level = 1; level <= 4; ++level) {
            const std::string base = std::string(stem.name) + "_" + std::to_string(level);
            // Returns the cell for a material, in the order of the colour list given to
            // AddAtlasTexture: 0 for the walls, 1 for anything else. Door, windows and feature use
            // the roof material, so they share the roof's cell.
            const std::string building = gen::OneMesh(Building(stem, level), walls, [&](const std::string& material) {
                return material == walls ? 0 : 1;
            });
            Make(base, building, {"mob=" + base + ".mob", "mobva:process=animation/" + base + ".mobva"});
        }
    }
    // The same four levels as the buildings, since each set of places fits one storage width.
    // These models have no clip, so they get a still file only.
    for (int level = 1; level <= 4; ++level) {
        const std::string name = "storage_tag_" + std::to_string(level);
        Make(name, StorageTags(level), {"mob=" + name + ".mob"});
    }
    // An 8-unit cube centred at height 4, so its origin is at the middle of its underside. The 11
    // between the rows in StorageTags leaves 3 between boxes.
    Make("box_item",
         "# A stock box of the storage\njoint root pivot 0 0 0\nmesh box material farm_box.mom\n"
         "box center 0 0 4 size 8 8 8 joint root\n",
         {"mob=box_item.mob"});
    // Scaling by 1.6 takes the posts from 35 out and 50 tall to 56 and 80. Both overlays use the
    // same factor, so they keep their relative size.
    Make("building_buy", gen::ScaleDescription(Overlay(false), 1.6f), {"mob=building_buy.mob", "mobva:process=animation/building_buy.mobva"});
    Make("building_upgrade", gen::ScaleDescription(Overlay(true), 1.6f),
         {"mob=building_upgrade.mob", "mobva:process=animation/building_upgrade.mobva"});
    for (const Product& p : kProducts) {
        // ProductBox builds these two material names again from the product's name, so the item_
        // prefix and the _detail suffix must match there.
        ProductMaterial(std::string("item_") + p.name, p.colour);
        ProductMaterial(std::string("item_") + p.name + "_detail", p.detail);
        Make(std::string("item_") + p.name, ProductBox(p), {std::string("mob=item_") + p.name + ".mob"});
    }
    // Indexed by kind - 1, because kinds count from 1. A fifth kind needs a fifth colour here.
    const Colour wings[4] = {{250, 200, 40}, {80, 140, 250}, {240, 90, 60}, {245, 245, 250}};
    for (int kind = 1; kind <= 4; ++kind) {
        const std::string k = std::to_string(kind);
        Material("butterfly_" + k, wings[kind - 1]);
        // The kind appears in the clip name as well, so kind 2 asks for clip fly_2, the name
        // Butterfly gives it, and writes it to butterfly_fly_2.mobva.
        Make("butterfly_" + k, Butterfly(kind),
             {"mob=butterfly_" + k + ".mob", "mobva:fly_" + k + "=animation/butterfly_fly_" + k + ".mobva"});
    }
    // The XML twin is the shooting targets' path; both share the one clip.
    Make("butterfly_path", ButterflyPath(),
         {"mob=butterfly_path.mob", "mox=butterfly_path.mox", "moxva:process=animation/butterfly_path.moxva"});
}

} // namespace

// MakeAll is passed as a callback, and what Run returns becomes the exit status.
int main(int argc, char** argv) { return gen::Run(argc, argv, "farm_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
