// creature_models: writes the animals (skeletal, one clip file each), their landing puffs, the hearts and the bear's box.
#include "generator_support.h"
#include "tool.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;
using gen::Make;

const char* const kClips[8] = {"appearance", "idle", "walk", "eat", "sleep", "drop", "fear_2", "attack_animals"};

// A 16 x 16 colour texture with a faint speckle, so fur and wool are not flat.
float Speckle(int x, int y) { return ((x * 7 + y * 13) % 11 == 0) ? 0.85f : 1.0f; }

void Texture(const std::string& name, Colour c) { gen::AddShadedTexture("creatures", name, 16, c, Speckle); }

// A colour material: skinned on the card for the skeletal animals, the plain pair for per-vertex effects.
void Material(const std::string& name, Colour c, bool skinned)
{
    Texture(name, c);
    gen::AddMaterial("creature_" + name, "Creatures", "creatures", name, skinned);
}

std::string V(float x, float y, float z) { return F(x) + " " + F(y) + " " + F(z); }

// The clip files of a description: animation/<kind>_<clip>.mobsa for each clip given.
std::vector<std::string> ClipRequests(const std::string& kind, const std::vector<std::string>& clips)
{
    std::vector<std::string> requests;
    for (const std::string& clip : clips)
        requests.push_back("mobsa:" + clip + "=animation/" + kind + "_" + clip + ".mobsa");
    return requests;
}

// The story's scenes ask the cow and the chicken for "fear": the trembling of "fear_2" under that name.
std::string FearCopy(const std::string& description)
{
    const size_t start = description.find("clip fear_2 ");
    if (start == std::string::npos)
        throw mdl::Error("no fear_2 clip to copy");
    const size_t end = description.find("clip ", start + 1);
    std::string block = description.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return "clip fear" + block.substr(std::string("clip fear_2").size());
}

// The chicken's further clips over its existing skeleton (root, body, head, leg_l, leg_r).
const char* const kChickenClips = R"(
# Falls in flapping its legs, then squats on landing.
clip appearance fps 20 frames 20
key 0    leg_l rotate -35 0 0
key 0.35 leg_l rotate -10 0 0
key 0.7  leg_l rotate -35 0 0
key 0    leg_r rotate 35 0 0
key 0.35 leg_r rotate 10 0 0
key 0.7  leg_r rotate 35 0 0
key 0.85 leg_l
key 0.85 leg_r
key 0    body rotate 0 -10 0
key 0.8  body rotate 0 -10 0
key 0.88 body move 0 0 -2.5
key 0.95 body
# Looks left and right, breathing.
clip idle fps 10 frames 30 loop
key 0   head
key 0.8 head rotate 0 0 30
key 1.6 head rotate 0 0 -30
key 2.4 head
key 0   body
key 1.5 body move 0 0 0.5
# Two pecks at the ground.
clip eat fps 20 frames 30
key 0    body
key 0.3  body rotate 0 20 0
key 1.2  body rotate 0 20 0
key 1.45 body
key 0    head
key 0.3  head rotate 0 45 0
key 0.45 head rotate 0 20 0
key 0.6  head rotate 0 45 0
key 0.75 head rotate 0 20 0
key 0.9  head rotate 0 45 0
key 1.2  head rotate 0 30 0
key 1.45 head
# Settles down on its legs and tucks its head in.
clip sleep fps 10 frames 30
key 0   body
key 1   body move 0 0 -6
key 2   body move 0 0 -5.5
key 2.9 body move 0 0 -6
key 0   head
key 1   head rotate 0 35 0 move -2 0 -1
# Squats and lifts again, leaving the egg behind.
clip drop fps 20 frames 20
key 0    body
key 0.4  body rotate 0 -15 0 move 0 0 -3
key 0.6  body rotate 0 -15 0 move 0 0 -3
key 0.95 body
key 0    head
key 0.4  head rotate 0 -15 0
key 0.95 head
# Trembles with its head drawn in.
clip fear_2 fps 20 frames 20
key 0    head rotate 0 20 0
key 0    body rotate 8 0 0 move 0 0 -2
key 0.1  body rotate -8 0 0 move 0 0 -2
key 0.2  body rotate 8 0 0 move 0 0 -2
key 0.3  body rotate -8 0 0 move 0 0 -2
key 0.4  body rotate 8 0 0 move 0 0 -2
key 0.5  body rotate -8 0 0 move 0 0 -2
key 0.6  body rotate 8 0 0 move 0 0 -2
key 0.7  body rotate -8 0 0 move 0 0 -2
key 0.8  body rotate 8 0 0 move 0 0 -2
key 0.95 body rotate -8 0 0 move 0 0 -2
# Runs: the walk's strides, faster and longer, the head low.
clip run fps 20 frames 10 loop
key 0    leg_l rotate 0 40 0
key 0.25 leg_l rotate 0 -40 0
key 0    leg_r rotate 0 -40 0
key 0.25 leg_r rotate 0 40 0
key 0    body rotate 0 10 0
key 0.12 body rotate 0 10 0 move 0 0 1.5
key 0.25 body rotate 0 10 0
key 0.37 body rotate 0 10 0 move 0 0 1.5
# Lunges forward and pecks hard twice.
clip attack_animals fps 20 frames 24
key 0    body
key 0.3  body rotate 0 -15 0 move -2 0 0
key 0.5  body rotate 0 25 0 move 4 0 0
key 0.8  body rotate 0 25 0 move 4 0 0
key 1.15 body
key 0    head
key 0.5  head rotate 0 50 0
key 0.65 head rotate 0 10 0
key 0.8  head rotate 0 50 0
key 1.15 head
key 0    leg_l
key 0.3  leg_l rotate 0 -25 0
key 0.5  leg_l rotate 0 20 0
key 1.15 leg_l
)";

struct Animal {
    const char* name;
    Colour body, detail, legs;
    float length, width, height; // body ellipsoid diameters
    float legHeight, legRadius, headRadius;
    int feature; // 0 cow, 1 dog, 2 pig, 3 bear, 4 cat, 5 sheep
    float scale; // the whole description (shapes, pivots, tags, moves) grows by it, so the animal reads from the
                 // level's camera; the feet stay on the ground, where the print thresholds look for them
};

const Colour kEyeColour = {20, 20, 20};

const Animal kAnimals[6] = {
    {"cow", {245, 245, 240}, {40, 40, 40}, {235, 235, 230}, 56, 30, 28, 22, 3.2f, 9, 0, 1.5f},
    {"dog", {170, 110, 60}, {90, 55, 30}, {160, 105, 60}, 34, 16, 16, 13, 2.2f, 7, 1, 1.6f},
    {"pig", {245, 170, 180}, {215, 120, 140}, {240, 165, 175}, 44, 28, 24, 11, 3.0f, 9, 2, 1.6f},
    {"bear", {110, 70, 40}, {190, 150, 100}, {95, 60, 35}, 46, 30, 30, 16, 4.5f, 10, 3, 1.5f},
    {"cat", {235, 150, 60}, {250, 250, 245}, {230, 145, 60}, 26, 12, 12, 10, 1.6f, 5.5f, 4, 1.6f},
    {"sheep", {245, 240, 220}, {60, 60, 65}, {60, 60, 65}, 40, 30, 26, 13, 2.2f, 7.5f, 5, 1.6f},
};

