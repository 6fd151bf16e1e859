// hub_models: writes the four story hub locations with their giver, tree, car and place tags, the givers' walk paths, the props, weather and grass of each place, with their "process" clips and materials.
#include "generator_support.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

// The model and its "process" clip baked per vertex under the same name.
void MakeProcess(const std::string& name, const std::string& text)
{
    Make(name, text, {"mob=" + name + ".mob", "mobva:process=animation/" + name + ".mobva"});
}

void Material(const std::string& name, Colour c)
{
    gen::AddShadedTexture("hub", name, 8, c, [](int x, int y) { return ((x * 5 + y * 3) % 6 == 0) ? 1.15f : 1.0f; });
    gen::AddMaterial(name, "Story hubs", "hub", name, false);
}

struct Point {
    float x, y;
};

struct Location {
    const char* name;
    const char* season; // the trees' season word
    Colour ground;
    Point npc[3];       // tag_npc_1..3 (the grand farm uses the third)
};

// Each ground spans about 2,600 x 2,200 around the cameras' targets; the givers stand in front, in view of pose 1.
const Location kLocations[4] = {
    {"town", "winter", {215, 220, 230}, {{-220, 120}, {200, 80}, {0, 260}}},
    {"grand_farm", "autumn", {160, 135, 70}, {{-240, 140}, {160, 60}, {20, 300}}},
    {"player_farm", "summer", {100, 170, 80}, {{60, 160}, {330, 120}, {200, 380}}},
    {"village", "autumn", {185, 160, 100}, {{-260, 100}, {140, 60}, {-60, 280}}},
};

// A house: walls and a pointed roof, one mesh each.
std::string House(const std::string& mesh, float x, float y, float w, float d, float h, const std::string& wall,
                  const std::string& roof)
{
    std::ostringstream s;
    s << "mesh " << mesh << " material " << wall << "\nbox center " << V(x, y, h / 2) << " size " << V(w, d, h)
      << " joint root\nmesh " << mesh << "_roof material " << roof << "\ncylinder center " << V(x, y, h + h * 0.3f)
      << " radius " << F(std::max(w, d) * 0.72f) << " top 0 height " << F(h * 0.6f) << " segments 4 joint root\n";
    return s.str();
}

