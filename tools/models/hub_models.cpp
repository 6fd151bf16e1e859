// hub_models: writes the four story hub locations with their giver, tree, car and place tags, the givers' walk paths, the props, weather and grass of each place, with their "process" clips and materials.
#include "generator_support.h"

#include <algorithm>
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

// A repeatable value in 0..1 for a lattice point, so the pictures come out the same at every run.
float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Smooth value noise of cell size `cell` at (x, y); with `period` cells it repeats, so a tile's edges meet.
float Noise(float x, float y, float cell, int seed, int period = 0)
{
    const float gx = x / cell, gy = y / cell;
    const int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
    const float fx = gx - cx, fy = gy - cy;
    auto at = [&](int i, int j) {
        if (period > 0) {
            i = (i % period + period) % period;
            j = (j % period + period) % period;
        }
        return Hash(i, j, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

Rgb Of(Colour c) { return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)}; }

// A size x size texture painted texel by texel; (u, v) run 0..1 across and down.
void Painted(const std::string& name, int size, const std::function<Rgb(float u, float v)>& paint)
{
    std::string rgb;
    rgb.reserve(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb c = paint((x + 0.5f) / size, (y + 0.5f) / size);
            rgb += gen::ShadedChannel(static_cast<int>(c.r), 1.0f);
            rgb += gen::ShadedChannel(static_cast<int>(c.g), 1.0f);
            rgb += gen::ShadedChannel(static_cast<int>(c.b), 1.0f);
        }
    gen::AddTexture("hub", name, size, rgb);
}

void PaintedMaterial(const std::string& name, int size, const std::function<Rgb(float u, float v)>& paint)
{
    Painted(name, size, paint);
    gen::AddMaterial(name, "Story hubs", "hub", name, false);
}

void PaintedGround(const std::string& name, int size, const std::function<Rgb(float u, float v)>& paint)
{
    Painted(name, size, paint);
    gen::AddGroundMaterial(name, "Story hubs", "hub", name);
}

struct Point {
    float x, y;
};

// What a place's ground is made of: the grass (or snow) under soft patches, the earth of its paths, the stones of
// its square.
struct Soil {
    Rgb grass, grassDark, earth, square;
    bool cobbled; // the paths and the square are paved (the town)
};

struct Location {
    const char* name;
    const char* season; // the trees' season word
    Colour ground;      // the ground's mean colour, which the land beyond the edge takes
    Point npc[3];       // tag_npc_1..3 (the grand farm uses the third)
    Soil soil;
    Rgb crown;          // the woods' leaves
};

// Each ground spans about 2,600 x 2,200 around the cameras' targets; the givers stand in front, in view of pose 1.
const Location kLocations[4] = {
    {"town", "winter", {215, 220, 230}, {{-220, 120}, {200, 80}, {0, 260}},
     {{236, 240, 248}, {200, 210, 228}, {150, 146, 140}, {168, 162, 156}, true}, {70, 110, 90}},
    {"grand_farm", "autumn", {160, 135, 70}, {{-240, 140}, {160, 60}, {20, 300}},
     {{168, 158, 72}, {128, 120, 52}, {150, 112, 70}, {160, 128, 86}, false}, {220, 130, 40}},
    {"player_farm", "summer", {100, 170, 80}, {{60, 160}, {330, 120}, {200, 380}},
     {{104, 172, 70}, {66, 132, 50}, {162, 128, 86}, {172, 140, 96}, false}, {70, 150, 55}},
    {"village", "autumn", {185, 160, 100}, {{-260, 100}, {140, 60}, {-60, 280}},
     {{176, 166, 92}, {140, 134, 70}, {196, 166, 116}, {214, 190, 138}, false}, {210, 150, 50}},
};

// The ground box: x -1300..1300, y -800..1400; its top texture runs u along x and v from the far edge (y 1400).
constexpr float kGroundLeft = -1300, kGroundFar = 1400, kGroundWidth = 2600, kGroundDepth = 2200;

struct Building {
    const char* mesh;
    float x, y, w, d, h;
    const char* wall;  // material stem: hub_<wall> for the walls, hub_<wall>_gable for the gable ends
    const char* roof;
    bool door;
};

const std::vector<Building>& Buildings(int index)
{
    static const std::vector<Building> all[4] = {
        {{"town_hall", 0, 700, 360, 200, 220, "town_hall", "roof_snow", true},
         {"town_house_1", -600, 600, 220, 180, 160, "town_house", "roof_snow", true},
         {"town_house_2", 600, 600, 220, 180, 170, "town_house_2", "roof_snow", true}},
        {{"grand_farm_house", -400, 650, 300, 220, 200, "farmhouse", "roof", true},
         {"grand_farm_barn", 450, 700, 360, 260, 240, "barn", "roof", true}},
        {{"qs_player_farm_pf_house", 250, 750, 300, 220, 200, "wall", "roof", true},
         {"qs_player_farm_barn", 750, 620, 320, 240, 230, "barn", "roof", true},
         {"qs_player_farm_shop", -350, 600, 220, 160, 150, "shop", "roof", true},
         {"qs_player_farm_gallery", -750, 560, 240, 160, 140, "gallery", "roof", true}},
        {{"village_house_1", -500, 650, 220, 180, 150, "village_house", "straw", true},
         {"village_house_2", 100, 750, 260, 200, 160, "village_house_2", "straw", true},
         {"village_house_3", 650, 600, 220, 180, 150, "village_house", "straw", true}},
    };
    return all[index];
}

// The distance from p to the segment a..b.
float ToSegment(Point p, Point a, Point b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - a.x - dx * t, p.y - a.y - dy * t);
}

