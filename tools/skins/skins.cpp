// .moss bytes, the text description and its procedural atlas drawing: all of the skin tool but its command line.
#include "skins.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace skins {

namespace {

// Longest name in bytes. ParseDescription and Reader::name both hold to it, so a skin made from a
// description passes the length check when read back.
constexpr size_t kMaxName = 64;

// A name's position is the kind number stored in the file, so reordering or inserting would change
// what existing files mean. KindFromName and Describe repeat the count of 12.
const char* const kKinds[] = {"window", "button", "label", "progressbar", "image", "trackbar",
                              "checkbox", "panel", "list", "checkbutton", "scrollbar", "edit"};
// Positions are file numbers here too; StateFromName and Describe repeat the count of 6.
const char* const kStates[] = {"normal", "hover", "pressed", "focused", "disabled", "checked"};

// ---- bytes ----

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    // Reader::u32 undoes this.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
    // Stores the bit pattern rather than a rounded text or number, since Describe later compares
    // grids bit for bit.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    PutU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// The field order has to match ReadFont. The size shrinks to one byte here, which loses nothing
// for fonts from ParseFont or ReadFont, as both keep it at 255 or less.
void PutFont(std::vector<uint8_t>& out, const FontRecord& font)
{
    PutName(out, font.file);
    out.push_back(static_cast<uint8_t>(font.size));
    PutU32(out, font.colour);
    PutF32(out, font.shadowOffset);
    PutU32(out, font.shadowColour);
    PutF32(out, font.outlineWidth);
    PutU32(out, font.outlineColour);
}

// Walks the bytes once from front to back. Each read checks what is left before touching it and
// returns false when there is too little, so callers can chain reads and stop at the first
// failure. It keeps a reference, so the vector must outlive the reader.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool u8(uint8_t& v)
    {
        if (left() < 1)
            return false;
        v = bytes_[pos_++];
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += 4;
        return true;
    }
    bool f32(float& f)
    {
        uint32_t v;
        if (!u32(v))
            return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool name(std::string& text)
    {
        uint32_t n;
        // The length is tested against the limit and the remaining bytes before anything is
        // copied. A refused name leaves the position after its length, so reading cannot simply
        // carry on from there.
        if (!u32(n) || n > kMaxName || left() < n)
            return false;
        text.assign(reinterpret_cast<const char*>(&bytes_[pos_]), n);
        pos_ += n;
        return true;
    }
    bool block(std::vector<uint8_t>& out, uint32_t n)
    {
        if (left() < n)
            return false;
        out.assign(bytes_.begin() + static_cast<long>(pos_), bytes_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return true;
    }
    // Cannot wrap below zero, because a read moves pos_ only after testing that the bytes are
    // there.
    size_t left() const { return bytes_.size() - pos_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

bool ReadFont(Reader& r, FontRecord& font)
{
    uint8_t size;
    if (!r.name(font.file) || !r.u8(size) || !r.u32(font.colour) || !r.f32(font.shadowOffset) ||
        !r.u32(font.shadowColour) || !r.f32(font.outlineWidth) || !r.u32(font.outlineColour))
        return false;
    font.size = size;
    return true;
}

// ---- drawing ----

struct Canvas {
    // pixels must hold width * height entries, row by row from the top; put relies on it and
    // ParseDescription sets all three together.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB

    void put(int x, int y, uint32_t c)
    {
        // Clipping here lets shapes reach past the edges of the canvas without their own tests.
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * width + x] = c;
    }
    void fill(int x, int y, int w, int h, uint32_t c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                put(i, j, c);
    }
    void gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom)
    {
        for (int j = 0; j < h; ++j) {
            // Runs from 0 on the first row to 1 on the last, so both given colours appear unmixed.
            // A single row would divide by zero and takes the top colour instead.
            const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
            uint32_t c = 0;
            // Each byte, alpha included, is blended on its own. Halfway from 0x00 to 0xFF is
            // 127.5, which rounds to 128. With t between 0 and 1 no channel can spill into its
            // neighbour.
            for (int shift = 0; shift < 32; shift += 8) {
                const double a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
                c |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
            }
            for (int i = x; i < x + w; ++i)
                put(i, y + j, c);
        }
    }
    // A segment of the given thickness, hard-edged.
    void line(double x0, double y0, double x1, double y1, double thickness, uint32_t c)
    {
        const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                const double px = i + 0.5, py = j + 0.5;
                // Where the pixel's centre projects onto the segment: 0 at the start, 1 at the
                // end. The clamp on the next line gives the segment round ends. A segment without
                // length uses 0, which avoids the division and draws a disc.
                double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
                // Compares squared distances, so the 0.25 is one half squared: thickness 3 colours
                // the centres up to 1.5 pixels from the segment.
                if (ex * ex + ey * ey <= thickness * thickness * 0.25)
                    put(i, j, c);
            }
    }
};

bool EncodePng(const Canvas& canvas, std::vector<uint8_t>& out)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(canvas.width);
    png.height = static_cast<png_uint_32>(canvas.height);
    png.format = PNG_FORMAT_RGBA;
    // Canvas words are 0xAARRGGBB, while PNG_FORMAT_RGBA wants the bytes in the order red, green,
    // blue, alpha: 0x80112233 becomes 11 22 33 80.
    std::vector<uint8_t> rgba(canvas.pixels.size() * 4);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const uint32_t p = canvas.pixels[i];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    png_alloc_size_t size = 0;
    // Without a buffer libpng only reports the size it needs; the second call fills a buffer of
    // that size. A row stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return false;
    out.resize(size);
    return png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
}