// content/models/chicken.txt is written at 1.3 times the chicken's first size (the size the model tool's own tests
// read); the store's chicken, its walk and the clips made here are drawn at kChickenScale: a hen smaller than the
// sheep that still reads from the level's camera.
const float kChickenDescriptionScale = 1.3f;
const float kChickenScale = 2.0f;
// The hearts rise over the tallest of the grown animals.
const float kHeartScale = 1.8f;

// A four-legged animal facing +x (left is +y, z up): body, head, tail and four legs, each on its joint.
std::string Quadruped(const Animal& a)
{
    const std::string n = a.name;
    const float bz = a.legHeight + a.height * 0.35f;                       // body centre
    const float hx = a.length * 0.5f + a.headRadius * 0.2f, hz = bz + a.height * 0.45f; // head centre
    const float nx = a.length * 0.38f, nz = bz + a.height * 0.2f;          // neck pivot
    const float lx = a.length * 0.3f, ly = a.width * 0.28f;                // leg positions
    const float r = a.headRadius;
    std::ostringstream s;
    s << "# The " << n << ": body, head, tail and four legs; z is up, it faces +x.\n"
      << "joint root pivot 0 0 0\n"
      << "joint body parent root pivot " << V(0, 0, bz) << "\n"
      << "joint head parent body pivot " << V(nx, 0, nz) << "\n"
      << "joint tail parent body pivot " << V(-a.length * 0.48f, 0, bz + a.height * 0.2f) << "\n";
    const char* legs[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};
    const float legX[4] = {lx, lx, -lx, -lx}, legY[4] = {ly, -ly, ly, -ly};
    for (int i = 0; i < 4; ++i)
        s << "joint " << legs[i] << " parent body pivot " << V(legX[i], legY[i], a.legHeight) << "\n";

    s << "mesh body material creature_" << n << ".mom\n"
      << "sphere center " << V(0, 0, bz) << " radius " << V(a.length * 0.5f, a.width * 0.5f, a.height * 0.5f)
      << " rings 8 segments 14 joint body\n";
    if (a.feature != 5)
        s << "sphere center " << V(hx, 0, hz) << " radius " << V(r, r * 0.85f, r * 0.85f)
          << " rings 6 segments 10 joint head\n";
    // The neck joins the body's front to the head and turns with the head (the sheep's is dark, with its head).
    const std::string neck = "sphere center " + V((nx + hx) * 0.5f, 0, (nz + hz) * 0.5f) + " radius " +
                             V(r * 0.8f, r * 0.65f, r * 0.8f) + " rings 6 segments 10 joint head\n";
    if (a.feature != 5)
        s << neck;
    // The tail: a whip for the dog and cat, a stub for the others.
    const float tailLength = (a.feature == 1 || a.feature == 4) ? a.length * 0.45f : a.length * 0.15f;
    s << "cylinder center " << V(-a.length * 0.48f - tailLength * 0.5f, 0, bz + a.height * 0.2f) << " radius "
      << F(a.feature == 4 ? 1.2f : 1.5f) << " top " << F(a.feature == 4 ? 1.0f : 0.6f) << " height "
      << F(tailLength) << " axis x segments 6 joint tail\n";

    s << "mesh detail material creature_" << n << "_detail.mom\n";
    switch (a.feature) {
    case 0: // cow: black patches, ears and horns
        s << "sphere center " << V(4, a.width * 0.42f, bz + 3) << " radius 9 3 7 rings 4 segments 8 joint body\n"
          << "sphere center " << V(-12, -a.width * 0.42f, bz + 1) << " radius 8 3 6 rings 4 segments 8 joint body\n"
          << "sphere center " << V(hx + r * 0.7f, 0, hz - r * 0.35f) << " radius 4 6 4 rings 4 segments 8 joint head\n"
          << "box center " << V(hx - 2, r + 1, hz + 2) << " size 3 5 1.5 joint head\n"
          << "box center " << V(hx - 2, -r - 1, hz + 2) << " size 3 5 1.5 joint head\n"
          << "cylinder center " << V(hx - 1, 3.5f, hz + r * 0.85f + 2) << " radius 1 top 0 height 4 segments 6 joint head\n"
          << "cylinder center " << V(hx - 1, -3.5f, hz + r * 0.85f + 2) << " radius 1 top 0 height 4 segments 6 joint head\n";
        break;
    case 1: // dog: hanging ears and a dark back
        s << "box center " << V(hx - 2, r * 0.85f, hz - 1) << " size 3 1.2 7 joint head\n"
          << "box center " << V(hx - 2, -r * 0.85f, hz - 1) << " size 3 1.2 7 joint head\n"
          << "sphere center " << V(hx + r * 0.8f, 0, hz - 1.5f) << " radius 3.5 2.8 2.5 rings 4 segments 8 joint head\n"
          << "sphere center " << V(-2, 0, bz + a.height * 0.38f) << " radius 12 5 2 rings 4 segments 8 joint body\n";
        break;
    case 2: // pig: snout, pointed ears
        s << "cylinder center " << V(hx + r * 0.95f, 0, hz - 1) << " radius 3.5 height 3 axis x segments 10 joint head\n"
          << "cylinder center " << V(hx - 1, 4, hz + r * 0.75f + 1.5f) << " radius 2.2 top 0 height 4 segments 6 joint head\n"
          << "cylinder center " << V(hx - 1, -4, hz + r * 0.75f + 1.5f) << " radius 2.2 top 0 height 4 segments 6 joint head\n";
        break;
    case 3: // bear: light muzzle and belly, round ears
        s << "sphere center " << V(hx + r * 0.75f, 0, hz - 2) << " radius 4.5 4 3.5 rings 4 segments 8 joint head\n"
          << "sphere center " << V(hx - 2, 6, hz + r * 0.7f) << " radius 2.5 1.5 2.5 rings 4 segments 8 joint head\n"
          << "sphere center " << V(hx - 2, -6, hz + r * 0.7f) << " radius 2.5 1.5 2.5 rings 4 segments 8 joint head\n"
          << "sphere center " << V(6, 0, bz - a.height * 0.3f) << " radius 14 10 5 rings 4 segments 8 joint body\n";
        break;
    case 4: // cat: white chest and tail tip
        s << "sphere center " << V(a.length * 0.35f, 0, bz - 1) << " radius 5 4.5 5 rings 4 segments 8 joint body\n"
          << "sphere center " << V(-a.length * 0.48f - tailLength, 0, bz + a.height * 0.2f)
          << " radius 1.6 1.6 1.6 rings 4 segments 6 joint tail\n"
          << "sphere center " << V(hx + r * 0.8f, 0, hz - 1.5f) << " radius 2 2.5 1.5 rings 4 segments 6 joint head\n";
        break;
    default: // sheep: dark head and ears under the wool
        s << neck << "sphere center " << V(hx, 0, hz) << " radius " << V(r, r * 0.75f, r * 0.8f)
          << " rings 6 segments 10 joint head\n"
          << "box center " << V(hx - 2, r * 0.9f, hz + 1) << " size 2.5 5 1.2 joint head\n"
          << "box center " << V(hx - 2, -r * 0.9f, hz + 1) << " size 2.5 5 1.2 joint head\n";
        break;
    }
    if (a.feature == 4) // pointed ears in the fur's colour
        s << "mesh ears material creature_" << n << ".mom\n"
          << "cylinder center " << V(hx - 1, 2.5f, hz + r * 0.8f + 1) << " radius 1.6 top 0 height 3.5 segments 6 joint head\n"
          << "cylinder center " << V(hx - 1, -2.5f, hz + r * 0.8f + 1) << " radius 1.6 top 0 height 3.5 segments 6 joint head\n";

    s << "mesh eyes material creature_eye.mom\n"
      << "sphere center " << V(hx + r * 0.65f, r * 0.45f, hz + r * 0.3f) << " radius 1 1 1 rings 4 segments 6 joint head\n"
      << "sphere center " << V(hx + r * 0.65f, -r * 0.45f, hz + r * 0.3f) << " radius 1 1 1 rings 4 segments 6 joint head\n";

    s << "mesh legs material creature_" << n << "_legs.mom\n";
    for (int i = 0; i < 4; ++i)
        s << "cylinder center " << V(legX[i], legY[i], (a.legHeight + 2) * 0.5f) << " radius " << F(a.legRadius)
          << " height " << F(a.legHeight + 2) << " segments 8 joint " << legs[i] << "\n"
          << "box center " << V(legX[i] + 0.5f, legY[i], 0.6f) << " size " << V(a.legRadius * 2.4f, a.legRadius * 2.2f, 1.2f)
          << " joint " << legs[i] << "\n";
    const char* tags[4] = {"tag_foot_l", "tag_foot_r", "tag_foot_l_b", "tag_foot_r_b"};
    for (int i = 0; i < 4; ++i)
        s << "tag " << tags[i] << " position " << V(legX[i] + 0.5f, legY[i], 0) << " joint " << legs[i] << "\n";

    const float sink = a.legHeight * 0.7f;
    // One stride per second, diagonal legs together; the body bobs and the tail swings.
    s << "clip walk fps 20 frames 20 loop\n"
      << "key 0 leg_fl rotate 0 25 0\nkey 0.5 leg_fl rotate 0 -25 0\n"
      << "key 0 leg_br rotate 0 25 0\nkey 0.5 leg_br rotate 0 -25 0\n"
      << "key 0 leg_fr rotate 0 -25 0\nkey 0.5 leg_fr rotate 0 25 0\n"
      << "key 0 leg_bl rotate 0 -25 0\nkey 0.5 leg_bl rotate 0 25 0\n"
      << "key 0 body\nkey 0.25 body move 0 0 1\nkey 0.5 body\nkey 0.75 body move 0 0 1\n"
      << "key 0 head\nkey 0.25 head rotate 0 6 0\nkey 0.5 head\nkey 0.75 head rotate 0 6 0\n"
      << "key 0 tail rotate 0 0 15\nkey 0.5 tail rotate 0 0 -15\n";
    // Looks around, breathes, wags.
    s << "clip idle fps 10 frames 30 loop\n"
      << "key 0 head\nkey 0.8 head rotate 0 0 25\nkey 1.6 head rotate 0 0 -25\nkey 2.4 head\n"
      << "key 0 body\nkey 1.5 body move 0 0 0.6\n"
      << "key 0 tail\nkey 0.5 tail rotate 0 0 20\nkey 1 tail rotate 0 0 -20\nkey 1.5 tail\n";
    // Lowers its head to the ground and chews twice.
    s << "clip eat fps 20 frames 30\n"
      << "key 0 body\nkey 0.3 body rotate 0 8 0\nkey 1.2 body rotate 0 8 0\nkey 1.45 body\n"
      << "key 0 head\nkey 0.3 head rotate 0 65 0\nkey 0.6 head rotate 0 55 0\nkey 0.9 head rotate 0 65 0\n"
      << "key 1.2 head rotate 0 55 0\nkey 1.45 head\n";
    // Folds its legs, lies down and breathes slowly.
    s << "clip sleep fps 10 frames 30\n"
      << "key 0 body\nkey 1 body move 0 0 " << F(-sink) << "\nkey 2 body move 0 0 " << F(-sink + 0.6f)
      << "\nkey 2.9 body move 0 0 " << F(-sink) << "\n"
      << "key 0 leg_fl\nkey 1 leg_fl rotate 0 -80 0\nkey 0 leg_fr\nkey 1 leg_fr rotate 0 -80 0\n"
      << "key 0 leg_bl\nkey 1 leg_bl rotate 0 80 0\nkey 0 leg_br\nkey 1 leg_br rotate 0 80 0\n"
      << "key 0 head\nkey 1 head rotate 0 25 0\n";
    // Crouches at the back with the tail up, then stands again.
    s << "clip drop fps 20 frames 20\n"
      << "key 0 body\nkey 0.4 body rotate 0 -10 0 move 0 0 " << F(-a.legHeight * 0.3f)
      << "\nkey 0.6 body rotate 0 -10 0 move 0 0 " << F(-a.legHeight * 0.3f) << "\nkey 0.95 body\n"
      << "key 0 tail\nkey 0.4 tail rotate 0 -40 0\nkey 0.6 tail rotate 0 -40 0\nkey 0.95 tail\n";
    // Falls in with the legs spread, squashes on landing.
    s << "clip appearance fps 20 frames 20\n"
      << "key 0 leg_fl rotate -30 25 0\nkey 0.75 leg_fl rotate -30 25 0\nkey 0.9 leg_fl\n"
      << "key 0 leg_fr rotate 30 25 0\nkey 0.75 leg_fr rotate 30 25 0\nkey 0.9 leg_fr\n"
      << "key 0 leg_bl rotate -30 -25 0\nkey 0.75 leg_bl rotate -30 -25 0\nkey 0.9 leg_bl\n"
      << "key 0 leg_br rotate 30 -25 0\nkey 0.75 leg_br rotate 30 -25 0\nkey 0.9 leg_br\n"
      << "key 0 body\nkey 0.8 body\nkey 0.87 body move 0 0 " << F(-a.legHeight * 0.25f) << "\nkey 0.95 body\n"
      << "key 0 head rotate 0 -20 0\nkey 0.8 head rotate 0 -20 0\nkey 0.95 head\n"
      << "key 0 tail rotate 0 -45 0\nkey 0.8 tail rotate 0 -45 0\nkey 0.95 tail\n";
    // Cowers and trembles.
    s << "clip fear_2 fps 20 frames 20\n"
      << "key 0 head rotate 0 25 0\n";
    for (int i = 0; i < 10; ++i)
        s << "key " << F(i * 0.1f) << " body rotate " << (i % 2 ? -6 : 6) << " 0 0 move 0 0 "
          << F(-a.legHeight * 0.25f) << "\n";
    s << "key 0 tail rotate 0 30 0\n";
    // Rears up, strikes with the front legs and lunges.
    s << "clip attack_animals fps 20 frames 24\n"
      << "key 0 body\nkey 0.4 body rotate 0 -25 0\nkey 0.6 body rotate 0 10 0 move 4 0 0\nkey 1.15 body\n"
      << "key 0 leg_fl\nkey 0.4 leg_fl rotate 0 -60 0\nkey 0.6 leg_fl rotate 0 -20 0\nkey 1.15 leg_fl\n"
      << "key 0 leg_fr\nkey 0.45 leg_fr rotate 0 -60 0\nkey 0.65 leg_fr rotate 0 -20 0\nkey 1.15 leg_fr\n"
      << "key 0 head\nkey 0.4 head rotate 0 -20 0\nkey 0.6 head rotate 0 20 0\nkey 1.15 head\n";
    return s.str();
}