// Cobbles: rounded stones in staggered rows with dark joints, world units of `stone` across.
float Cobble(float x, float y, float stone)
{
    const float row = std::floor(y / stone);
    const float gx = x / stone + (static_cast<int>(row) % 2) * 0.5f, gy = y / stone;
    const float fx = gx - std::floor(gx) - 0.5f, fy = gy - std::floor(gy) - 0.5f;
    const float edge = std::max(std::fabs(fx), std::fabs(fy));
    const float shade = 0.9f + 0.2f * Hash(static_cast<int>(std::floor(gx)), static_cast<int>(row), 17);
    return edge > 0.42f ? 0.62f : shade - edge * 0.25f;
}

// The location's ground: grass (or snow) in soft patches with blades and flowers, the road and the paths from it
// to every door, the square, and what each place has of its own (the pond, the field, the yard).
Rgb GroundAt(int index, float x, float y)
{
    const Location& loc = kLocations[index];
    const Soil& soil = loc.soil;
    const Point p{x, y};
    const float patches = Noise(x, y, 260, 1) * 0.65f + Noise(x, y, 90, 2) * 0.35f;
    Rgb c = Mix(soil.grassDark, soil.grass, 0.25f + patches * 0.9f);
    const float grain = Hash(static_cast<int>(x * 0.6f), static_cast<int>(y * 0.6f), 3);
    c = Scale(c, 0.92f + grain * 0.14f);
    if (!soil.cobbled) {
        // Blades: short dark and light strokes across the grass.
        const float blade = Noise(x * 3.0f, y * 0.6f, 6, 4);
        c = Scale(c, blade > 0.72f ? 0.84f : blade < 0.18f ? 1.1f : 1.0f);
        // Flowers here and there.
        const int fx = static_cast<int>(std::floor(x / 14)), fy = static_cast<int>(std::floor(y / 14));
        if (Hash(fx, fy, 5) > 0.985f && Noise(x, y, 200, 6) > 0.45f) {
            const float pick = Hash(fx, fy, 7);
            c = pick < 0.35f ? Rgb{245, 240, 235} : pick < 0.7f ? Rgb{250, 215, 60} : Rgb{225, 90, 120};
        }
    } else {
        // Snow: blue hollows where the drifts dip.
        c = Mix(c, Rgb{196, 210, 236}, (Noise(x, y, 170, 8) * 0.7f + Noise(x, y, 50, 13) * 0.3f - 0.4f) * 1.2f);
    }

    // Ways: the road along y 150 from edge to edge and a path from it to every door.
    float way = std::fabs(y - 150) - 95;
    for (const Building& b : Buildings(index)) {
        if (!b.door)
            continue;
        way = std::min(way, ToSegment(p, {b.x, 150}, {b.x, b.y - b.d / 2}) - 34);
    }
    // Each place's own ground.
    float square = 1e9f;
    Rgb special{0, 0, 0};
    float specialEdge = 1e9f;
    switch (index) {
    case 0: // the square round the fountain
        square = std::hypot(x, (y - 400) * 1.15f) - 330;
        break;
    case 1: // the farmyard between the house and the barn, the field in front
        square = std::max(std::fabs(x - 25) - 520, std::fabs(y - 560) - 130);
        specialEdge = std::max(std::fabs(x) - 470, std::fabs(y + 300) - 170);
        special = Mix(Rgb{120, 84, 48}, Rgb{92, 62, 36}, std::fabs(std::sin(y * 0.21f)));
        break;
    case 2: // the yard before the house, the pond by the wharf
        square = std::hypot((x - 250) * 0.8f, y - 520) - 160;
        specialEdge = std::hypot((x + 950) * 0.75f, y - 330) - 150;
        special = Mix(Rgb{60, 120, 170}, Rgb{110, 170, 210}, Noise(x, y, 40, 9) + (specialEdge < -120 ? 0.0f : 0.2f));
        break;
    default: // the sandy square round the well
        square = std::hypot((x - 400) * 0.9f, y - 300) - 230;
        break;
    }
    const float ragged = (Noise(x, y, 30, 10) - 0.5f) * 22;
    const float paved = std::min(way, square) + ragged;
    if (paved < 0) {
        Rgb ground = square + ragged < 0 ? soil.square : soil.earth;
        if (soil.cobbled)
            ground = Scale(ground, Cobble(x, y, 26));
        else
            ground = Scale(ground, 0.88f + 0.2f * Noise(x, y, 12, 11) + 0.06f * Hash(static_cast<int>(x), static_cast<int>(y), 12));
        // Worn edges: the grass thins out over a few units.
        c = Mix(ground, c, (paved + 10) / 10);
    } else if (paved < 14) {
        c = Scale(c, 0.9f + paved / 140);
    }
    if (specialEdge < 0) {
        const Rgb bank = index == 2 ? Rgb{120, 100, 70} : Rgb{110, 80, 45};
        c = specialEdge > -14 ? bank : special;
    }
    // Towards the edge the ground fades into the land beyond.
    const float edge = std::min({x - kGroundLeft, kGroundLeft + kGroundWidth - x, kGroundFar - y, y - (kGroundFar - kGroundDepth)});
    return Mix(Of(loc.ground), c, edge / 160);
}

