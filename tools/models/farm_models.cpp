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
void Texture(const std::string& name, Colour c)
{
    gen::AddShadedTexture("farm", name, 16, c, [](int x, int y) { return (y % 4 == 0) ? 0.7f : ((x + y / 4 * 5) % 16 == 0 ? 0.8f : 1.0f); });
}

// A material drawing one of those textures with the plain mesh shaders (per-vertex animated or still).
void Material(const std::string& name, Colour c)
{
    Texture(name, c);
    gen::AddMaterial("farm_" + name, "Farm", "farm", name, false);
}

struct Stem {
    const char* name;
    Colour colour;
    int feature; // 0 chimney that puffs, 1 wheel that turns, 2 tank that rocks
};

const Stem kStems[17] = {
    {"well", {90, 120, 200}, 1},      {"storage", {150, 100, 60}, 2},   {"mixer", {220, 200, 90}, 1},
    {"dryer", {230, 150, 60}, 0},     {"bakery", {200, 120, 80}, 0},    {"confect", {230, 130, 190}, 2},
    {"butcher", {190, 60, 60}, 0},    {"separator", {220, 230, 240}, 2}, {"butter", {250, 230, 120}, 2},
    {"spinner", {160, 200, 120}, 1},  {"cheese", {240, 200, 60}, 2},    {"sausage", {170, 80, 70}, 0},
    {"paint", {120, 80, 200}, 1},     {"weaver", {90, 170, 170}, 1},    {"studio", {200, 90, 140}, 2},
    {"smoke", {110, 110, 110}, 0},    {"grill", {60, 60, 60}, 0},
};

// A building of a stem at a level: the body grows and gains a window per level; its feature moves in "process".
std::string Building(const Stem& stem, int level)
{
    const float w = 50.0f + 6.0f * level, h = 30.0f + 5.0f * level, roof = 15.0f + 2.0f * level;
    const bool well = std::string(stem.name) == "well";
    std::ostringstream s;
    s << "# " << stem.name << " at level " << level << "\n";
    s << "joint root pivot 0 0 0\n";
    const float fx = w * 0.25f, fz = h + roof * 0.5f;
    s << "joint work parent root pivot " << F(fx) << " 0 " << F(fz) << "\n";
    s << "mesh body material farm_" << stem.name << ".mom\n";
    if (well)
        s << "cylinder center 0 0 " << F(h * 0.25f) << " radius " << F(w * 0.4f) << " height " << F(h * 0.5f)
          << " segments 12 joint root\n";
    else
        s << "box center 0 0 " << F(h * 0.5f) << " size " << F(w) << " " << F(w * 0.8f) << " " << F(h)
          << " joint root\n";
    s << "mesh roof material farm_roof.mom\n";
    if (well)
        s << "cylinder center 0 0 " << F(h + roof * 0.5f) << " radius " << F(w * 0.45f) << " top 0 height "
          << F(roof) << " segments 8 joint root\n"
          << "box center " << F(w * 0.35f) << " 0 " << F(h * 0.75f) << " size 3 3 " << F(h * 0.5f) << " joint root\n"
          << "box center " << F(-w * 0.35f) << " 0 " << F(h * 0.75f) << " size 3 3 " << F(h * 0.5f) << " joint root\n";
    else
        s << "cylinder center 0 0 " << F(h + roof * 0.5f) << " radius " << F(w * 0.72f) << " top 0 height "
          << F(roof) << " segments 4 joint root\n";
    for (int i = 0; i < level; ++i)
        s << "box center " << F(-w * 0.3f + i * w * 0.2f) << " " << F(-w * 0.4f - 0.5f) << " " << F(h * 0.55f)
          << " size " << F(w * 0.12f) << " 1 " << F(h * 0.25f) << " joint root\n";
    s << "mesh feature material farm_roof.mom\n";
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
    s << "clip process fps 10 frames 10 loop\n";
    switch (stem.feature) {
    case 0:
        s << "key 0 work\nkey 0.5 work move 0 0 4\n";
        break;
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
    const float w = 50.0f + 6.0f * level;
    std::ostringstream s;
    s << "# Box places of the level-" << level << " storage\n";
    for (int i = 0; i < 8; ++i)
        s << "tag tag_box_item_" << i + 1 << " position " << F(-w * 0.375f + (i % 4) * w * 0.25f) << " "
          << F(-w * 0.4f - 8 - (i / 4) * 11) << " 5\n";
    return s.str();
}

// The purchase scaffold rises round the plot; the upgrade arrows climb and spin. Both run 40 frames.
std::string Overlay(bool upgrade)
{
    std::ostringstream s;
    s << (upgrade ? "# The upgrade overlay\n" : "# The purchase overlay\n");
    s << "joint root pivot 0 0 0\njoint lift parent root pivot 0 0 0\n";
    s << "mesh frame material farm_" << (upgrade ? "upgrade" : "buy") << ".mom\n";
    if (upgrade) {
        for (int i = 0; i < 3; ++i) {
            const float x = -12.0f + 12.0f * i;
            s << "box center " << F(x) << " 0 8 size 3 3 16 joint lift\n"
              << "cylinder center " << F(x) << " 0 19 radius 5 top 0 height 6 segments 6 joint lift\n";
        }
        s << "clip process fps 30 frames 40\nkey 0 lift\nkey 1.3 lift rotate 0 0 180 move 0 0 20\n";
    } else {
        for (int i = 0; i < 4; ++i) {
            const float x = (i % 2 ? 1.0f : -1.0f) * 35.0f, y = (i / 2 ? 1.0f : -1.0f) * 35.0f;
            s << "box center " << F(x) << " " << F(y) << " 25 size 4 4 50 joint lift\n";
        }
        s << "box center 0 -35 48 size 74 3 3 joint lift\nbox center 0 35 48 size 74 3 3 joint lift\n";
        s << "clip process fps 30 frames 40\nkey 0 lift move 0 0 -50\nkey 1 lift\nkey 1.3 lift move 0 0 10\n";
    }
    return s.str();
}

struct Product {
    const char* name;
    Colour colour;
};

const Product kProducts[24] = {
    {"chicken", {250, 250, 240}}, {"mixer", {220, 200, 90}},    {"cow", {60, 60, 60}},
    {"separator", {240, 240, 250}}, {"sheep", {230, 230, 210}}, {"bakery", {200, 140, 70}},
    {"sugar", {250, 250, 255}},   {"pig", {240, 160, 170}},     {"butcher", {190, 60, 60}},
    {"spinner", {200, 220, 160}}, {"confect", {230, 130, 190}}, {"ferment", {150, 200, 100}},
    {"dryer", {230, 170, 80}},    {"butter", {250, 230, 120}},  {"sausage", {170, 80, 70}},
    {"smoker", {120, 70, 50}},    {"coal", {40, 40, 40}},       {"weaver", {90, 170, 170}},
    {"color", {60, 120, 230}},    {"paint", {120, 80, 200}},    {"chalk", {245, 245, 235}},
    {"studio", {200, 90, 140}},   {"cheese", {240, 200, 60}},   {"grill", {150, 60, 30}},
};

std::string ProductBox(const Product& p)
{
    return std::string("# The crate of ") + p.name + "\njoint root pivot 0 0 0\n"
           "mesh crate material farm_item_" + p.name + ".mom\n"
           "box center 0 0 5 size 10 10 10 joint root\n"
           "mesh band material farm_box.mom\n"
           "box center 0 0 5 size 10.4 2 10.4 joint root\n";
}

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
    std::ostringstream s;
    s << "# The butterflies' shared path: tags on three circling carriers\njoint root pivot 0 0 0\n";
    for (int i = 1; i <= 5; ++i)
        s << "joint carrier_" << i << " parent root pivot 0 0 0\n";
    s << "mesh marker\nbox center 0 0 0 size 1 1 1 joint root\n";
    for (int i = 1; i <= 5; ++i)
        s << "tag butterfly_tag_" << i << " position " << 60 + 30 * i << " 0 " << 40 + 15 * i << " joint carrier_" << i
          << "\n";
    s << "clip process fps 10 frames 60 loop\n";
    for (int i = 1; i <= 5; ++i) {
        const int turn = (i % 2) ? 360 : -360;
        s << "key 0 carrier_" << i << " rotate 0 0 " << 40 * i << "\n"
          << "key 3 carrier_" << i << " rotate 0 0 " << 40 * i + turn / 2 << " move 0 0 " << 10 * i << "\n"
          << "key 6 carrier_" << i << " rotate 0 0 " << 40 * i + turn << "\n";
    }
    return s.str();
}