// The run (the story's bear gallops off with it): front and back legs in pairs, swinging far enough to lift its feet clear of the
// ground and back (so it leaves prints); the body stays level, so the feet come down again.
std::string Gallop()
{
    return "clip run fps 20 frames 12 loop\n"
           "key 0 leg_fl rotate 0 40 0\nkey 0.3 leg_fl rotate 0 -40 0\nkey 0.6 leg_fl rotate 0 40 0\n"
           "key 0 leg_fr rotate 0 35 0\nkey 0.3 leg_fr rotate 0 -45 0\nkey 0.6 leg_fr rotate 0 35 0\n"
           "key 0 leg_bl rotate 0 -40 0\nkey 0.3 leg_bl rotate 0 40 0\nkey 0.6 leg_bl rotate 0 -40 0\n"
           "key 0 leg_br rotate 0 -45 0\nkey 0.3 leg_br rotate 0 35 0\nkey 0.6 leg_br rotate 0 -45 0\n"
           "key 0 head rotate 0 8 0\nkey 0.3 head rotate 0 -4 0\nkey 0.6 head rotate 0 8 0\n";
}

// The clips each animal's AI and the menus' preload name beside the shared eight, on the same skeleton.
struct Pose {
    std::string legs[4]; // front left, front right, back left, back right (the chicken's two legs twice)
    float lift;          // how far the root rises to rest the animal on its side
    float sink;          // how far the body sinks when it crouches
    bool twoLegs;
};

