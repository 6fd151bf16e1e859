// level_models: writes the level locations, the walkers' paths (the walkers are people_models'), trees, birds, insects and weather effects with their clips and materials.
#include "generator_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

// The model and its "process" clip baked per vertex under the same name.
void MakeProcess(const std::string& name, const std::string& text)
{
    Make(name, text, {"mob=" + name + ".mob", "mobva:process=animation/" + name + ".mobva"});
}

// An 8 x 8 colour texture with a lighter speckle, so flat surfaces still show their texture.
float Speckle(int x, int y) { return ((x * 3 + y * 5) % 7 == 0) ? 1.2f : 1.0f; }

void Texture(const std::string& name, Colour c) { gen::AddShadedTexture("level", name, 8, c, Speckle); }

// store/models/materials/<name>.mom drawing its own colour texture with the plain mesh shaders.
void Material(const std::string& name, Colour c)
{
    Texture(name, c);
    gen::AddMaterial(name, "Level", "level", name, false);
}

// A repeatable value in 0..1 for a texel, so the textures come out the same at every run.
float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth noise of the given cell size that tiles over a texture of `size` texels.
float Noise(int x, int y, int cell, int size, int seed)
{
    const int cells = size / cell;
    const int cx = x / cell, cy = y / cell;
    const float fx = static_cast<float>(x % cell) / cell, fy = static_cast<float>(y % cell) / cell;
    auto at = [&](int i, int j) { return Hash((i % cells + cells) % cells, (j % cells + cells) % cells, seed); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// A tiling surface texture: the colour under large soft patches and fine grain, plus what `detail` adds.
void Surface(const std::string& name, int size, Colour c, float patches, float grain,
             const std::function<float(int x, int y)>& detail)
{
    gen::AddShadedTexture("level", name, size, c, [&](int x, int y) {
        const float soft = Noise(x, y, size / 4, size, 1) * 0.6f + Noise(x, y, size / 8, size, 2) * 0.4f;
        return 1.0f + (soft - 0.5f) * patches + (Hash(x, y, 3) - 0.5f) * grain + detail(x, y);
    });
}

void SurfaceMaterial(const std::string& name, int size, Colour c, float patches, float grain,
                     const std::function<float(int x, int y)>& detail)
{
    Surface(name, size, c, patches, grain, detail);
    gen::AddGroundMaterial(name, "Level", "level", name);
}

float None(int, int) { return 0.0f; }

struct Location {
    const char* name;
    const char* treeWord; // prefix of the tree tags' words: the season the location's trees show
    Colour ground, field, hedge, hills, hillsNear; // hills: the far row, hazy with distance
};

const Location kLocations[4] = {
    {"town", "winter", {225, 230, 240}, {200, 210, 222}, {80, 110, 90}, {178, 192, 218}, {205, 214, 230}},
    {"grand_farm", "autumn", {176, 170, 84}, {214, 192, 120}, {120, 96, 40}, {150, 150, 130}, {150, 140, 70}},
    {"player_farm", "", {112, 178, 76}, {178, 204, 106}, {46, 100, 40}, {110, 150, 140}, {80, 145, 70}},
    {"village", "autumn", {196, 178, 110}, {220, 206, 140}, {110, 110, 50}, {175, 160, 135}, {170, 150, 95}},
};

// The four tree kinds; the first mesh of env_tree_<n> holds the plain, winter and autumn words of its kind.
const char* const kTreeKinds[4] = {"oak", "birch", "pine", "maple"};

std::string TreeMeshName(int kind)
{
    const std::string k = kTreeKinds[kind];
    return k + "_winter" + k + "_autumn" + k;
}

// The area where products land and grass is planted (the level's field rectangle), a little wider for its edge.
constexpr float kFieldLeft = -400, kFieldRight = 400, kFieldFront = -590, kFieldBack = 210;

// Boxes tiling a rectangle with tiles of about `tile` units: a box's top carries its texture once, so the tiles
// repeat the texture at a size the camera shows in detail.
std::string Tiles(float left, float front, float right, float back, float tile, float top, float depth)
{
    const int nx = std::max(1, static_cast<int>(std::lround((right - left) / tile)));
    const int ny = std::max(1, static_cast<int>(std::lround((back - front) / tile)));
    const float w = (right - left) / nx, d = (back - front) / ny;
    std::ostringstream s;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            s << "box center " << F(left + w * (i + 0.5f)) << " " << F(front + d * (j + 0.5f)) << " "
              << F(top - depth * 0.5f) << " size " << F(w) << " " << F(d) << " " << F(depth) << " joint root\n";
    return s.str();
}

// A post-and-rail fence from (x0, y0) to (x1, y1), along x or along y.
std::string Fence(float x0, float y0, float x1, float y1)
{
    std::ostringstream s;
    const bool alongX = y0 == y1;
    const float length = alongX ? x1 - x0 : y1 - y0;
    const int posts = std::max(1, static_cast<int>(length / 60.0f));
    for (int i = 0; i <= posts; ++i) {
        const float t = static_cast<float>(i) / posts;
        s << "box center " << F(x0 + (x1 - x0) * t) << " " << F(y0 + (y1 - y0) * t) << " 14 size 6 6 28 joint root\n";
    }
    for (float z : {12.0f, 23.0f})
        s << "box center " << F((x0 + x1) * 0.5f) << " " << F((y0 + y1) * 0.5f) << " " << F(z) << " size "
          << F(alongX ? length : 3) << " " << F(alongX ? 3 : length) << " 4 joint root\n";
    return s.str();
}

// A location: the ground with its field, the paths, the field's fence, the farm's hedge and the hills beyond,
// and every place tag the level finds on it.
std::string Landscape(const Location& loc)
{
    const std::string name = loc.name;
    std::ostringstream s;
    s << "# The " << name << " location: ground, field, paths, fence, hedge, hills and the tags of its places\n"
      << "joint root pivot 0 0 0\n"
      << "mesh ground material level_ground_" << name << ".mom\n"
      << Tiles(-2400, -1100, 2400, 1500, 300, 0, 10)
      << "mesh field material level_field_" << name << ".mom\n"
      << Tiles(kFieldLeft - 10, kFieldFront - 10, kFieldRight + 10, kFieldBack + 10, 205, 1, 1)
      // The paths: one behind the field past the storage, the well and the buildings, one down each side to the
      // truck and the plane.
      << "mesh paths material level_path.mom\n"
      << Tiles(-640, 290, 640, 350, 80, 0.6f, 1) << Tiles(-640, -420, -570, 290, 80, 0.6f, 1)
      << Tiles(570, -420, 640, 290, 80, 0.6f, 1)
      << "mesh fence material level_fence.mom\n"
      << Fence(kFieldLeft - 20, kFieldFront - 20, kFieldLeft - 20, kFieldBack + 20)
      << Fence(kFieldRight + 20, kFieldFront - 20, kFieldRight + 20, kFieldBack + 20)
      << Fence(kFieldLeft - 20, kFieldBack + 20, -80, kFieldBack + 20)
      << Fence(80, kFieldBack + 20, kFieldRight + 20, kFieldBack + 20)
      << "mesh hedge material level_hedge_" << name << ".mom\n";
    for (int i = 0; i < 14; ++i)
        s << "sphere center " << F(-1430 + i * 220) << " 1050 20 radius 125 45 " << F(45 + (i % 3) * 8)
          << " rings 5 segments 10 joint root\n";
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 8; ++i)
            s << "sphere center " << F(side * 1450) << " " << F(-850 + i * 250) << " 20 radius 45 140 "
              << F(45 + (i % 3) * 8) << " rings 5 segments 10 joint root\n";
    // Beyond the hedge the ground ends in a crest and the land falls away out of sight; two rows of gentle hills rise
    // from behind it, low enough that the resting camera shows sky above them. They reach far below the crest's line
    // of sight, so no sky shows under them.
    s << "mesh hills_near material level_hills_near_" << name << ".mom\n";
    for (int i = 0; i < 8; ++i)
        s << "sphere center " << F(-2450 + i * 700) << " " << F(2150 + (i % 2) * 90) << " -940 radius "
          << F(520 + ((i * 5) % 3) * 70) << " 360 " << F(735 + ((i * 3) % 4) * 18) << " rings 12 segments 24 joint root\n";
    s << "mesh hills material level_hills_" << name << ".mom\n";
    for (int i = 0; i < 9; ++i)
        s << "sphere center " << F(-2800 + i * 700) << " " << F(2650 + (i % 3) * 60) << " -1050 radius "
          << F(640 + ((i * 2) % 3) * 90) << " 430 " << F(720 + ((i * 5) % 4) * 22) << " rings 12 segments 24 joint root\n";
    for (int side = -1; side <= 1; side += 2)
        s << "sphere center " << F(side * 2500) << " 400 -60 radius 420 1300 300 rings 8 segments 16 joint root\n";
    s << "tag tag_storage position -420 250 0\n"
      << "tag tag_well position 420 250 0\n";
    for (int i = 1; i <= 9; ++i)
        s << "tag tag_buildings_" << i << " position " << F(-480 + (i - 1) * 120) << " " << (i % 2 ? 380 : 460)
          << " 0\n";
    s << "tag tag_car position -600 -380 0\ntag tag_plane position 600 -380 0\ntag tag_vane position 520 420 0\n";
    for (int n = 1; n <= 4; ++n)
        s << "tag tag_env_tree_" << loc.treeWord << kTreeKinds[n - 1] << "_" << n << " position "
          << F(-800 + (n - 1) * 520) << " " << (n % 2 ? 620 : 700) << " 0\n";
    for (int n = 1; n <= 3; ++n)
        s << "tag tag_planet_tree_" << n << " position " << F(-950 + (n - 1) * 950) << " 820 0\n";
    return s.str();
}

// The location's surfaces: grass (or snow, or dry grass) with tufts, the field in mown stripes, the hedge and hills.
void LocationMaterials(const Location& loc)
{
    const std::string n = loc.name;
    SurfaceMaterial("level_ground_" + n, 128, loc.ground, 0.22f, 0.12f,
                    [](int x, int y) { return Hash(x / 2, y / 3, 7) > 0.93f ? 0.18f : 0.0f; });
    SurfaceMaterial("level_field_" + n, 128, loc.field, 0.12f, 0.08f,
                    [](int x, int) { return (x / 16) % 2 ? 0.07f : -0.05f; });
    SurfaceMaterial("level_hedge_" + n, 64, loc.hedge, 0.3f, 0.35f, None);
    SurfaceMaterial("level_hills_" + n, 64, loc.hills, 0.25f, 0.06f, None);
    SurfaceMaterial("level_hills_near_" + n, 64, loc.hillsNear, 0.3f, 0.08f, None);
}

// Soft light shafts: bright in the middle, fading to nothing at the sides and both ends.
void RayTexture()
{
    const int size = 64;
    std::string rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            const float a = std::sin(u * 3.14159f) * std::sin(v * 3.14159f);
            rgba += gen::ShadedChannel(255, 1.0f);
            rgba += gen::ShadedChannel(250, 1.0f);
            rgba += gen::ShadedChannel(215, 1.0f);
            rgba += gen::ShadedChannel(255, a * a * 0.28f);
        }
    gen::AddTextureRgba("level", "level_ray", size, rgba);
    gen::AddBlendMaterial("level_ray", "Level", "level", "level_ray", false);
}

