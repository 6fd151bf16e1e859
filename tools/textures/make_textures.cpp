// make_textures: writes our procedural test and game textures (PNG, TGA, DXT DDS and a DXT cube map) into store/textures.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

typedef std::vector<Rgba> Image; // rows top to bottom

// A checker of two colours with a diagonal stripe, so orientation and sampling show in pictures.
Image Checker(int size, int cells, Rgba a, Rgba b, uint8_t alpha = 255)
{
    Image image(static_cast<size_t>(size) * size);
    const int cell = size / cells;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba c = ((x / cell + y / cell) % 2) ? b : a;
            if (x == y || x == y + 1)
                c = Rgba{255, 255, 255, 255};
            c.a = (x < size / 2) ? 255 : alpha;
            image[static_cast<size_t>(y) * size + x] = c;
        }
    return image;
}

// A round decal: colour c, alpha by the distance r from the centre (0 at the middle, 1 at the edge).
template <typename AlphaOf>
Image Radial(int size, Rgba c, AlphaOf alphaOf)
{
    Image image(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy), a = r >= 1.0f ? 0.0f : alphaOf(r);
            Rgba t = c;
            t.a = static_cast<uint8_t>(std::lround(255.0f * (a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a)));
            image[static_cast<size_t>(y) * size + x] = t;
        }
    return image;
}

// The pulsing production aura: a bright ring with four notches, so its turning shows.
Image Aura(int size)
{
    Image image = Radial(size, Rgba{255, 250, 220, 255}, [](float r) { return 1.0f - std::fabs(r - 0.75f) * 4.0f; });
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x - size / 2, cy = y - size / 2;
            if ((cx > -3 && cx < 3) || (cy > -3 && cy < 3))
                image[static_cast<size_t>(y) * size + x].a /= 3;
        }
    return image;
}

// The turning aura under an item on the ground: a soft ring with three bright arcs, so its turning shows.
Image ItemAura(int size)
{
    Image image = Radial(size, Rgba{255, 255, 255, 255}, [](float r) { return 0.8f - std::fabs(r - 0.8f) * 5.0f; });
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a = std::atan2(y + 0.5f - size / 2.0f, x + 0.5f - size / 2.0f);
            const bool arc = std::fmod(a + 6.2831853f, 2.0943951f) < 0.7f; // a third of each 120 degrees
            Rgba& p = image[static_cast<size_t>(y) * size + x];
            p.a = static_cast<uint8_t>(arc ? std::min(255, p.a * 5 / 4) : p.a / 2);
        }
    return image;
}

// The edit field's cursor: a white upright bar with soft edges on a clear square.
Image TextCursor(int size)
{
    Image image(static_cast<size_t>(size) * size, Rgba{255, 255, 255, 0});
    const int middle = size / 2;
    for (int y = 2; y < size - 2; ++y)
        for (int x = middle - 2; x < middle + 2; ++x)
            image[static_cast<size_t>(y) * size + x].a = (x == middle - 2 || x == middle + 1) ? 128 : 255;
    return image;
}

// A button glyph: a filled diamond of one colour with a dark rim, clear around it.
Image Glyph(int size, Rgba fill)
{
    Image image(static_cast<size_t>(size) * size, Rgba{0, 0, 0, 0});
    const int half = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int d = std::abs(x - half) + std::abs(y - half);
            if (d < half - 3)
                image[static_cast<size_t>(y) * size + x] = fill;
            else if (d < half)
                image[static_cast<size_t>(y) * size + x] = Rgba{20, 20, 20, 255};
        }
    return image;
}

// A clear square with one colour wherever the shape covers it: coverage(x, y) over -1..1 both ways, y down.
template <typename Coverage>
Image Sprite(int size, Rgba c, Coverage coverage)
{
    Image image(static_cast<size_t>(size) * size, Rgba{c.r, c.g, c.b, 0});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2.0f - 1.0f, v = (y + 0.5f) / size * 2.0f - 1.0f;
            const float a = coverage(u, v);
            image[static_cast<size_t>(y) * size + x].a =
                static_cast<uint8_t>(std::lround(c.a * (a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a)));
        }
    return image;
}

