// firework_models: writes the results fireworks (twelve bursts, their tails with the variants for bursts 6 and 8, the four shell types, the rocket with its sparks, the rocket spray), each with its "process" clip.
#include "generator_support.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gen::Colour;
using gen::F;

// A 4 x 4 texture of one bright colour with a white centre texel row, so sparks glow a little.
void Material(const std::string& name, Colour c)
{
    std::string rgb;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool hot = y == 1 && (x == 1 || x == 2);
            rgb += static_cast<char>(hot ? 255 : c.r);
            rgb += static_cast<char>(hot ? 255 : c.g);
            rgb += static_cast<char>(hot ? 255 : c.b);
        }
    gen::AddTexture("firework", name, 4, rgb);
    gen::AddMaterial(name, "Fireworks", "firework", name, false);
}

// One spark: where it ends (in the picture plane, y up before the show's half turn) and how far it turns meanwhile.
struct Spark {
    float x, y, turn;
};

// A burst: every spark starts at the centre, flies out in the first 60 % of the clip and sinks by `droop` after.
// Drawn in screen pixels at about 0.55 with a half turn about z, so the model's +y is up on the screen.
std::string Burst(const std::string& what, const std::string& material, const std::vector<Spark>& sparks,
                  float seconds, float droop, float sparkSize)
{
    std::ostringstream s;
    s << "# " << what << "\njoint root pivot 0 0 0\n";
    for (size_t i = 1; i <= sparks.size(); ++i)
        s << "joint spark_" << i << " parent root pivot 0 0 0\n";
    s << "mesh sparks material " << material << ".mom\n";
    for (size_t i = 1; i <= sparks.size(); ++i)
        s << "sphere center 0 0 0 radius " << F(sparkSize) << " " << F(sparkSize) << " 1 rings 2 segments 4 joint spark_"
          << i << "\n";
    const int fps = 15, frames = int(seconds * fps) + 1;
    s << "clip process fps " << fps << " frames " << frames << "\n";
    for (size_t i = 0; i < sparks.size(); ++i) {
        const Spark& k = sparks[i];
        const std::string j = "spark_" + std::to_string(i + 1);
        s << "key 0 " << j << "\nkey " << F(seconds * 0.6f) << " " << j << " rotate 0 0 " << F(k.turn * 0.6f)
          << " move " << F(k.x) << " " << F(k.y) << " 0\nkey " << F(seconds) << " " << j << " rotate 0 0 "
          << F(k.turn) << " move " << F(k.x * 1.12f) << " " << F(k.y * 1.12f - droop) << " 0\n";
    }
    return s.str();
}

std::vector<Spark> Ring(int count, float radius, float phase = 0, float turn = 0)
{
    std::vector<Spark> sparks;
    for (int i = 0; i < count; ++i) {
        const float a = phase + 6.2831853f * i / count;
        sparks.push_back({std::cos(a) * radius, std::sin(a) * radius, turn});
    }
    return sparks;
}

std::vector<Spark> operator+(std::vector<Spark> a, const std::vector<Spark>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Arms of sparks from the centre (a star, or the fronds of a palm).
std::vector<Spark> Arms(int arms, const std::vector<float>& radii, float phase)
{
    std::vector<Spark> sparks;
    for (int a = 0; a < arms; ++a)
        for (float r : radii) {
            const float angle = phase + 6.2831853f * a / arms;
            sparks.push_back({std::cos(angle) * r, std::sin(angle) * r, 0});
        }
    return sparks;
}

std::vector<Spark> Spiral(int count, float inner, float outer)
{
    std::vector<Spark> sparks;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / (count - 1), a = 6.2831853f * 1.5f * t;
        const float r = inner + (outer - inner) * t;
        sparks.push_back({std::cos(a) * r, std::sin(a) * r, 120});
    }
    return sparks;
}

std::vector<Spark> Heart(int count, float scale)
{
    std::vector<Spark> sparks;
    for (int i = 0; i < count; ++i) {
        const float t = 6.2831853f * i / count, st = std::sin(t);
        sparks.push_back({scale * 16 * st * st * st,
                          scale * (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)), 0});
    }
    return sparks;
}

