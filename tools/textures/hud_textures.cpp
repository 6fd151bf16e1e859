// make_hud_textures: writes the level HUD's own pictures (the combo meter's graduation mark, the results' empty collection place) into store/textures/ui as PNG.
#include "picture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tex::MakeFolders;
using tex::Picture;
using tex::Rgba;
using tex::WritePng;

// The combo meter's mark: a white bar across the middle with a dark edge, clear above and below.
Picture Graduation()
{
    Picture p(64, 16);
    for (int x = 0; x < 64; ++x)
        for (int y = 5; y < 11; ++y)
            p.at(x, y) = (y == 5 || y == 10) ? Rgba{60, 40, 20, 255} : Rgba{255, 255, 255, 230};
    return p;
}

// The results' empty collection place: a soft, darker card with a dashed edge where the pieces would stand.
Picture EmptyCollections()
{
    Picture p(128, 64);
    const Rgba fill{120, 84, 40, 70}, edge{90, 60, 25, 170};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const int dx = x < 6 ? 6 - x : x > 121 ? x - 121 : 0;
            const int dy = y < 6 ? 6 - y : y > 57 ? y - 57 : 0;
            if (dx * dx + dy * dy > 36)
                continue;
            const bool border = x < 2 || x > 125 || y < 2 || y > 61 || dx * dx + dy * dy > 16;
            p.at(x, y) = border ? ((x + y) / 4 % 2 == 0 ? edge : fill) : fill;
        }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hud_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    bool ok = WritePng(ui + "combometr_graduate.png", Graduation());
    ok &= WritePng(ui + "results_nocollections.png", EmptyCollections());
    if (!ok)
        std::fprintf(stderr, "make_hud_textures: could not write every picture\n");
    return ok ? 0 : 1;
}
