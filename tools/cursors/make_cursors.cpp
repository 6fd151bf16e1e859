// Draws the game's cursors, program icon and loading picture procedurally and writes them as .cur/.ico/.bmp.
//
// Usage: make_cursors <store folder>
// Writes cursor.cur (arrow, 32 and 48 pixels), hammer_1.cur and hammer_2.cur (a hammer raised and
// striking, 48 pixels), resources/1002.ico (the program icon, 32 and 48 pixels) and
// loading_picture.bmp (1280 x 720, 24 bits).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Paints a handful of images in memory and serialises them byte by byte into the cursor, icon and
// bitmap formats, with no image library. The picture functions describe shapes as polygons, mostly
// on a small design grid that is scaled or rotated into canvas pixels, and FillPolygon blends them
// in call order, so later shapes cover earlier ones. Finished canvases go through IconDib into
// WriteIconFile, or straight into WriteBmp24; both build the complete file in a byte vector before
// WriteFile touches the disk. After a failed write main still attempts the remaining files and
// reports the failure in its exit status.
struct Pixel {
    double r = 0, g = 0, b = 0, a = 0; // straight alpha, 0..1
};

struct Canvas {
    int width;
    int height;
    // Rows run from the top down. A new canvas is fully transparent because Pixel's alpha starts
    // at 0.
    std::vector<Pixel> pixels;
    Canvas(int w, int h)
        : width(w)
        , height(h)
        , pixels(static_cast<size_t>(w) * h)
    {
    }
    // The index is not checked, so callers must keep x and y inside the canvas, as FillPolygon
    // does by clipping.
    Pixel& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Point {
    double x, y;
};

struct Colour {
    double r, g, b, a = 1.0;
};

// Composites a colour over one pixel with the given coverage.
void Blend(Pixel& p, const Colour& c, double coverage)
{
    double a = c.a * coverage;
    double outA = a + p.a * (1 - a);
    // Nothing is visible before or after, and going on would divide by zero.
    if (outA <= 0)
        return;
    // Colour is weighted by alpha and divided out again because pixels hold straight alpha. Over
    // an empty pixel p.a is 0, so half coverage gives the pure colour at alpha 0.5 and edges get
    // no dark fringe.
    p.r = (c.r * a + p.r * p.a * (1 - a)) / outA;
    p.g = (c.g * a + p.g * p.a * (1 - a)) / outA;
    p.b = (c.b * a + p.b * p.a * (1 - a)) / outA;
    // Alpha is stored last, since the three lines above still need the old value.
    p.a = outA;
}

// Even-odd test: a ray runs from the point towards larger x and each edge it crosses flips the
// answer. The winding direction of the polygon does not matter.
bool Inside(const std::vector<Point>& poly, double x, double y)
{
    bool in = false;
    // j trails i and starts at the last corner, so the closing edge is tested without repeating
    // the first corner in the list.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        // Comparing both ends with the same strict test counts a shared corner once and rejects
        // horizontal edges before the division by b.y - a.y.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Fills a polygon given in the canvas's own pixels, with 4 x 4 samples per pixel for smooth edges.
void FillPolygon(Canvas& canvas, const std::vector<Point>& poly, const Colour& colour)
{
    // For an empty polygon these start values survive, the ranges below come out reversed and
    // nothing is drawn.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Point& p : poly) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(canvas.width - 1, static_cast<int>(maxX));
    int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(canvas.height - 1, static_cast<int>(maxY));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and
            // 0.875; 8 hits of 16 give a coverage of 0.5.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += Inside(poly, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
            if (hits)
                Blend(canvas.at(x, y), colour, hits / 16.0);
        }
}

std::vector<Point> Scaled(const std::vector<Point>& poly, double scale)
{
    std::vector<Point> out;
    for (const Point& p : poly)
        out.push_back(Point { p.x * scale, p.y * scale });
    return out;
}

// A rectangle of the given size, rotated by angle (radians) about a pivot, placed at `at`.
std::vector<Point> Box(double x0, double y0, double x1, double y1, Point pivot, double angle, Point at)
{
    // Corners go round the perimeter; in another order the edges would cross and the even-odd fill
    // would leave a bow tie.
    std::vector<Point> corners = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
    std::vector<Point> out;
    double c = std::cos(angle), s = std::sin(angle);
    for (const Point& p : corners) {
        double dx = p.x - pivot.x, dy = p.y - pivot.y;
        // With y pointing down, a positive angle turns clockwise on screen: a quarter turn takes
        // (0,-30) to (30,0).
        out.push_back(Point { at.x + dx * c - dy * s, at.y + dx * s + dy * c });
    }
    return out;
}

std::vector<Point> Circle(Point centre, double radius)
{
    std::vector<Point> out;
    // 48 corners stay close to a true circle: at radius 62 the chords miss it by about 0.13 pixel.
    for (int i = 0; i < 48; ++i) {
        double t = i * 2 * 3.14159265358979 / 48;
        out.push_back(Point { centre.x + radius * std::cos(t), centre.y + radius * std::sin(t) });
    }
    return out;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); }

