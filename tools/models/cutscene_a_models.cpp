// cutscene_a_models: writes the opening cutscenes' props the other generators lack: the UFO's glow and the farmhouse's chimney smoke.
#include "generator_support.h"
#include "tool.h"

#include <sstream>
#include <string>

namespace {

using gen::F;
using gen::Make;

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

void Material(const std::string& name, gen::Colour c)
{
    gen::AddShadedTexture("cutscene", name, 8, c, [](int x, int y) { return ((x + 2 * y) % 4 == 0) ? 1.1f : 1.0f; });
    gen::AddMaterial(name, "Cutscene", "cutscene", name, false);
}

// The glow under the saucer (the UFO's own size: a disc of radius 30 at its origin): a flat halo that breathes
// while idle, swells while the light steals or drops, and is held open or shut by the two "_base" clips.
std::string Glow()
{
    std::ostringstream s;
    s << "# The UFO's glow, a halo under the saucer\njoint root pivot 0 0 0\njoint halo parent root pivot 0 0 -4\n"
      << "mesh ufo_glow material cutscene_glow.mom\n"
      << "sphere center 0 0 -4 radius 34 34 3 rings 3 segments 14 joint halo\n"
      << "clip idle fps 10 frames 20 loop\nkey 0 halo\nkey 1 halo move 0 0 -1\nkey 2 halo\n"
      << "clip steal_cycle fps 10 frames 10 loop\nkey 0 halo\nkey 0.5 halo move 0 0 -3\nkey 1 halo\n"
      << "clip drop_cycle fps 10 frames 10 loop\nkey 0 halo\nkey 0.5 halo move 0 0 3\nkey 1 halo\n"
      << "clip light_in_base fps 10 frames 5\nkey 0 halo move 0 0 -2\n"
      << "clip light_out_base fps 10 frames 5\nkey 0 halo move 0 0 2\n";
    return s.str();
}

// Chimney smoke: four puffs that rise 120 units from the origin, spread and drift, one after another, looping.
std::string Smoke()
{
    std::ostringstream s;
    s << "# Chimney smoke, puffs rising from the origin\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 4; ++i)
        s << "joint puff_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "mesh smoke_tube material cutscene_smoke.mom\n";
    for (int i = 0; i < 4; ++i)
        s << "sphere center 0 0 0 radius 10 10 9 rings 4 segments 8 joint puff_" << i + 1 << "\n";
    s << "clip process fps 10 frames 40 loop\n";
    for (int i = 0; i < 4; ++i) {
        const std::string p = "puff_" + std::to_string(i + 1);
        // Puff i leaves the chimney at i seconds and rises for 3.9 s; the loop carries it over the 4 s seam.
        if (i == 0) {
            s << "key 0 " << p << "\nkey 3.9 " << p << " move " << V(30, 12, 120) << "\n";
            continue;
        }
        const float f = (4.0f - i) / 3.9f; // the part of its rise done at the seam
        s << "key 0 " << p << " move " << V(30 * f, 12 * f, 120 * f) << "\nkey " << F(i - 0.1f) << " " << p
          << " move " << V(30, 12, 120) << "\nkey " << F(static_cast<float>(i)) << " " << p << "\n";
    }
    return s.str();
}

void MakeAll()
{
    Material("cutscene_glow", {170, 255, 190});
    Material("cutscene_smoke", {200, 200, 205});
    Make("ufo_glow", Glow(),
         {"mob=ufo_glow.mob", "mobva:idle=animation/ufo_glow_idle.mobva",
          "mobva:steal_cycle=animation/ufo_glow_steal.mobva", "mobva:drop_cycle=animation/ufo_glow_drop.mobva",
          "mobva:light_in_base=animation/ufo_glow_light_in_base.mobva",
          "mobva:light_out_base=animation/ufo_glow_light_out_base.mobva"});
    Make("smoke_tube", Smoke(), {"mob=smoke_tube.mob", "mobva:process=animation/smoke_tube.mobva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "cutscene_a_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