// The rainbow's disc: seven bands near the rim, clear inside and outside, so the half above the ground is an arc.
void RainbowTexture()
{
    const int size = 256;
    const Colour bands[7] = {{235, 60, 60}, {245, 150, 40}, {250, 230, 60}, {90, 200, 80},
                             {70, 150, 240}, {90, 90, 210}, {160, 90, 200}};
    std::string rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float t = (0.97f - r) / 0.22f; // 0 at the outer rim, 1 at the inner edge
            const int band = std::clamp(static_cast<int>(t * 7), 0, 6);
            const float edge = t < 0 || t > 1 ? 0.0f : std::sin(t * 3.14159f);
            const float a = std::min(1.0f, edge * 1.6f) * 0.55f;
            rgba += gen::ShadedChannel(bands[band].r, 1.0f);
            rgba += gen::ShadedChannel(bands[band].g, 1.0f);
            rgba += gen::ShadedChannel(bands[band].b, 1.0f);
            rgba += gen::ShadedChannel(255, a);
        }
    gen::AddTextureRgba("level", "level_rainbow", size, rgba);
    gen::AddBlendMaterial("level_rainbow", "Level", "level", "level_rainbow");
}

// The clouds' puffs, unlit: white on top, shading to a light blue-grey underneath (v runs down a sphere). The level
// draws its clouds before the ground, so they must be solid to show at all.
void CloudTexture()
{
    gen::AddShadedTexture("level", "level_cloud_puff", 32, {250, 252, 255},
                          [](int, int y) { return 1.0f - 0.16f * static_cast<float>(y) / 32.0f; });
    gen::AddUnlitMaterial("level_cloud", "Level", "level", "level_cloud_puff");
}

