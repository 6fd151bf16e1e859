// story_models: writes the start screens' models: the world map's ground with its giver tags and the
// cloud curtain of the map transition with its "start" and "finish" clips.
#include "generator_support.h"

#include <sstream>
#include <string>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

void Material(const std::string& name, Colour c, bool skinned)
{
    gen::AddShadedTexture("story", name, 8, c, [](int x, int y) { return ((x + 2 * y) % 5 == 0) ? 1.15f : 1.0f; });
    gen::AddMaterial(name, "Story", "story", name, skinned);
}

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

// The map's land: an island about 1,000 units across with four icon marks, a tag for each quest giver's panel
// and the tree tags, whose number picks the tree model and whose word the season.
std::string MapGround()
{
    std::ostringstream s;
    s << "# The world map's ground\njoint root pivot 0 0 0\n"
      << "mesh ground material map_ground.mom\ncylinder center 0 -75 -10 radius 520 height 20 segments 40 joint root\n"
      << "cylinder center -330 260 -10 radius 260 height 20 segments 24 joint root\n"
      << "cylinder center 360 220 -10 radius 240 height 20 segments 24 joint root\n";
    const float icons[4][2] = {{-380, 180}, {-80, 220}, {260, 120}, {420, -260}};
    for (int i = 0; i < 4; ++i)
        s << "mesh planet_icon_" << i + 1 << " material planet_icon.mom\n"
          << "cylinder center " << V(icons[i][0], icons[i][1], 6) << " radius 30 height 12 joint root\n";
    struct Giver {
        const char* tag;
        float x, y;
    };
    // Every giver's panel on the screen at every size the map's camera serves (the granddad's opens 210 px left
    // of his tag, the chef's 250 px right of his), the panels spread over the ground so few of them overlap.
    const Giver givers[9] = {{"tag_grandpa", -260, 40}, {"tag_grandma", -215, -60}, {"tag_helper_1", -112, 200},
                             {"tag_elder", -35, -120},  {"tag_confect", 90, 40},    {"tag_mayor", 165, -160},
                             {"tag_chef", 190, 200},    {"tag_trader", 320, -40},   {"tag_alien", -250, -190}};
    for (const Giver& g : givers)
        s << "tag " << g.tag << " position " << V(g.x, g.y, 10) << "\n";
    // Winter on the far hills, autumn in the west, summer elsewhere; the trailing number keeps names apart.
    struct Tree {
        const char* name;
        float x, y;
    };
    const Tree trees[] = {{"tag_planet_tree_1_1", -420, -40},       {"tag_planet_tree_2_1", -170, -250},
                          {"tag_planet_tree_3_1", 60, -230},        {"tag_planet_tree_4_1", 300, -250},
                          {"tag_planet_tree_1_2", 440, 20},         {"tag_planet_tree_2_2", 20, -40},
                          {"tag_planet_tree_2_autumn_1", -470, 130}, {"tag_planet_tree_3_autumn_1", -380, -150},
                          {"tag_planet_tree_4_autumn_1", -150, 70},  {"tag_planet_tree_1_autumn_2", -350, 230},
                          {"tag_planet_tree_1_winter_1", -200, 250}, {"tag_planet_tree_3_winter_1", 60, 260},
                          {"tag_planet_tree_2_winter_1", 250, 250},  {"tag_planet_tree_4_winter_1", 430, 200}};
    // The trees are the planet's, a third of a location's size here.
    for (const Tree& t : trees)
        s << "tag " << t.name << " position " << V(t.x, t.y, 0) << " scale 0.35 0.35 0.35\n";
    return s.str();
}

// The cloud curtain, in the screen's plane once turned a quarter about x: two banks of puffs that "start" draws
// together over the middle of the window and "finish" draws apart again.
std::string MapClouds()
{
    std::ostringstream s;
    s << "# The map transition's clouds\njoint root pivot 0 0 0\njoint left parent root pivot 0 0 0\n"
      << "joint right parent root pivot 0 0 0\nmesh clouds material map_clouds.mom\n";
    for (int side = -1; side <= 1; side += 2) {
        const char* joint = side < 0 ? "left" : "right";
        for (int row = -2; row <= 2; ++row)
            for (int column = 0; column < 3; ++column) {
                const float x = side * (120.0f + 230.0f * column) + side * 60.0f * (row % 2);
                s << "sphere center " << V(x, 0, row * 170.0f) << " radius 230 40 190 joint " << joint << "\n";
            }
    }
    const float away = 1500.0f;
    s << "clip start fps 30 frames 30\nkey 0 left move " << V(-away, 0, 0) << "\nkey 0 right move " << V(away, 0, 0)
      << "\nkey 0.9667 left\nkey 0.9667 right\n"
      << "clip finish fps 30 frames 30\nkey 0 left\nkey 0 right\nkey 0.9667 left move " << V(-away, 0, 0)
      << "\nkey 0.9667 right move " << V(away, 0, 0) << "\n";
    return s.str();
}

void MakeAll()
{
    Material("planet_ground", {70, 150, 90}, false);
    Material("planet_icon", {240, 200, 60}, false);
    Material("map_ground", {80, 135, 60}, false);
    Material("map_clouds", {245, 248, 255}, true);
    Make("map_ground", MapGround(), {"mob=map_ground.mob"});
    Make("map_clouds", MapClouds(),
         {"mob=map_clouds.mob", "mobsa:start=animation/map_clouds_start.mobsa",
          "mobsa:finish=animation/map_clouds_finish.mobsa"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "story_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
