// cutscene_c_models: writes the last chapter's cutscene props the other generators lack: the UFO's sparks and the furrow its landing ploughs into the grand farm.
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

using gen::F;
using gen::Make;

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

void Material(const std::string& name, gen::Colour c)
{
    gen::AddShadedTexture("cutscene", name, 8, c, [](int x, int y) { return ((3 * x + y) % 5 == 0) ? 1.15f : 1.0f; });
    gen::AddMaterial(name, "Cutscene", "cutscene", name, false);
}

// Sparks round the saucer's rim (the UFO's own size: radius 30 at its origin; the stage tag scales both alike):
// eight flecks that jump and fall out of step, looping.
std::string Sparks()
{
    std::ostringstream s;
    s << "# The UFO's sparks, flecks round its rim\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 8; ++i)
        s << "joint fleck_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "mesh ufo_sparks material cutscene_spark.mom\n";
    for (int i = 0; i < 8; ++i) {
        const float a = 0.785398f * i;
        s << "box center " << V(32 * std::cos(a), 32 * std::sin(a), -4) << " size 3 3 3 joint fleck_" << i + 1 << "\n";
    }
    s << "clip process fps 10 frames 6 loop\n";
    for (int i = 0; i < 8; ++i) {
        const std::string j = "fleck_" + std::to_string(i + 1);
        const float a = 0.785398f * i, up = (i % 2) ? 0.2f : 0.4f;
        s << "key 0 " << j << "\nkey " << F(up) << " " << j << " move "
          << V(6 * std::cos(a), 6 * std::sin(a), (i % 3) ? 5.0f : -6.0f) << "\nkey 0.6 " << j << "\n";
    }
    return s.str();
}

// The furrow the landing UFO ploughs across the grand farm, in the location's own coordinates: from the touch-down
// at (520, 380) to where the saucer comes to rest at (300, 420). Six mounds of earth rise one after another while
// "process" runs once; its last frame is the ploughed ground of the cutscenes that follow.
constexpr float kFromX = 520, kFromY = 380, kToX = 300, kToY = 420;

std::string Furrow()
{
    std::ostringstream s;
    s << "# The UFO's furrow across the grand farm\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 6; ++i)
        s << "joint mound_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "joint scar parent root pivot 0 0 0\n";
    const float dx = kToX - kFromX, dy = kToY - kFromY;
    s << "mesh ground_ufo material cutscene_earth.mom\n";
    for (int i = 0; i < 6; ++i) {
        const float f = i / 5.0f;
        const float x = kFromX + dx * f, y = kFromY + dy * f;
        // Two ridges either side of the track, higher towards its end where the saucer stopped.
        const float side = 70 + 20 * f, height = 14 + 14 * f;
        const float nx = -dy / std::sqrt(dx * dx + dy * dy), ny = dx / std::sqrt(dx * dx + dy * dy);
        for (int k = -1; k <= 1; k += 2)
            s << "sphere center " << V(x + nx * side * k, y + ny * side * k, -40) << " radius "
              << V(40, 40, height) << " rings 3 segments 8 joint mound_" << i + 1 << "\n";
    }
    s << "mesh ground_ufo_scar material cutscene_scorch.mom\n"
      << "box center " << V((kFromX + kToX) / 2, (kFromY + kToY) / 2, -4.4f) << " size "
      << V(std::sqrt(dx * dx + dy * dy) + 80, 120, 1) << " joint scar\n";
    // Everything rests under the ground (so a furrow without its clip, or at its first frame, is not seen) and
    // rises out of it as the saucer slides by.
    s << "clip process fps 10 frames 13\nkey 0 scar\nkey 0.2 scar move 0 0 5\n";
    for (int i = 0; i < 6; ++i) {
        const std::string j = "mound_" + std::to_string(i + 1);
        const float rise = 0.15f * i;
        s << "key 0 " << j << "\n";
        if (rise > 0)
            s << "key " << F(rise) << " " << j << "\n";
        s << "key " << F(rise + 0.4f) << " " << j << " move 0 0 40\n";
    }
    return s.str();
}

void MakeAll()
{
    Material("cutscene_spark", {255, 220, 90});
    Material("cutscene_earth", {125, 90, 50});
    Material("cutscene_scorch", {70, 55, 40});
    Make("ufo_sparks", Sparks(), {"mob=ufo_sparks.mob", "mobva:process=animation/ufo_sparks.mobva"});
    Make("ground_ufo", Furrow(), {"mob=ground_ufo.mob", "mobva:process=animation/ground_ufo.mobva"});
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "cutscene_c_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
