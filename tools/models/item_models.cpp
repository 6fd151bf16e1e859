// item_models: writes the field's bonus objects and the six grass tufts with their "start" and "wiggle" clips, materials and textures.
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// An 8 x 8 colour texture with a darker diagonal, so the surfaces show their texture.
void Material(const std::string& name, Colour c)
{
    gen::AddShadedTexture("item", name, 8, c, [](int x, int y) { return (x + y) % 4 == 0 ? 0.8f : 1.0f; });
    gen::AddMaterial("item_" + name, "Item", "item", name, false);
}

// The golden egg: an upright ellipsoid on a small ring.
const char* const kEgg = "# Bonus object 326: the golden egg\njoint root pivot 0 0 0\n"
                         "mesh egg material item_egg.mom\n"
                         "sphere center 0 0 9 radius 6 6 9 rings 8 segments 12 joint root\n"
                         "mesh ring material item_egg_ring.mom\n"
                         "cylinder center 0 0 1 radius 5 height 2 segments 12 joint root\n";

// The sweater: a body with two sleeves and a collar.
const char* const kSweater = "# Bonus object 327: the sweater\njoint root pivot 0 0 0\n"
                             "mesh body material item_sweater.mom\n"
                             "box center 0 0 4 size 14 10 4 joint root\n"
                             "box center 10 0 3 size 7 4 3 joint root\n"
                             "box center -10 0 3 size 7 4 3 joint root\n"
                             "mesh collar material item_sweater_collar.mom\n"
                             "cylinder center 0 4 6.5 radius 3 height 1.5 segments 10 joint root\n";

// The paste tube: a flattened tube with its cap.
const char* const kPaste = "# Bonus object 328: the paste tube\njoint root pivot 0 0 0\n"
                           "mesh tube material item_paste.mom\n"
                           "cylinder center 0 0 4 radius 4 top 2.5 height 16 axis x segments 10 joint root\n"
                           "mesh cap material item_paste_cap.mom\n"
                           "cylinder center 10 0 4 radius 2 height 4 axis x segments 8 joint root\n";

// The shapes above and the tufts below are drawn grown by these, so that they read from the level's camera at
// 1024x768 beside the product crates and the animals (the game scales them again: tufts by 0.55 to 1.1, bonus
// objects by 1.7), still well inside an item's pick sphere of 100.
const float kBonusScale = 1.5f;
const float kGrassScale = 2.0f;

const Colour kGrassColours[6] = {{70, 160, 50}, {90, 170, 60}, {60, 140, 45},
                                 {100, 180, 70}, {80, 150, 40}, {110, 165, 55}};

// Tuft n: n + 3 blades round the centre, each a thin cone whose upper half sways. "start" rises it out of the
// ground; "wiggle" bends the tops to and fro.
std::string Grass(int n)
{
    const int blades = n + 3;
    const float height = 12.0f + 2.0f * n;
    std::ostringstream s;
    s << "# Grass tuft " << n << ": " << blades << " blades that grow in and sway\n"
      << "joint root pivot 0 0 0\njoint grow parent root pivot 0 0 0\n"
      << "joint sway parent grow pivot 0 0 " << F(height * 0.4f) << "\n"
      << "mesh blades material item_grass_" << n << ".mom\n";
    for (int i = 0; i < blades; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(blades) + 0.3f * n;
        const float r = i % 2 ? 4.0f : 2.0f;
        const float h = height * (i % 3 == 0 ? 1.0f : 0.8f);
        s << "cylinder center " << F(std::round(std::cos(a) * r * 10) / 10) << " "
          << F(std::round(std::sin(a) * r * 10) / 10) << " " << F(h * 0.5f) << " radius 1.2 top 0 height " << F(h)
          << " segments 4 blend z " << F(height * 0.3f) << " " << F(height * 0.7f) << " grow sway\n";
    }
    s << "clip start fps 30 frames 15\n"
      << "key 0 grow move 0 0 " << F(-height) << "\nkey 0.5 grow\n"
      << "clip wiggle fps 15 frames 30 loop\n"
      << "key 0 sway rotate 10 0 0\nkey 1 sway rotate -10 0 5\n";
    return s.str();
}

void MakeAll()
{
    Material("egg", {240, 200, 40});
    Material("egg_ring", {200, 120, 30});
    Material("sweater", {210, 50, 60});
    Material("sweater_collar", {240, 230, 220});
    Material("paste", {60, 120, 220});
    Material("paste_cap", {250, 250, 250});
    Make("egg_interaction", gen::ScaleDescription(kEgg, kBonusScale), {"mob=egg_interaction.mob"});
    Make("sweter_interaction", gen::ScaleDescription(kSweater, kBonusScale), {"mob=sweter_interaction.mob"});
    Make("paste_interaction", gen::ScaleDescription(kPaste, kBonusScale), {"mob=paste_interaction.mob"});
    for (int n = 1; n <= 6; ++n) {
        const std::string k = std::to_string(n);
        Material("grass_" + k, kGrassColours[n - 1]);
        Make("grass_" + k, gen::ScaleDescription(Grass(n), kGrassScale),
             {"mob=grass_" + k + ".mob", "mobva:start=animation/grass_" + k + "_start.mobva",
              "mobva:wiggle=animation/grass_" + k + "_wiggle.mobva"});
    }
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "item_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