// 1 inside the ellipse of centre (cx, cy) and radii (rx, ry), softened over its outer tenth.
float Blob(float u, float v, float cx, float cy, float rx, float ry)
{
    const float dx = (u - cx) / rx, dy = (v - cy) / ry, r = std::sqrt(dx * dx + dy * dy);
    return r >= 1.0f ? 0.0f : r < 0.9f ? 1.0f : (1.0f - r) * 10.0f;
}

// A leaf along the direction `angle` (radians from +u): a lens pointed at both ends with a paler midrib.
float Leaf(float u, float v, float angle)
{
    const float along = u * std::cos(angle) + v * std::sin(angle), across = -u * std::sin(angle) + v * std::cos(angle);
    if (std::fabs(along) >= 0.92f)
        return 0.0f;
    const float half = 0.38f * (1.0f - along * along / (0.92f * 0.92f));
    if (std::fabs(across) >= half)
        return 0.0f;
    return std::fabs(across) < 0.05f ? 0.55f : 1.0f;
}

// The creatures' footprints: three toes of a bird, a cloven hoof, a paw with four toes (toes point up).
float ChickenPrint(float u, float v)
{
    float a = Blob(u, v, 0.0f, 0.45f, 0.18f, 0.18f);
    for (float dir : {-0.55f, 0.0f, 0.55f}) {
        const float along = -v * std::cos(dir) + u * std::sin(dir), across = u * std::cos(dir) + v * std::sin(dir);
        if (along > -0.45f && along < 0.85f && std::fabs(across) < 0.09f)
            a = 1.0f;
    }
    return a;
}
float HoofPrint(float u, float v) { return std::max(Blob(u, v, -0.3f, 0.0f, 0.25f, 0.6f), Blob(u, v, 0.3f, 0.0f, 0.25f, 0.6f)); }
float PawPrint(float u, float v)
{
    float a = Blob(u, v, 0.0f, 0.35f, 0.45f, 0.38f);
    const float toes[4][2] = {{-0.6f, -0.2f}, {-0.22f, -0.55f}, {0.22f, -0.55f}, {0.6f, -0.2f}};
    for (const auto& t : toes)
        a = std::max(a, Blob(u, v, t[0], t[1], 0.17f, 0.2f));
    return a;
}

// The prints as a walking creature leaves them: the trail turns each print half about x, so toes up
// in these shapes would point to the creature's side; turned, they point the way it walks.
float ChickenPrintAlong(float u, float v) { return ChickenPrint(v, -u); }
float HoofPrintAlong(float u, float v) { return HoofPrint(v, -u); }
float PawPrintAlong(float u, float v) { return PawPrint(v, -u); }

// A confetti streamer: a wavy ribbon down the square.
float Serpentine(float u, float v, float phase)
{
    const float centre = 0.45f * std::sin(v * 4.0f + phase);
    return std::fabs(u - centre) < 0.22f ? 1.0f : 0.0f;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WritePng(const std::string& path, const Image& image, int size, bool alpha)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes;
    for (const Rgba& c : image) {
        bytes.push_back(c.r);
        bytes.push_back(c.g);
        bytes.push_back(c.b);
        if (alpha)
            bytes.push_back(c.a);
    }
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Uncompressed true-colour Targa, top-left origin, B G R (A) as the format stores them.
bool WriteTga(const std::string& path, const Image& image, int size, bool alpha)
{
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, static_cast<uint32_t>(size));
    Put16(out, static_cast<uint32_t>(size));
    out.push_back(alpha ? 32 : 24);
    out.push_back(static_cast<uint8_t>(0x20 | (alpha ? 8 : 0)));
    for (const Rgba& c : image) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (alpha)
            out.push_back(c.a);
    }
    return WriteFile(path, out);
}