// Clouds of four or five overlapping flattened puffs each, at the given centres (the level draws them 130 above
// the ground): round and white, where flat boxes read as slabs lying over the farm.
std::string Clouds(const std::vector<std::array<float, 3>>& centres, float size)
{
    std::ostringstream s;
    for (size_t c = 0; c < centres.size(); ++c) {
        const auto& [x, y, z] = centres[c];
        const int puffs = 4 + static_cast<int>(c % 2);
        for (int i = 0; i < puffs; ++i) {
            const float t = static_cast<float>(i) / (puffs - 1) - 0.5f; // -0.5 .. 0.5 along the cloud
            const float r = size * (0.42f - 0.5f * t * t) * (i % 2 ? 0.85f : 1.0f);
            s << "sphere center " << F(x + t * size * 1.5f) << " " << F(y + ((i * 7) % 3 - 1) * size * 0.12f) << " "
              << F(z + r * 0.25f) << " radius " << F(r) << " " << F(r * 0.8f) << " " << F(r * 0.45f)
              << " rings 5 segments 10 joint sheet\n";
        }
    }
    return s.str();
}

// Five light shafts falling slantwise from the sun high behind the farm on the left; each on its own joint,
// leaned and swaying gently in "process".
std::string GodRays()
{
    std::ostringstream s;
    s << "# Light rays: soft shafts of sunlight slanting down behind the farm\njoint root pivot 0 0 0\n";
    const float xs[5] = {-900, -620, -330, -60, 240}, widths[5] = {90, 60, 120, 70, 100};
    for (int i = 0; i < 5; ++i)
        s << "joint ray_" << i << " parent root pivot " << F(xs[i]) << " 900 1300\n";
    s << "mesh rays material level_ray.mom\n";
    for (int i = 0; i < 5; ++i)
        s << "box center " << F(xs[i]) << " 900 " << F(1300 - 650) << " size " << F(widths[i]) << " 2 1300 joint ray_"
          << i << "\n";
    s << "clip process fps 5 frames 40 loop\n";
    for (int i = 0; i < 5; ++i) {
        const float lean = -32.0f + i * 2.0f;
        s << "key 0 ray_" << i << " rotate -18 " << F(lean) << " 0\n"
          << "key 4 ray_" << i << " rotate -18 " << F(lean + 1.5f + (i % 2)) << " 0\n";
    }
    return s.str();
}

