// make_menu_textures: writes the start menus' pictures (the popup's two decor sprigs, the six player
// characters) into store/textures/ui as PNG.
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

void FillRect(Picture& p, int x0, int y0, int x1, int y1, Rgba c)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Blend(p, x, y, c);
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

// A player figure of 128 x 128: head, body in the costume's colours, the costume's hat; the woman has
// long hair and a skirt.
Picture Character(bool female, int costume)
{
    Picture p(128, 128);
    const Rgba skin{240, 200, 160, 255}, hair{120, 70, 30, 255}, dark{40, 30, 20, 255};
    const Rgba shirts[3] = {{60, 110, 200, 255}, {230, 80, 120, 255}, {170, 110, 60, 255}};
    const Rgba trousers[3] = {{50, 80, 150, 255}, {250, 220, 90, 255}, {70, 60, 50, 255}};
    const Rgba hats[3] = {{230, 200, 90, 255}, {250, 240, 220, 255}, {110, 70, 35, 255}};
    const Rgba shirt = shirts[costume], trouser = trousers[costume], hat = hats[costume];
    if (female)
        FillEllipse(p, 64, 44, 24, 30, hair);
    FillRect(p, 42, 62, 86, 96, shirt);
    if (costume == 1) // flowers on the shirt
        for (int k = 0; k < 4; ++k)
            FillEllipse(p, 50.0f + 9.0f * k, 72.0f + 8.0f * (k % 2), 3.0f, 3.0f, Rgba{255, 255, 255, 255});
    if (female)
        FillRect(p, 38, 92, 90, 112, trouser);
    else {
        FillRect(p, 44, 94, 62, 122, trouser);
        FillRect(p, 66, 94, 84, 122, trouser);
    }
    FillRect(p, 30, 64, 42, 90, shirt);
    FillRect(p, 86, 64, 98, 90, shirt);
    FillEllipse(p, 36, 94, 6, 6, skin);
    FillEllipse(p, 92, 94, 6, 6, skin);
    FillEllipse(p, 64, 40, 18, 20, skin);
    FillEllipse(p, 57, 38, 2.5f, 3, dark);
    FillEllipse(p, 71, 38, 2.5f, 3, dark);
    FillRect(p, 58, 50, 70, 52, dark);
    switch (costume) {
    case 0: // straw hat
        FillEllipse(p, 64, 24, 34, 6, hat);
        FillEllipse(p, 64, 18, 16, 10, hat);
        break;
    case 1: // a flower wreath
        for (int k = 0; k < 7; ++k)
            FillEllipse(p, 44.0f + 6.7f * k, 22.0f, 4.5f, 4.5f, k % 2 ? Rgba{250, 90, 140, 255} : Rgba{255, 220, 60, 255});
        break;
    default: // cowboy hat
        FillEllipse(p, 64, 24, 38, 5, hat);
        FillRect(p, 50, 6, 78, 24, hat);
        FillRect(p, 50, 18, 78, 21, dark);
        break;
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
    bool ok = WritePng(ui + "decor_left.png", Decor(false)) && WritePng(ui + "decor_right.png", Decor(true));
    const char* costumes[3] = {"farmer", "hawaii", "cowboy"};
    for (int female = 0; female < 2; ++female)
        for (int c = 0; c < 3; ++c)
            ok = WritePng(ui + "icons/characters/" + (female ? "female_" : "male_") + costumes[c] + ".png",
                          Character(female != 0, c)) && ok;
    if (!ok) {
        std::fprintf(stderr, "make_menu_textures: a picture could not be written\n");
        return 1;
    }
    return 0;
}
