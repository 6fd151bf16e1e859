// Writes the planet's soft round puff, store/textures/atmosphere.png, which the clouds and the glow share.
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_planet_textures <store folder>\n");
        return 2;
    }
    const std::string store = argv[1];
    const int size = 128;
    tex::Picture puff(size, size);
    const float centre = (size - 1) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x - centre) / centre, dy = (y - centre) / centre;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Full in the middle, a smooth fall to nothing at the rim; a faint blue-grey towards the bottom.
            const float k = std::clamp(1.0f - d, 0.0f, 1.0f);
            const float a = k * k * (3.0f - 2.0f * k);
            const float shade = 1.0f - 0.12f * std::clamp(dy, 0.0f, 1.0f);
            puff.at(x, y) = tex::Rgba{static_cast<uint8_t>(255 * shade), static_cast<uint8_t>(255 * shade), 255,
                                      static_cast<uint8_t>(std::lround(255.0f * a))};
        }
    }
    if (!tex::WritePng(store + "/textures/atmosphere.png", puff)) {
        std::fprintf(stderr, "make_planet_textures: cannot write %s/textures/atmosphere.png\n", store.c_str());
        return 1;
    }
    return 0;
}