// The dust funnel's bands: streaks of dust winding up and round (whole turns across the texture, so they run on
// round the funnel and from one of its stacked pieces into the next), thinner between the streaks.
void TornadoTexture()
{
    const int size = 64;
    std::string rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            const float band = 0.5f + 0.5f * std::sin(6.28318f * (3 * u + v));
            const float fine = Noise(x, y, 8, size, 21) - 0.5f;
            const float shade = 0.74f + 0.36f * band + 0.2f * fine;
            rgba += gen::ShadedChannel(176, shade);
            rgba += gen::ShadedChannel(150, shade);
            rgba += gen::ShadedChannel(112, shade);
            rgba += gen::ShadedChannel(255, std::clamp(0.22f + 0.68f * band * band + 0.25f * fine, 0.1f, 0.9f));
        }
    gen::AddTextureRgba("level", "level_tornado", size, rgba);
    gen::AddBlendMaterial("level_tornado", "Level", "level", "level_tornado", false);
}

// A patch of drifted sand: lighter than the dry grass round it, rippled, its ragged edge fading into the ground.
void SandTexture()
{
    const int size = 64;
    std::string rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy) + (Noise(x, y, 16, size, 31) - 0.5f) * 0.45f;
            const float ripple = std::sin((dx * 0.8f + dy * 0.6f) * 30.0f + Noise(x, y, 8, size, 32) * 4.0f);
            const float shade = 1.0f + 0.06f * ripple + (Hash(x, y, 33) - 0.5f) * 0.08f;
            const float a = std::clamp((0.9f - r) / 0.45f, 0.0f, 1.0f);
            rgba += gen::ShadedChannel(228, shade);
            rgba += gen::ShadedChannel(198, shade);
            rgba += gen::ShadedChannel(138, shade);
            rgba += gen::ShadedChannel(255, a * a * (3 - 2 * a) * 0.75f);
        }
    gen::AddTextureRgba("level", "level_sand", size, rgba);
    gen::AddBlendMaterial("level_sand", "Level", "level", "level_sand", false);
}

