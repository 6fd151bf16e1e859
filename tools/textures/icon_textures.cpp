// make_icon_textures: writes the hint window's plain pictures (picture backs, lines, arrows, the plus).
#include "picture.h"

#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

using tex::MakeFolders;
using tex::Picture;
using tex::Rgba;
using tex::WritePng;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    // Collects the result of each write with &=, which doesn't short-circuit, so one failed
    // picture doesn't stop the later ones from being attempted.
    bool ok = true;

    // The hint window's pictures.
    Picture back(64, 64);
    back.fill(2, 2, 62, 62, Rgba{245, 225, 170, 255});
    ok &= WritePng(ui + "hints/back.png", back);
    Picture lineH(64, 4), lineV(4, 64);
    lineH.fill(0, 0, 64, 4, Rgba{110, 70, 30, 200});
    lineV.fill(0, 0, 4, 64, Rgba{110, 70, 30, 200});
    ok &= WritePng(ui + "line_horizontal.png", lineH);
    ok &= WritePng(ui + "line_vertical.png", lineV);
    // Arrows pointing right: the green production arrow and the plain hint arrow; a plus.
    auto arrow = [](Rgba c) {
        Picture p(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Rows are measured from y = 32, so the arrow is symmetric about that row.
                const int dy = std::abs(y - 32);
                // The head narrows by one row on each side per column: at x = 32 it covers rows 3
                // to 61, at x = 61 just row 32. The shaft covers rows 25 to 39 and shares column
                // 32 with the head, leaving no gap between them.
                if ((x >= 32 && dy < 62 - x) || (x >= 6 && x < 33 && dy < 8))
                    p.at(x, y) = c;
            }
        return p;
    };
    ok &= WritePng(ui + "hints/arrow_green.png", arrow(Rgba{60, 190, 60, 255}));
    ok &= WritePng(ui + "hint_arrow.png", arrow(Rgba{240, 170, 40, 255}));
    Picture plus(64, 64);
    // Both bars use one colour, so their overlap in the middle doesn't depend on drawing order.
    plus.fill(26, 8, 38, 56, Rgba{240, 170, 40, 255});
    plus.fill(8, 26, 56, 38, Rgba{240, 170, 40, 255});
    ok &= WritePng(ui + "hint_plus.png", plus);

    if (!ok) {
        std::fprintf(stderr, "make_icon_textures: could not write every picture\n");
        return 1;
    }
    return 0;
}