// A tail: sparkles scattered over a disc of the given radius, seeded by the tail's number so each has its own.
std::vector<Spark> Sparkles(int count, float radius, int seed)
{
    std::vector<Spark> sparks;
    for (int i = 0; i < count; ++i) {
        const float a = 6.2831853f * float((i * 7 + seed * 3) % count) / count + 0.3f * seed;
        const float r = radius * (0.35f + 0.65f * float((i * 5 + seed) % 7) / 6.0f);
        sparks.push_back({std::cos(a) * r, std::sin(a) * r, float((i % 3) * 60)});
    }
    return sparks;
}

struct Tail {
    const char* name;
    Colour colour;
};
const Tail kTails[5] = {{"stars", {255, 240, 170}},
                        {"summer", {255, 200, 60}},
                        {"autumn", {230, 110, 40}},
                        {"candy", {250, 120, 200}},
                        {"plumage", {90, 220, 200}}};

void Write(const std::string& name, const std::string& text)
{
    // Compact bakes: the show loads "store/models/animation/<name>" by its prefix, whichever per-vertex form it is.
    gen::Make(name, text, {"mob=" + name + ".mob", "vobva:process=animation/" + name + ".vobva"});
}

void MakeAll()
{
    const Colour heads[9] = {{255, 80, 60},  {80, 160, 255}, {255, 220, 60}, {200, 120, 255}, {80, 255, 120},
                             {255, 150, 40}, {255, 90, 180}, {120, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 9; ++i)
        Material("firework_" + std::to_string(i + 1), heads[i]);
    for (const Tail& t : kTails)
        Material(std::string("firework_") + t.name, t.colour);
    Material("rocket_spray", {255, 210, 120});

    Write("firework_1", Burst("Burst 1: one ring", "firework_1", Ring(16, 260), 1.8f, 40, 9));
    Write("firework_2", Burst("Burst 2: two rings", "firework_2", Ring(12, 260) + Ring(8, 140, 0.39f), 1.8f, 40, 9));
    Write("firework_3", Burst("Burst 3: a five-pointed star", "firework_3", Arms(5, {90, 170, 250}, 1.5707964f), 1.8f,
                              30, 9));
    Write("firework_4", Burst("Burst 4: a weeping willow", "firework_4", Ring(16, 220), 2.4f, 180, 8));
    Write("firework_5", Burst("Burst 5: a great double ring", "firework_5", Ring(12, 300) + Ring(12, 180, 0.26f), 2.0f,
                              60, 10));
    Write("firework_6", Burst("Burst 6: a spiral", "firework_6", Spiral(18, 60, 300), 2.0f, 40, 9));
    Write("firework_7", Burst("Burst 7: a heart", "firework_7", Heart(16, 15), 2.0f, 30, 9));
    Write("firework_8", Burst("Burst 8: a palm of six fronds", "firework_8", Arms(6, {110, 200, 280}, 0.5235988f), 2.4f,
                              160, 9));
    Write("firework_9", Burst("Burst 9: a chrysanthemum", "firework_9", Ring(20, 280, 0.1f) + Ring(1, 1), 2.0f, 50, 10));

    // Tails: plain ones fit bursts 1 to 5 and 9; the _6 ones follow the spiral's reach and turn, the _8 ones the
    // palm's reach and fall.
    for (int t = 0; t < 5; ++t) {
        const std::string base = std::string("firework_") + kTails[t].name;
        Write(base, Burst("Tail: " + std::string(kTails[t].name) + " sparkles", base, Sparkles(12, 200, t), 2.0f, 70, 5));
        std::vector<Spark> turning = Sparkles(12, 260, t + 5);
        for (Spark& s : turning)
            s.turn += 180;
        Write(base + "_6", Burst("Tail: " + std::string(kTails[t].name) + " sparkles turning with the spiral", base,
                                 turning, 2.0f, 50, 5));
        Write(base + "_8", Burst("Tail: " + std::string(kTails[t].name) + " sparkles falling with the palm", base,
                                 Sparkles(12, 240, t + 10), 2.4f, 200, 5));
    }

    // The finale's rocket spray, launched from the bottom centre: sparks fan upward and fall back a little.
    std::vector<Spark> spray;
    for (int i = 0; i < 16; ++i) {
        const float a = -0.6f + 1.2f * i / 15.0f;
        const float h = 420.0f + 280.0f * float((i * 5) % 7) / 6.0f;
        spray.push_back({std::sin(a) * h * 0.6f, std::cos(a) * h, 0});
    }
    Write("rocket_spray", Burst("The finale's rocket spray", "rocket_spray", spray, 2.5f, 120, 7));

    // Three more bursts and the four shell types the menus keep ready beside the show's own.
    const Colour more[3] = {{255, 120, 120}, {150, 255, 150}, {255, 235, 150}};
    for (int i = 0; i < 3; ++i)
        Material("firework_" + std::to_string(i + 10), more[i]);
    Write("firework_10", Burst("Burst 10: a crossette of four split arms", "firework_10",
                               Arms(4, {80, 160, 240}, 0.7853982f) + Ring(8, 120, 0.3926991f), 2.0f, 40, 9));
    Write("firework_11", Burst("Burst 11: a peony in a ring", "firework_11", Ring(24, 300) + Ring(6, 90), 2.0f, 50, 9));
    Write("firework_12", Burst("Burst 12: falling glitter", "firework_12", Sparkles(20, 260, 7), 2.6f, 220, 6));
    const Colour types[4] = {{255, 110, 80}, {110, 170, 255}, {255, 230, 90}, {220, 130, 255}};
    for (int i = 0; i < 4; ++i)
        Material("firework_type_" + std::to_string(i + 1), types[i]);
    Write("firework_type_1", Burst("Shell type 1: a ring", "firework_type_1", Ring(12, 200), 1.6f, 30, 8));
    Write("firework_type_2", Burst("Shell type 2: a star", "firework_type_2", Arms(5, {120, 240}, 1.5707964f),
                                   1.6f, 30, 8));
    Write("firework_type_3", Burst("Shell type 3: a willow", "firework_type_3", Ring(12, 200), 2.2f, 150, 7));
    Write("firework_type_4", Burst("Shell type 4: a heart", "firework_type_4", Heart(12, 15), 1.8f, 30, 8));

    // The rocket that carries a shell up, wobbling a little, and the sparks it sheds on the way.
    Material("firework_rocket", {230, 60, 50});
    std::ostringstream rocket;
    rocket << "# A rocket climbing from the bottom centre\njoint root pivot 0 0 0\njoint rocket parent root pivot 0 0 0\n"
           << "mesh rocket material firework_rocket.mom\n"
           << "cylinder center 0 0 0 radius 6 height 30 axis y segments 8 joint rocket\n"
           << "cylinder center 0 20 0 radius 6 top 0 height 10 axis y segments 8 joint rocket\n"
           << "mesh flame material rocket_spray.mom\nsphere center 0 -21 0 radius 4 8 4 rings 3 segments 6 joint rocket\n"
           << "clip process fps 15 frames 25\nkey 0 rocket\nkey 0.6 rocket rotate 0 0 4 move 8 180 0\n"
           << "key 1.1 rocket rotate 0 0 -3 move -4 360 0\nkey 1.6 rocket rotate 0 0 2 move 2 520 0\n";
    Write("firework_rocket", rocket.str());
    std::vector<Spark> trail;
    for (int i = 0; i < 14; ++i) {
        const float side = (i % 2 ? 1.0f : -1.0f) * (20.0f + 6.0f * float(i % 5));
        trail.push_back({side, 40.0f * float(i), float((i % 3) * 90)});
    }
    Write("firework_rocket_spray",
          Burst("The sparks a climbing rocket sheds, drifting aside and falling", "rocket_spray", trail, 1.8f, 90, 5));
}

} // namespace

int main(int argc, char** argv) { return gen::Run(argc, argv, "firework_models", "STORE_FOLDER [STAMP]", 0, MakeAll); }