std::string Legs(const Pose& p, float time, float front, float back)
{
    std::ostringstream s;
    for (int i = 0; i < (p.twoLegs ? 2 : 4); ++i)
        s << "key " << F(time) << " " << p.legs[i] << " rotate 0 " << F(i < 2 ? front : back) << " 0\n";
    return s.str();
}

// Tips over onto its side, legs stiff, and stays there.
std::string Fall(const Pose& p)
{
    std::ostringstream s;
    s << "clip fall fps 20 frames 20\n"
      << "key 0 root\nkey 0.3 root rotate -12 0 0\nkey 0.7 root rotate 90 0 0 move 0 0 " << F(p.lift)
      << "\nkey 0.8 root rotate 82 0 0 move 0 0 " << F(p.lift + 1) << "\nkey 0.95 root rotate 88 0 0 move 0 0 "
      << F(p.lift) << "\n"
      << Legs(p, 0, 0, 0) << Legs(p, 0.7f, -15, 15) << "key 0 head\nkey 0.8 head rotate -20 0 0\n";
    return s.str();
}

// From lying on its side, rolls back onto its legs and shakes itself.
std::string StandUp(const Pose& p)
{
    std::ostringstream s;
    s << "clip stand_up fps 20 frames 24\n"
      << "key 0 root rotate 88 0 0 move 0 0 " << F(p.lift) << "\nkey 0.3 root rotate 70 0 0 move 0 0 " << F(p.lift)
      << "\nkey 0.65 root rotate -8 0 0\nkey 0.85 root rotate 5 0 0\nkey 1.1 root\n"
      << Legs(p, 0, -15, 15) << Legs(p, 0.5f, 20, -20) << Legs(p, 0.85f, 0, 0)
      << "key 0 head rotate -20 0 0\nkey 0.65 head\nkey 0.85 head rotate 12 0 0\nkey 1.1 head\n";
    return s.str();
}

// Freezes, then tilts its head one way and the other, puzzled.
std::string Wonder()
{
    return "clip wonder fps 20 frames 40\n"
           "key 0 head\nkey 0.4 head rotate 22 -15 0\nkey 1 head rotate -22 -15 0\nkey 1.6 head rotate 0 -10 0\n"
           "key 1.95 head\nkey 0 body\nkey 0.3 body move -1.5 0 0\nkey 1.6 body move -1.5 0 0\nkey 1.95 body\n";
}

// Turns round on the spot to look behind, stepping, and back.
std::string Turn(const Pose& p)
{
    std::ostringstream s;
    s << "clip turn fps 20 frames 30\n"
      << "key 0 root\nkey 0.7 root rotate 0 0 50\nkey 1.45 root\n"
      << "key 0 head\nkey 0.5 head rotate 0 0 25\nkey 1.1 head rotate 0 0 -10\nkey 1.45 head\n";
    for (int i = 0; i < 4; ++i)
        s << Legs(p, 0.35f * i, i % 2 ? 20.0f : -20.0f, i % 2 ? -20.0f : 20.0f);
    s << Legs(p, 1.45f, 0, 0);
    return s.str();
}

// The pig roots in the ground: snout down, nudging, a front trotter scraping.
std::string Dig()
{
    std::ostringstream s;
    s << "clip dig fps 20 frames 40\nkey 0 body\nkey 0.3 body rotate 0 10 0\nkey 1.7 body rotate 0 10 0\nkey 1.95 body\n"
      << "key 0 head\n";
    for (int i = 0; i < 6; ++i)
        s << "key " << F(0.3f + i * 0.25f) << " head rotate 0 " << (i % 2 ? 35 : 55) << " 0\n";
    s << "key 1.95 head\nkey 0 leg_fl\nkey 0.4 leg_fl rotate 0 -30 0\nkey 0.7 leg_fl rotate 0 20 0\n"
      << "key 1 leg_fl rotate 0 -30 0\nkey 1.3 leg_fl rotate 0 20 0\nkey 1.6 leg_fl\n";
    return s.str();
}

// The dog hops twice on its hind legs, its tail wagging fast.
std::string Happy()
{
    std::ostringstream s;
    s << "clip happy fps 20 frames 20\n";
    for (int i = 0; i < 5; ++i)
        s << "key " << F(i * 0.2f) << " body" << (i % 2 ? " rotate 0 -20 0 move 0 0 4" : "") << "\n"
          << "key " << F(i * 0.2f) << " leg_fl rotate 0 " << (i % 2 ? -45 : 0) << " 0\n"
          << "key " << F(i * 0.2f) << " leg_fr rotate 0 " << (i % 2 ? -45 : 0) << " 0\n";
    for (int i = 0; i < 10; ++i)
        s << "key " << F(i * 0.1f) << " tail rotate 0 0 " << (i % 2 ? -40 : 40) << "\n";
    s << "key 0 head\nkey 0.2 head rotate 0 -20 0\nkey 0.8 head rotate 0 -20 0\nkey 0.95 head\n";
    return s.str();
}

