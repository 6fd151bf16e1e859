// menu_models: writes the main menu's 3-D logo and its effects, each with its "wiggle", "start" and "finish" clips.
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// The logo is a picture on the menu, not a thing in the planet's light: its materials draw their textures unlit
// (no shader program, fixed-function lighting off), so the sign reads at its own colours. The shading is painted
// into the textures instead: lighter towards v = 1, which the model's y running down the screen puts at the top of
// every side, with ribs round a sphere for the pumpkins.
void UnlitMaterial(const std::string& name, const std::string& texture)
{
    gen::outputs.push_back({gen::storeFolder + "/models/materials/logo_" + name + ".mom",
                            "<!-- Logo: " + name + ", an unlit colour texture. -->\n"
                            "<material>\n"
                            "    <texture name=\"diffuse\" src=\"store/textures/logo/" + texture +
                                ".png\" wrap=\"clamp\"/>\n"
                            "    <depth write=\"true\" test=\"true\"/>\n"
                            "</material>\n"});
}

void Material(const std::string& name, Colour c, bool ribs = false)
{
    constexpr int kSize = 16;
    gen::AddShadedTexture("logo", name, kSize, c, [ribs](int x, int y) {
        const float light = 0.7f + 0.5f * static_cast<float>(y) / kSize;
        return ribs && x % 4 == 0 ? light * 0.78f : light;
    });
    UnlitMaterial(name, name);
}

// How far below the screen's top edge the logo's highest point stays while it rocks and bounces: the menu draws it
// from the top edge itself on screens of 1024 x 768 and 1280 x 720.
constexpr float kDrop = 24.0f;

// A height of the logo's drawing, measured from its top.
std::string Y(float y) { return F(y + kDrop); }

// The clips both models share: "start" drops the root in from above the screen (the menu draws in screen
// pixels, y down, with the model's origin at the top centre) and settles it with a bounce; "wiggle" rocks it;
// "finish" lifts it away.
std::string Clips(const char* joint, float rock)
{
    std::ostringstream s;
    s << "clip start fps 30 frames 45\n"
      << "key 0 " << joint << " move 0 -420 0\nkey 0.9 " << joint << " move 0 18 0\nkey 1.2 " << joint
      << " move 0 -8 0\nkey 1.5 " << joint << "\n"
      << "clip wiggle fps 15 frames 30 loop\n"
      << "key 0 " << joint << " rotate 0 0 " << F(rock) << "\nkey 1 " << joint << " rotate 0 0 " << F(-rock) << "\n"
      << "clip finish fps 30 frames 20\n"
      << "key 0 " << joint << "\nkey 0.66 " << joint << " move 0 -420 0\n";
    return s.str();
}

// The sign board with its roof, three pumpkins on top and two ears of wheat at the sides.
std::string Logo()
{
    std::ostringstream s;
    s << "# The game's logo: a sign board under a roof with pumpkins and wheat\n"
      << "joint root pivot 0 0 0\njoint board parent root pivot 0 " << Y(120) << " 0\n"
      // The board's face is the title picture (content/art/logo/title.svg): planks with the game's name.
      << "mesh board material logo_title.mom\n"
      << "box center 0 " << Y(130) << " 0 size 520 120 24 joint board\n"
      << "mesh posts material logo_post.mom\n"
      << "box center -180 " << Y(215) << " 0 size 16 70 16 joint board\nbox center 180 " << Y(215)
      << " 0 size 16 70 16 joint board\n"
      << "mesh roof material logo_roof.mom\n"
      << "box center 0 " << Y(64) << " 0 size 580 22 40 joint board\n";
    s << "mesh pumpkins material logo_pumpkin.mom\n";
    for (int i = 0; i < 3; ++i)
        s << "sphere center " << F(-120.0f + 120.0f * i) << " " << Y(30)
          << " 0 radius 30 24 26 rings 8 segments 12 joint board\n";
    s << "mesh wheat material logo_wheat.mom\n"
      << "cylinder center -290 " << Y(120) << " 0 radius 10 top 0 height 120 axis y segments 8 joint board\n"
      << "cylinder center 290 " << Y(120) << " 0 radius 10 top 0 height 120 axis y segments 8 joint board\n";
    s << Clips("board", 2.0f);
    return s.str();
}

// Sparkles round the board that follow it in and twinkle about.
std::string Effects()
{
    std::ostringstream s;
    s << "# The logo's sparkles\njoint root pivot 0 0 0\njoint sparks parent root pivot 0 " << Y(120) << " 0\n"
      << "mesh sparks material logo_spark.mom\n";
    const float places[8][2] = {{-300, 40}, {-250, 210}, {-40, 0}, {60, 225}, {250, 20}, {310, 200}, {-150, 235}, {170, 0}};
    for (const auto& p : places)
        s << "sphere center " << F(p[0]) << " " << Y(p[1]) << " 30 radius 7 7 7 rings 4 segments 6 joint sparks\n";
    s << Clips("sparks", 4.0f);
    return s.str();
}

void MakeAll()
{
    UnlitMaterial("title", "title");
    Material("post", {120, 75, 35});
    Material("roof", {70, 150, 55});
    Material("pumpkin", {240, 130, 30}, true);
    Material("wheat", {230, 190, 70});
    Material("spark", {255, 250, 180});
    for (const char* name : {"logo", "logo_effects"}) {
        const std::string n = name;
        Make(n, n == "logo" ? Logo() : Effects(),
             {"mob=" + n + ".mob", "mobva:wiggle=animation/" + n + "_wiggle.mobva",
              "mobva:start=animation/" + n + "_start.mobva", "mobva:finish=animation/" + n + "_finish.mobva"});
    }
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "menu_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
