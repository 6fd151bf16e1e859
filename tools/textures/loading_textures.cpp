// make_loading_textures: writes the loading window's pictures into store/textures/ui as PNG.
#include "picture.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tex::MakeFolders;
using tex::Picture;
using tex::Rgba;
using tex::WritePng;

// Covers x0 up to but not including x1, and likewise for y. The bounds are cut to the picture, so
// a rectangle partly outside is clipped and an inverted one draws nothing. Pixels are replaced,
// alpha included, not blended.
void FillRect(Picture& p, int x0, int y0, int x1, int y1, Rgba c)
{
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x)
            p.at(x, y) = c;
}

// Tests each pixel of the picture instead of a bounding box, so an ellipse reaching past an edge
// needs no clipping. Both radii must be non-zero because they are divisors.
void FillEllipse(Picture& p, float cx, float cy, float rx, float ry, Rgba c)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Samples at the pixel's middle: with cx = 80 and rx = 36, x = 44 gives -35.5 / 36 and
            // is inside, while x = 43 gives -36.5 / 36 and is outside.
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f)
                p.at(x, y) = c;
        }
}

// A loading picture: sky over a field, the horizon and a sun placed by the picture's number, so each differs.
Picture Loading(int number, Rgba sky, Rgba field)
{
    Picture p(640, 360, sky);
    for (int y = 0; y < 360; ++y) {
        // Runs from 0 at the top to just under 1 at the bottom. Red and green lose up to 30% and
        // blue up to 20%, so the sky darkens and turns bluer downwards. Alpha isn't touched here.
        const float t = static_cast<float>(y) / 360.0f;
        for (int x = 0; x < 640; ++x) {
            Rgba& c = p.at(x, y);
            c.r = static_cast<uint8_t>(sky.r * (1.0f - 0.3f * t));
            c.g = static_cast<uint8_t>(sky.g * (1.0f - 0.3f * t));
            c.b = static_cast<uint8_t>(sky.b * (1.0f - 0.2f * t));
        }
    }
    // For numbers from 0 up this stays within 200 to 259: 8 gives 256, while 9 wraps round to 203.
    const int horizon = 200 + (number * 7) % 60;
    FillRect(p, 0, horizon, 640, 360, field);
    // Darker furrows 6 rows high, with 18 rows of plain field between them. The last may cross the
    // bottom and relies on FillRect's clipping: number 11 puts the horizon at 217 and a furrow at
    // 357, cut at 360.
    for (int row = horizon + 20; row < 360; row += 24)
        FillRect(p, 0, row, 640, row + 6, Rgba{static_cast<uint8_t>(field.r * 3 / 4), static_cast<uint8_t>(field.g * 3 / 4),
                                              static_cast<uint8_t>(field.b * 3 / 4), 255});
    // The centre lies between x = 80 and 559, so the whole disc stays inside the picture, and its
    // lower edge near y = 116 is above the highest horizon. Numbers 20 and 80 share horizon 220,
    // but their suns stand at 180 and 480.
    FillEllipse(p, 80.0f + static_cast<float>((number * 53) % 480), 80, 36, 36, Rgba{255, 230, 120, 255});
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_loading_textures STORE_FOLDER\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    bool ok = true;

    struct Entry {
        const char* name;
        int number;
        Rgba sky, field;
    };
    // The name becomes the file name, so it must be unique or a later row overwrites an earlier
    // picture.
    const Entry pictures[] = {
        {"loading_picture", 1, {120, 180, 240, 255}, {90, 160, 70, 255}},
        {"loading_level_1", 0, {140, 190, 240, 255}, {150, 130, 60, 255}},
        {"loading_level_0_male_farmer", 7, {250, 200, 150, 255}, {90, 160, 70, 255}},
        {"loading_level_0_male_hawaii", 8, {250, 190, 160, 255}, {100, 170, 80, 255}},
        {"loading_level_0_male_cowboy", 9, {240, 190, 140, 255}, {160, 140, 70, 255}},
        {"loading_level_0_female_farmer", 10, {250, 210, 170, 255}, {90, 160, 70, 255}},
        {"loading_level_0_female_hawaii", 11, {250, 200, 180, 255}, {100, 170, 80, 255}},
        {"loading_level_0_female_cowboy", 12, {240, 200, 160, 255}, {160, 140, 70, 255}},
        {"loading_level_2", 15, {130, 170, 230, 255}, {150, 130, 60, 255}},
        {"loading_level_2_5", 17, {120, 160, 220, 255}, {150, 130, 60, 255}},
        {"loading_level_3", 19, {110, 150, 210, 255}, {150, 130, 60, 255}},
        {"loading_level_6", 20, {200, 210, 230, 255}, {200, 205, 215, 255}},
        {"loading_level_5", 35, {190, 200, 225, 255}, {200, 205, 215, 255}},
        {"loading_level_7", 49, {180, 190, 220, 255}, {200, 205, 215, 255}},
        {"loading_level_9", 50, {230, 190, 130, 255}, {170, 150, 90, 255}},
        {"loading_level_8", 65, {220, 180, 120, 255}, {170, 150, 90, 255}},
        {"loading_level_12", 79, {100, 140, 200, 255}, {150, 130, 60, 255}},
        {"loading_level_13", 80, {90, 130, 190, 255}, {150, 130, 60, 255}},
        {"loading_level_14", 88, {250, 170, 140, 255}, {90, 160, 70, 255}},
        {"loading_level_15", 89, {210, 190, 230, 255}, {200, 205, 215, 255}},
    };
    for (const Entry& e : pictures)
        ok &= WritePng(ui + "loadings/" + e.name + ".png", Loading(e.number, e.sky, e.field));
    if (!ok) {
        std::fprintf(stderr, "make_loading_textures: a picture could not be written\n");
        return 1;
    }
    return 0;
}
