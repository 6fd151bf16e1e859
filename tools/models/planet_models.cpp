// planet_models: writes the planet behind the start menus (the globe with its icons and vegetation tags) and what it and the world map load beside it: hares and squirrels with their stages, the UFO with its beam and flight paths, the satellite, the birds' path, the avatar's path, grass, water, stones, the unfolding map, the map's wave and clouds.
#include "generator_support.h"
#include "tool.h"

#include <png.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

constexpr float kRadius = 400.0f; // the planet's, centred on the origin; the camera stands at 1900, the clouds at 500

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

void Material(const std::string& name, Colour c, bool skinned)
{
    gen::AddShadedTexture("planet", name, 8, c, [](int x, int y) { return ((2 * x + y) % 5 == 0) ? 1.15f : 1.0f; });
    gen::AddMaterial(name, "Planet", "planet", name, skinned);
}

// The UFO's beam is light, not a solid: its texture is see-through and the material blends it and writes no depth,
// so whatever stands in the beam shows through it.
void BeamMaterial(const std::string& name, Colour c, int alpha)
{
    constexpr int kSize = 8;
    std::string rgba;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float s = ((2 * x + y) % 5 == 0) ? 1.15f : 1.0f;
            for (int v : {c.r, c.g, c.b})
                rgba += gen::ShadedChannel(v, s);
            rgba += static_cast<char>(alpha);
        }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kSize;
    png.height = kSize;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(png, size, 0, rgba.data(), 0, nullptr);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        throw mdl::Error("cannot encode texture " + name);
    bytes.resize(size);
    gen::outputs.push_back({gen::storeFolder + "/textures/planet/" + name + ".png", bytes});
    gen::outputs.push_back({gen::storeFolder + "/models/materials/" + name + ".mom",
                            "<!-- Planet: " + name + ", a see-through colour texture on the plain mesh shader pair, "
                            "blended without depth writes. -->\n"
                            "<material>\n"
                            "    <texture name=\"diffuse\" src=\"store/textures/planet/" + name +
                                ".png\" wrap=\"repeat\"/>\n"
                            "    <blend/>\n"
                            "    <depth write=\"false\" test=\"true\"/>\n"
                            "    <program filename=\"store/shaders/mesh.hlsl\"/>\n"
                            "    <uniform name=\"diffuse\" type=\"texture\" value=\"diffuse\"/>\n"
                            "</material>\n"});
}

// A point on the planet's face towards the camera (+z), at the given degrees across (about y) and up (about x).
std::string Surface(float across, float up, float lift = 0)
{
    const float a = across * 0.0174533f, u = up * 0.0174533f, r = kRadius + lift;
    return V(r * std::sin(a) * std::cos(u), r * std::sin(u), r * std::cos(a) * std::cos(u));
}

struct Direction {
    float x, y, z;
};

// The unit direction of Surface's point.
Direction Normal(float across, float up)
{
    const float a = across * 0.0174533f, u = up * 0.0174533f;
    return {std::sin(a) * std::cos(u), std::sin(u), std::cos(a) * std::cos(u)};
}

// The tag rotation whose matrix has n as its third row: the tagged model's up (+z) stands along n.
std::string UpAlong(const Direction& n)
{
    const float ax = -n.y, ay = n.x; // z x n
    const float length = std::sqrt(ax * ax + ay * ay);
    if (length < 1e-6f)
        return n.z > 0 ? "0 0 0 1" : "1 0 0 0";
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, n.z)));
    const float s = std::sin(angle * 0.5f) / length;
    return F(-ax * s) + " " + F(-ay * s) + " 0 " + F(std::cos(angle * 0.5f));
}

struct Icon {
    float across, up;
};
// The four locations on the face towards the camera: town, grand farm, village, player's farm.
const Icon kIcons[4] = {{-28, 18}, {24, 24}, {-22, -24}, {26, -18}};

