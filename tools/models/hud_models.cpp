// hud_models: writes the goals panel's completion effect (a spinning burst of sparks) and its tick, each with the clip "process".
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

using gen::F;
using gen::Make;

void Material(const std::string& name, gen::Colour c)
{
    gen::AddShadedTexture("hud", name, 8, c, [](int x, int y) { return (x + y) % 4 == 0 ? 0.85f : 1.0f; });
    gen::AddMaterial("hud_" + name, "Hud", "hud", name, false);
}

// Eight sparks that fly out from the centre while the ring turns; the HUD draws in screen pixels, y down.
std::string Effect()
{
    std::ostringstream s;
    s << "# The goal's completion burst\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 8; ++i)
        s << "joint spark_" << i << " parent root pivot 0 0 0\n";
    s << "mesh sparks material hud_spark.mom\n";
    for (int i = 0; i < 8; ++i)
        s << "sphere center 0 0 0 radius 5 5 5 rings 4 segments 6 joint spark_" << i << "\n";
    s << "clip process fps 30 frames 30\nkey 0 root\nkey 1 root rotate 0 0 90\n";
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        s << "key 0 spark_" << i << "\nkey 1 spark_" << i << " move " << F(std::cos(a) * 48.0f) << " "
          << F(std::sin(a) * 48.0f) << " 0\n";
    }
    return s.str();
}

// The tick: a short and a long bar meeting at the bottom, dropped in from above and settled.
std::string Check()
{
    std::ostringstream s;
    s << "# The goal's completion tick\njoint root pivot 0 0 0\njoint tick parent root pivot 0 0 0\n"
      << "mesh tick material hud_check.mom\n"
      << "box center -10 6 0 size 8 22 6 joint tick\nbox center 8 -4 0 size 8 42 6 joint tick\n"
      << "clip process fps 30 frames 15\nkey 0 tick move 0 -30 0\nkey 0.3 tick move 0 4 0\nkey 0.5 tick\n";
    return s.str();
}

void MakeAll()
{
    Material("spark", {255, 240, 120});
    Material("check", {60, 190, 50});
    Make("complete_effect", Effect(), {"mob=complete_effect.mob", "mobva:process=animation/complete_effect.mobva"});
    Make("complete_check", Check(), {"mob=complete_check.mob", "mobva:process=animation/complete_check.mobva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "hud_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
