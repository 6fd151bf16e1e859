// make_ui_textures: writes the HUD's pictures (hint arrow, the collection count's ring, the trip's path) into
// store/textures/ui as PNG.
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    bool ok = true;

    ok &= WritePng(ui + "hints/arrow_red.png", Arrow(64));
    // The ring behind a collection piece's count.
    ok &= WritePng(ui + "round.png", Disc(32, Rgba{130, 80, 30, 255}, Rgba{250, 220, 150, 255}));

    Picture path(256, 16);
    for (int x = 0; x < 256; ++x)
        for (int y = 6; y < 10; ++y)
            path.at(x, y) = (x / 16) % 2 ? Rgba{255, 255, 255, 200} : Rgba{0, 0, 0, 0};
    ok &= WritePng(ui + "transport/path.png", path);

    if (!ok) {
        std::fprintf(stderr, "make_ui_textures: could not write every picture\n");
        return 1;
    }
    return 0;
}