// The globe: ground, four location icons (each on a material of its own, so one lights alone), flowers round the
// player's farm, lakes; the icon tags, and the tree and grass tags standing on the surface, the seasons by place.
std::string Globe()
{
    std::ostringstream s;
    s << "# The planet behind the start menus\njoint root pivot 0 0 0\n"
      << "mesh planet material planet_globe.mom\nsphere center 0 0 0 radius " << V(kRadius, kRadius, kRadius)
      << " rings 28 segments 36 joint root\n";
    for (int i = 0; i < 4; ++i) {
        const Direction n = Normal(kIcons[i].across, kIcons[i].up);
        const auto at = [&](float lift) { return V(n.x * (kRadius + lift), n.y * (kRadius + lift), n.z * (kRadius + lift)); };
        s << "mesh planet_icon_" << i + 1 << " material planet_icon_" << i + 1 << ".mom\n"
          << "cylinder center " << at(8) << " radius 24 height 26 segments 10 joint root\n"
          << "cylinder center " << at(34) << " radius 32 top 0 height 28 segments 10 joint root\n";
    }
    {
        const Direction n = Normal(kIcons[3].across, kIcons[3].up);
        s << "mesh icon_4_flowers material planet_flowers.mom\n";
        for (int k = 0; k < 7; ++k) {
            const float a = k * 0.8975979f; // a seventh of a turn
            const float x = n.x * (kRadius + 3) + 48 * std::cos(a), y = n.y * (kRadius + 3) + 48 * std::sin(a);
            const float z = std::sqrt(std::fmax(0.0f, (kRadius + 3) * (kRadius + 3) - x * x - y * y));
            s << "sphere center " << V(x, y, z) << " radius 7 7 7 rings 3 segments 6 joint root\n";
        }
    }
    for (int i = 0; i < 4; ++i) {
        const Direction n = Normal(kIcons[i].across, kIcons[i].up);
        s << "tag tag_icon_" << i + 1 << " position " << V(n.x * (kRadius + 30), n.y * (kRadius + 30), n.z * (kRadius + 30))
          << "\n";
    }
    // Points spread evenly over the globe (a golden-angle spiral), none near an icon: winter near the poles,
    // autumn on the west, summer elsewhere, every third one grass.
    int counts[4] = {0, 0, 0, 0};
    const char* const prefixes[4] = {"tag_tree_planet_", "tag_tree_autumn_", "tag_tree_winter_", "tag_grass_"};
    const int points = 160;
    for (int k = 0; k < points; ++k) {
        const float y = 1.0f - 2.0f * (k + 0.5f) / points;
        const float ring = std::sqrt(1.0f - y * y);
        const float a = 2.3999632f * k;
        const Direction n{ring * std::sin(a), y, ring * std::cos(a)};
        bool nearIcon = false;
        for (const Icon& icon : kIcons) {
            const Direction c = Normal(icon.across, icon.up);
            nearIcon = nearIcon || n.x * c.x + n.y * c.y + n.z * c.z > 0.955f; // within about 17 degrees
        }
        if (nearIcon)
            continue;
        const int kind = k % 3 == 2 ? 3 : (std::fabs(n.y) > 0.8f ? 2 : (n.x < -0.45f ? 1 : 0));
        const float scale = kind == 3 ? 1.6f : 0.55f;
        s << "tag " << prefixes[kind] << ++counts[kind] << " position " << V(n.x * kRadius, n.y * kRadius, n.z * kRadius)
          << " rotation " << UpAlong(n) << " scale " << V(scale, scale, scale) << "\n";
    }
    return s.str();
}

