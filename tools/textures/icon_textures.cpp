// make_icon_textures: writes the hint window's pictures (backgrounds, lines, markers, cups, arrows).
#include <ft2build.h>
#include FT_FREETYPE_H
#include "picture.h"

#include <algorithm>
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

// Short labels in DejaVu Sans Bold, centred in a rectangle of the picture; silent without the face.
class Lettering {
public:
    explicit Lettering(const std::string& face)
    {
        if (FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, face.c_str(), 0, &face_) != 0)
            face_ = nullptr;
    }
    ~Lettering()
    {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    void draw(Picture& p, const std::string& text, int x0, int y0, int w, int h, Rgba colour)
    {
        if (!face_ || text.empty())
            return;
        // Shrink until the line fits the width.
        int size = h * 2 / 5;
        int width = 0;
        for (; size > 5; --size) {
            FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
            width = 0;
            for (char c : text)
                if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0)
                    width += static_cast<int>(face_->glyph->advance.x >> 6);
            if (width <= w - 4)
                break;
        }
        int penX = x0 + (w - width) / 2;
        const int baseline = y0 + h / 2 + size / 3;
        for (char c : text) {
            if (FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face_->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int x = penX + g->bitmap_left + static_cast<int>(col);
                    const int y = baseline - g->bitmap_top + static_cast<int>(row);
                    const uint8_t cover = g->bitmap.buffer[row * g->bitmap.pitch + col];
                    if (x < 0 || y < 0 || x >= p.width || y >= p.height || cover < 96)
                        continue;
                    p.at(x, y) = colour;
                }
            penX += static_cast<int>(g->advance.x >> 6);
        }
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A rounded tile of the colour with a dark rim and its label on it.
Picture Tile(int size, Rgba fill, Lettering& letters, const std::string& label)
{
    Picture p(size, size);
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = std::fabs(x + 0.5f - half) / half, dy = std::fabs(y + 0.5f - half) / half;
            const float r = std::pow(std::pow(dx, 4.0f) + std::pow(dy, 4.0f), 0.25f);
            if (r < 0.86f)
                p.at(x, y) = fill;
            else if (r < 0.97f)
                p.at(x, y) = Rgba{50, 35, 20, 255};
        }
    letters.draw(p, label, 0, 0, size, size, Rgba{255, 255, 255, 255});
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon_textures <store folder> <DejaVuSans-Bold.ttf>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    Lettering letters(argv[2]);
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
    ok &= WritePng(ui + "hints/round.png", Tile(32, Rgba{240, 240, 240, 255}, letters, ""));
    ok &= WritePng(ui + "hints/pling.png", Tile(32, Rgba{250, 60, 40, 255}, letters, "!"));
    ok &= WritePng(ui + "hints/clock.png", Tile(64, Rgba{230, 230, 240, 255}, letters, "12"));
    ok &= WritePng(ui + "hints/gold_cup.png", Tile(64, Rgba{240, 200, 40, 255}, letters, "G"));
    ok &= WritePng(ui + "hints/silver_cup.png", Tile(64, Rgba{200, 200, 215, 255}, letters, "S"));
    Picture timer(128, 32);
    timer.fill(0, 0, 128, 32, Rgba{90, 60, 30, 220});
    ok &= WritePng(ui + "hints/timer.png", timer);
    // Arrows pointing right: the green production arrow and the plain hint arrow; a plus.
    auto arrow = [](Rgba c) {
        Picture p(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dy = std::abs(y - 32);
                if ((x >= 32 && dy < 62 - x) || (x >= 6 && x < 33 && dy < 8))
                    p.at(x, y) = c;
            }
        return p;
    };
    ok &= WritePng(ui + "hints/arrow_green.png", arrow(Rgba{60, 190, 60, 255}));
    ok &= WritePng(ui + "hint_arrow.png", arrow(Rgba{240, 170, 40, 255}));
    Picture plus(64, 64);
    plus.fill(26, 8, 38, 56, Rgba{240, 170, 40, 255});
    plus.fill(8, 26, 56, 38, Rgba{240, 170, 40, 255});
    ok &= WritePng(ui + "hint_plus.png", plus);

    if (!ok) {
        std::fprintf(stderr, "make_icon_textures: could not write every picture\n");
        return 1;
    }
    return 0;
}