uint16_t To565(const Rgba& c) { return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

// A DXT colour block: the darkest and brightest texels as end points, each texel the nearest of the four.
void ColourBlock(std::vector<uint8_t>& out, const Rgba* texels)
{
    auto luma = [](const Rgba& c) { return c.r * 3 + c.g * 6 + c.b; };
    int lo = 0, hi = 0;
    for (int i = 1; i < 16; ++i) {
        if (luma(texels[i]) < luma(texels[lo]))
            lo = i;
        if (luma(texels[i]) > luma(texels[hi]))
            hi = i;
    }
    uint16_t c0 = To565(texels[hi]), c1 = To565(texels[lo]);
    if (c0 < c1)
        std::swap(c0, c1);
    auto expand = [](uint16_t c) {
        return Rgba{static_cast<uint8_t>((c >> 11) * 255 / 31), static_cast<uint8_t>(((c >> 5) & 63) * 255 / 63),
                    static_cast<uint8_t>((c & 31) * 255 / 31), 255};
    };
    const Rgba e0 = expand(c0), e1 = expand(c1);
    Rgba palette[4] = {e0, e1,
                       Rgba{static_cast<uint8_t>((2 * e0.r + e1.r) / 3), static_cast<uint8_t>((2 * e0.g + e1.g) / 3),
                            static_cast<uint8_t>((2 * e0.b + e1.b) / 3), 255},
                       Rgba{static_cast<uint8_t>((e0.r + 2 * e1.r) / 3), static_cast<uint8_t>((e0.g + 2 * e1.g) / 3),
                            static_cast<uint8_t>((e0.b + 2 * e1.b) / 3), 255}};
    const int used = c0 == c1 ? 1 : 4;
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestDistance = 1 << 30;
        for (int p = 0; p < used; ++p) {
            const int dr = texels[i].r - palette[p].r, dg = texels[i].g - palette[p].g, db = texels[i].b - palette[p].b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
            }
        }
        indices |= static_cast<uint32_t>(best) << (2 * i);
    }
    Put16(out, c0);
    Put16(out, c1);
    Put32(out, indices);
}

// format 1, 3 or 5. DXT3 keeps 4-bit alpha; DXT5 uses the end points 255 and 0 with its eight-step ramp.
void EncodeDxt(std::vector<uint8_t>& out, const Image& image, int size, int format)
{
    for (int by = 0; by < size; by += 4)
        for (int bx = 0; bx < size; bx += 4) {
            Rgba texels[16];
            for (int i = 0; i < 16; ++i) {
                const int x = std::min(bx + i % 4, size - 1), y = std::min(by + i / 4, size - 1);
                texels[i] = image[static_cast<size_t>(y) * size + x];
            }
            if (format == 3) {
                for (int i = 0; i < 16; i += 2)
                    out.push_back(static_cast<uint8_t>((texels[i].a >> 4) | (texels[i + 1].a >> 4) << 4));
            } else if (format == 5) {
                out.push_back(255);
                out.push_back(0);
                uint64_t bits = 0;
                for (int i = 0; i < 16; ++i) {
                    // Codes with a0 > a1: 0 is 255, 1 is 0, 2..7 step down from 255 to 0.
                    const int a = texels[i].a;
                    int code = a >= 255 ? 0 : a == 0 ? 1 : 2 + (255 - a) * 6 / 256;
                    bits |= static_cast<uint64_t>(code) << (3 * i);
                }
                for (int i = 0; i < 6; ++i)
                    out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
            }
            ColourBlock(out, texels);
        }
}