// A four-legged animal standing on +z, facing +x, about 60 units long (the scene's shadow under it is 160 across):
// body, head, ears or tail, legs; its five clips.
std::string Critter(const std::string& name, const std::string& material, bool hare)
{
    const float k = 4.0f;
    const auto v = [k](float x, float y, float z) { return V(x * k, y * k, z * k); };
    std::ostringstream s;
    s << "# The planet's " << name << "\njoint root pivot 0 0 0\njoint body parent root pivot " << v(0, 0, 6) << "\n"
      << "joint head parent body pivot " << v(5, 0, 8) << "\njoint legs_front parent body pivot " << v(4, 0, 4) << "\n"
      << "joint legs_back parent body pivot " << v(-4, 0, 4) << "\nmesh " << name << " material " << material << "\n"
      << "sphere center " << v(0, 0, 7) << " radius " << v(7, 4, 4) << " rings 4 segments 8 joint body\n"
      << "sphere center " << v(7, 0, 10) << " radius " << v(3, 3, 3) << " rings 4 segments 8 joint head\n"
      << "box center " << v(4, 0, 2) << " size " << v(2, 5, 4) << " joint legs_front\nbox center " << v(-4, 0, 2)
      << " size " << v(3, 5, 4) << " joint legs_back\n";
    if (hare)
        s << "box center " << v(7, 1.2f, 15) << " size " << v(1, 1, 6) << " joint head\nbox center " << v(7, -1.2f, 15)
          << " size " << v(1, 1, 6) << " joint head\n";
    else
        s << "sphere center " << v(-8, 0, 12) << " radius " << v(3, 2, 7) << " rings 4 segments 6 joint body\n";
    s << "clip walk fps 10 frames 10 loop\nkey 0 legs_front rotate 0 20 0\nkey 0.5 legs_front rotate 0 -20 0\n"
      << "key 0 legs_back rotate 0 -20 0\nkey 0.5 legs_back rotate 0 20 0\n"
      << "clip idle fps 10 frames 20 loop\nkey 0 head\nkey 1 head rotate 0 0 15\nkey 2 head\n"
      << "clip eat fps 10 frames 15\nkey 0 head\nkey 0.7 head rotate 0 30 0\nkey 1.5 head\n"
      << "clip jump fps 10 frames 10\nkey 0 body\nkey 0.5 body move " << v(0, 0, 8) << "\nkey 1 body\n"
      << "clip turn fps 10 frames 10\nkey 0 root\nkey 1 root rotate 0 0 180\n";
    return s.str();
}

// A path model: carriers turning about the planet's centre, each moving its tag over the surface; `still` keeps
// them in place (an animal's pause).
std::string SurfacePath(const std::string& what, const std::vector<std::string>& tags, float lift, int seconds,
                        bool loop, bool still, const std::string& clip = "process")
{
    std::ostringstream s;
    s << "# " << what << "\njoint root pivot 0 0 0\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "mesh marker material planet_marker.mom\nbox center 0 0 0 size 1 1 1 joint root\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "tag " << tags[i] << " position " << Surface(-40.0f + 27.0f * i, -20.0f + 13.0f * (i % 4), lift)
          << " joint carrier_" << i + 1 << "\n";
    s << "clip " << clip << " fps 5 frames " << seconds * 5 << (loop ? " loop\n" : "\n");
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        if (still)
            s << "key 0 " << c << "\n";
        else
            s << "key 0 " << c << "\nkey " << seconds << " " << c << " rotate " << (i % 2 ? 25 : -20) << " "
              << (i % 2 ? -30 : 35) << " 0\n";
    }
    return s.str();
}

// A sheet of shapes on one joint that the named clip moves from key to key.
std::string Sheet(const std::string& what, const std::string& material, const std::string& shapes,
                  const std::vector<std::pair<std::string, std::string>>& clips)
{
    std::string s = "# " + what + "\njoint root pivot 0 0 0\njoint sheet parent root pivot 0 0 0\nmesh " + what +
                    " material " + material + "\n" + shapes;
    for (const auto& clip : clips)
        s += clip.first + "\n" + clip.second;
    return s;
}

