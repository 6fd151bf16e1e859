// transport_models: writes the truck and plane of each level, their trip-view route models and clips, and their departure and arrival paths.
#include "generator_support.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// An 8 x 8 colour texture with a lighter stripe, so the sides of a vehicle show their texture.
void Material(const std::string& name, Colour c)
{
    gen::AddShadedTexture("transport", name, 8, c, [](int, int y) { return (y == 2) ? 1.25f : 1.0f; });
    gen::AddMaterial(name, "Transport", "transport", name, false);
}

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

// The vehicles are drawn this much larger than their shapes below, so that they read from the level's camera
// beside the 100-unit buildings; the trip view's tags shrink them back by as much.
const float kCarScale = 1.25f, kPlaneScale = 1.4f;

// The truck of level L, facing +x, wheels on the ground: a cab, a cargo box and four wheels; "process" rocks it.
std::string Car(int level)
{
    const float length = 90.0f + 10.0f * level, width = 44.0f + 4.0f * level, cargo = 36.0f + 6.0f * level;
    const float wheel = 9.0f + level;
    std::ostringstream s;
    s << "# The truck of level " << level << "\njoint root pivot 0 0 0\njoint body parent root pivot 0 0 " << F(wheel)
      << "\nmesh body material transport_car_" << level << ".mom\n"
      << "box center " << V(length * 0.32f, 0, wheel + 16) << " size " << V(length * 0.3f, width, 30)
      << " joint body\n"
      << "box center " << V(-length * 0.16f, 0, wheel + cargo * 0.5f + 2) << " size "
      << V(length * 0.62f, width + 4, cargo) << " joint body\n"
      << "mesh glass material transport_glass.mom\n"
      << "box center " << V(length * 0.47f + 0.5f, 0, wheel + 22) << " size " << V(1, width - 8, 12) << " joint body\n"
      << "mesh wheels material transport_tyre.mom\n";
    for (float x : {length * 0.3f, -length * 0.3f})
        for (float y : {width * 0.5f, -width * 0.5f})
            s << "cylinder center " << V(x, y, wheel) << " radius " << F(wheel) << " height 7 axis y segments 10 joint root\n";
    // The story scenes turn their wheels' trails at these (front is +x, left is +y).
    for (int front = 0; front < 2; ++front)
        for (int left = 0; left < 2; ++left)
            s << "tag tag_wheel_" << (front ? "front" : "back") << "_" << (left ? "left" : "right") << " position "
              << V(front ? length * 0.3f : -length * 0.3f, left ? width * 0.5f : -width * 0.5f, wheel) << "\n";
    s << "clip process fps 10 frames 10 loop\nkey 0 body\nkey 0.25 body rotate 1.5 0 0 move 0 0 1\n"
      << "key 0.5 body\nkey 0.75 body rotate -1.5 0 0 move 0 0 1\n";
    return s.str();
}

// The plane of level L, facing +x on its wheels: fuselage, wings, tail and a propeller that "process" spins.
std::string Plane(int level)
{
    const float length = 100.0f + 12.0f * level, span = 130.0f + 20.0f * level, radius = 9.0f + level;
    std::ostringstream s;
    s << "# The plane of level " << level << "\njoint root pivot 0 0 0\njoint prop parent root pivot "
      << V(length * 0.5f + 3, 0, radius + 8) << "\nmesh body material transport_plane_" << level << ".mom\n"
      << "cylinder center " << V(0, 0, radius + 8) << " radius " << F(radius) << " top " << F(radius * 0.5f)
      << " height " << F(length) << " axis x segments 10 joint root\n"
      << "box center " << V(length * 0.1f, 0, radius + 6) << " size " << V(28, span, 3) << " joint root\n"
      << "box center " << V(-length * 0.45f, 0, radius * 2 + 14) << " size " << V(14, 3, 22) << " joint root\n"
      << "box center " << V(-length * 0.45f, 0, radius + 12) << " size " << V(12, span * 0.35f, 2) << " joint root\n"
      << "mesh wheels material transport_tyre.mom\n"
      << "cylinder center " << V(length * 0.2f, radius, 4) << " radius 4 height 3 axis y segments 8 joint root\n"
      << "cylinder center " << V(length * 0.2f, -radius, 4) << " radius 4 height 3 axis y segments 8 joint root\n"
      << "mesh prop material transport_glass.mom\n"
      << "box center " << V(length * 0.5f + 3, 0, radius + 8) << " size " << V(2, 4, radius * 4) << " joint prop\n"
      // A turn every half second: frame i at 30 i degrees, the last frame one step before the first again.
      << "clip process fps 24 frames 12\nkey 0 prop\nkey " << F(11.0f / 24.0f) << " prop rotate 330 0 0\n";
    return s.str();
}