Image Halve(const Image& image, int size)
{
    const int half = size / 2;
    Image out(static_cast<size_t>(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            out[static_cast<size_t>(y) * half + x] = image[static_cast<size_t>(2 * y) * size + 2 * x];
    return out;
}

// One face of a location's sky cube: the sides fade from the horizon colour (bottom rows) to the zenith colour, the
// +Z face (the world's up) is the zenith and the -Z face the ground haze.
Image SkyFace(int size, int face, Rgba horizon, Rgba zenith)
{
    Image image(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float t = face == 4 ? 1.0f : face == 5 ? 0.0f : 1.0f - static_cast<float>(y) / (size - 1);
            t = t * t;
            auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
            image[static_cast<size_t>(y) * size + x] =
                Rgba{mix(horizon.r, zenith.r), mix(horizon.g, zenith.g), mix(horizon.b, zenith.b), 255};
        }
    return image;
}

// One face of the planet's sky cube, the same on all six: a pale middle deepening towards the edges by the distance
// from the face's centre, so neighbouring faces meet without a seam.
Image SpaceFace(int size, Rgba middle, Rgba edge)
{
    Image image(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = 2.0f * x / (size - 1) - 1.0f, v = 2.0f * y / (size - 1) - 1.0f;
            const float t = 0.5f * (u * u + v * v);
            auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
            image[static_cast<size_t>(y) * size + x] =
                Rgba{mix(middle.r, edge.r), mix(middle.g, edge.g), mix(middle.b, edge.b), 255};
        }
    return image;
}

std::vector<uint8_t> DdsHeader(int size, int mips, int format, bool cube)
{
    std::vector<uint8_t> h = {'D', 'D', 'S', ' '};
    Put32(h, 124);
    Put32(h, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (mips > 1 ? 0x20000 : 0)); // caps, height, width, pixel format, linear size, mip count
    Put32(h, static_cast<uint32_t>(size));
    Put32(h, static_cast<uint32_t>(size));
    Put32(h, static_cast<uint32_t>(((size + 3) / 4) * ((size + 3) / 4) * (format == 1 ? 8 : 16)));
    Put32(h, 0);
    Put32(h, static_cast<uint32_t>(mips));
    for (int i = 0; i < 11; ++i)
        Put32(h, 0);
    Put32(h, 32);
    Put32(h, 0x4); // FourCC
    h.push_back('D');
    h.push_back('X');
    h.push_back('T');
    h.push_back(static_cast<uint8_t>('0' + format));
    for (int i = 0; i < 5; ++i)
        Put32(h, 0);
    Put32(h, 0x1000 | (mips > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    Put32(h, cube ? 0x200 | 0xFC00 : 0);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 0);
    return h;
}

bool WriteDds(const std::string& path, const std::vector<Image>& faces, int size, int format, int mips)
{
    std::vector<uint8_t> out = DdsHeader(size, mips, format, faces.size() == 6);
    for (const Image& face : faces) {
        Image level = face;
        int s = size;
        for (int m = 0; m < mips; ++m) {
            EncodeDxt(out, level, s, format);
            if (s > 1) {
                level = Halve(level, s);
                s /= 2;
            }
        }
    }
    return WriteFile(path, out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures <store folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/textures/";
    const Rgba red{200, 40, 40, 255}, cream{240, 220, 160, 255}, green{40, 160, 60, 255}, blue{40, 70, 200, 255},
        brown{120, 80, 40, 255}, grey{90, 90, 90, 255};
    bool ok = true;
    ok &= WritePng(folder + "checker.png", Checker(64, 8, red, cream), 64, false);
    ok &= WritePng(folder + "checker_alpha.png", Checker(64, 4, green, cream, 96), 64, true);
    ok &= WriteTga(folder + "planks.tga", Checker(64, 4, brown, cream), 64, false);
    ok &= WriteTga(folder + "planks_alpha.tga", Checker(64, 4, brown, blue, 128), 64, true);
    ok &= WriteDds(folder + "stone_dxt1.dds", {Checker(64, 8, grey, cream)}, 64, 1, 7);
    ok &= WriteDds(folder + "stone_dxt3.dds", {Checker(64, 4, blue, cream, 64)}, 64, 3, 1);
    ok &= WriteDds(folder + "stone_dxt5.dds", {Checker(64, 4, green, red, 160)}, 64, 5, 1);
    // Ground decals of the farm buildings.
    ok &= WritePng(folder + "shadow.png", Radial(64, Rgba{0, 0, 0, 255}, [](float r) { return 0.6f * (1.0f - r * r); }),
                   64, true);
    ok &= WritePng(folder + "aura_buildings.png", Aura(64), 64, true);
    // Ground decal of the items on the field.
    ok &= WritePng(folder + "aura_item.png", ItemAura(64), 64, true);
    // Faces +X, -X, +Y, -Y, +Z, -Z, each a colour of its own.
    const Rgba faceColours[6] = {red, Rgba{0, 200, 200, 255}, green, Rgba{200, 0, 200, 255}, blue,
                                 Rgba{220, 200, 0, 255}};
    std::vector<Image> faces;
    for (const Rgba& c : faceColours)
        faces.push_back(Checker(32, 2, c, Rgba{30, 30, 30, 255}));
    ok &= WriteDds(folder + "sky_cube.dds", faces, 32, 1, 6);
    // The locations' sky cubes: DXT1, 32 x 32 faces with their mip levels, in the face order above.
    struct Sky {
        const char* name;
        Rgba horizon, zenith;
    };
    const Sky skies[5] = {{"skybox_city", Rgba{210, 215, 225, 255}, Rgba{120, 140, 170, 255}},
                          {"skybox_grand_farm", Rgba{250, 210, 150, 255}, Rgba{90, 140, 210, 255}},
                          {"skybox_player_farm", Rgba{200, 230, 250, 255}, Rgba{60, 130, 230, 255}},
                          {"skybox_village", Rgba{240, 220, 170, 255}, Rgba{110, 150, 200, 255}},
                          // The planet's, which turns every way: the same on each face (SpaceFace).
                          {"skybox", Rgba{175, 212, 245, 255}, Rgba{120, 170, 230, 255}}};
    for (const Sky& sky : skies) {
        std::vector<Image> skyFaces;
        const bool planet = std::string(sky.name) == "skybox";
        for (int face = 0; face < 6; ++face)
            skyFaces.push_back(planet ? SpaceFace(32, sky.horizon, sky.zenith) : SkyFace(32, face, sky.horizon, sky.zenith));
        ok &= WriteDds(folder + "skybox/" + sky.name + ".dds", skyFaces, 32, 1, 6);
    }
    ok &= WritePng(folder + "ui/text_cursor.png", TextCursor(32), 32, true);
    ok &= WritePng(folder + "ui/glyph_diamond.png", Glyph(32, Rgba{230, 180, 30, 255}), 32, true);
    ok &= WritePng(folder + "ui/glyph_diamond_disabled.png", Glyph(32, Rgba{140, 140, 140, 255}), 32, true);
    // The creatures' footprint trails, drawn tinted on the ground.
    const Rgba print{60, 45, 30, 230};
    ok &= WritePng(folder + "footprint/chicken_trail.png", Sprite(32, print, ChickenPrintAlong), 32, true);
    ok &= WritePng(folder + "footprint/animals_trail.png", Sprite(32, print, HoofPrintAlong), 32, true);
    ok &= WritePng(folder + "footprint/bear_trail.png", Sprite(32, print, PawPrintAlong), 32, true);
    // The trip views' weather sprites: a snowflake, two leaves, a stone.
    ok &= WritePng(folder + "ui_effect/transport_snow.png",
                   Sprite(32, Rgba{255, 255, 255, 255},
                          [](float u, float v) {
                              const float r = std::sqrt(u * u + v * v);
                              const bool spoke = std::fabs(u) < 0.08f || std::fabs(v) < 0.08f ||
                                                 std::fabs(u - v) < 0.1f || std::fabs(u + v) < 0.1f;
                              return r < 0.9f && (spoke || r < 0.3f) ? 1.0f : 0.0f;
                          }),
                   32, true);
    ok &= WritePng(folder + "ui_effect/transport_leaf_1.png",
                   Sprite(32, Rgba{225, 120, 35, 255}, [](float u, float v) { return Leaf(u, v, 1.1f); }),
                   32, true);
    ok &= WritePng(folder + "ui_effect/transport_leaf_2.png",
                   Sprite(32, Rgba{110, 175, 60, 255}, [](float u, float v) { return Leaf(u, v, 0.5f); }),
                   32, true);
    ok &= WritePng(folder + "ui_effect/transport_rolling_stone.png",
                   Sprite(32, Rgba{130, 120, 110, 255},
                          [](float u, float v) { return Blob(u, v, 0.0f, 0.0f, 0.85f, 0.75f) * (u * v > 0.3f ? 0.7f : 1.0f); }),
                   32, true);
    // The results confetti streamers, one colour each.
    const Rgba streamers[4] = {{240, 70, 70, 255}, {250, 210, 50, 255}, {80, 200, 90, 255}, {80, 140, 245, 255}};
    for (int i = 0; i < 4; ++i)
        ok &= WritePng(folder + "firework/serpentine_" + std::to_string(i + 1) + ".png",
                       Sprite(32, streamers[i], [i](float u, float v) { return Serpentine(u, v, 1.3f * i); }), 32, true);
    if (!ok) {
        std::fprintf(stderr, "make_textures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