// A building, its front towards -y: the walls (mesh `mesh`, whose material the hub lights when the place is
// hovered), the gable ends, a roof of two slopes at 45 degrees with its eaves, a chimney and the door.
std::string House(const Building& b)
{
    const std::string m = b.mesh;
    const float x = b.x, y = b.y, w = b.w, d = b.d, h = b.h;
    std::ostringstream s;
    // The walls: a box whose x sides show the texture upright, and a panel turned onto each y side so that the
    // front and back show it upright too.
    s << "mesh " << m << " material hub_" << b.wall << ".mom\n"
      << "box center " << V(x, y, h / 2) << " size " << V(w - 0.4f, d - 3, h) << " joint root\n";
    for (int side = -1; side <= 1; side += 2)
        s << "box center " << V(x, y + side * (d / 2 - 1), h / 2) << " size " << V(2, w, h)
          << " turn 0 0 90 joint root\n";
    // The gable: a square beam turned on its edge along the ridge; its upper half stands over the walls.
    const float beam = d / std::sqrt(2.0f);
    s << "mesh " << m << "_gable material hub_" << b.wall << "_gable.mom\n"
      << "box center " << V(x, y, h) << " size " << V(w - 0.4f, beam, beam) << " turn 45 0 0 joint root\n";
    // The slopes, proud of the gable by half their thickness, overhanging the walls at the eaves and the ends.
    const float thick = 8, over = 22;
    const float slope = d / std::sqrt(2.0f) + over;
    const float out = thick / 2 / std::sqrt(2.0f);
    s << "mesh " << m << "_roof material hub_" << b.roof << ".mom\n";
    for (int side = -1; side <= 1; side += 2) {
        // The middle of the slope's underside lies over the middle of the gable's upper face, moved down the slope
        // by half the overhang.
        const float cy = y + side * (d / 4 + over / 2 / std::sqrt(2.0f) + out);
        const float cz = h + d / 4 - over / 2 / std::sqrt(2.0f) + out;
        s << "box center " << V(x, cy, cz) << " size " << V(w + 2 * over, slope, thick) << " turn "
          << (side > 0 ? -45 : 45) << " 0 0 joint root\n";
    }
    s << "cylinder center " << V(x, y, h + d / 2 + thick * 0.55f) << " radius " << F(thick * 0.75f) << " height "
      << F(w + 2 * over) << " axis x segments 8 joint root\n";
    s << "mesh " << m << "_chimney material hub_brick.mom\n"
      << "box center " << V(x + w * 0.28f, y + d * 0.18f, h + d * 0.42f) << " size " << V(26, 26, d * 0.5f)
      << " joint root\nbox center " << V(x + w * 0.28f, y + d * 0.18f, h + d * 0.67f) << " size " << V(32, 32, 6)
      << " joint root\n";
    if (b.door) {
        const float dw = std::max(34.0f, w * 0.18f), dh = std::min(h * 0.55f, 96.0f);
        s << "mesh " << m << "_door material hub_door.mom\n"
          << "box center " << V(x, y - d / 2 - 1.4f, dh / 2) << " size " << V(3, dw, dh) << " turn 0 0 90 joint root\n"
          << "mesh " << m << "_step material hub_stone.mom\n"
          << "box center " << V(x, y - d / 2 - 14, 3) << " size " << V(dw + 20, 26, 6) << " joint root\n";
    }
    return s.str();
}