void MakeAll()
{
    Material("roof", {150, 70, 50});
    Material("box", {170, 120, 70});
    Material("buy", {230, 200, 120});
    Material("upgrade", {90, 210, 90});
    for (const Stem& stem : kStems) {
        Material(stem.name, stem.colour);
        for (int level = 1; level <= 4; ++level) {
            const std::string base = std::string(stem.name) + "_" + std::to_string(level);
            Make(base, Building(stem, level), {"mob=" + base + ".mob", "mobva:process=animation/" + base + ".mobva"});
        }
    }
    for (int level = 1; level <= 4; ++level) {
        const std::string name = "storage_tag_" + std::to_string(level);
        Make(name, StorageTags(level), {"mob=" + name + ".mob"});
    }
    Make("box_item",
         "# A stock box of the storage\njoint root pivot 0 0 0\nmesh box material farm_box.mom\n"
         "box center 0 0 4 size 8 8 8 joint root\n",
         {"mob=box_item.mob"});
    Make("building_buy", Overlay(false), {"mob=building_buy.mob", "mobva:process=animation/building_buy.mobva"});
    Make("building_upgrade", Overlay(true),
         {"mob=building_upgrade.mob", "mobva:process=animation/building_upgrade.mobva"});
    for (const Product& p : kProducts) {
        Material(std::string("item_") + p.name, p.colour);
        Make(std::string("item_") + p.name, ProductBox(p), {std::string("mob=item_") + p.name + ".mob"});
    }
    const Colour wings[4] = {{250, 200, 40}, {80, 140, 250}, {240, 90, 60}, {245, 245, 250}};
    for (int kind = 1; kind <= 4; ++kind) {
        const std::string k = std::to_string(kind);
        Material("butterfly_" + k, wings[kind - 1]);
        Make("butterfly_" + k, Butterfly(kind),
             {"mob=butterfly_" + k + ".mob", "mobva:fly_" + k + "=animation/butterfly_fly_" + k + ".mobva"});
    }
    // The XML twin is the shooting targets' path; both share the one clip.
    Make("butterfly_path", ButterflyPath(),
         {"mob=butterfly_path.mob", "mox=butterfly_path.mox", "moxva:process=animation/butterfly_path.moxva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "farm_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