// The location model: ground, its buildings and every tag the story hub reads.
std::string LocationModel(int index)
{
    const Location& loc = kLocations[index];
    const std::string n = loc.name;
    std::ostringstream s;
    s << "# The story hub " << n << ": ground, buildings and the tags of its givers, trees and places\n"
      << "joint root pivot 0 0 0\nmesh ground material hub_ground_" << n << ".mom\n"
      << "box center 0 300 -10 size 2600 2200 20 joint root\n"
      << "mesh path material hub_path.mom\nbox center 0 150 0.5 size 1400 160 1 joint root\n";
    const int givers = index == 1 ? 3 : 2;
    for (int i = 0; i < givers; ++i)
        s << "tag tag_npc_" << i + 1 << " position " << V(loc.npc[i].x, loc.npc[i].y, 0) << "\n";
    s << "tag tag_car_2 position " << V(-620, -60, 0) << " rotation 0 0 0.258819 0.965926\n";
    for (int t = 1; t <= 4; ++t)
        s << "tag tag_env_tree_" << loc.season << "_" << t << " position " << V(-900 + 600 * (t - 1), 900 + 80 * (t % 2), 0)
          << "\n";
    for (int t = 1; t <= 2; ++t)
        s << "tag tag_planet_tree_" << t << " position " << V(-1100 + 2200 * (t - 1), 1200, 0) << "\n";
    switch (index) {
    case 0: // town: houses round the square, the fountain basin, lamp posts and three snowmen
        s << House("town_hall", 0, 700, 360, 200, 220, "hub_wall.mom", "hub_roof.mom")
          << House("town_house_1", -600, 600, 220, 180, 160, "hub_wall.mom", "hub_roof.mom")
          << House("town_house_2", 600, 600, 220, 180, 170, "hub_wall.mom", "hub_roof.mom")
          << "mesh town_fountain material hub_stone.mom\n"
          << "cylinder center 0 400 15 radius 110 height 30 segments 16 joint root\n"
          << "cylinder center -420 380 10 radius 50 height 20 segments 12 joint root\n"
          << "mesh town_lamps material hub_stone.mom\n"
          << "cylinder center -300 250 60 radius 4 height 120 segments 6 joint root\n"
          << "cylinder center 300 250 60 radius 4 height 120 segments 6 joint root\n";
        for (int i = 1; i <= 3; ++i)
            s << "tag tag_town_snowman_" << i << " position " << V(-700 + 350 * i, -200 + 60 * (i % 2), 0) << "\n";
        break;
    case 1: // grand farm: the farmhouse, a barn and a field
        s << House("grand_farm_house", -400, 650, 300, 220, 200, "hub_wall.mom", "hub_roof.mom")
          << House("grand_farm_barn", 450, 700, 360, 260, 240, "hub_barn.mom", "hub_roof.mom")
          << "mesh grand_farm_field material hub_field.mom\nbox center 0 -300 1 size 900 300 2 joint root\n";
        break;
    case 2: // player's farm: the five places the hub picks, with their tags, and the cows' paddock
        s << House("qs_player_farm_pf_house", 250, 750, 300, 220, 200, "hub_wall.mom", "hub_roof.mom")
          << House("qs_player_farm_barn", 750, 620, 320, 240, 230, "hub_barn.mom", "hub_roof.mom")
          << House("qs_player_farm_shop", -350, 600, 220, 160, 150, "hub_shop.mom", "hub_roof.mom")
          << House("qs_player_farm_gallery", -750, 560, 240, 160, 140, "hub_gallery.mom", "hub_roof.mom")
          << "mesh qs_player_farm_gate material hub_wood.mom\n"
          << "box center 560 200 40 size 8 8 80 joint root\nbox center 720 200 40 size 8 8 80 joint root\n"
          << "box center 640 200 78 size 170 6 8 joint root\n"
          << "mesh paddock_fence material hub_wood.mom\nbox center 640 340 20 size 400 4 6 joint root\n"
          << "tag tag_farm_gallery position -750 560 0\ntag tag_farm_shop position -350 600 0\n"
          << "tag tag_farm_home position 250 750 0\ntag tag_farm_paddock position 640 200 0\n"
          << "tag tag_farm_barn position 750 620 0\n";
        for (int i = 1; i <= 3; ++i)
            s << "tag tag_animal_" << i << " position " << V(520 + 110 * i, 300 + 40 * (i % 2), 0) << "\n";
        break;
    default: // village: small houses, a well and a sandy square
        s << House("village_house_1", -500, 650, 220, 180, 150, "hub_wall.mom", "hub_straw.mom")
          << House("village_house_2", 100, 750, 260, 200, 160, "hub_wall.mom", "hub_straw.mom")
          << House("village_house_3", 650, 600, 220, 180, 150, "hub_wall.mom", "hub_straw.mom")
          << "mesh village_well material hub_stone.mom\n"
          << "cylinder center 400 300 25 radius 45 height 50 segments 12 joint root\n";
        break;
    }
    return s.str();
}