// The trip view's route over a 1280 x 720 picture (y down), a strip just below the HUD's top row: the truck drives
// the road at y 150 to the market on the right and back, the HUD money counter riding along above it from its own
// place in the layout (x 0.02 of the screen), the plane flies at y 80 and comes down near the road's far end; 35
// small weather sprites drift along the strip. The strip keeps the picture small and off the field, where the
// player works. The vehicles' tags turn them along their way (the view turns a tag's -90 degrees about z to +x)
// and fade in and out at the ends of each half.
const float kRouteSeconds = 8.0f;
const float kRoadY = 150.0f;
const float kTruckStartX = 120.0f;
const float kTruckRun = 880.0f;
const float kMoneyHomeX = 25.6f; // the counter's x in game_play.ui (0.02) over the picture's 1280
const float kStripTop = 50.0f, kStripHeight = 160.0f;

std::string Route(const std::string& material)
{
    std::ostringstream s;
    s << "# The trip view's route: the truck, the plane, the money counter and the weather sprites\n"
      << "joint root pivot 0 0 0\njoint car parent root pivot " << V(kTruckStartX, kRoadY, 0)
      << "\njoint plane parent root pivot 100 80 0\n"
      << "joint money parent root pivot " << V(kMoneyHomeX, 110, 0) << "\n";
    for (int d = 1; d <= 5; ++d)
        s << "joint drift_" << d << " parent root pivot 0 0 0\n";
    s << "mesh route material " << material << "\nbox center 640 360 600 size 4 4 4 joint root\n"
      << "tag tag_car position " << V(kTruckStartX, kRoadY, 0)
      << " rotation 0 0 -0.7071068 0.7071068 scale " << V(1.6f / kCarScale, 1.6f / kCarScale, 0.5f / kCarScale)
      << " joint car\n"
      << "tag tag_plane position 100 80 0 rotation 0 0 -0.7071068 0.7071068 scale "
      << V(1.4f / kPlaneScale, 1.4f / kPlaneScale, 1.4f / kPlaneScale) << " joint plane\n"
      << "tag tag_icon_money position " << V(kMoneyHomeX, 110, 0) << " joint money\n";
    for (int i = 1; i <= 35; ++i) {
        // Drawn 7 to 11 units across: leaves and flakes, not blots.
        const float size = 0.7f + float((i * 7) % 5) * 0.1f;
        s << "tag tag_effect_" << i << " position "
          << V(float(30 + (i * 157) % 1200), kStripTop + float((i * i * 31 + i * 17) % int(kStripHeight - 50)), 0)
          << " scale "
          << V(size, size, size) << " joint drift_" << 1 + (i - 1) % 5 << "\n";
    }
    const float end = kRouteSeconds;
    const int frames = int(end * 8) + 1;
    auto fades = [&](std::ostringstream& o) {
        for (const char* tag : {"tag_car", "tag_plane"})
            o << "tagkey 0 " << tag << " visibility 0\ntagkey 0.6 " << tag << " visibility 1\ntagkey " << F(end - 0.6f)
              << " " << tag << " visibility 1\ntagkey " << F(end) << " " << tag << " visibility 0\n";
    };
    // Out: left to right; the plane comes down near the market at the end.
    s << "clip transport fps 8 frames " << frames << "\n"
      << "key 0 car\nkey " << F(end) << " car move " << V(kTruckRun, 0, 0) << "\n"
      << "key 0 money\nkey " << F(end) << " money move " << V(kTruckRun, 0, 0) << "\n"
      << "key 0 plane\nkey " << F(end * 0.7f) << " plane move 760 -10 0\nkey " << F(end)
      << " plane rotate 0 0 -25 move 860 50 0\n";
    // The sprites drift a little down and along, staying in the strip.
    for (int d = 1; d <= 5; ++d)
        s << "key 0 drift_" << d << "\nkey " << F(end) << " drift_" << d << " move " << V(20.0f + 6 * d, 10.0f + 2 * d, 0)
          << "\n";
    fades(s);
    for (int i = 1; i <= 35; ++i)
        s << "tagkey 0 tag_effect_" << i << " visibility 0\ntagkey 1 tag_effect_" << i << " visibility 1\n";
    // Back: right to left, turned round; the sprites drift on.
    s << "clip transport_reverse fps 8 frames " << frames << "\n"
      << "key 0 car rotate 0 0 180 move " << V(kTruckRun, 0, 0) << "\nkey " << F(end) << " car rotate 0 0 180\n"
      << "key 0 money move " << V(kTruckRun, 0, 0) << "\nkey " << F(end) << " money\n"
      << "key 0 plane rotate 0 0 180 move 860 50 0\nkey " << F(end * 0.3f) << " plane rotate 0 0 180 move 760 -10 0\n"
      << "key " << F(end) << " plane rotate 0 0 180\n";
    for (int d = 1; d <= 5; ++d)
        s << "key 0 drift_" << d << " move " << V(20.0f + 6 * d, 10.0f + 2 * d, 0) << "\nkey " << F(end) << " drift_"
          << d << " move " << V(40.0f + 12 * d, 20.0f + 4 * d, 0) << "\n";
    fades(s);
    for (int i = 1; i <= 35; ++i)
        s << "tagkey " << F(end - 1) << " tag_effect_" << i << " visibility 1\ntagkey " << F(end) << " tag_effect_"
          << i << " visibility 0\n";
    return s.str();
}