// The village's dust devil: a see-through funnel stacked from open rings, narrow at the ground and wide at the top,
// each ring on a joint of its own circling the axis a little behind the one below, so the funnel snakes as it spins;
// a ring of dust whirls round its foot. "process" takes 2 s.
std::string Tornado()
{
    constexpr int kRings = 9;
    constexpr float kHeight = 220, kSeconds = 2;
    auto z = [&](int i) { return kHeight * i / kRings; };
    auto radius = [&](int i) { return 5 + 60 * std::pow(static_cast<float>(i) / kRings, 1.5f); };
    std::ostringstream s;
    s << "# Tornado: a dust funnel that snakes and spins\njoint root pivot 0 0 0\n";
    for (int i = 0; i <= kRings; ++i)
        s << "joint ring_" << i << " parent root pivot 0 0 " << F(z(i)) << "\n";
    s << "mesh tornado material level_tornado.mom\n";
    for (int i = 0; i < kRings; ++i)
        s << "cylinder center 0 0 " << F((z(i) + z(i + 1)) * 0.5f) << " radius " << F(radius(i)) << " top "
          << F(radius(i + 1)) << " height " << F(z(i + 1) - z(i)) << " segments 20 open blend z " << F(z(i)) << " "
          << F(z(i + 1)) << " ring_" << i << " ring_" << i + 1 << "\n";
    s << "sphere center 0 0 8 radius 34 34 9 rings 4 segments 16 joint ring_0\n"
      << "sphere center 0 0 16 radius 22 22 10 rings 4 segments 16 joint ring_0\n";
    s << "clip process fps 15 frames " << static_cast<int>(kSeconds * 15) << " loop\n";
    constexpr int kKeys = 8;
    for (int i = 0; i <= kRings; ++i) {
        const float sway = 3 + 13 * static_cast<float>(i) / kRings;
        for (int k = 0; k <= kKeys; ++k) {
            const float t = kSeconds * k / kKeys;
            const float a = 6.28318f * k / kKeys - 0.7f * i;
            s << "key " << F(t) << " ring_" << i << " rotate 0 0 " << F(-720.0f * k / kKeys) << " move "
              << F(sway * std::cos(a)) << " " << F(sway * std::sin(a)) << " 0\n";
        }
    }
    return s.str();
}

// Soft patches of drifted sand lying on the village's ground round the field, swaying a little as the wind shifts.
std::string SandPatches()
{
    const float patches[][4] = {{-760, -330, 260, 170}, {-900, 180, 200, 150}, {780, -120, 240, 160},
                                {920, 380, 210, 140},   {-280, -820, 280, 150}, {380, -760, 230, 140},
                                {80, 760, 300, 160},    {-560, 860, 220, 130},  {640, 760, 200, 120}};
    std::ostringstream s;
    for (const auto& p : patches)
        s << "box center " << F(p[0]) << " " << F(p[1]) << " 2 size " << F(p[2]) << " " << F(p[3])
          << " 0.2 joint sheet\n";
    return s.str();
}

// Two carriers walk the two walkers' routes across the front of the field and back in 14 s.
std::string WalkerPath(int variant)
{
    std::ostringstream s;
    s << "# Walker path: carriers of tag_npc_1 and tag_npc_2\njoint root pivot 0 0 0\n"
      << "joint walker_1 parent root pivot 0 0 0\njoint walker_2 parent root pivot 0 0 0\n"
      << "mesh marker material level_glow.mom\nbox center 0 0 -20 size 1 1 1 joint root\n"
      << "tag tag_npc_1 position -500 " << -300 - 20 * variant << " 0 joint walker_1\n"
      << "tag tag_npc_2 position 500 " << -340 - 20 * variant << " 0 joint walker_2\n"
      << "clip process fps 2 frames 28\n"
      << "key 0 walker_1\nkey 6 walker_1 rotate 0 0 10 move 900 0 0\nkey 13.8 walker_1 move 0 40 0\n"
      << "key 0 walker_2\nkey 7 walker_2 move -900 60 0\nkey 13.8 walker_2 rotate 0 0 -15\n";
    return s.str();
}