// Low byte first, as these formats require. Shifting, here and in Put32, makes the output
// independent of the host's byte order.
void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// A 32-bit DIB with its AND mask, as an icon directory stores it (doubled height, bottom-up).
std::vector<uint8_t> IconDib(Canvas& canvas)
{
    std::vector<uint8_t> out;
    int w = canvas.width, h = canvas.height;
    // One bit per pixel, with rows padded to 32 bits: 4 bytes for a width of 32, 8 bytes for 48.
    uint32_t andStride = static_cast<uint32_t>((w + 31) / 32 * 4);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h * 2));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(w * h * 4) + andStride * h);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Pixel& p = canvas.at(x, y);
            out.push_back(Byte(p.b));
            out.push_back(Byte(p.g));
            out.push_back(Byte(p.r));
            out.push_back(Byte(p.a));
        }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(andStride, 0);
        for (int x = 0; x < w; ++x)
            if (Byte(canvas.at(x, y).a) == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct Entry {
    // Borrowed, not owned: the canvas must outlive the WriteIconFile call.
    Canvas* canvas;
    int hotX;
    int hotY;
};

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make_cursors: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail only then.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "make_cursors: write failed for %s\n", path.c_str());
    return ok;
}

// type 2: cursor (hotspot in the entry), type 1: icon (planes and bit count in the entry).
bool WriteIconFile(const std::string& path, unsigned type, const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<unsigned>(entries.size()));
    std::vector<std::vector<uint8_t>> images;
    // The images are built before the directory, which needs their sizes.
    for (const Entry& e : entries)
        images.push_back(IconDib(*e.canvas));
    // Image data begins after the 6-byte header and 16 bytes per entry. With 32 and 48 pixel
    // images the first starts at 38 and, being 4264 bytes long, puts the second at 4302.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Canvas& c = *entries[i].canvas;
        // One byte cannot hold 256, so the format writes that size as 0.
        out.push_back(static_cast<uint8_t>(c.width >= 256 ? 0 : c.width));
        out.push_back(static_cast<uint8_t>(c.height >= 256 ? 0 : c.height));
        out.push_back(0);
        out.push_back(0);
        Put16(out, type == 2 ? static_cast<unsigned>(entries[i].hotX) : 1);
        Put16(out, type == 2 ? static_cast<unsigned>(entries[i].hotY) : 32);
        Put32(out, static_cast<uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // Must keep the order of the directory loop, or the offsets point at the wrong image.
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return WriteFile(path, out);
}

bool WriteBmp24(const std::string& path, Canvas& canvas)
{
    int w = canvas.width, h = canvas.height;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as 16, while
    // 1280 pixels take exactly 3840.
    uint32_t stride = static_cast<uint32_t>((w * 3 + 3) / 4 * 4);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 14 + 40 + stride * h);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, stride * h);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            // Alpha is dropped here, so the canvas should be opaque, as LoadingPicture makes it.
            const Pixel& p = canvas.at(x, y);
            out.push_back(Byte(p.b));
            out.push_back(Byte(p.g));
            out.push_back(Byte(p.r));
        }
        while (out.size() - start < stride)
            out.push_back(0);
    }
    return WriteFile(path, out);
}