// One sharp bark: the head jerks up twice, the body rocks back.
std::string Yip()
{
    return "clip yip fps 20 frames 16\n"
           "key 0 head\nkey 0.15 head rotate 0 -30 0\nkey 0.3 head rotate 0 10 0\nkey 0.45 head rotate 0 -25 0\n"
           "key 0.7 head\nkey 0 body\nkey 0.15 body move -1.5 0 0.5\nkey 0.3 body\nkey 0.45 body move -1.5 0 0.5\n"
           "key 0.7 body\nkey 0 tail\nkey 0.15 tail rotate 0 -30 0\nkey 0.7 tail\n";
}

// The dog sits back and scratches behind its ear with a hind leg.
std::string Scratch(const Pose& p)
{
    std::ostringstream s;
    s << "clip scratch fps 20 frames 30\nkey 0 body\nkey 0.3 body rotate 0 -20 0 move 0 0 " << F(-p.sink)
      << "\nkey 1.2 body rotate 0 -20 0 move 0 0 " << F(-p.sink) << "\nkey 1.45 body\n"
      << "key 0 head\nkey 0.3 head rotate 25 0 0\nkey 1.2 head rotate 25 0 0\nkey 1.45 head\nkey 0 leg_bl\n";
    for (int i = 0; i < 9; ++i)
        s << "key " << F(0.3f + i * 0.1f) << " leg_bl rotate 0 " << (i % 2 ? -50 : -75) << " 0\n";
    s << "key 1.45 leg_bl\n";
    return s.str();
}

// Crouches, springs at its target with the front legs out and snaps.
std::string Pounce(const std::string& name, float reach)
{
    std::ostringstream s;
    s << "clip " << name << " fps 20 frames 24\n"
      << "key 0 body\nkey 0.3 body rotate 0 10 0 move -3 0 -2\nkey 0.55 body rotate 0 -15 0 move " << F(reach)
      << " 0 3\nkey 0.75 body move " << F(reach) << " 0 0\nkey 1.15 body\n"
      << "key 0 leg_fl\nkey 0.3 leg_fl rotate 0 20 0\nkey 0.55 leg_fl rotate 0 -60 0\nkey 0.8 leg_fl\n"
      << "key 0 leg_fr\nkey 0.3 leg_fr rotate 0 20 0\nkey 0.55 leg_fr rotate 0 -60 0\nkey 0.8 leg_fr\n"
      << "key 0 head\nkey 0.55 head rotate 0 -15 0\nkey 0.7 head rotate 0 25 0\nkey 1.15 head\n"
      << "key 0 tail\nkey 0.3 tail rotate 0 -35 0\nkey 1.15 tail\n";
    return s.str();
}

// The cat swipes three times with a front paw.
std::string Swipe()
{
    std::ostringstream s;
    s << "clip attack_2 fps 20 frames 24\nkey 0 body\nkey 0.2 body rotate 0 -10 0\nkey 1 body rotate 0 -10 0\n"
      << "key 1.15 body\nkey 0 leg_fl\n";
    for (int i = 0; i < 3; ++i)
        s << "key " << F(0.2f + i * 0.3f) << " leg_fl rotate 0 -80 0\nkey " << F(0.35f + i * 0.3f)
          << " leg_fl rotate -30 -50 0\n";
    s << "key 1.15 leg_fl\nkey 0 head\nkey 0.2 head rotate 0 -10 0\nkey 1.15 head\n";
    return s.str();
}

// Front legs far forward, chest low, rear up: the long stretch; the second arches the back with the hind legs out.
std::string Stretches(const Pose& p)
{
    std::ostringstream s;
    s << "clip stretch fps 20 frames 40\nkey 0 body\nkey 0.5 body rotate 0 12 0 move 0 0 " << F(-p.sink * 0.5f)
      << "\nkey 1.5 body rotate 0 12 0 move 0 0 " << F(-p.sink * 0.5f) << "\nkey 1.95 body\n"
      << Legs(p, 0, 0, 0) << Legs(p, 0.5f, -70, -10) << Legs(p, 1.5f, -70, -10) << Legs(p, 1.95f, 0, 0)
      << "key 0 tail\nkey 0.5 tail rotate 0 -50 0\nkey 1.95 tail\n"
      << "clip stretch_2 fps 20 frames 40\nkey 0 body\nkey 0.5 body rotate 0 -10 0 move 0 0 1.5\n"
      << "key 1.5 body rotate 0 -10 0 move 0 0 1.5\nkey 1.95 body\n"
      << Legs(p, 0, 0, 0) << Legs(p, 0.5f, -10, 45) << Legs(p, 1.5f, -10, 45) << Legs(p, 1.95f, 0, 0)
      << "key 0 head\nkey 0.5 head rotate 0 -25 0\nkey 1.5 head rotate 0 -25 0\nkey 1.95 head\n";
    return s.str();
}

// The cat sits, lifts a paw to its face and licks it.
std::string Washes(const Pose& p)
{
    std::ostringstream s;
    s << "clip washes fps 20 frames 40\nkey 0 body\nkey 0.3 body rotate 0 -25 0 move 0 0 " << F(-p.sink)
      << "\nkey 1.7 body rotate 0 -25 0 move 0 0 " << F(-p.sink) << "\nkey 1.95 body\n"
      << "key 0 leg_fl\nkey 0.4 leg_fl rotate 0 -100 0\nkey 1.6 leg_fl rotate 0 -100 0\nkey 1.95 leg_fl\nkey 0 head\n";
    for (int i = 0; i < 6; ++i)
        s << "key " << F(0.4f + i * 0.24f) << " head rotate 0 " << (i % 2 ? 10 : 30) << " 0\n";
    s << "key 1.95 head\n";
    return s.str();
}

