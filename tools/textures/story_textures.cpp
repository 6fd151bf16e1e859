// make_story_textures: writes the story scenes' trail pictures (people's footprints, car tyre tracks) and the results fireworks' diffuse pictures into store/textures as PNG.
#include "picture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using tex::Picture;
using tex::Rgba;

// A soft print: an oval sole of dark earth fading out at its rim.
Picture Footprint(int size)
{
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - size / 2.0f) / (size * 0.28f), dy = (y + 0.5f - size / 2.0f) / (size * 0.45f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 1)
                p.at(x, y) = Rgba{70, 50, 30, static_cast<uint8_t>(180 * (1 - d * d))};
        }
    return p;
}

// Tyre tracks: a tread of dark bars across the width, clear at both edges so the ribbon fades sideways.
Picture CarTrail(int size)
{
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float edge = std::fabs(x + 0.5f - size / 2.0f) / (size / 2.0f);
            const bool tread = (y / 4) % 2 == 0;
            p.at(x, y) = Rgba{60, 45, 30, static_cast<uint8_t>((1 - edge) * (tread ? 170 : 110))};
        }
    return p;
}

// A firework sparkle: a bright round core of the colour with a glow falling to clear.
Picture Spark(int size, Rgba c)
{
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f) / (size / 2.0f);
            if (d < 1) {
                const float w = d < 0.25f ? 1.0f : 0.0f;
                p.at(x, y) = Rgba{static_cast<uint8_t>(c.r + (255 - c.r) * w), static_cast<uint8_t>(c.g + (255 - c.g) * w),
                                  static_cast<uint8_t>(c.b + (255 - c.b) * w),
                                  static_cast<uint8_t>(255 * (1 - d) * (1 - d))};
            }
        }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_story_textures STORE_FOLDER\n");
        return 2;
    }
    const std::string textures = std::string(argv[1]) + "/textures/";
    bool ok = tex::WritePng(textures + "footprint/npc_trail.png", Footprint(32));
    ok &= tex::WritePng(textures + "car_trail.png", CarTrail(32));
    struct Named {
        const char* name;
        Rgba colour;
    };
    const Named sparks[] = {
        {"firework_blue_diffuse", {60, 120, 255, 255}},   {"firework_green_diffuse", {70, 230, 90, 255}},
        {"firework_orange_diffuse", {255, 150, 40, 255}}, {"firework_violet_diffuse", {190, 80, 240, 255}},
        {"buildings_effects_diffuse", {255, 230, 120, 255}}, {"candy_1", {255, 90, 150, 255}},
        {"candy_2", {120, 220, 255, 255}},               {"candy_3", {255, 240, 90, 255}},
        {"candy_4", {150, 255, 140, 255}},
    };
    for (const Named& s : sparks)
        ok &= tex::WritePng(textures + "firework/" + s.name + ".png", Spark(32, s.colour));
    if (!ok) {
        std::fprintf(stderr, "make_story_textures: cannot write into %s\n", textures.c_str());
        return 1;
    }
    return 0;
}