void MakeAll()
{
    Material("planet_globe", {80, 160, 80}, false);
    Material("planet_icon_1", {120, 150, 230}, false);
    Material("planet_icon_2", {230, 90, 60}, false);
    Material("planet_icon_3", {240, 200, 60}, false);
    Material("planet_icon_4", {150, 100, 220}, false);
    Material("planet_flowers", {250, 130, 190}, false);
    Make("planet", Globe(), {"mob=planet.mob"});
    Material("planet_hare", {200, 170, 130}, true);
    Material("planet_squirrel", {200, 100, 40}, true);
    Material("planet_marker", {255, 255, 255}, false);
    Material("planet_ufo", {170, 180, 200}, false);
    BeamMaterial("planet_beam", {200, 255, 200}, 110);
    Material("planet_satellite", {220, 220, 120}, false);
    Material("planet_grass", {80, 170, 60}, false);
    Material("planet_water", {60, 130, 220}, false);
    Material("planet_stones", {140, 140, 140}, false);
    Material("map_paper", {235, 225, 190}, false);
    Material("map_wave", {150, 200, 240}, false);
    Material("map_env_clouds", {250, 250, 255}, false);

    const char* const moves[] = {"eat", "idle", "jump", "turn", "walk"};
    for (const char* animal : {"hare", "squirrel"}) {
        std::vector<std::string> requests = {std::string("mob=") + animal + ".mob"};
        for (const char* m : moves)
            requests.push_back(std::string("mobsa:") + m + "=animation/" + animal + "_" + m + ".mobsa");
        Make(animal, Critter(animal, std::string("planet_") + animal + ".mom", std::string(animal) == "hare"),
             requests);
    }
    // Three phases for the animals: walk, pause, walk.
    const std::vector<std::string> animalTags = {"tag_hare_1",     "tag_hare_2",     "tag_hare_3",
                                                 "tag_squirrel_1", "tag_squirrel_2", "tag_squirrel_3"};
    for (int stage = 1; stage <= 3; ++stage) {
        const std::string n = "stage_" + std::to_string(stage);
        Make(n, SurfacePath("The planet animals' phase " + std::to_string(stage), animalTags, 0, 6, false, stage == 2),
             {"mob=" + n + ".mob", "mobva:process=animation/" + n + ".mobva"});
    }

    Make("ufo", Sheet("ufo", "planet_ufo.mom",
                      "sphere center 0 0 0 radius 30 30 8 rings 4 segments 14 joint sheet\n"
                      "sphere center 0 0 6 radius 12 12 9 rings 4 segments 10 joint sheet\n",
                      {{"clip idle fps 10 frames 20 loop", "key 0 sheet\nkey 1 sheet move 0 0 3\nkey 2 sheet\n"}}),
         {"mob=ufo.mob", "mobva:idle=animation/ufo_idle.mobva"});
    // The beam grows from the saucer, pulses while stealing or dropping, and shrinks back; the "_base" clips are
    // the same moves held at their ends.
    const std::string grow = "key 0 sheet move 0 0 60\nkey 1 sheet\n", shrink = "key 0 sheet\nkey 1 sheet move 0 0 60\n";
    Make("ufo_light",
         Sheet("ufo_light", "planet_beam.mom", "cylinder center 0 0 -40 radius 30 top 8 height 80 segments 12 joint sheet\n",
               {{"clip light_in fps 10 frames 10", grow},
                {"clip light_in_base fps 10 frames 10", "key 0 sheet\n"},
                {"clip light_out fps 10 frames 10", shrink},
                {"clip light_out_base fps 10 frames 10", "key 0 sheet move 0 0 60\n"},
                {"clip steal_cycle fps 10 frames 20 loop", "key 0 sheet\nkey 1 sheet move 0 0 -4\nkey 2 sheet\n"},
                {"clip drop_cycle fps 10 frames 20 loop", "key 0 sheet\nkey 1 sheet move 0 0 4\nkey 2 sheet\n"}}),
         {"mob=ufo_light.mob", "mobva:light_in=animation/ufo_light_in.mobva",
          "mobva:light_in_base=animation/ufo_light_in_base.mobva", "mobva:light_out=animation/ufo_light_out.mobva",
          "mobva:light_out_base=animation/ufo_light_out_base.mobva",
          "mobva:steal_cycle=animation/ufo_light_steal.mobva", "mobva:drop_cycle=animation/ufo_light_drop.mobva"});
    {
        std::ostringstream s;
        s << "# The UFO's three flights round the planet\njoint root pivot 0 0 0\njoint carrier parent root pivot 0 0 0\n"
          << "mesh marker material planet_marker.mom\nbox center 0 0 0 size 1 1 1 joint root\n"
          << "tag tag_ufo position " << Surface(0, 30, 120) << " joint carrier\n";
        const char* const turns[3] = {"0 0 90", "-40 30 0", "30 -50 20"};
        std::vector<std::string> requests = {"mob=tag_ufo.mob"};
        for (int i = 1; i <= 3; ++i) {
            s << "clip animation_" << i << " fps 5 frames 40\nkey 0 carrier\nkey 8 carrier rotate " << turns[i - 1]
              << "\n";
            requests.push_back("mobva:animation_" + std::to_string(i) + "=animation/tag_ufo_" + std::to_string(i) +
                               ".mobva");
        }
        Make("tag_ufo", s.str(), requests);
    }

    Make("satelite", Sheet("satelite", "planet_satellite.mom",
                           "box center 0 0 0 size 10 10 10 joint sheet\nbox center 0 0 0 size 40 2 8 joint sheet\n",
                           {{"clip process fps 5 frames 20 loop", "key 0 sheet\nkey 4 sheet rotate 0 0 360\n"}}),
         {"mob=satelite.mob", "mobva:process=animation/satelite.mobva"});
    Make("tag_satelite", SurfacePath("The satellite's orbit", {"tag_satelite"}, 220, 30, true, false),
         {"mob=tag_satelite.mob", "mobva:process=animation/tag_satelite.mobva"});
    Make("planet_birds_path",
         SurfacePath("The planet birds' flight",
                     {"tag_planet_bird_1", "tag_planet_bird_2", "tag_planet_bird_3", "tag_planet_bird_4"}, 60, 20,
                     true, false),
         {"mob=planet_birds_path.mob", "mobva:process=animation/planet_birds_path.mobva"});
    Make("planet_npc",
         SurfacePath("The avatar's walks on the planet", {"tag_npc_1", "tag_npc_2", "tag_npc_3", "tag_npc_4"}, 0, 20,
                     true, false),
         {"mob=planet_npc.mob", "mobva:process=animation/planet_npc.mobva"});

    for (int i = 1; i <= 4; ++i) {
        const std::string n = "grass_planet_" + std::to_string(i);
        Make(n, Sheet("grass", "planet_grass.mom",
                      "box center " + V(-4.0f * i, 0, 4) + " size 3 2 8 joint sheet\nbox center " + V(4, 2, 3) +
                          " size 3 2 6 joint sheet\n",
                      {{"clip wiggle fps 5 frames 10 loop", "key 0 sheet rotate 5 0 0\nkey 1 sheet rotate -5 0 0\n"}}),
             {"mob=" + n + ".mob", "mobva:wiggle=animation/" + n + ".mobva"});
    }
    {
        // Lakes on the globe's face towards the camera, a little above the ground.
        std::ostringstream s;
        s << "# The planet's lakes\njoint root pivot 0 0 0\nmesh water material planet_water.mom\n";
        const float lakes[5][2] = {{0, -2}, {-45, -5}, {42, 4}, {-5, 40}, {8, -42}};
        for (const auto& lake : lakes)
            s << "sphere center " << Surface(lake[0], lake[1], -16) << " radius 62 48 24 rings 6 segments 14 joint root\n";
        Make("planet_water", s.str(), {"mob=planet_water.mob"});
    }
    {
        std::ostringstream s;
        s << "# Stones on the planet\njoint root pivot 0 0 0\nmesh stones material planet_stones.mom\n";
        for (int i = 0; i < 6; ++i)
            s << "sphere center " << Surface(-60.0f + 24.0f * i, 35.0f - 14.0f * (i % 3), 2) << " radius 8 7 5 rings 3 "
              << "segments 6 joint root\n";
        Make("planet_stones", s.str(), {"mob=planet_stones.mob"});
    }
    // The map unfolds from a roll at the planet's front into the flat sheet before the camera.
    Make("map_mesh", Sheet("map_mesh", "map_paper.mom", "box center 0 0 320 size 700 500 2 joint sheet\n",
                           {{"clip map_unfold fps 10 frames 15", "key 0 sheet rotate 90 0 0\nkey 1.5 sheet\n"}}),
         {"mob=map_mesh.mob", "mobva:map_unfold=animation/map_mesh.mobva"});
    Make("map_wave", Sheet("map_wave", "map_wave.mom", "box center 0 -75 -7 size 2400 1800 2 joint sheet\n",
                           {{"clip process fps 5 frames 20 loop", "key 0 sheet\nkey 2 sheet move 0 10 1\n"}}),
         {"mob=map_wave.mob", "mobva:process=animation/map_wave.mobva"});
    Make("map_env_clouds",
         Sheet("map_env_clouds", "map_env_clouds.mom",
               "sphere center -430 40 140 radius 90 50 18 rings 4 segments 10 joint sheet\n"
               "sphere center 330 -170 150 radius 100 55 18 rings 4 segments 10 joint sheet\n"
               "sphere center -60 190 160 radius 80 45 16 rings 4 segments 10 joint sheet\n",
               {{"clip process fps 2 frames 40 loop", "key 0 sheet\nkey 10 sheet move 120 0 0\nkey 20 sheet\n"}}),
         {"mob=map_env_clouds.mob", "mobva:process=animation/map_env_clouds.mobva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "planet_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