// The givers' walks: four carriers of tag_npc_1..4, each going round its own circle near its giver's place,
// clockwise so that a figure (facing -y) walks forwards; 16 s a round.
std::string WalkPaths(int index)
{
    const Location& loc = kLocations[index];
    std::ostringstream s;
    s << "# The walk paths of the " << loc.name << " hub: carriers of tag_npc_1..4\njoint root pivot 0 0 0\n";
    Point centres[4] = {loc.npc[0], loc.npc[1], loc.npc[2], {0, -100}};
    for (int i = 0; i < 4; ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot " << V(centres[i].x, centres[i].y, 0) << "\n";
    s << "mesh marker material hub_path.mom\nbox center 0 0 -30 size 1 1 1 joint root\n";
    const float radius[4] = {140, 120, 100, 160};
    for (int i = 0; i < 4; ++i)
        s << "tag tag_npc_" << i + 1 << " position " << V(centres[i].x + radius[i], centres[i].y, 0) << " joint carrier_"
          << i + 1 << "\n";
    s << "clip process fps 5 frames 80 loop\n";
    for (int i = 0; i < 4; ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        s << "key 0 " << c << "\nkey 8 " << c << " rotate 0 0 -180\nkey 16 " << c << " rotate 0 0 -360\n";
    }
    return s.str();
}

// A sheet of small shapes on one joint that "process" moves from key to key.
std::string Sheet(const std::string& what, const std::string& material, const std::string& shapes, int fps, int frames,
                  const std::string& keys)
{
    return "# " + what + "\njoint root pivot 0 0 0\njoint sheet parent root pivot 0 0 0\nmesh " + what + " material " +
           material + "\n" + shapes + "clip process fps " + std::to_string(fps) + " frames " + std::to_string(frames) +
           " loop\n" + keys;
}

// Scattered boxes over an area (grass tufts, snowflakes, flowers), the same every run.
std::string Scatter(int count, float cx, float cy, float spreadX, float spreadY, float z, float sx, float sy, float sz)
{
    std::ostringstream s;
    for (int i = 0; i < count; ++i)
        s << "box center " << V(cx - spreadX / 2 + spreadX * ((i * 37) % 17) / 16.0f,
                                cy - spreadY / 2 + spreadY * ((i * 53) % 13) / 12.0f, z + (i % 4) * sz)
          << " size " << V(sx, sy, sz) << " joint sheet\n";
    return s.str();
}

// A fountain's water: a column and a falling crown that "process" bobs.
std::string Fountain(const std::string& what, float x, float y, float height, float radius)
{
    std::ostringstream s;
    s << "cylinder center " << V(x, y, height / 2 + 20) << " radius " << F(radius * 0.2f) << " top "
      << F(radius * 0.1f) << " height " << F(height) << " segments 8 joint sheet\n"
      << "sphere center " << V(x, y, height + 20) << " radius " << V(radius, radius, radius * 0.35f)
      << " rings 4 segments 10 joint sheet\n";
    return Sheet(what, "hub_water.mom", s.str(), 10, 10,
                 "key 0 sheet\nkey 0.5 sheet move 0 0 4\nkey 1 sheet\n");
}

void MakeAll()
{
    Material("hub_path", {190, 170, 130});
    Material("hub_wall", {235, 220, 190});
    Material("hub_roof", {170, 70, 50});
    Material("hub_straw", {210, 180, 90});
    Material("hub_barn", {180, 50, 40});
    Material("hub_shop", {120, 180, 220});
    Material("hub_gallery", {200, 160, 220});
    Material("hub_wood", {130, 90, 50});
    Material("hub_stone", {160, 160, 165});
    Material("hub_field", {120, 90, 50});
    Material("hub_water", {120, 180, 240});
    Material("hub_snow", {250, 252, 255});
    Material("hub_glow", {255, 235, 150});
    Material("hub_grass", {80, 160, 60});
    Material("hub_carrot", {240, 120, 30});
    Material("hub_metal", {150, 150, 160});
    Material("hub_paper", {245, 240, 225});
    Material("hub_kite", {230, 60, 80});

    for (int i = 0; i < 4; ++i) {
        const std::string n = kLocations[i].name;
        Material("hub_ground_" + n, kLocations[i].ground);
        Make("qs_" + n, LocationModel(i), {"mob=qs_" + n + ".mob"});
        MakeProcess("qs_" + n + "_anim_npc", WalkPaths(i));
        MakeProcess("anim_grass_qs_" + n,
                    Sheet("grass", "hub_grass.mom", Scatter(12, 0, 200, 1800, 700, 4, 14, 6, 8), 5, 10,
                          "key 0 sheet rotate 3 0 0\nkey 1 sheet rotate -3 0 0\n"));
    }

    // Town: the snow, four fountains and the small one drawn nowhere, the snowman and the lamps' glow.
    MakeProcess("qs_town_blizzard", Sheet("blizzard", "hub_snow.mom", Scatter(16, 0, 300, 1800, 1200, 80, 4, 4, 60),
                                          5, 10, "key 0 sheet\nkey 2 sheet move 40 0 -120\n"));
    MakeProcess("town_fontaine_water_1", Fountain("fountain_water", 0, 400, 90, 50));
    MakeProcess("town_fontaine_water_2", Fountain("fountain_water", 0, 400, 50, 90));
    MakeProcess("town_fontaine_water_3", Fountain("fountain_water", 0, 400, 130, 25));
    MakeProcess("town_small_fontaine_water_1", Fountain("fountain_water", -420, 380, 40, 30));
    MakeProcess("town_small_fontaine_water_2", Fountain("fountain_water", -420, 380, 25, 40));
    MakeProcess("town_snowman", Sheet("snowman", "hub_snow.mom",
                                      "sphere center 0 0 22 radius 24 24 22 rings 5 segments 10 joint sheet\n"
                                      "sphere center 0 0 56 radius 17 17 16 rings 5 segments 10 joint sheet\n"
                                      "sphere center 0 0 80 radius 11 11 11 rings 4 segments 8 joint sheet\n",
                                      5, 20, "key 0 sheet\nkey 2 sheet rotate 0 3 0\n"));
    MakeProcess("town_lamp_glow", Sheet("glow", "hub_glow.mom",
                                        "sphere center -300 250 126 radius 12 12 12 rings 3 segments 6 joint sheet\n"
                                        "sphere center 300 250 126 radius 12 12 12 rings 3 segments 6 joint sheet\n",
                                        5, 10, "key 0 sheet\nkey 1 sheet move 0 0 1\n"));

    // Grand farm: the trader's shovel, held at its grip (the origin), blade down.
    Make("shovel", "# The trader's shovel\njoint root pivot 0 0 0\nmesh shovel material hub_wood.mom\n"
                   "cylinder center 0 0 -25 radius 1.5 height 60 segments 6 joint root\n"
                   "mesh blade material hub_metal.mom\nbox center 0 0 -60 size 14 2 18 joint root\n",
         {"mob=shovel.mob"});

    // Player's farm: the photo of the intro, the wharf's turning wheel, the kite and the model carrying its place.
    Make("photo", "# The intro's photo, a framed picture held at its middle\njoint root pivot 0 0 0\n"
                  "mesh frame material hub_wood.mom\nbox center 0 0 0 size 14 1 11 joint root\n"
                  "mesh picture material hub_paper.mom\nbox center 0 -0.6 0 size 12 0.4 9 joint root\n",
         {"mob=photo.mob"});
    MakeProcess("qs_player_farm_wharf",
                "# The wharf by the pond: a water wheel that \"process\" turns\njoint root pivot 0 0 0\n"
                "joint wheel parent root pivot -950 300 60\nmesh wharf material hub_wood.mom\n"
                "box center -950 250 30 size 120 60 10 joint root\n"
                "cylinder center -950 300 60 radius 55 height 12 axis y segments 10 joint wheel\n"
                "box center -950 300 60 size 120 14 10 joint wheel\nbox center -950 300 60 size 10 14 120 joint wheel\n"
                "clip process fps 5 frames 20 loop\nkey 0 wheel\nkey 2 wheel rotate 0 180 0\nkey 4 wheel rotate 0 360 0\n");
    MakeProcess("qs_player_farm_kite",
                "# The kite over the farm, swaying on its string\njoint root pivot 0 0 0\njoint kite parent root pivot 0 0 0\n"
                "mesh kite material hub_kite.mom\nbox center 0 0 0 size 30 2 40 joint kite\n"
                "clip process fps 5 frames 20 loop\nkey 0 kite rotate 0 10 0\nkey 2 kite rotate 0 -10 0 move 10 0 5\n");
    Make("tag_kite_qs_player_farm", "# The kite's place above the farm\njoint root pivot 0 0 0\n"
                                    "mesh marker material hub_kite.mom\nbox center 500 900 400 size 1 1 1 joint root\n"
                                    "tag tag_kite_qs_player_farm position 500 900 400\n",
         {"mob=tag_kite_qs_player_farm.mob"});

    // Village: the bugs' flight over the square.
    MakeProcess("bugs_path_qs_village",
                "# The bugs' flight over the village square\njoint root pivot 0 0 0\n"
                "joint carrier_1 parent root pivot 300 250 0\njoint carrier_2 parent root pivot 300 250 0\n"
                "joint carrier_3 parent root pivot 300 250 0\nmesh marker material hub_glow.mom\n"
                "box center 300 250 -20 size 1 1 1 joint root\n"
                "tag tag_bug_1 position 450 250 60 joint carrier_1\ntag tag_bug_2 position 300 420 80 joint carrier_2\n"
                "tag tag_bug_3 position 120 250 50 joint carrier_3\nclip process fps 5 frames 60 loop\n"
                "key 0 carrier_1\nkey 6 carrier_1 rotate 0 0 180 move 0 0 20\nkey 12 carrier_1 rotate 0 0 360\n"
                "key 0 carrier_2\nkey 6 carrier_2 rotate 0 0 -180 move 0 0 -20\nkey 12 carrier_2 rotate 0 0 -360\n"
                "key 0 carrier_3\nkey 6 carrier_3 rotate 0 0 180 move 0 0 30\nkey 12 carrier_3 rotate 0 0 360\n");
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "hub_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