// A departure or arrival in the world: the vehicle's tag from or to its place on the landscape (the locations put
// tag_car at (-600, -380, 0) and tag_plane at (600, -380, 0), both facing +x).
std::string WorldPath(const std::string& what, const std::string& tag, float x, float y, const std::string& keys,
                      int frames)
{
    std::ostringstream s;
    s << "# " << what << "\njoint root pivot 0 0 0\njoint vehicle parent root pivot " << V(x, y, 0)
      << "\nmesh marker material transport_glass.mom\nbox center 0 0 -40 size 1 1 1 joint root\n"
      << "tag " << tag << " position " << V(x, y, 0) << " joint vehicle\n"
      << "clip process fps 10 frames " << frames << "\n" << keys;
    return s.str();
}

void MakeAll()
{
    const Colour cars[4] = {{200, 60, 50}, {60, 110, 200}, {70, 160, 80}, {230, 170, 40}};
    const Colour planes[4] = {{230, 230, 235}, {220, 80, 60}, {70, 120, 210}, {240, 200, 60}};
    Material("transport_glass", {150, 200, 230});
    Material("transport_tyre", {40, 40, 40});
    Material("transport_road", {120, 110, 100});
    Material("transport_sky", {150, 190, 240});
    for (int level = 1; level <= 4; ++level) {
        const std::string n = std::to_string(level);
        Material("transport_car_" + n, cars[level - 1]);
        Material("transport_plane_" + n, planes[level - 1]);
        Make("car_" + n, gen::ScaleDescription(Car(level), kCarScale),
             {"mob=car_" + n + ".mob", "mobva:process=animation/car_" + n + ".mobva"});
        Make("plane_" + n, gen::ScaleDescription(Plane(level), kPlaneScale),
             {"mob=plane_" + n + ".mob", "mobva:process=animation/plane_" + n + ".mobva"});
    }

    // Both route models have the same meshes and tags, so the two route clips (made once) fit either.
    Make("transport_car", Route("transport_road.mom"),
         {"mob=transport_car.mob", "moxva:transport=animation/transport.moxva",
          "moxva:transport_reverse=animation/transport_reverse.moxva"});
    Make("transport_plane", Route("transport_sky.mom"), {"mob=transport_plane.mob"});

    // The truck turns to face -y and drives off the field; it comes back the same way and turns to its place.
    Make("transport_start_car",
         WorldPath("The truck's departure", "tag_car", -600, -380,
                   "key 0 vehicle\nkey 1 vehicle rotate 0 0 -90 move 20 -20 0\nkey 4 vehicle rotate 0 0 -90 move 20 -1000 0\n",
                   41),
         {"mob=transport_start_car.mob", "moxva:process=animation/transport_start_car.moxva"});
    Make("transport_finish_car",
         WorldPath("The truck's arrival", "tag_car", -600, -380,
                   "key 0 vehicle rotate 0 0 90 move 20 -1000 0\nkey 3 vehicle rotate 0 0 90 move 20 -20 0\n"
                   "key 4 vehicle\n",
                   41),
         {"mob=transport_finish_car.mob", "moxva:process=animation/transport_finish_car.moxva"});
    // The plane taxis along +x and climbs away; it comes in low from the west, touches down and rolls to its place.
    Make("transport_start_plane",
         WorldPath("The plane's departure", "tag_plane", 600, -380,
                   "key 0 vehicle\nkey 2 vehicle move 250 0 0\nkey 5 vehicle rotate 0 -20 0 move 1300 0 520\n", 51),
         {"mob=transport_start_plane.mob", "moxva:process=animation/transport_start_plane.moxva"});
    Make("transport_finish_plane",
         WorldPath("The plane's arrival", "tag_plane", 600, -380,
                   "key 0 vehicle rotate 0 8 0 move -1500 0 480\nkey 3 vehicle move -300 0 0\nkey 5 vehicle\n", 51),
         {"mob=transport_finish_plane.mob", "moxva:process=animation/transport_finish_plane.moxva"});
}

} // namespace

int main(int argc, char** argv)
{
    return gen::Run(argc, argv, "transport_models", "STORE_FOLDER [STAMP]", 0, MakeAll);
}
