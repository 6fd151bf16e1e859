// make_menu_textures: writes the start menus' pictures (the popup's two decor sprigs) into store/textures/ui as PNG.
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

void Blend(Picture& p, int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    p.at(x, y) = c;
}

void FillEllipse(Picture& p, float cx, float cy, float rx, float ry, Rgba c)
{
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
        for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f)
                Blend(p, x, y, c);
        }
}

// A sprig of leaves along a gently curved stem at the outer end of the popup's header; mirrored for the right
// side. 246 x 72, the size it is drawn at on a 1280-wide screen. The popup draws it from 35 pixels above its top
// edge over a tenth of the screen's height, so everything stays in the rows above that edge (22 of 72 at 1024
// high) and in the outer 100 columns, clear of the caption in the header's middle and of the popup's contents
// (the right sprig is placed by a fixed 246 pixels, so on a narrower screen it comes further in).
constexpr int kDecorColumns = 100;

Picture Decor(bool right)
{
    Picture p(246, 72);
    const Rgba stem{92, 58, 20, 255}, leaf{74, 150, 40, 255}, light{128, 196, 72, 255}, berry{200, 40, 30, 255};
    const int length = kDecorColumns - 12;
    for (int i = 0; i < length; ++i) {
        const float t = i / static_cast<float>(length);
        const float y = 11.0f + 3.5f * std::sin(t * 3.14159f * 2.0f);
        const float thickness = 2.2f - 1.0f * t;
        FillEllipse(p, 6.0f + i, y, thickness, thickness, stem);
        if (i % 24 == 12) {
            const float side = (i / 24) % 2 ? -1.0f : 1.0f;
            FillEllipse(p, 6.0f + i, y + side * 4.5f, 7.0f, 3.5f, leaf);
            FillEllipse(p, 5.0f + i, y + side * 4.0f, 3.5f, 1.6f, light);
        }
        if (i % 48 == 36)
            FillEllipse(p, 6.0f + i, y - 2.0f, 3.0f, 3.0f, berry);
    }
    // The last leaf at the stem's tip.
    FillEllipse(p, 6.0f + length + 1.0f, 11.0f, 5.0f, 3.0f, leaf);
    if (right) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width / 2; ++x) {
                Rgba t = p.at(x, y);
                p.at(x, y) = p.at(p.width - 1 - x, y);
                p.at(p.width - 1 - x, y) = t;
            }
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_menu_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    const bool ok = WritePng(ui + "decor_left.png", Decor(false)) && WritePng(ui + "decor_right.png", Decor(true));
    if (!ok) {
        std::fprintf(stderr, "make_menu_textures: a picture could not be written\n");
        return 1;
    }
    return 0;
}