// The bear's own clips: raiding the products, its two answers to a click, its jump, slump, stagger, the pull on
// its chain and two more frights.
std::string BearClips(const Pose& p)
{
    std::ostringstream s;
    // Head down, paws raking the ground by turns.
    s << "clip attack_products fps 20 frames 24\nkey 0 body\nkey 0.2 body rotate 0 15 0\nkey 1 body rotate 0 15 0\n"
      << "key 1.15 body\nkey 0 head\nkey 0.2 head rotate 0 40 0\nkey 1 head rotate 0 40 0\nkey 1.15 head\n"
      << "key 0 leg_fl\nkey 0.3 leg_fl rotate 0 -50 0\nkey 0.5 leg_fl rotate 0 20 0\nkey 0.7 leg_fl rotate 0 -50 0\n"
      << "key 0.9 leg_fl rotate 0 20 0\nkey 1.15 leg_fl\n"
      << "key 0 leg_fr\nkey 0.4 leg_fr rotate 0 -50 0\nkey 0.6 leg_fr rotate 0 20 0\nkey 0.8 leg_fr rotate 0 -50 0\n"
      << "key 1 leg_fr rotate 0 20 0\nkey 1.15 leg_fr\n";
    // Rears up, puffed out, arms wide.
    s << "clip click_swell fps 20 frames 24\nkey 0 body\nkey 0.35 body rotate 0 -45 0 move 0 0 4\n"
      << "key 0.85 body rotate 0 -45 0 move 0 0 4\nkey 1.15 body\n"
      << "key 0 leg_fl\nkey 0.35 leg_fl rotate -40 -40 0\nkey 0.85 leg_fl rotate -40 -40 0\nkey 1.15 leg_fl\n"
      << "key 0 leg_fr\nkey 0.35 leg_fr rotate 40 -40 0\nkey 0.85 leg_fr rotate 40 -40 0\nkey 1.15 leg_fr\n"
      << "key 0 head\nkey 0.35 head rotate 0 -20 0\nkey 0.85 head rotate 0 -20 0\nkey 1.15 head\n";
    // Half up, clutching its head, which rocks from side to side.
    s << "clip click_psyduck fps 20 frames 30\nkey 0 body\nkey 0.3 body rotate 0 -30 0\nkey 1.2 body rotate 0 -30 0\n"
      << "key 1.45 body\nkey 0 leg_fl\nkey 0.3 leg_fl rotate 0 -110 0\nkey 1.2 leg_fl rotate 0 -110 0\nkey 1.45 leg_fl\n"
      << "key 0 leg_fr\nkey 0.3 leg_fr rotate 0 -110 0\nkey 1.2 leg_fr rotate 0 -110 0\nkey 1.45 leg_fr\nkey 0 head\n";
    for (int i = 0; i < 4; ++i)
        s << "key " << F(0.3f + i * 0.25f) << " head rotate " << (i % 2 ? -20 : 20) << " 0 0\n";
    s << "key 1.45 head\n";
    // Crouches, leaps with its legs tucked, lands with a squash.
    s << "clip jump fps 20 frames 24\nkey 0 root\nkey 0.25 root\nkey 0.55 root move 0 0 18\nkey 0.8 root\n"
      << "key 0 body\nkey 0.2 body move 0 0 " << F(-p.sink) << "\nkey 0.35 body\nkey 0.8 body\nkey 0.9 body move 0 0 "
      << F(-p.sink) << "\nkey 1.1 body\n"
      << Legs(p, 0, 0, 0) << Legs(p, 0.25f, 0, 0) << Legs(p, 0.55f, 35, -35) << Legs(p, 0.8f, 0, 0);
    // Sags down, worn out, the head hanging.
    s << "clip slump fps 20 frames 30\nkey 0 body\nkey 0.6 body rotate 0 10 0 move 0 0 " << F(-p.sink * 1.5f)
      << "\nkey 1.45 body rotate 0 10 0 move 0 0 " << F(-p.sink * 1.5f) << "\nkey 0 head\nkey 0.6 head rotate 0 50 0\n"
      << "key 1.45 head rotate 0 45 0\n" << Legs(p, 0, 0, 0) << Legs(p, 0.6f, -30, 30);
    // Staggers from side to side, dizzy.
    s << "clip totter fps 20 frames 40 loop\nkey 0 root\nkey 0.5 root rotate 12 0 0 move 0 3 0\nkey 1 root\n"
      << "key 1.5 root rotate -12 0 0 move 0 -3 0\nkey 0 head\nkey 0.5 head rotate 0 0 20\nkey 1 head\n"
      << "key 1.5 head rotate 0 0 -20\n"
      << Legs(p, 0, 10, -10) << Legs(p, 0.5f, -10, 10) << Legs(p, 1, 10, -10) << Legs(p, 1.5f, -10, 10);
    // Strains forward against its chain and is jerked back, three times.
    s << "clip chain fps 20 frames 30\nkey 0 body\n";
    for (int i = 0; i < 3; ++i)
        s << "key " << F(0.2f + i * 0.4f) << " body rotate 0 12 0 move 4 0 0\nkey " << F(0.35f + i * 0.4f)
          << " body rotate 0 -5 0 move -2 0 0\n";
    s << "key 1.45 body\n" << Legs(p, 0, 0, 0) << Legs(p, 0.2f, 25, 35) << Legs(p, 1.2f, 25, 35) << Legs(p, 1.45f, 0, 0)
      << "key 0 head\nkey 0.2 head rotate 0 -15 0\nkey 1.45 head\n";
    // Startled: a hop backwards, head up, then back in place.
    s << "clip fear_1 fps 20 frames 20\nkey 0 root\nkey 0.2 root move -6 0 5\nkey 0.4 root move -6 0 0\n"
      << "key 0.7 root move -6 0 0\nkey 0.95 root\nkey 0 head\nkey 0.2 head rotate 0 -25 0\nkey 0.7 head rotate 0 -25 0\n"
      << "key 0.95 head\n" << Legs(p, 0, 0, 0) << Legs(p, 0.2f, -25, 25) << Legs(p, 0.4f, 0, 0);
    // Cowers low, paws over its head, trembling.
    s << "clip fear_3 fps 20 frames 20\nkey 0 head rotate 0 45 0\n" << Legs(p, 0, -90, 0);
    for (int i = 0; i < 10; ++i)
        s << "key " << F(i * 0.1f) << " body rotate " << (i % 2 ? -5 : 5) << " 0 0 move 0 0 " << F(-p.sink * 0.6f)
          << "\n";
    return s.str();
}

// The chicken scratching the ground, then ruffling its feathers.
const char* const kChickenIdles = R"(
clip idle_2 fps 20 frames 30
key 0    head
key 0.2  head rotate 0 30 0
key 1.2  head rotate 0 30 0
key 1.45 head
key 0    leg_l
key 0.3  leg_l rotate 0 -30 0
key 0.5  leg_l rotate 0 30 0
key 0.7  leg_l
key 0    leg_r
key 0.8  leg_r rotate 0 -30 0
key 1    leg_r rotate 0 30 0
key 1.2  leg_r
clip idle_3 fps 20 frames 30
key 0    body
key 0.2  body rotate 10 0 0
key 0.3  body rotate -10 0 0
key 0.4  body rotate 10 0 0
key 0.5  body rotate -10 0 0
key 0.6  body
key 0    head
key 0.7  head rotate 0 0 120 move -3 0 -3
key 1.1  head rotate 0 0 120 move -3 0 -3
key 1.45 head
)";