// A flat ring that widens and rises where a walker was clicked.
std::string ClickEffect()
{
    return "# The walker click effect: a ring that widens and rises\njoint root pivot 0 0 0\n"
           "joint ring parent root pivot 0 0 0\nmesh ring material level_glow.mom\n"
           "cylinder center 0 0 1 radius 10 height 1 segments 12 joint ring\n"
           "clip process fps 20 frames 20\nkey 0 ring\nkey 1 ring move 0 0 25\n";
}

// A bird with beating wings (eagle, vulture) or an insect (bugs): "process" flaps them.
std::string Flyer(const std::string& name, float span, const std::string& material)
{
    std::ostringstream s;
    s << "# " << name << ": a body and two beating wings\njoint body pivot 0 0 0\n"
      << "joint wing_l parent body pivot 0 1 0\njoint wing_r parent body pivot 0 -1 0\n"
      << "mesh body material " << material << "\n"
      << "cylinder center 0 0 0 radius " << F(span * 0.1f) << " height " << F(span * 0.6f)
      << " axis x segments 6 joint body\n"
      << "mesh wings material " << material << "\n"
      << "box center 0 " << F(1 + span * 0.25f) << " 0 size " << F(span * 0.25f) << " " << F(span * 0.5f)
      << " 0.3 joint wing_l\n"
      << "box center 0 " << F(-1 - span * 0.25f) << " 0 size " << F(span * 0.25f) << " " << F(span * 0.5f)
      << " 0.3 joint wing_r\n"
      << "clip process fps 10 frames 10 loop\n"
      << "key 0 wing_l rotate 30 0 0\nkey 0.5 wing_l rotate -30 0 0\n"
      << "key 0 wing_r rotate -30 0 0\nkey 0.5 wing_r rotate 30 0 0\n";
    return s.str();
}

// A path of carriers circling at their own radii and heights, one tag each.
std::string CirclePath(const std::string& what, const std::vector<std::string>& tags, float radius, float height,
                       int seconds)
{
    std::ostringstream s;
    s << "# " << what << ": tags carried round a circle\njoint root pivot 0 0 0\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "joint carrier_" << i + 1 << " parent root pivot 0 0 0\n";
    s << "mesh marker material level_glow.mom\nbox center 0 0 -20 size 1 1 1 joint root\n";
    for (size_t i = 0; i < tags.size(); ++i)
        s << "tag " << tags[i] << " position " << F(radius + 40.0f * i) << " 0 " << F(height + 20.0f * i)
          << " joint carrier_" << i + 1 << "\n";
    s << "clip process fps 2 frames " << seconds * 2 << " loop\n";
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string c = "carrier_" + std::to_string(i + 1);
        const int start = 120 * static_cast<int>(i);
        s << "key 0 " << c << " rotate 0 0 " << start << "\n"
          << "key " << F(seconds * 0.5f) << " " << c << " rotate 0 0 " << start + 180 << " move 0 0 15\n"
          << "key " << seconds << " " << c << " rotate 0 0 " << start + 360 << "\n";
    }
    return s.str();
}

// A tree: a crown (first mesh, named by its kind's words) on a trunk, twelve fruit places, swaying in "process".
std::string Tree(const std::string& meshName, const std::string& material, int kind, bool planet)
{
    const float scale = planet ? 1.6f : 1.0f;
    const float height = (40.0f + 8.0f * kind) * scale, radius = (22.0f + 3.0f * kind) * scale;
    std::ostringstream s;
    s << "# A " << (planet ? "planet " : "") << "tree\njoint root pivot 0 0 0\n"
      << "joint crown parent root pivot 0 0 " << F(height * 0.5f) << "\n"
      << "mesh " << meshName << " material " << material << "\n";
    if (kind == 2)
        s << "cylinder center 0 0 " << F(height) << " radius " << F(radius) << " top 0 height " << F(height * 1.2f)
          << " segments 8 joint crown\n";
    else
        s << "sphere center 0 0 " << F(height) << " radius " << F(radius) << " " << F(radius) << " "
          << F(radius * 0.9f) << " rings 5 segments 8 joint crown\n";
    s << "mesh trunk material level_trunk.mom\n"
      << "cylinder center 0 0 " << F(height * 0.3f) << " radius " << F(4 * scale) << " top " << F(2.5f * scale)
      << " height " << F(height * 0.6f) << " segments 6 joint root\n";
    for (int i = 1; i <= 12; ++i) {
        const float a = i * 0.5235988f; // 30 degrees apart
        s << "tag tag_fruit_" << i << " position " << F(std::cos(a) * radius * 0.8f) << " "
          << F(std::sin(a) * radius * 0.8f) << " " << F(height - radius * 0.3f + (i % 3) * radius * 0.2f)
          << " joint crown\n";
    }
    s << "clip process fps 5 frames 15 loop\nkey 0 crown rotate 2 0 0\nkey 1.5 crown rotate -2 0 1\n";
    return s.str();
}