// The arrow: black outline, straw-yellow fill; the tip is the hotspot.
Canvas Arrow(int size)
{
    Canvas c(size, size);
    // The corners are laid out on a 32-unit grid; at 48 pixels the scale is 1.5 and the tip (1,1)
    // lands at (1.5,1.5).
    double s = size / 32.0;
    std::vector<Point> outer
        = { { 1, 1 }, { 1, 24 }, { 6.5, 19 }, { 10.5, 28 }, { 14, 26.5 }, { 10, 17.5 }, { 17.5, 17.5 } };
    std::vector<Point> inner
        = { { 2.5, 4.5 }, { 2.5, 20.5 }, { 6.8, 16.6 }, { 11.2, 26 }, { 12.2, 25.5 }, { 8, 16 }, { 14, 16 } };
    FillPolygon(c, Scaled(outer, s), Colour { 0.08, 0.06, 0.03 });
    FillPolygon(c, Scaled(inner, s), Colour { 0.98, 0.86, 0.35 });
    return c;
}

// A hammer turned by angle about its grip; the hotspot is the middle of the striking face.
Canvas Hammer(double angle, Point grip, int& hotX, int& hotY)
{
    Canvas c(48, 48);
    Point pivot { 0, 0 };
    // In hammer space the handle runs up from the grip (0,0) to (0,-30); the head is across its top.
    auto place = [&](double x0, double y0, double x1, double y1) { return Box(x0, y0, x1, y1, pivot, angle, grip); };
    // Each dark box is followed by a slightly smaller lighter one, which leaves the rim as an
    // outline. The head comes after the handle to cover its top.
    FillPolygon(c, place(-3.2, -31, 3.2, 2), Colour { 0.15, 0.08, 0.03 });
    FillPolygon(c, place(-2, -30, 2, 1), Colour { 0.62, 0.40, 0.18 });
    FillPolygon(c, place(-8, -38, 15, -26), Colour { 0.12, 0.12, 0.14 });
    FillPolygon(c, place(-7, -37, 14, -27), Colour { 0.58, 0.60, 0.66 });
    FillPolygon(c, place(10, -37, 14, -27), Colour { 0.80, 0.82, 0.86 });
    // Right edge and vertical middle of the head box above; change them together.
    double fx = 14, fy = -32; // the striking face
    double cs = std::cos(angle), sn = std::sin(angle);
    // The same rotation as in Box, so the hotspot follows the drawing. The raised hammer, at -0.3
    // about (20,42), gets (24,7).
    hotX = static_cast<int>(std::lround(grip.x + fx * cs - fy * sn));
    hotY = static_cast<int>(std::lround(grip.y + fx * sn + fy * cs));
    hotX = std::min(47, std::max(0, hotX));
    hotY = std::min(47, std::max(0, hotY));
    return c;
}

// The program icon: a red barn with a white door cross under a dark roof.
Canvas Barn(int size)
{
    Canvas c(size, size);
    double s = size / 48.0;
    FillPolygon(c, Scaled({ { 4, 20 }, { 24, 4 }, { 44, 20 } }, s), Colour { 0.25, 0.12, 0.08 });
    FillPolygon(c, Scaled({ { 8, 20 }, { 40, 20 }, { 40, 44 }, { 8, 44 } }, s), Colour { 0.72, 0.12, 0.10 });
    FillPolygon(c, Scaled({ { 18, 28 }, { 30, 28 }, { 30, 44 }, { 18, 44 } }, s), Colour { 0.95, 0.93, 0.88 });
    FillPolygon(
        c, Scaled({ { 19.5, 29.5 }, { 28.5, 29.5 }, { 28.5, 44 }, { 19.5, 44 } }, s), Colour { 0.55, 0.08, 0.07 });
    FillPolygon(c, Scaled({ { 19, 30 }, { 20.5, 29 }, { 29, 43 }, { 27.5, 44 } }, s), Colour { 0.95, 0.93, 0.88 });
    FillPolygon(c, Scaled({ { 27.5, 29 }, { 29, 30 }, { 20.5, 44 }, { 19, 43 } }, s), Colour { 0.95, 0.93, 0.88 });
    return c;
}