// The puff where an animal lands: dust rolling outwards and sinking, sparkles flying up; sized to the kind.
std::string Appear(const std::string& kind, float radius)
{
    std::ostringstream s;
    s << "# Landing puff of the " << kind << "\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 8; ++i)
        s << "joint puff_" << i << " parent root pivot 0 0 0\n";
    for (int i = 0; i < 4; ++i)
        s << "joint spark_" << i << " parent root pivot 0 0 0\n";
    const float c[8][2] = {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}};
    const float puff = radius * 0.25f;
    s << "mesh dust material creature_dust.mom\n";
    for (int i = 0; i < 8; ++i)
        s << "sphere center " << V(c[i][0] * radius * 0.5f, c[i][1] * radius * 0.5f, puff * 0.6f) << " radius "
          << V(puff, puff, puff * 0.7f) << " rings 4 segments 8 joint puff_" << i << "\n";
    s << "mesh sparks material creature_sparkle.mom\n";
    for (int i = 0; i < 4; ++i)
        s << "box center " << V(c[i * 2 + 1][0] * radius * 0.3f, c[i * 2 + 1][1] * radius * 0.3f, 2) << " size 1.5 1.5 1.5 joint spark_"
          << i << "\n";
    s << "clip process fps 20 frames 20\n";
    for (int i = 0; i < 8; ++i)
        s << "key 0 puff_" << i << "\nkey 0.6 puff_" << i << " move "
          << V(c[i][0] * radius * 0.6f, c[i][1] * radius * 0.6f, puff * 0.5f) << "\nkey 0.95 puff_" << i << " move "
          << V(c[i][0] * radius, c[i][1] * radius, -puff * 2) << "\n";
    for (int i = 0; i < 4; ++i)
        s << "key 0 spark_" << i << "\nkey 0.5 spark_" << i << " rotate 0 0 180 move "
          << V(c[i * 2 + 1][0] * radius * 0.4f, c[i * 2 + 1][1] * radius * 0.4f, radius) << "\nkey 0.95 spark_" << i
          << " rotate 0 0 360 move " << V(c[i * 2 + 1][0] * radius * 0.6f, c[i * 2 + 1][1] * radius * 0.6f, -8)
          << "\n";
    return gen::OneMesh(s.str(), "creature_appear.mom",
                        [](const std::string& material) { return material == "creature_dust.mom" ? 0 : 1; });
}

// A heart in the y-z plane: two lobes over a downward cone, its centre at (x, y, z).
std::string Heart(float x, float y, float z, float size, const std::string& joint)
{
    std::ostringstream s;
    s << "sphere center " << V(x, y + size * 0.45f, z + size * 0.3f) << " radius " << V(size * 0.3f, size * 0.55f, size * 0.55f)
      << " rings 4 segments 8 joint " << joint << "\n"
      << "sphere center " << V(x, y - size * 0.45f, z + size * 0.3f) << " radius " << V(size * 0.3f, size * 0.55f, size * 0.55f)
      << " rings 4 segments 8 joint " << joint << "\n"
      << "cylinder center " << V(x, y, z - size * 0.3f) << " radius " << F(size * 0.8f) << " top 0 height "
      << F(size * 0.9f) << " segments 8 joint " << joint << "\n";
    return s.str();
}

// Five hearts burst out over the animal's head.
std::string HeartBlow()
{
    std::ostringstream s;
    s << "# Hearts bursting out over an animal\njoint root pivot 0 0 0\n";
    for (int i = 0; i < 5; ++i)
        s << "joint heart_" << i << " parent root pivot 0 0 40\n";
    s << "mesh hearts material creature_heart.mom\n";
    for (int i = 0; i < 5; ++i)
        s << Heart(0, 0, 40, 3, "heart_" + std::to_string(i));
    s << "clip process fps 20 frames 30\n";
    const float d[5][2] = {{0, 0}, {12, 8}, {-12, 8}, {8, -12}, {-8, -12}};
    for (int i = 0; i < 5; ++i)
        s << "key 0 heart_" << i << "\nkey 0.6 heart_" << i << " rotate 0 0 " << 90 * (i % 2 ? 1 : -1) << " move "
          << V(d[i][0], d[i][1], 12 + i * 2) << "\nkey 1.45 heart_" << i << " rotate 0 0 " << 180 * (i % 2 ? 1 : -1)
          << " move " << V(d[i][0] * 1.4f, d[i][1] * 1.4f, 20 + i * 2) << "\n";
    return s.str();
}

// One heart rising and spinning over the animal's head.
std::string HeartSpin()
{
    std::ostringstream s;
    s << "# A heart spinning up over an animal\njoint root pivot 0 0 0\njoint heart parent root pivot 0 0 40\n"
      << "mesh heart material creature_heart.mom\n"
      << Heart(0, 0, 40, 5, "heart")
      << "clip process fps 20 frames 30\n"
      << "key 0 heart\nkey 0.75 heart rotate 0 0 360 move 0 0 8\nkey 1.45 heart rotate 0 0 720 move 0 0 14\n";
    return s.str();
}

// The bear's crate, built one part per stage (1..8), shaken in stages 9 and 10; drawn scaled 2.3 round the bear.
std::string BearBox()
{
    struct Part {
        const char* shape;
        float from[3]; // where the part comes from when its stage builds it
    };
    const Part parts[8] = {
        {"box center 0 0 0.5 size 26 18 1", {0, 0, -3}},
        {"box center -12.5 0 11 size 1 18 22", {-20, 0, 0}},
        {"box center 0 8.5 11 size 26 1 22", {0, 20, 0}},
        {"box center 0 -8.5 11 size 26 1 22", {0, -20, 0}},
        {"box center 12.5 0 6 size 1 18 11", {20, 0, 0}},
        {"box center 12.5 0 16.5 size 1 18 10", {20, 0, 5}},
        {"box center 0 0 22.5 size 27 19 1", {0, 0, 20}},
        {nullptr, {0, 0, 15}},
    };
    std::ostringstream s;
    s << "# The bear's crate: floor, four walls in five planks, lid and bands, on a crate joint that shakes\n"
      << "joint root pivot 0 0 0\njoint crate parent root pivot 0 0 0\n";
    for (int i = 1; i <= 8; ++i)
        s << "joint part_" << i << " parent crate pivot 0 0 0\n";
    s << "mesh planks material creature_crate.mom\n";
    for (int i = 0; i < 7; ++i)
        s << parts[i].shape << " joint part_" << i + 1 << "\n";
    s << "mesh bands material creature_band.mom\n"
      << "box center -6 0 23.3 size 2 19.4 0.6 joint part_8\n"
      << "box center 6 0 23.3 size 2 19.4 0.6 joint part_8\n"
      << "box center 13.3 0 18 size 0.8 4 4 joint part_8\n";
    for (int stage = 1; stage <= 8; ++stage) {
        s << "clip stage_" << stage << " fps 20 frames 10\n";
        for (int i = stage + 1; i <= 8; ++i) // not built yet: under the ground
            s << "key 0 part_" << i << " move 0 0 -60\n";
        const float* f = parts[stage - 1].from;
        s << "key 0 part_" << stage << " move " << V(f[0], f[1], f[2]) << "\nkey 0.4 part_" << stage << "\n";
    }
    // The bear rattles the full crate; the second shake is wilder and lifts the lid.
    s << "clip stage_9 fps 20 frames 20\n";
    for (int i = 0; i < 5; ++i)
        s << "key " << F(i * 0.2f) << " crate rotate 0 0 " << (i % 2 ? -5 : 5) << "\n";
    s << "key 0.95 crate\n";
    s << "clip stage_10 fps 20 frames 20\n";
    for (int i = 0; i < 5; ++i)
        s << "key " << F(i * 0.2f) << " crate rotate " << (i % 2 ? 4 : -4) << " 0 " << (i % 2 ? -9 : 9)
          << " move 0 0 " << (i % 2 ? 0 : 2) << "\n";
    s << "key 0.95 crate\n"
      << "key 0 part_7\nkey 0.3 part_7 move 0 0 5\nkey 0.5 part_7\nkey 0.7 part_7 move 0 0 5\nkey 0.9 part_7\n"
      << "key 0 part_8\nkey 0.3 part_8 move 0 0 5\nkey 0.5 part_8\nkey 0.7 part_8 move 0 0 5\nkey 0.9 part_8\n";
    return s.str();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw mdl::Error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The chicken's description grown by factor, its foot tags kept 1 above the sole: the game's print thresholds for a
// chicken's foot (down from 1 to 2, lifted above 2) do not grow with the model.
std::string GrownChicken(const std::string& description, float factor)
{
    std::istringstream in(gen::ScaleDescription(description, factor));
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tag tag_foot_", 0) == 0) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            for (size_t i = 0; i + 3 < w.size(); ++i)
                if (w[i] == "position")
                    w[i + 3] = "1";
            line.clear();
            for (const std::string& word : w)
                line += (line.empty() ? "" : " ") + word;
        }
        out << line << "\n";
    }
    return out.str();
}