// ---- description ----

bool Number(const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // The whole word has to be used up, so "12px" fails, as do "nan", "inf" and values too large
    // for a double.
    return !word.empty() && end && *end == '\0' && std::isfinite(value);
}

bool Unsigned(const std::string& word, uint32_t& value)
{
    char* end = nullptr;
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8 here but
    // 10 in Integer.
    const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
    // strtoull would wrap "-1" to a huge value, hence the test for the sign. Digits beyond 64 bits
    // come back as the largest value, which the upper limit refuses.
    if (word.empty() || word[0] == '-' || !end || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool Integer(const std::string& word, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // A million either way keeps the int sums of positions, sizes and borders in GridFromRect far
    // from overflow.
    if (word.empty() || !end || *end != '\0' || v < -1000000 || v > 1000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

// A font's colours reach the screen as a glyph run's material colour, whose four bytes in memory order are red,
// green, blue and alpha: the word 0xAABBGGRR shows as 0xAARRGGBB. Descriptions give a colour as it is shown, the
// file holds the engine's word; the swap is its own inverse.
uint32_t SwapRedAndBlue(uint32_t colour)
{
    // Alpha and green stay in place: 0xFF112233 becomes 0xFF332211.
    return (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

// Reads "<file> <size> <colour> <shadow offset> <shadow colour> <outline width> <outline colour>" at words[at].
bool ParseFont(const std::vector<std::string>& words, size_t at, FontRecord& font)
{
    double shadow, outline;
    // The count is tested first so that the words read after it exist. It is exact, so the font
    // settings must end their line. A false return can leave font partly changed.
    if (words.size() != at + 7 || words[at].size() > kMaxName || !Unsigned(words[at + 1], font.size) ||
        font.size > 255 || !Unsigned(words[at + 2], font.colour) || !Number(words[at + 3], shadow) ||
        !Unsigned(words[at + 4], font.shadowColour) || !Number(words[at + 5], outline) ||
        !Unsigned(words[at + 6], font.outlineColour))
        return false;
    font.file = words[at];
    font.colour = SwapRedAndBlue(font.colour);
    font.shadowColour = SwapRedAndBlue(font.shadowColour);
    font.outlineColour = SwapRedAndBlue(font.outlineColour);
    font.shadowOffset = static_cast<float>(shadow);
    font.outlineWidth = static_cast<float>(outline);
    return true;
}

std::string FontText(const FontRecord& font)
{
    char text[256];
    // The words follow ParseFont's order, and nine significant digits are enough to restore a
    // float exactly. With a file name within kMaxName the text fits the buffer.
    std::snprintf(text, sizeof text, "%s %u 0x%08X %.9g 0x%08X %.9g 0x%08X", font.file.c_str(), font.size,
                  SwapRedAndBlue(font.colour), static_cast<double>(font.shadowOffset), SwapRedAndBlue(font.shadowColour),
                  static_cast<double>(font.outlineWidth), SwapRedAndBlue(font.outlineColour));
    return text;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// What ParseDescription remembers of an atlas between lines. The size is kept for drawn and
// picture atlases alike, as rect values are divided by it; the canvas matters only when drawn is
// set.
struct AtlasDraft {
    Canvas canvas;
    bool drawn = false;
    int width = 0, height = 0;
};

} // namespace

// Names are tried first, then numbers, so a kind without a name can still be written: "button"
// gives 1 and "17" gives 17. Numbers above 0x7FFFFFFF are refused, since they would not fit the
// int result.
int KindFromName(const std::string& name)
{
    for (int i = 0; i < 12; ++i)
        if (name == kKinds[i])
            return i;
    uint32_t v;
    return Unsigned(name, v) && v <= 0x7FFFFFFF ? static_cast<int>(v) : -1;
}

int StateFromName(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == kStates[i])
            return i;
    uint32_t v;
    return Unsigned(name, v) && v <= 0x7FFFFFFF ? static_cast<int>(v) : -1;
}

void GridFromRect(StateRecord& state, int x, int y, int w, int h, int atlasWidth, int atlasHeight)
{
    const double columns[4] = {double(x), double(x + state.borders[0]), double(x + w - state.borders[2]),
                               double(x + w)};
    const double rows[4] = {double(y), double(y + state.borders[1]), double(y + h - state.borders[3]), double(y + h)};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Describe runs this again and compares the bits, so a change in the arithmetic or
            // rounding would stop it from recognising rects in existing files.
            state.uv[(r * 4 + c) * 2] = static_cast<float>(columns[c] / atlasWidth);
            state.uv[(r * 4 + c) * 2 + 1] = static_cast<float>(rows[r] / atlasHeight);
        }
}

std::vector<uint8_t> WriteMoss(const MossFile& file)
{
    // The letters are followed by the two version bytes, which ReadMoss demands exactly. A change
    // of layout below needs the same change there, including its smallest record sizes.
    std::vector<uint8_t> out = {'m', 'o', 's', 0, 3};
    PutFont(out, file.font);
    PutU32(out, static_cast<uint32_t>(file.skins.size()));
    for (const SkinRecord& skin : file.skins) {
        PutName(out, skin.name);
        PutU32(out, skin.kind);
        PutU32(out, static_cast<uint32_t>(skin.elements.size()));
        for (const ElementRecord& element : skin.elements) {
            PutName(out, element.name);
            PutU32(out, static_cast<uint32_t>(element.states.size()));
            for (const StateRecord& state : element.states) {
                PutU32(out, state.index);
                PutName(out, state.atlas);
                out.push_back(state.hasFont ? 1 : 0);
                if (state.hasFont)
                    PutFont(out, state.font);
                for (float f : state.uv)
                    PutF32(out, f);
                for (int32_t b : state.borders)
                    PutU32(out, static_cast<uint32_t>(b));
            }
        }
    }
    PutU32(out, static_cast<uint32_t>(file.atlases.size()));
    for (const AtlasRecord& atlas : file.atlases) {
        PutName(out, atlas.name);
        PutU32(out, atlas.type);
        PutU32(out, static_cast<uint32_t>(atlas.image.size()));
        out.insert(out.end(), atlas.image.begin(), atlas.image.end());
    }
    return out;
}

bool ReadMoss(const std::vector<uint8_t>& bytes, MossFile& file, std::string& error)
{
    // Starts from an empty record. After a later failure it holds whatever was read until then, so
    // the result counts only when true is returned.
    file = MossFile();
    Reader r(bytes);
    uint8_t m, o, s, major, minor;
    if (!r.u8(m) || !r.u8(o) || !r.u8(s) || m != 'm' || o != 'o' || s != 's') {
        error = "not a .moss file";
        return false;
    }
    if (!r.u8(major) || !r.u8(minor) || major != 0 || minor != 3) {
        error = "unknown .moss version";
        return false;
    }
    uint32_t skinCount;
    // A skin takes at least 12 bytes: name length, kind and element count, 4 each. A count that
    // cannot fit the remaining bytes is refused before the loop starts.
    if (!ReadFont(r, file.font) || !r.u32(skinCount) || skinCount > r.left() / 12) {
        error = "damaged default font or skin count";
        return false;
    }
    for (uint32_t i = 0; i < skinCount; ++i) {
        SkinRecord skin;
        uint32_t elements;
        // The smallest element is 8 bytes, a name length and a state count.
        if (!r.name(skin.name) || !r.u32(skin.kind) || !r.u32(elements) || elements > r.left() / 8) {
            error = "damaged skin " + std::to_string(i);
            return false;
        }
        for (uint32_t e = 0; e < elements; ++e) {
            ElementRecord element;
            uint32_t states;
            // The smallest state is 153 bytes: index 4, atlas name length 4, font flag 1, 32
            // floats 128 and borders 16.
            if (!r.name(element.name) || !r.u32(states) || states > r.left() / 153) {
                error = "damaged element in skin '" + skin.name + "'";
                return false;
            }
            for (uint32_t t = 0; t < states; ++t) {
                StateRecord state;
                uint8_t hasFont;
                // Once a read fails, ok stays false and the reads after it are skipped, so hasFont
                // is looked at only after it was really read. One test at the end then covers the
                // whole state.
                bool ok = r.u32(state.index) && r.name(state.atlas) && r.u8(hasFont);
                state.hasFont = ok && hasFont != 0;
                ok = ok && (!state.hasFont || ReadFont(r, state.font));
                for (float& f : state.uv)
                    ok = ok && r.f32(f);
                for (int32_t& b : state.borders) {
                    uint32_t v = 0;
                    ok = ok && r.u32(v);
                    b = static_cast<int32_t>(v);
                }
                if (!ok) {
                    error = "damaged state in element '" + element.name + "'";
                    return false;
                }
                element.states.push_back(state);
            }
            skin.elements.push_back(element);
        }
        file.skins.push_back(skin);
    }
    uint32_t atlases;
    // The smallest atlas is 12 bytes: name length, type and image size.
    if (!r.u32(atlases) || atlases > r.left() / 12) {
        error = "damaged atlas count";
        return false;
    }
    for (uint32_t a = 0; a < atlases; ++a) {
        AtlasRecord atlas;
        uint32_t size;
        if (!r.name(atlas.name) || !r.u32(atlas.type) || !r.u32(size) || !r.block(atlas.image, size)) {
            error = "damaged atlas " + std::to_string(a);
            return false;
        }
        file.atlases.push_back(atlas);
    }
    if (r.left()) {
        error = "bytes after the last atlas";
        return false;
    }
    return true;
}

bool PngSize(const std::vector<uint8_t>& png, int& width, int& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach just past the height: signature 8, chunk length 4, "IHDR" 4, width at 16 and
    // height at 20. Nothing after that is examined, so the picture data may still be damaged.
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(&png[12], "IHDR", 4) != 0)
        return false;
    auto be = [&](size_t at) {
        return static_cast<uint32_t>(png[at]) << 24 | static_cast<uint32_t>(png[at + 1]) << 16 |
               static_cast<uint32_t>(png[at + 2]) << 8 | png[at + 3];
    };
    const uint32_t w = be(16), h = be(20);
    // Larger values would not fit the int results, and a zero size would have GridFromRect divide
    // by zero.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Works line by line without looking ahead, each line acting on what came before: an element joins
// the last skin, a state the last element, and drawing words go to the drawn atlas still open.
// Drawn atlases become PNG images only after the last line.
bool ParseDescription(const std::string& text, const std::string& baseFolder, MossFile& file, std::string& error)
{
    file = MossFile();
    // A map leaves its entries in place as others are added, so drawing can point into one across
    // many lines.
    std::map<std::string, AtlasDraft> drafts;
    std::vector<std::string> order;
    AtlasDraft* drawing = nullptr;
    bool haveFont = false;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        // Cuts even in the middle of a word; there is no way to quote a '#'.
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        if (key == "font") {
            if (!ParseFont(w, 1, file.font))
                return fail("font <file> <size> <colour> <shadow offset> <shadow colour> <outline width> <outline colour>");
            haveFont = true;
        } else if (key == "atlas") {
            // Repeated names are refused here because drafts[w[1]] below would hand back the
            // earlier atlas's draft.
            if (w.size() < 3 || w[1].size() > kMaxName || drafts.count(w[1]))
                return fail("atlas <new name of at most 64 bytes> (<width> <height> | file <png>)");
            AtlasDraft& draft = drafts[w[1]];
            order.push_back(w[1]);
            AtlasRecord atlas;
            atlas.name = w[1];
            if (w[2] == "file" && w.size() == 4) {
                if (!ReadWholeFile(baseFolder + "/" + w[3], atlas.image) ||
                    !PngSize(atlas.image, draft.width, draft.height))
                    return fail("cannot read the PNG image " + w[3]);
                drawing = nullptr;
            } else if (w.size() == 4 && Integer(w[2], draft.width) && Integer(w[3], draft.height) &&
                       draft.width > 0 && draft.height > 0 && draft.width <= 4096 && draft.height <= 4096) {
                draft.canvas.width = draft.width;
                draft.canvas.height = draft.height;
                // Starts out fully transparent. The limit of 4096 a side caps a canvas at
                // 16,777,216 pixels, or 64 MiB.
                draft.canvas.pixels.assign(static_cast<size_t>(draft.width) * draft.height, 0);
                draft.drawn = true;
                drawing = &draft;
            } else {
                return fail("atlas <name> (<width> <height> | file <png>)");
            }
            // A drawn atlas goes in without its image, as its drawing words are still to come; the
            // loop after the last line fills it in.
            file.atlases.push_back(atlas);
        } else if (key == "fill" || key == "gradient" || key == "frame" || key == "check" || key == "cross" ||
                   key == "dot") {
            if (!drawing)
                return fail(key + " outside a drawn atlas");
            Canvas& c = drawing->canvas;
            std::vector<double> v;
            for (size_t i = 1; i < w.size(); ++i) {
                uint32_t u;
                double d;
                // A double holds any 32-bit value exactly, so colours can share one list with
                // coordinates and lose nothing.
                if (w[i].rfind("0x", 0) == 0 && Unsigned(w[i], u))
                    v.push_back(u);
                else if (Number(w[i], d))
                    v.push_back(d);
                else
                    return fail("not a number: " + w[i]);
            }
            // Drops the fraction, so 2.7 becomes 2. The strokes of check and cross and the
            // distance test of dot use v directly and keep it.
            auto i = [&](size_t k) { return static_cast<int>(v[k]); };
            auto col = [&](size_t k) { return static_cast<uint32_t>(v[k]); };
            if (key == "fill" && v.size() == 5)
                c.fill(i(0), i(1), i(2), i(3), col(4));
            else if (key == "gradient" && v.size() == 6)
                c.gradient(i(0), i(1), i(2), i(3), col(4), col(5));
            else if (key == "frame" && v.size() == 8) {
                // A border of one colour round a vertical gradient.
                c.fill(i(0), i(1), i(2), i(3), col(5));
                // Moves in by the border on each side: "frame 0 0 20 10 2" puts a gradient of 16
                // by 6 at (2, 2). When the border uses up the width or height, nothing is drawn
                // here and the solid rectangle stays.
                c.gradient(i(0) + i(4), i(1) + i(4), i(2) - 2 * i(4), i(3) - 2 * i(4), col(6), col(7));
            } else if (key == "check" && v.size() == 6) {
                const double x = v[0], y = v[1], W = v[2], H = v[3];
                // In a box "0 0 20 20" the strokes run from (3, 11) down to (8, 16) and up to (17,
                // 4). They share the middle point, and their round ends close the corner.
                c.line(x + W * 0.15, y + H * 0.55, x + W * 0.4, y + H * 0.8, v[4], col(5));
                c.line(x + W * 0.4, y + H * 0.8, x + W * 0.85, y + H * 0.2, v[4], col(5));
            } else if (key == "cross" && v.size() == 6) {
                const double x = v[0], y = v[1], W = v[2], H = v[3];
                c.line(x + W * 0.2, y + H * 0.2, x + W * 0.8, y + H * 0.8, v[4], col(5));
                c.line(x + W * 0.8, y + H * 0.2, x + W * 0.2, y + H * 0.8, v[4], col(5));
            } else if (key == "dot" && v.size() == 4) {
                for (int y = i(1) - i(2); y <= i(1) + i(2); ++y)
                    for (int x = i(0) - i(2); x <= i(0) + i(2); ++x) {
                        const double dx = x + 0.5 - v[0], dy = y + 0.5 - v[1];
                        // With centre 8 8 and radius 3 the loops visit 5 to 11, but pixel 11 has
                        // its centre at 11.5, which is 3.5 away, so the dot covers 5 to 10.
                        if (dx * dx + dy * dy <= v[2] * v[2])
                            c.put(x, y, col(3));
                    }
            } else {
                return fail("wrong number of values for " + key);
            }
        } else if (key == "skin") {
            const int kind = w.size() == 3 ? KindFromName(w[2]) : -1;
            if (kind < 0 || w[1].size() > kMaxName)
                return fail("skin <name of at most 64 bytes> <kind>");
            SkinRecord skin;
            skin.name = w[1];
            skin.kind = static_cast<uint32_t>(kind);
            file.skins.push_back(skin);
            // Closes the drawn atlas: a drawing word after this line fails until another atlas is
            // opened.
            drawing = nullptr;
        } else if (key == "element") {
            if (file.skins.empty() || w.size() != 2 || w[1].size() > kMaxName)
                return fail("element <name of at most 64 bytes>, inside a skin");
            ElementRecord element;
            element.name = w[1];
            file.skins.back().elements.push_back(element);
        } else if (key == "state") {
            if (file.skins.empty() || file.skins.back().elements.empty())
                return fail("state outside an element");
            StateRecord state;
            // The count is tested before w[1] is read, and the same test covers w[2] and w[3]
            // below.
            const int index = w.size() > 3 ? StateFromName(w[1]) : -1;
            if (index < 0 || w[2].size() > kMaxName)
                return fail("state <state> <atlas> (rect <x> <y> <w> <h> | uv <32 values>) <4 borders> [font ...]");
            state.index = static_cast<uint32_t>(index);
            state.atlas = w[2];
            size_t at;
            int rect[4] = {0, 0, 0, 0};
            // Four leading words, four rect values and four borders make 12, with the borders
            // starting at word 8. The uv form has 32 values instead, which makes 40 and puts the
            // borders at word 36.
            if (w[3] == "rect" && w.size() >= 12) {
                for (int k = 0; k < 4; ++k)
                    if (!Integer(w[4 + k], rect[k]))
                        return fail("rect values are whole pixels");
                at = 8;
            } else if (w[3] == "uv" && w.size() >= 40) {
                for (int k = 0; k < 32; ++k) {
                    double d;
                    if (!Number(w[4 + k], d))
                        return fail("not a number: " + w[4 + k]);
                    state.uv[k] = static_cast<float>(d);
                }
                at = 36;
            } else {
                return fail("state <state> <atlas> (rect <x> <y> <w> <h> | uv <32 values>) <4 borders> [font ...]");
            }
            for (int k = 0; k < 4; ++k)
                if (!Integer(w[at + k], state.borders[k]))
                    return fail("borders are whole pixels");
            at += 4;
            // at is now 12 for rect or 40 for uv. Whatever follows must be "font" and its seven
            // values, to the end of the line.
            if (at < w.size()) {
                if (w[at] != "font" || !ParseFont(w, at + 1, state.font))
                    return fail("font <file> <size> <colour> <shadow offset> <shadow colour> <outline width> <outline colour>");
                state.hasFont = true;
            }
            if (w[3] == "rect") {
                auto draft = drafts.find(state.atlas);
                if (draft == drafts.end())
                    return fail("atlas '" + state.atlas + "' is not declared before its first rect");
                // Waits until here because the borders stand after the rect on the line and the
                // grid needs them. Only rect needs the atlas's size; a uv state may name an atlas
                // that no line declares.
                GridFromRect(state, rect[0], rect[1], rect[2], rect[3], draft->second.width, draft->second.height);
            }
            file.skins.back().elements.back().states.push_back(state);
        } else {
            return fail("unknown word '" + key + "'");
        }
    }
    if (!haveFont) {
        error = "no default font";
        return false;
    }
    for (AtlasRecord& atlas : file.atlases) {
        AtlasDraft& draft = drafts[atlas.name];
        // Picture atlases already hold the bytes of their file and are passed over.
        if (draft.drawn && !EncodePng(draft.canvas, atlas.image)) {
            error = "cannot encode atlas '" + atlas.name + "'";
            return false;
        }
    }
    return true;
}

// Atlases are written before skins because ParseDescription wants an atlas declared before its
// first rect. They all come out as picture files, since the finished image no longer tells which
// words drew it.
std::string Describe(const MossFile& file)
{
    std::ostringstream out;
    std::map<std::string, std::pair<int, int>> sizes;
    out << "font " << FontText(file.font) << "\n";
    for (const AtlasRecord& atlas : file.atlases) {
        out << "atlas " << atlas.name << " file " << atlas.name << ".png\n";
        int w, h;
        // An atlas whose size cannot be told is left out of sizes, and its states are then written
        // as uv values.
        if (atlas.type == 20 && PngSize(atlas.image, w, h))
            sizes[atlas.name] = {w, h};
    }
    for (const SkinRecord& skin : file.skins) {
        out << "skin " << skin.name << " " << (skin.kind < 12 ? kKinds[skin.kind] : std::to_string(skin.kind)) << "\n";
        for (const ElementRecord& element : skin.elements) {
            out << "element " << element.name << "\n";
            for (const StateRecord& state : element.states) {
                out << "state " << (state.index < 6 ? kStates[state.index] : std::to_string(state.index)) << " "
                    << state.atlas;
                // A grid cut from a pixel rectangle is written as that rectangle, anything else as it stands.
                bool asRect = false;
                auto size = sizes.find(state.atlas);
                if (size != sizes.end()) {
                    const int W = size->second.first, H = size->second.second;
                    // Points are (u, v) pairs, so uv[0] and uv[1] are the top left corner, uv[6]
                    // the right edge in the top row and uv[31] the bottom edge. Rounding removes
                    // the small error of the stored float: 0.1 times 100 may miss 10 slightly but
                    // still gives 10.
                    const int x = static_cast<int>(std::lround(state.uv[0] * W));
                    const int y = static_cast<int>(std::lround(state.uv[1] * H));
                    const int w = static_cast<int>(std::lround(state.uv[6] * W)) - x;
                    const int h = static_cast<int>(std::lround(state.uv[31] * H)) - y;
                    StateRecord again = state;
                    GridFromRect(again, x, y, w, h, W, H);
                    // The rounded rect is only a guess. It is written only if it gives the same 32
                    // floats to the last bit, so a grid that is not on whole pixels keeps its own
                    // values.
                    if (std::memcmp(again.uv, state.uv, sizeof state.uv) == 0) {
                        out << " rect " << x << " " << y << " " << w << " " << h;
                        asRect = true;
                    }
                }
                if (!asRect) {
                    out << " uv";
                    char number[32];
                    for (float f : state.uv) {
                        std::snprintf(number, sizeof number, " %.9g", static_cast<double>(f));
                        out << number;
                    }
                }
                for (int32_t b : state.borders)
                    out << " " << b;
                if (state.hasFont)
                    out << " font " << FontText(state.font);
                out << "\n";
            }
        }
    }
    return out.str();
}

} // namespace skins