// A fence of posts and two rails from a to b.
std::string Fence(Point a, Point b, float height)
{
    std::ostringstream s;
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    const int posts = std::max(2, static_cast<int>(length / 60) + 1);
    for (int i = 0; i < posts; ++i) {
        const float t = static_cast<float>(i) / (posts - 1);
        s << "box center " << V(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, height / 2) << " size "
          << V(6, 6, height) << " joint root\n";
    }
    const float angle = std::atan2(b.y - a.y, b.x - a.x) * 57.2957795f;
    for (float z : {height * 0.45f, height * 0.85f})
        s << "box center " << V((a.x + b.x) / 2, (a.y + b.y) / 2, z) << " size " << V(length, 3, 6) << " turn 0 0 "
          << F(angle) << " joint root\n";
    return s.str();
}

// The woods round the ground and on the land beyond: trunks and crowns (pines in the winter town).
void Woods(int index, std::ostringstream& trunks, std::ostringstream& crowns)
{
    const bool pines = index == 0;
    int n = 0;
    auto tree = [&](float x, float y, float size) {
        const float k = size * (0.8f + 0.4f * Hash(n, 1, 21));
        ++n;
        trunks << "cylinder center " << V(x, y, 25 * k) << " radius " << F(7 * k) << " top " << F(5 * k)
               << " height " << F(50 * k) << " segments 6 joint root\n";
        if (pines) {
            for (int tier = 0; tier < 3; ++tier)
                crowns << "cylinder center " << V(x, y, (60 + tier * 38) * k) << " radius " << F((52 - tier * 13) * k)
                       << " top 0 height " << F(70 * k) << " segments 8 joint root\n";
        } else {
            crowns << "sphere center " << V(x, y, 95 * k) << " radius " << V(50 * k, 50 * k, 56 * k)
                   << " rings 5 segments 8 joint root\n"
                   << "sphere center " << V(x + 26 * k, y - 10 * k, 76 * k) << " radius " << V(34 * k, 34 * k, 32 * k)
                   << " rings 4 segments 7 joint root\n"
                   << "sphere center " << V(x - 28 * k, y + 6 * k, 80 * k) << " radius " << V(32 * k, 32 * k, 30 * k)
                   << " rings 4 segments 7 joint root\n";
        }
    };
    // A belt behind the buildings and down both sides, thinning towards the front, then a second row beyond.
    for (int i = 0; i < 14; ++i)
        tree(-1250 + 190 * i + 60 * Hash(i, 2, 22), 1200 + 140 * Hash(i, 3, 22), 1.3f);
    for (int i = 0; i < 9; ++i)
        tree(-1900 + 470 * i + 90 * Hash(i, 4, 22), 1750 + 300 * Hash(i, 5, 22), 2.2f);
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 6; ++i)
            tree(side * (1210 + 60 * Hash(i, 6 + side, 22)), 1050 - 260 * i, 1.2f);
}