// A flat sheet (clouds, rays, sand, rainbow, weather) moved by "process" from one key to the next.
std::string Sheet(const std::string& what, const std::string& material, const std::string& shapes, int fps,
                  int frames, bool loop, const std::string& keys)
{
    return "# " + what + "\njoint root pivot 0 0 0\njoint sheet parent root pivot 0 0 0\nmesh " + what +
           " material " + material + "\n" + shapes + "clip process fps " + std::to_string(fps) + " frames " +
           std::to_string(frames) + (loop ? " loop\n" : "\n") + keys;
}

std::string Boxes(int count, float spreadX, float spreadY, float z, float size)
{
    std::ostringstream s;
    for (int i = 0; i < count; ++i)
        s << "box center " << F(-spreadX * 0.5f + spreadX * ((i * 37) % 11) / 10.0f) << " "
          << F(-spreadY * 0.5f + spreadY * ((i * 53) % 7) / 6.0f) << " " << F(z + (i % 3) * size * 0.5f)
          << " size " << F(size) << " " << F(size * 0.7f) << " " << F(size * 0.2f) << " joint sheet\n";
    return s.str();
}

void MakeAll()
{
    SurfaceMaterial("level_path", 64, {196, 160, 110}, 0.15f, 0.25f,
                    [](int x, int y) { return Hash(x / 3, y / 3, 11) > 0.9f ? -0.2f : 0.0f; });
    SurfaceMaterial("level_fence", 32, {235, 220, 190}, 0.05f, 0.1f, [](int, int y) { return y % 8 == 0 ? -0.15f : 0.0f; });
    Material("level_glow", {255, 240, 150});
    Material("level_bird", {90, 70, 50});
    Material("level_bug", {60, 90, 40});
    CloudTexture();
    RayTexture();
    Material("level_leaf", {210, 120, 40});
    SandTexture();
    RainbowTexture();
    TornadoTexture();
    Material("level_snow", {250, 250, 255});
    Material("level_grass", {70, 150, 50});
    // A tree's crown and trunk share each season's texture, so a tree is one mesh and one draw; the scenes that
    // change a tree's season change its first mesh's material, which now holds the trunk as well.
    const Colour trunk{110, 75, 45};
    for (const auto& [name, crown] : {std::pair<const char*, Colour>{"env_tree", {60, 150, 60}},
                                      {"env_tree_autumn", {220, 140, 40}}, {"env_tree_winter", {235, 240, 245}},
                                      {"planet_tree", {40, 130, 90}}, {"planet_tree_autumn", {200, 90, 40}},
                                      {"planet_tree_winter", {220, 230, 240}}}) {
        gen::AddAtlasTexture("level", name, {crown, trunk}, Speckle, 8);
        gen::AddMaterial(name, "Level", "level", name, false);
    }

    for (int i = 0; i < 4; ++i) {
        const Location& loc = kLocations[i];
        const std::string game = std::string("game_") + loc.name;
        LocationMaterials(loc);
        Make(game, Landscape(loc), {"mob=" + game + ".mob"});
        MakeProcess(game + "_anim_npc", WalkerPath(i));
        MakeProcess(std::string("anim_grass_") + loc.name,
                    Sheet("grass", "level_grass.mom", Boxes(6, 900, 600, 2, 12), 5, 10, true,
                          "key 0 sheet rotate 4 0 0\nkey 1 sheet rotate -4 0 0\n"));
    }

    MakeProcess("effect_npc_click", ClickEffect());

    MakeProcess("game_village_eagle", Flyer("eagle", 40, "level_bird.mom"));
    MakeProcess("game_village_eagle_path", CirclePath("the eagle's flight", {"tag_eagle"}, 500, 260, 20));
    MakeProcess("game_village_vulture", Flyer("vulture", 50, "level_bird.mom"));
    MakeProcess("game_village_vulture_path",
                CirclePath("the vultures' flight", {"tag_vulture_bird_1", "tag_vulture_bird_2"}, 650, 300, 24));
    MakeProcess("game_village_sand", Sheet("sand", "level_sand.mom", SandPatches(), 5, 20, true,
                                           "key 0 sheet\nkey 2 sheet move 24 8 0\n"));
    for (int i = 1; i <= 3; ++i)
        MakeProcess("bug_" + std::to_string(i), Flyer("bug", 8 + 2 * i, "level_bug.mom"));
    MakeProcess("bugs_path_game_village", CirclePath("the bugs' flight", {"tag_bug_1", "tag_bug_2", "tag_bug_3"},
                                                     200, 40, 12));

    for (int kind = 0; kind < 4; ++kind) {
        const std::string n = std::to_string(kind + 1);
        auto crownOrTrunk = [](const std::string& material) { return material == "level_trunk.mom" ? 1 : 0; };
        MakeProcess("env_tree_" + n,
                    gen::OneMesh(Tree(TreeMeshName(kind), "env_tree.mom", kind, false), "env_tree.mom", crownOrTrunk, 8));
        MakeProcess("planet_tree_" + n, gen::OneMesh(Tree(std::string("planet_") + kTreeKinds[kind], "planet_tree.mom",
                                                          kind, true),
                                                     "planet_tree.mom", crownOrTrunk, 8));
    }

    // The clouds keep to the farm's edges and the land behind it, clear of the field, the buildings and the
    // vehicles, as they drift: solid, they hide what lies under them.
    MakeProcess("anim_clouds_1",
                Sheet("clouds", "level_cloud.mom", Clouds({{-1250, 650, 60}, {-150, 1250, 120}, {1150, 900, 40}}, 220),
                      2, 20, true, "key 0 sheet\nkey 5 sheet move 200 0 0\n"));
    MakeProcess("anim_clouds_2",
                Sheet("clouds", "level_cloud.mom", Clouds({{-700, 1050, 160}, {700, 1350, 200}, {1350, 150, 100}}, 260),
                      2, 20, true, "key 0 sheet\nkey 5 sheet move -150 60 0\n"));
    MakeProcess("godrays", GodRays());
    const std::string leaves = Boxes(6, 600, 200, 300, 6);
    const std::string fall = "key 0 sheet\nkey 4 sheet rotate 0 0 30 move 40 0 -300\n";
    MakeProcess("leaf_fall", Sheet("leaves", "level_leaf.mom", leaves, 5, 20, false, fall));
    MakeProcess("leaf_fall_back", Sheet("leaves", "level_leaf.mom", Boxes(5, 900, 200, 320, 6), 5, 20, false, fall));
    MakeProcess("leaf_fall_player_farm",
                Sheet("leaves", "level_leaf.mom", Boxes(4, 500, 200, 280, 6), 5, 20, false, fall));
    // Drawn at (-1500, 800) scaled 4.3: an arc some 700 high standing on the ground at the left behind the farm.
    MakeProcess("rainbow", Sheet("rainbow", "level_rainbow.mom",
                                 "cylinder center 0 0 0 radius 170 height 1 axis y segments 64 joint sheet\n",
                                 5, 20, true, "key 0 sheet\nkey 2 sheet move 0 0 -3\n"));
    MakeProcess("tornado", Tornado());
    MakeProcess("tornado_path", CirclePath("the tornado's way", {"tag_tornado"}, 450, 0, 30));
    MakeProcess("game_town_blizzard", Sheet("blizzard", "level_snow.mom", Boxes(8, 1400, 900, 100, 4), 5, 10,
                                            true, "key 0 sheet\nkey 2 sheet move 30 0 -90\n"));
    MakeProcess("game_town_lamp_glow", Sheet("glow", "level_glow.mom",
                                             "sphere center -300 200 40 radius 10 10 10 rings 3 segments 6 joint sheet\n"
                                             "sphere center 300 200 40 radius 10 10 10 rings 3 segments 6 joint sheet\n",
                                             5, 10, true, "key 0 sheet\nkey 1 sheet move 0 0 1\n"));
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "level_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
