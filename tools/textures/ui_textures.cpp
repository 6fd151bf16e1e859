// make_ui_textures: writes the HUD's pictures (hint arrow, selection ring, medal timers, the trip's path and the
// characters' entity icons) into store/textures/ui as PNG.
#include "picture.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tex::MakeFolders;
using tex::Picture;
using tex::Rgba;
using tex::WritePng;

// Distance-based disc with a dark rim; inner colour c.
Picture Disc(int size, Rgba c, Rgba rim)
{
    Picture p(size, size);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            if (r < 0.82f)
                p.at(x, y) = c;
            else if (r < 0.95f)
                p.at(x, y) = rim;
        }
    return p;
}

// The red hint arrow pointing right (quarter turns of the image point it elsewhere).
Picture Arrow(int size)
{
    Picture p(size, size);
    const Rgba red{220, 30, 20, 255}, rim{90, 0, 0, 255};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dy = std::abs(y - size / 2);
            const bool head = x >= size / 2 && dy < (size - x) - 2;
            const bool shaft = x >= 6 && x < size / 2 + 1 && dy < size / 8;
            const bool headRim = x >= size / 2 && dy < (size - x);
            const bool shaftRim = x >= 4 && x < size / 2 + 1 && dy < size / 8 + 2;
            if (head || shaft)
                p.at(x, y) = red;
            else if (headRim || shaftRim)
                p.at(x, y) = rim;
        }
    return p;
}

// A selection ring: clear inside, a bright band near the edge.
Picture Ring(int size)
{
    Picture p(size, size);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            if (r > 0.78f && r < 0.95f)
                p.at(x, y) = Rgba{255, 240, 120, 230};
        }
    return p;
}

// A stable colour per name, so that neighbouring icons differ.
Rgba NameColour(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return Rgba{static_cast<uint8_t>(80 + h % 160), static_cast<uint8_t>(80 + (h >> 8) % 160),
                static_cast<uint8_t>(80 + (h >> 16) % 160), 255};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    bool ok = true;
    auto icon = [&](const std::string& name) {
        ok &= WritePng(ui + name + ".png", Disc(64, NameColour(name), Rgba{60, 40, 20, 255}));
    };

    ok &= WritePng(ui + "hints/arrow_red.png", Arrow(64));
    ok &= WritePng(ui + "select.png", Ring(64));
    // The ring behind a collection piece's count.
    ok &= WritePng(ui + "round.png", Disc(32, Rgba{130, 80, 30, 255}, Rgba{250, 220, 150, 255}));
    ok &= WritePng(ui + "timer_gold.png", Disc(32, Rgba{240, 200, 40, 255}, Rgba{90, 60, 10, 255}));
    ok &= WritePng(ui + "timer_silver.png", Disc(32, Rgba{200, 200, 210, 255}, Rgba{80, 80, 90, 255}));
    ok &= WritePng(ui + "timer_plain.png", Disc(32, Rgba{170, 120, 70, 255}, Rgba{70, 45, 20, 255}));

    Picture path(256, 16);
    for (int x = 0; x < 256; ++x)
        for (int y = 6; y < 10; ++y)
            path.at(x, y) = (x / 16) % 2 ? Rgba{255, 255, 255, 200} : Rgba{0, 0, 0, 0};
    ok &= WritePng(ui + "transport/path.png", path);

    // The characters' entity icons.
    for (const char* character : {"npc_grandpa", "npc_helper_2", "npc_helper_1", "npc_elder", "npc_confect",
                                  "npc_mayor", "npc_cook", "npc_trader", "npc_alien"})
        icon(std::string("hint/") + character);
    icon("icons/helper");

    if (!ok) {
        std::fprintf(stderr, "make_ui_textures: could not write every picture\n");
        return 1;
    }
    return 0;
}