// The location model: ground, the land and hills beyond, its buildings and every tag the story hub reads.
std::string LocationModel(int index)
{
    const Location& loc = kLocations[index];
    const std::string n = loc.name;
    std::ostringstream s;
    s << "# The story hub " << n << ": ground, buildings and the tags of its givers, trees and places\n"
      << "joint root pivot 0 0 0\nmesh ground material hub_ground_" << n << ".mom\n"
      << "box center 0 300 -10 size 2600 2200 20 joint root\n"
      // The road: stone or earth in tiles of its own texture, the ground's road showing on past its ends.
      << "mesh path material hub_path_" << n << ".mom\n";
    for (int i = 0; i < 9; ++i)
        s << "box center " << V(-700 + 1400.0f / 9 * (i + 0.5f), 150, 0.5f) << " size " << V(1400.0f / 9, 160, 1)
          << " joint root\n";
    // The land beyond the edge, and low hills on the horizon.
    s << "mesh land material hub_land_" << n << ".mom\nbox center 0 2200 -14 size 12000 9000 20 joint root\n"
      << "mesh hills material hub_hills_" << n << ".mom\n";
    for (int i = 0; i < 7; ++i)
        s << "sphere center " << V(-4200 + 1400 * i, 3600 + 500 * Hash(i, 1, 30), -60) << " radius "
          << V(1100 + 300 * Hash(i, 2, 30), 700, 380 + 260 * Hash(i, 3, 30)) << " rings 6 segments 14 joint root\n";
    const int givers = index == 1 ? 3 : 2;
    for (int i = 0; i < givers; ++i)
        s << "tag tag_npc_" << i + 1 << " position " << V(loc.npc[i].x, loc.npc[i].y, 0) << "\n";
    s << "tag tag_car_2 position " << V(-620, -60, 0) << " rotation 0 0 0.258819 0.965926\n";
    for (int t = 1; t <= 4; ++t)
        s << "tag tag_env_tree_" << loc.season << "_" << t << " position " << V(-900 + 600 * (t - 1), 900 + 80 * (t % 2), 0)
          << "\n";
    for (int t = 1; t <= 2; ++t)
        s << "tag tag_planet_tree_" << t << " position " << V(-1100 + 2200 * (t - 1), 1200, 0) << "\n";
    for (const Building& b : Buildings(index))
        s << House(b);
    std::ostringstream trunks, crowns;
    Woods(index, trunks, crowns);
    s << "mesh woods_trunks material hub_bark.mom\n" << trunks.str() << "mesh woods_crowns material hub_crown_" << n
      << ".mom\n" << crowns.str();
    switch (index) {
    case 0: // town: houses round the square, the fountain basin, lamp posts, benches and three snowmen
        s << "mesh town_fountain material hub_stone.mom\n"
          << "cylinder center 0 400 15 radius 110 height 30 segments 24 joint root\n"
          << "cylinder center 0 400 32 radius 114 top 112 height 4 segments 24 joint root\n"
          << "cylinder center -420 380 10 radius 50 height 20 segments 16 joint root\n"
          << "mesh town_lamps material hub_metal.mom\n";
        for (int side = -1; side <= 1; side += 2)
            s << "cylinder center " << V(side * 300.0f, 250, 60) << " radius 4 height 120 segments 6 joint root\n"
              << "cylinder center " << V(side * 300.0f, 250, 4) << " radius 9 top 5 height 8 segments 8 joint root\n"
              << "cylinder center " << V(side * 300.0f, 250, 118) << " radius 5 top 11 height 6 segments 8 joint root\n"
              << "cylinder center " << V(side * 300.0f, 250, 136) << " radius 12 top 2 height 10 segments 8 joint root\n";
        s << "mesh town_benches material hub_wood.mom\n";
        for (int side = -1; side <= 1; side += 2)
            s << "box center " << V(side * 190.0f, 560, 22) << " size 90 22 4 joint root\n"
              << "box center " << V(side * 190.0f, 571, 38) << " size 90 4 28 joint root\n"
              << "box center " << V(side * 190.0f - 38, 560, 10) << " size 6 20 20 joint root\n"
              << "box center " << V(side * 190.0f + 38, 560, 10) << " size 6 20 20 joint root\n";
        for (int i = 1; i <= 3; ++i)
            s << "tag tag_town_snowman_" << i << " position " << V(-700 + 350 * i, -200 + 60 * (i % 2), 0) << "\n";
        break;
    case 1: // grand farm: the farmhouse, a barn, the field and a haystack (nothing tall on the field, where the
            // cutscenes' people walk before the camera)
        s << "mesh grand_farm_field material hub_field.mom\nbox center 0 -300 1 size 900 300 2 joint root\n"
          << "mesh grand_farm_hay material hub_straw.mom\n"
          << "sphere center 700 500 40 radius 70 60 60 rings 5 segments 10 joint root\n";
        break;
    case 2: // player's farm: the five places the hub picks, with their tags, and the cows' paddock
        s << "mesh qs_player_farm_gate material hub_gate.mom\n"
          << "box center 560 200 45 size 10 10 90 joint root\nbox center 720 200 45 size 10 10 90 joint root\n"
          << "box center 640 200 84 size 170 6 8 joint root\nbox center 640 200 40 size 150 4 8 joint root\n"
          << "box center 640 200 62 size 170 4 7 turn 0 16 0 joint root\n"
          << "mesh paddock_fence material hub_wood.mom\n"
          << Fence({720, 200}, {930, 200}, 50) << Fence({930, 200}, {930, 470}, 50)
          << Fence({400, 200}, {560, 200}, 50) << Fence({400, 200}, {400, 470}, 50)
          << "mesh garden material hub_field.mom\nbox center -80 330 1.5 size 200 110 3 joint root\n"
          << "mesh garden_rows material hub_leaves.mom\n";
        for (int r = 0; r < 4; ++r)
            s << "box center " << V(-80, 295 + 24 * r, 6) << " size 180 10 8 joint root\n";
        s << "tag tag_farm_gallery position -750 560 0\ntag tag_farm_shop position -350 600 0\n"
          << "tag tag_farm_home position 250 750 0\ntag tag_farm_paddock position 640 200 0\n"
          << "tag tag_farm_barn position 750 620 0\n";
        for (int i = 1; i <= 3; ++i)
            s << "tag tag_animal_" << i << " position " << V(520 + 110 * i, 300 + 40 * (i % 2), 0) << "\n";
        break;
    default: // village: small houses, a well with its roof, fences and a haystack
        s << "mesh village_well material hub_stone.mom\n"
          << "cylinder center 400 300 25 radius 45 height 50 segments 16 joint root\n"
          << "cylinder center 400 300 50 radius 48 height 6 segments 16 joint root\n"
          << "mesh village_well_frame material hub_wood.mom\n"
          << "box center 360 300 80 size 6 6 110 joint root\nbox center 440 300 80 size 6 6 110 joint root\n"
          << "cylinder center 400 300 110 radius 6 height 86 axis x segments 8 joint root\n"
          << "mesh village_well_roof material hub_straw.mom\n"
          << "box center 400 282 142 size 110 52 6 turn 40 0 0 joint root\n"
          << "box center 400 318 142 size 110 52 6 turn -40 0 0 joint root\n"
          << "mesh village_fence material hub_wood.mom\n"
          << Fence({-800, 420}, {-330, 420}, 45) << Fence({850, 420}, {880, 900}, 45)
          << "mesh village_hay material hub_straw.mom\n"
          << "sphere center -900 700 50 radius 80 70 70 rings 5 segments 10 joint root\n"
          << "cylinder center -900 700 120 radius 10 top 0 height 40 segments 6 joint root\n";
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

// Grass tufts over an area: three blades each, leaning apart, the same every run.
std::string Tufts(int count, float cx, float cy, float spreadX, float spreadY)
{
    std::ostringstream s;
    for (int i = 0; i < count; ++i) {
        const float x = cx - spreadX / 2 + spreadX * ((i * 37) % 17) / 16.0f;
        const float y = cy - spreadY / 2 + spreadY * ((i * 53) % 13) / 12.0f;
        const float tall = 14 + 8 * Hash(i, 0, 90);
        for (int blade = -1; blade <= 1; ++blade)
            s << "box center " << V(x + blade * 3.0f, y, tall / 2) << " size " << V(2.2f, 1, tall) << " turn "
              << V(0, blade * 24.0f, 20.0f * blade + 40 * Hash(i, 1, 90)) << " joint sheet\n";
    }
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

// What a wall is built of and how its windows look.
struct WallStyle {
    const char* stem;
    Rgb wall;
    enum Kind { Plaster, Planks, Stone, Brick, Timbered } kind;
    Rgb shutters;
    bool windows;
};

// A wall side: its surface, a stone plinth, and two windows with frames, crossbars, shutters and sills (the door is
// a part of its own in the middle). The same picture serves the front and the ends.
Rgb WallAt(const WallStyle& st, float u, float v, bool gable)
{
    const float px = u * 256, py = v * 256;
    Rgb c = st.wall;
    switch (st.kind) {
    case WallStyle::Planks: {
        const float board = px / 18;
        const float f = board - std::floor(board);
        c = Scale(c, (f < 0.08f ? 0.7f : 1.0f) * (0.92f + 0.12f * Hash(static_cast<int>(board), 0, 40)) *
                         (0.96f + 0.08f * Noise(px * 0.3f, py * 2, 8, 41)));
        break;
    }
    case WallStyle::Stone:
    case WallStyle::Brick: {
        const bool brick = st.kind == WallStyle::Brick;
        const float rh = brick ? 10 : 22, rw = brick ? 24 : 40;
        const float row = std::floor(py / rh);
        const float gx = px / rw + (static_cast<int>(row) % 2) * 0.5f;
        const float fx = gx - std::floor(gx), fy = py / rh - row;
        const bool joint = fx < 0.06f || fy < 0.1f;
        c = joint ? Scale(c, 0.72f)
                  : Scale(c, 0.88f + 0.2f * Hash(static_cast<int>(std::floor(gx)), static_cast<int>(row), 42));
        break;
    }
    default:
        c = Scale(c, 0.93f + 0.1f * Noise(px, py, 24, 43) + 0.04f * Hash(static_cast<int>(px), static_cast<int>(py), 44));
        break;
    }
    if (st.kind == WallStyle::Timbered) {
        const Rgb beam{110, 72, 44};
        const bool post = std::fabs(u - 0.5f) < 0.02f || u < 0.035f || u > 0.965f;
        const bool rail = std::fabs(v - 0.12f) < 0.02f || (!gable && std::fabs(v - 0.66f) < 0.02f);
        if (post || rail)
            return beam;
    }
    if (gable)
        return c;
    // The corners' edging and the plinth.
    if (u < 0.025f || u > 0.975f)
        c = Scale(c, 0.8f);
    if (v > 0.9f)
        return Scale(Rgb{150, 145, 138}, 0.85f + 0.2f * Hash(static_cast<int>(px / 14), static_cast<int>(py / 8), 45));
    if (!st.windows)
        return c;
    for (float centre : {0.22f, 0.78f}) {
        const float du = std::fabs(u - centre), top = 0.26f, bottom = 0.6f, half = 0.11f;
        if (v > top - 0.02f && v < bottom + 0.02f && du < half + 0.015f) {
            if (v > top && v < bottom && du < half) {
                // Glass: dark blue with a light streak, parted by the crossbars.
                if (du < 0.012f || std::fabs(v - (top + bottom) / 2) < 0.012f)
                    return {245, 242, 235};
                const float streak = (u - v) * 6;
                return Mix(Rgb{46, 70, 110}, Rgb{150, 190, 225}, std::fabs(streak - std::floor(streak) - 0.5f) < 0.08f ? 0.7f : 0.1f);
            }
            return {245, 242, 235}; // the frame
        }
        if (v > top - 0.02f && v < bottom + 0.02f && du >= half + 0.015f && du < half * 1.6f + 0.015f) {
            // The shutters, with their boards.
            const float f = (du - half) * 60;
            return Scale(st.shutters, f - std::floor(f) < 0.15f ? 0.75f : 1.0f);
        }
        if (v >= bottom + 0.02f && v < bottom + 0.05f && du < half + 0.04f)
            return {200, 196, 188}; // the sill
    }
    return c;
}

// Roofing, seen with u along the ridge and v down the slope: tiles in rows, thatch, or tiles under snow.
Rgb RoofAt(const std::string& kind, float u, float v)
{
    const float px = u * 256, py = v * 256;
    if (kind == "straw") {
        const float strand = Noise(px * 3, py * 0.25f, 4, 50);
        const float layer = py / 32 - std::floor(py / 32);
        return Scale(Rgb{206, 172, 92}, (0.8f + 0.3f * strand) * (layer > 0.85f ? 0.78f : 1.0f));
    }
    const float row = std::floor(py / 16);
    const float gx = px / 20 + (static_cast<int>(row) % 2) * 0.5f;
    const float fx = gx - std::floor(gx) - 0.5f, fy = py / 16 - row;
    // A tile is a round-bottomed scale: darker at its lower edge and at the seam with its neighbour.
    const float curve = fy + 0.35f * (4 * fx * fx);
    Rgb tile = Scale(Rgb{168, 64, 46}, (0.85f + 0.22f * Hash(static_cast<int>(std::floor(gx)), static_cast<int>(row), 51)) *
                                          (curve > 1.0f ? 0.62f : 1.05f - 0.3f * fy));
    if (kind == "roof_snow") {
        // Snow lies thick up the slope and thins to a ragged edge over the eaves.
        const float snow = (1 - v) * 1.4f + (Noise(px, py, 40, 52) - 0.5f) * 0.5f;
        tile = Mix(tile, Rgb{242, 246, 252}, (snow - 0.25f) * 3);
    }
    return tile;
}

// A tile of the road, its edges meeting its neighbours': cobbles in the town, rutted earth elsewhere.
Rgb PathAt(int index, float u, float v)
{
    const Soil& soil = kLocations[index].soil;
    // The tile is about 156 x 160 units; the noise repeats over it.
    const float x = u * 160, y = v * 160;
    if (soil.cobbled) {
        const Rgb stone = Scale(soil.earth, Cobble(x, y, 20));
        return Mix(stone, Rgb{236, 240, 248}, (Noise(x, y, 16, 60, 10) - 0.62f) * 3);
    }
    const float ruts = std::min(std::fabs(v - 0.3f), std::fabs(v - 0.7f));
    Rgb c = Scale(soil.earth, (0.86f + 0.22f * Noise(x, y, 10, 61, 16)) * (ruts < 0.05f ? 0.84f : 1.0f));
    if (Hash(static_cast<int>(x / 3), static_cast<int>(y / 3), 62) > 0.97f)
        c = Scale(c, 1.25f); // pebbles
    return c;
}

void MakeAll()
{
    Material("hub_path", {190, 170, 130});
    // Every building's walls (the places the farm hub lights each have their own) and its gable ends.
    const WallStyle walls[] = {
        {"wall", {238, 224, 192}, WallStyle::Plaster, {70, 130, 80}, true},
        {"barn", {176, 52, 40}, WallStyle::Planks, {240, 236, 226}, true},
        {"shop", {120, 176, 214}, WallStyle::Planks, {240, 200, 80}, true},
        {"gallery", {204, 168, 222}, WallStyle::Plaster, {120, 80, 150}, true},
        {"farmhouse", {240, 234, 220}, WallStyle::Timbered, {170, 60, 50}, true},
        {"town_hall", {168, 162, 150}, WallStyle::Stone, {90, 110, 150}, true},
        {"town_house", {236, 214, 170}, WallStyle::Plaster, {120, 60, 50}, true},
        {"town_house_2", {186, 96, 74}, WallStyle::Brick, {60, 90, 70}, true},
        {"village_house", {236, 230, 214}, WallStyle::Timbered, {60, 110, 160}, true},
        {"village_house_2", {224, 190, 120}, WallStyle::Plaster, {140, 80, 40}, true},
    };
    for (const WallStyle& w : walls) {
        PaintedMaterial(std::string("hub_") + w.stem, 256, [&w](float u, float v) { return WallAt(w, u, v, false); });
        PaintedMaterial(std::string("hub_") + w.stem + "_gable", 128,
                        [&w](float u, float v) { return WallAt(w, u, v, true); });
    }
    for (const char* roof : {"roof", "roof_snow", "straw"})
        PaintedMaterial(std::string("hub_") + roof, 256, [roof](float u, float v) { return RoofAt(roof, u, v); });
    PaintedMaterial("hub_door", 64, [](float u, float v) {
        // Boards with a frame, a cross brace and a brass knob.
        if (u < 0.08f || u > 0.92f || v < 0.06f)
            return Rgb{90, 58, 36};
        if (std::hypot(u - 0.78f, v - 0.55f) < 0.05f)
            return Rgb{225, 190, 80};
        const float board = u * 5;
        Rgb c = Scale(Rgb{132, 86, 52}, board - std::floor(board) < 0.1f ? 0.7f : 0.95f + 0.1f * Hash(static_cast<int>(board), 0, 70));
        if (std::fabs(v - 0.3f) < 0.04f || std::fabs(v - 0.8f) < 0.04f)
            c = Scale(c, 0.8f);
        return c;
    });
    PaintedMaterial("hub_brick", 64, [](float u, float v) {
        const float row = std::floor(v * 8);
        const float gx = u * 4 + (static_cast<int>(row) % 2) * 0.5f;
        const bool joint = gx - std::floor(gx) < 0.08f || v * 8 - row < 0.12f;
        return joint ? Rgb{150, 140, 130} : Scale(Rgb{160, 70, 50}, 0.9f + 0.2f * Hash(static_cast<int>(gx), static_cast<int>(row), 71));
    });
    PaintedMaterial("hub_wood", 64, [](float u, float v) {
        return Scale(Rgb{140, 96, 56}, 0.85f + 0.25f * Noise(u * 64, v * 8, 3, 72, 0));
    });
    PaintedMaterial("hub_gate", 64, [](float u, float v) {
        return Scale(Rgb{236, 232, 220}, 0.9f + 0.15f * Noise(u * 64, v * 8, 3, 73, 0));
    });
    PaintedMaterial("hub_bark", 64, [](float u, float v) {
        return Scale(Rgb{110, 80, 55}, 0.75f + 0.35f * Noise(u * 96, v * 12, 4, 74, 0));
    });
    PaintedMaterial("hub_leaves", 64, [](float u, float v) {
        return Scale(Rgb{70, 150, 50}, 0.75f + 0.4f * Noise(u * 64, v * 64, 5, 75, 0));
    });
    PaintedMaterial("hub_stone", 128, [](float u, float v) {
        return Scale(Rgb{168, 166, 160}, 0.8f + 0.3f * Noise(u * 128, v * 128, 10, 76, 0) * (Cobble(u * 128, v * 128, 32) > 0.7f ? 1.0f : 0.7f));
    });
    PaintedMaterial("hub_field", 256, [](float u, float v) {
        // Furrows running across, dark and light.
        const float furrow = std::fabs(std::sin(v * 3.14159f * 24));
        return Scale(Mix(Rgb{96, 66, 40}, Rgb{140, 102, 64}, furrow), 0.9f + 0.2f * Noise(u * 256, v * 256, 6, 77, 0));
    });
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
        PaintedGround("hub_ground_" + n, 1024, [i](float u, float v) {
            return GroundAt(i, kGroundLeft + u * kGroundWidth, kGroundFar - v * kGroundDepth);
        });
        PaintedMaterial("hub_path_" + n, 128, [i](float u, float v) { return PathAt(i, u, v); });
        const Rgb land = Of(kLocations[i].ground);
        PaintedGround("hub_land_" + n, 128, [land](float u, float v) {
            return Scale(land, 0.9f + 0.15f * Noise(u * 128, v * 128, 8, 80, 16));
        });
        const Rgb hills = Mix(land, Rgb{120, 140, 150}, 0.25f);
        PaintedGround("hub_hills_" + n, 64, [hills](float u, float v) {
            return Scale(hills, 0.85f + 0.2f * Noise(u * 64, v * 64, 8, 81, 8));
        });
        const Rgb crown = kLocations[i].crown;
        const bool snowy = i == 0;
        PaintedMaterial("hub_crown_" + n, 64, [crown, snowy](float u, float v) {
            const float leaf = Noise(u * 64, v * 64, 4, 82, 16);
            if (snowy && leaf > 0.62f)
                return Rgb{240, 244, 250};
            return Scale(crown, 0.7f + 0.5f * leaf);
        });
        Make("qs_" + n, LocationModel(i), {"mob=qs_" + n + ".mob"});
        MakeProcess("qs_" + n + "_anim_npc", WalkPaths(i));
        MakeProcess("anim_grass_qs_" + n,
                    Sheet("grass", "hub_leaves.mom", Tufts(24, 0, 200, 1800, 700), 5, 10,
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