// The loading picture: sky, sun, rolling fields, a barn and an empty progress frame.
Canvas LoadingPicture()
{
    const int w = 1280, h = 720;
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        double t = static_cast<double>(y) / h;
        for (int x = 0; x < w; ++x) {
            Pixel& p = c.at(x, y);
            p = Pixel { 0.45 + 0.35 * t, 0.68 + 0.22 * t, 0.95 - 0.05 * t, 1.0 };
            // The horizon stays between y = 365 and 495; the two unrelated wavelengths keep it
            // from looking regular.
            double hill = 430 + 40 * std::sin(x / 170.0) + 25 * std::sin(x / 61.0 + 1.3);
            if (y > hill) {
                // Slanted bands of 45 pixels alternate between full and 0.88 brightness. Measuring
                // from the hill line bends them with the horizon.
                double stripe = std::fmod(x + (y - hill) * 1.7, 90.0) < 45 ? 1.0 : 0.88;
                p = Pixel { 0.30 * stripe, 0.62 * stripe, 0.22 * stripe, 1.0 };
            }
        }
    }
    FillPolygon(c, Circle(Point { 1060, 130 }, 62), Colour { 1.0, 0.88, 0.30 });
    FillPolygon(c, Circle(Point { 1060, 130 }, 50), Colour { 1.0, 0.95, 0.55 });
    FillPolygon(c, { { 140, 420 }, { 260, 330 }, { 380, 420 } }, Colour { 0.30, 0.14, 0.09 });
    FillPolygon(c, { { 160, 420 }, { 360, 420 }, { 360, 560 }, { 160, 560 } }, Colour { 0.74, 0.13, 0.10 });
    FillPolygon(c, { { 225, 470 }, { 295, 470 }, { 295, 560 }, { 225, 560 } }, Colour { 0.96, 0.94, 0.88 });
    FillPolygon(c, { { 233, 478 }, { 287, 478 }, { 287, 560 }, { 233, 560 } }, Colour { 0.56, 0.09, 0.07 });
    FillPolygon(c, { { 390, 640 }, { 890, 640 }, { 890, 672 }, { 390, 672 } }, Colour { 0.20, 0.14, 0.08 });
    // Inset by 6 pixels on each side, so the bar's interior is 488 x 20.
    FillPolygon(c, { { 396, 646 }, { 884, 646 }, { 884, 666 }, { 396, 666 } }, Colour { 0.93, 0.90, 0.80 });
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cursors <store folder>\n");
        return 2;
    }
    // mkdir makes a single level, so the parent of the store folder must already exist. A folder
    // that cannot be made shows up as a failed write below.
    std::string store = argv[1];
    ::mkdir(store.c_str(), 0755);
    ::mkdir((store + "/resources").c_str(), 0755);

    Canvas arrow32 = Arrow(32), arrow48 = Arrow(48);
    bool ok = WriteIconFile(store + "/cursor.cur", 2, { { &arrow32, 1, 1 }, { &arrow48, 1, 1 } });
    int hx = 0, hy = 0;
    // hx and hy are reused by the second hammer, so this cursor must be written before that one is
    // drawn.
    Canvas raised = Hammer(-0.3, Point { 20, 42 }, hx, hy);
    // The write stands left of && so that it runs even when an earlier file failed.
    ok = WriteIconFile(store + "/hammer_1.cur", 2, { { &raised, hx, hy } }) && ok;
    Canvas striking = Hammer(0.45, Point { 14, 42 }, hx, hy);
    ok = WriteIconFile(store + "/hammer_2.cur", 2, { { &striking, hx, hy } }) && ok;
    Canvas icon32 = Barn(32), icon48 = Barn(48);
    ok = WriteIconFile(store + "/resources/1002.ico", 1, { { &icon32, 0, 0 }, { &icon48, 0, 0 } }) && ok;
    Canvas picture = LoadingPicture();
    ok = WriteBmp24(store + "/loading_picture.bmp", picture) && ok;
    return ok ? 0 : 1;
}
