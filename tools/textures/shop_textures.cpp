// make_shop_textures: writes the shop window's pictures (the car, plane and storage by level, the send glyphs, the free-cell marks) into store/textures/ui as PNG.
#include "picture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using tex::Picture;
using tex::Rgba;
using tex::WritePng;

const Rgba kDark{60, 40, 20, 255};

bool Inside(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

// A truck seen from the side; each level adds a stripe, so the four pictures differ at a glance.
Picture Car(int level)
{
    const int size = 128;
    Picture p(size, size);
    const Rgba body{static_cast<uint8_t>(200 - level * 25), static_cast<uint8_t>(60 + level * 30), 50, 255};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const bool box = Inside(fx, fy, 10, 40, 84, 92), cab = Inside(fx, fy, 84, 56, 118, 92);
            const bool window = Inside(fx, fy, 90, 60, 112, 74);
            const float w1 = std::hypot(fx - 32, fy - 96), w2 = std::hypot(fx - 98, fy - 96);
            if (w1 < 13 || w2 < 13)
                p.at(x, y) = (w1 < 5 || w2 < 5) ? Rgba{180, 180, 180, 255} : Rgba{30, 30, 30, 255};
            else if (window)
                p.at(x, y) = Rgba{170, 220, 250, 255};
            else if (box || cab) {
                const bool stripe = box && static_cast<int>(fy - 48) / 8 < level && fy >= 48 &&
                                    static_cast<int>(fy - 48) % 8 < 4;
                p.at(x, y) = stripe ? Rgba{250, 240, 200, 255} : body;
            }
        }
    return p;
}

// A plane from above: fuselage, wings and tail; larger levels have wider wings.
Picture Plane(int level)
{
    const int size = 128;
    Picture p(size, size);
    const Rgba body{70, static_cast<uint8_t>(110 + level * 25), static_cast<uint8_t>(220 - level * 20), 255};
    const float span = 34.0f + level * 6.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = x + 0.5f - 64, fy = y + 0.5f;
            const bool fuselage = std::fabs(fx) < 9 && fy > 12 && fy < 116;
            const bool wing = std::fabs(fx) < span && fy > 46 && fy < 66 - std::fabs(fx) * 0.15f;
            const bool tail = std::fabs(fx) < 24 && fy > 98 && fy < 110;
            if (fuselage && fy < 26)
                p.at(x, y) = Rgba{170, 220, 250, 255};
            else if (fuselage || wing || tail)
                p.at(x, y) = body;
        }
    return p;
}

// The storage barn: a red wall under a roof with a wide door.
Picture Storage()
{
    const int size = 128;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const bool roof = fy > 16 && fy < 52 && std::fabs(fx - 64) < (fy - 16) * 1.5f + 4;
            const bool wall = Inside(fx, fy, 18, 52, 110, 116);
            const bool door = Inside(fx, fy, 44, 72, 84, 116);
            if (door)
                p.at(x, y) = (static_cast<int>(fx) % 10 < 2) ? kDark : Rgba{150, 100, 50, 255};
            else if (wall)
                p.at(x, y) = Rgba{180, 50, 40, 255};
            else if (roof)
                p.at(x, y) = Rgba{110, 70, 40, 255};
        }
    return p;
}

// The send button's glyph: a check mark on a disc, green to send, grey while sending is refused; the plane's is blue.
Picture Accept(bool plane, bool disabled)
{
    // The send button centres its glyph's square and writes its caption after a left padding, so the disc sits in
    // the square's left part, clear of the word.
    const int size = 64;
    const float cx = 11.5f, cy = 32.0f, radius = 11.0f, k = radius / 30.0f;
    Picture p(size, size);
    const Rgba disc = disabled ? Rgba{130, 130, 130, 255} : plane ? Rgba{60, 130, 220, 255} : Rgba{70, 170, 50, 255};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float r = std::hypot(fx - cx, fy - cy);
            if (r >= radius)
                continue;
            // Two strokes, as on a disc of radius 30: from (-16, 0) down to (-4, 12), then up to (16, -12).
            auto near = [&](float ax, float ay, float bx, float by) {
                ax = cx + ax * k, ay = cy + ay * k, bx = cx + bx * k, by = cy + by * k;
                const float dx = bx - ax, dy = by - ay;
                float t = ((fx - ax) * dx + (fy - ay) * dy) / (dx * dx + dy * dy);
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                return std::hypot(fx - ax - t * dx, fy - ay - t * dy) < 4.5f * k + 0.5f;
            };
            if (near(-16, 0, -4, 12) || near(-4, 12, 16, -12))
                p.at(x, y) = disabled ? Rgba{200, 200, 200, 255} : Rgba{255, 255, 255, 255};
            else
                p.at(x, y) = r > radius - 1.5f ? kDark : disc;
        }
    return p;
}

// An empty shop cell's mark: a faint ring.
Picture CellFree()
{
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            if (r > 22 && r < 27)
                p.at(x, y) = Rgba{120, 90, 50, 110};
        }
    return p;
}

// A load slot the transport's level lacks: a padlock.
Picture SlotLocked()
{
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float r = std::hypot(fx - 32, fy - 28);
            if (Inside(fx, fy, 16, 28, 48, 54))
                p.at(x, y) = Inside(fx, fy, 29, 36, 35, 46) ? kDark : Rgba{120, 110, 100, 255};
            else if (fy < 28 && r > 9 && r < 14)
                p.at(x, y) = Rgba{90, 85, 80, 255};
        }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shop_textures <store folder>\n");
        return 2;
    }
    const std::string ui = std::string(argv[1]) + "/textures/ui/";
    bool ok = true;
    for (int level = 1; level <= 4; ++level) {
        ok &= WritePng(ui + "shop/car_" + std::to_string(level) + ".png", Car(level));
        ok &= WritePng(ui + "shop/plane_" + std::to_string(level) + ".png", Plane(level));
    }
    ok &= WritePng(ui + "shop/storage_4.png", Storage());
    ok &= WritePng(ui + "shop/cell_free.png", CellFree());
    ok &= WritePng(ui + "shop/slot_locked.png", SlotLocked());
    ok &= WritePng(ui + "car_accept.png", Accept(false, false));
    ok &= WritePng(ui + "car_accept_disabled.png", Accept(false, true));
    ok &= WritePng(ui + "plane_accept.png", Accept(true, false));
    ok &= WritePng(ui + "plane_accept_disabled.png", Accept(true, true));
    if (!ok)
        std::fprintf(stderr, "make_shop_textures: could not write every picture\n");
    return ok ? 0 : 1;
}