void MakeAll(const std::string& chickenDescription)
{
    // The landing puffs' dust and sparkles share one texture, so a puff is one mesh and one draw.
    gen::AddAtlasTexture("creatures", "appear", {{200, 180, 140}, {255, 230, 90}}, Speckle);
    gen::AddMaterial("creature_appear", "Creatures", "creatures", "appear", false);
    Material("heart", {230, 40, 70}, false);
    Material("crate", {180, 130, 70}, false);
    Material("band", {90, 90, 100}, false);

    // The chicken's one texture, whose cells content/models/chicken.txt lays its parts over.
    gen::AddAtlasTexture("creatures", "chicken", {{250, 246, 232}, {215, 35, 35}, {245, 190, 45}, kEyeColour}, Speckle);
    // The chicken's model and walk come from its own description; only the other clips are written here.
    std::vector<std::string> chickenClips;
    for (const char* clip : kClips)
        if (std::string(clip) != "walk")
            chickenClips.push_back(clip);
    for (const char* clip : {"run", "fear", "fall", "stand_up", "idle_2", "idle_3"})
        chickenClips.push_back(clip);
    const Pose chicken{{"leg_l", "leg_r", "leg_l", "leg_r"}, 8, 3, true};
    // Every encoding of the store's chicken comes from this one grown description, so they agree with each other.
    std::vector<std::string> chickenRequests = {
        "mob=chicken.mob",
        "mobsa:walk=animation/chicken_walk.mobsa",
        "mox=encodings/chicken.mox",
        "moxsa:walk=encodings/chicken_walk.moxsa",
        "mobva:walk=encodings/chicken_walk.mobva",
        "vobva:walk=encodings/chicken_walk.vobva",
        "moxva:walk=encodings/chicken_walk.moxva",
    };
    for (const std::string& request : ClipRequests("chicken", chickenClips))
        chickenRequests.push_back(request);
    Make("chicken",
         GrownChicken(ReadFile(chickenDescription), kChickenScale / kChickenDescriptionScale) +
             gen::ScaleDescription(std::string(kChickenClips) + FearCopy(kChickenClips) + Fall(chicken) +
                                       StandUp(chicken) + kChickenIdles,
                                   kChickenScale),
         chickenRequests);
    Make("chicken_appear", Appear("chicken", 14 * kChickenScale),
         {"mob=chicken_appear.mob", "mobva:process=animation/chicken_appear.mobva"});

    for (const Animal& a : kAnimals) {
        const std::string n = a.name;
        // One texture and one mesh for the whole animal: body, detail, legs and eyes each in a cell of its own.
        gen::AddAtlasTexture("creatures", n, {a.body, a.detail, a.legs, kEyeColour}, Speckle);
        gen::AddMaterial("creature_" + n, "Creatures", "creatures", n, true);
        const std::string body = "creature_" + n + ".mom";
        std::vector<std::string> clips(kClips, kClips + 8);
        std::string description = gen::OneMesh(Quadruped(a), body, [&](const std::string& material) {
            return material == body                                ? 0
                   : material == "creature_" + n + "_detail.mom" ? 1
                   : material == "creature_" + n + "_legs.mom"   ? 2
                                                                   : 3;
        });
        const Pose pose{{"leg_fl", "leg_fr", "leg_bl", "leg_br"}, a.width * 0.5f, a.legHeight * 0.3f, false};
        std::vector<std::string> more;
        if (n == "cow" || n == "pig" || n == "sheep") {
            more = {"fear", "fall", "stand_up"};
            description += FearCopy(description) + Fall(pose) + StandUp(pose);
        }
        if (n == "pig" || n == "sheep") {
            more.push_back("wonder");
            description += Wonder();
        }
        if (n == "cow") {
            more.push_back("turn");
            description += Turn(pose);
        }
        if (n == "pig") {
            more.push_back("dig");
            description += Dig();
        }
        if (n == "dog") {
            more = {"attack", "happy", "yip", "scratch"};
            description += Pounce("attack", 8) + Happy() + Yip() + Scratch(pose);
        }
        if (n == "cat") {
            more = {"attack", "attack_2", "stretch", "stretch_2", "washes"};
            description += Pounce("attack", 10) + Swipe() + Stretches(pose) + Washes(pose);
        }
        if (n == "bear") {
            more = {"fall", "attack_products", "click_swell", "click_psyduck", "jump", "slump", "totter", "chain",
                    "fear_1", "fear_3"};
            description += Fall(pose) + BearClips(pose);
        }
        // Every animal runs; the bear's gallop is the story's, and fits the others' legs as well.
        more.push_back("run");
        description += Gallop();
        clips.insert(clips.end(), more.begin(), more.end());
        std::vector<std::string> requests = ClipRequests(n, clips);
        requests.insert(requests.begin(), "mob=" + n + ".mob");
        Make(n, gen::ScaleDescription(description, a.scale), requests);
        Make(n + "_appear", Appear(n, (a.length * 0.5f + 6) * a.scale),
             {"mob=" + n + "_appear.mob", "mobva:process=animation/" + n + "_appear.mobva"});
    }

    Make("animal_heart_blow", gen::ScaleDescription(HeartBlow(), kHeartScale),
         {"mob=animal_heart_blow.mob", "mobva:process=animation/animal_heart_blow.mobva"});
    Make("animal_heart_spin", HeartSpin(),
         {"mob=animal_heart_spin.mob", "mobva:process=animation/animal_heart_spin.mobva"});
    std::vector<std::string> box = {"mob=bear_box.mob"};
    for (int stage = 1; stage <= 10; ++stage)
        box.push_back("mobva:stage_" + std::to_string(stage) + "=animation/box_stage_" + std::to_string(stage) + ".mobva");
    Make("bear_box", gen::ScaleDescription(BearBox(), kAnimals[3].scale), box);
}

} // namespace

int main(int argc, char** argv)
{
    return gen::Run(argc, argv, "creature_models", "STORE_FOLDER CHICKEN_DESCRIPTION [STAMP]", 1,
                    [argv] { MakeAll(argv[2]); });
}
