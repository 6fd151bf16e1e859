// The .cur/.ico reader on files the test writes, the system and on-screen cursors, and our tool's cursors.
#include "WindowTestSupport.h"

#include "LogCapture.h"
#include "win32/files.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace window_test;

namespace {

// Writes cursor and icon files byte by byte, loads them through LoadImageA and compares the
// decoded size, hotspot and pixels with the picture they were made from. An Img is encoded by
// IconDib or Png, wrapped by Directory into a file with one or more entries, saved and loaded by
// the fixture, and read back with Read. Damaged and shortened copies of good files must give null.
// The later tests use a real window to check the current cursor, the show counter and the class
// cursor, and the last one reads the game's built store if there is one.
typedef std::vector<uint8_t> Bytes;

struct Img {
    int w, h;
    std::vector<uint32_t> argb; // top-down
};

void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// Patches a field in place, so at + 3 must lie inside the buffer; the malformed-file cases use it
// to spoil one value of a good file.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// An icon-directory DIB: doubled height, colour rows then the AND mask (transparent = alpha 0).
Bytes IconDib(const Img& img, int bpp, const std::vector<uint32_t>& palette, bool keepAlpha = true)
{
    Bytes b;
    Put32(b, 40);
    Put32(b, img.w);
    // The height covers the colour rows and the mask rows together, so an 8 x 8 image declares 16.
    Put32(b, img.h * 2);
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(palette.size()));
    Put32(b, 0);
    for (uint32_t c : palette)
        Put32(b, c & 0x00FFFFFF);
    // Padded to 32-bit words: eight pixels take 4 bytes at 1 or 4 bits, 8 at 8 bits and 24 at 24
    // bits.
    size_t stride = (static_cast<size_t>(img.w) * bpp + 31) / 32 * 4;
    for (int y = img.h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < img.w; ++x) {
            uint32_t c = img.argb[y * img.w + x];
            if (bpp <= 8) {
                // Alpha is ignored in the search, so a clear pixel matches black; the AND mask is
                // what makes it transparent later. A colour not in the palette also becomes index
                // 0.
                unsigned index = 0;
                for (size_t i = 0; i < palette.size(); ++i)
                    if ((palette[i] & 0xFFFFFF) == (c & 0xFFFFFF))
                        index = static_cast<unsigned>(i);
                size_t bit = static_cast<size_t>(x) * bpp;
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - bpp - bit % 8));
            } else if (bpp == 24) {
                row[x * 3] = c & 0xFF, row[x * 3 + 1] = (c >> 8) & 0xFF, row[x * 3 + 2] = (c >> 16) & 0xFF;
            } else {
                // With the alpha dropped, the fourth byte is zero throughout and a reader has just
                // the AND mask to tell clear from opaque.
                uint32_t v = keepAlpha ? c : (c & 0x00FFFFFF);
                for (int i = 0; i < 4; ++i)
                    row[x * 4 + i] = (v >> (8 * i)) & 0xFF;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // One bit per pixel with the same word padding, written at each colour depth: 8 pixels take 4
    // bytes, 48 take 8.
    size_t maskStride = (static_cast<size_t>(img.w) + 31) / 32 * 4;
    for (int y = img.h - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        // A set bit means transparent, leftmost pixel in the high bit, so x = 3 sets 0x10.
        for (int x = 0; x < img.w; ++x)
            if ((img.argb[y * img.w + x] >> 24) == 0)
                row[x / 8] |= 0x80 >> (x % 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// The bitwise CRC-32 that PNG uses. The result is not yet inverted; Chunk does that last step.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// Length and checksum are big-endian, unlike the cursor file around them. The length counts the
// data alone, while the checksum covers the four type letters and the data.
void Chunk(Bytes& out, const char* type, const Bytes& data)
{
    for (int i = 3; i >= 0; --i)
        out.push_back((data.size() >> (8 * i)) & 0xFF);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    uint32_t crc = ~Crc(body.data(), body.size());
    for (int i = 3; i >= 0; --i)
        out.push_back((crc >> (8 * i)) & 0xFF);
}

// An RGBA PNG with stored (uncompressed) deflate blocks.
Bytes Png(const Img& img)
{
    Bytes raw;
    for (int y = 0; y < img.h; ++y) {
        // Each PNG row opens with a filter byte; 0 means the samples follow unchanged.
        raw.push_back(0);
        for (int x = 0; x < img.w; ++x) {
            uint32_t c = img.argb[y * img.w + x];
            raw.push_back((c >> 16) & 0xFF), raw.push_back((c >> 8) & 0xFF), raw.push_back(c & 0xFF);
            raw.push_back(c >> 24);
        }
    }
    Bytes z = { 0x78, 0x01 };
    // A stored block holds at most 65535 bytes because its length is a 16-bit field. An 8 x 8
    // image gives 8 x (1 + 32) = 264 bytes, so a single block that is also flagged as the last.
    for (size_t at = 0; at < raw.size();) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        Put16(z, static_cast<unsigned>(n));
        // The length is repeated with its bits inverted as a check: 264 is 0x0108, followed by
        // 0xFEF7.
        Put16(z, static_cast<unsigned>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    }
    // Adler-32 of the uncompressed rows, which has to close the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
        a = (a + v) % 65521, b = (b + a) % 65521;
    uint32_t adler = (b << 16) | a;
    for (int i = 3; i >= 0; --i)
        z.push_back((adler >> (8 * i)) & 0xFF);
    Bytes out = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    Bytes ihdr;
    for (int v : { img.w, img.h })
        for (int i = 3; i >= 0; --i)
            ihdr.push_back((v >> (8 * i)) & 0xFF);
    // Eight bits per sample, colour type 6 for RGBA, then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), { 8, 6, 0, 0, 0 });
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

// The directory's size and hotspot are separate from the image data, so a test can make them
// disagree. In an icon file the two hotspot words hold colour planes and bits per pixel instead.
struct Entry {
    int w, h, hotX, hotY;
    Bytes data;
};

Bytes Directory(unsigned type, const std::vector<Entry>& entries)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, type);
    Put16(b, static_cast<unsigned>(entries.size()));
    // Images start right after the directory: at 22 for one entry, at 54 for three. Each offset
    // then grows by the sizes before it, so the data must be appended in entry order.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        // The field is one byte, and 256 is written as 0.
        b.push_back(e.w >= 256 ? 0 : e.w);
        b.push_back(e.h >= 256 ? 0 : e.h);
        b.push_back(0);
        b.push_back(0);
        Put16(b, e.hotX);
        Put16(b, e.hotY);
        Put32(b, static_cast<uint32_t>(e.data.size()));
        Put32(b, offset);
        offset += static_cast<uint32_t>(e.data.size());
    }
    for (const Entry& e : entries)
        b.insert(b.end(), e.data.begin(), e.data.end());
    return b;
}

constexpr uint32_t kClear = 0x00000000, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF,
                   kGreen = 0xFF00FF00;

// An 8 x 8 pattern of up to four colours and transparency.
Img Pattern(bool twoColours)
{
    Img img { 8, 8, {} };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Row 0 runs clear, black, white, red, blue, clear, black, white, and each row starts
            // two steps further on, so flips and shifts show up.
            int k = (x + 2 * y) % 5;
            uint32_t c = k == 0 ? kClear : k == 1 ? kBlack : k == 2 ? kWhite : k == 3 ? kRed : kBlue;
            if (twoColours && (c == kRed || c == kBlue))
                c = kWhite;
            img.argb.push_back(c);
        }
    return img;
}

Img Solid(int size, uint32_t colour) { return Img { size, size, std::vector<uint32_t>(size * size, colour) }; }

class CursorFileTest : public ::testing::Test {
protected:
    void SetUp() override { root = testing_support::MakeTempFolder("cursors"); }
    std::string Write(const Bytes& bytes, const std::string& name = "test.cur")
    {
        std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    // A size of 0 by 0 without LR_DEFAULTSIZE asks for the image's own size. Each call overwrites
    // test.cur unless Write is used with another name.
    HCURSOR Load(const Bytes& bytes, int cx = 0, int cy = 0, UINT flags = LR_LOADFROMFILE, UINT type = IMAGE_CURSOR)
    {
        return static_cast<HCURSOR>(LoadImageA(nullptr, Write(bytes).c_str(), type, cx, cy, flags));
    }
    std::string root;
};

struct Decoded {
    int w = 0, h = 0, hx = 0, hy = 0;
    std::vector<uint32_t> px;
};

// Uses EXPECT because a function that returns a value can't use ASSERT; after a failure the test
// goes on with whatever was filled in.
Decoded Read(HCURSOR cursor)
{
    Decoded d;
    EXPECT_TRUE(platform::CursorImage(cursor, d.w, d.h, d.hx, d.hy, d.px));
    return d;
}

TEST_F(CursorFileTest, EveryBitDepthDecodesWithItsMaskAndHotspot)
{
    struct Case {
        int bpp;
        bool twoColours;
        std::vector<uint32_t> palette;
        bool alpha;
    };
    const Case cases[] = {
        { 1, true, { kBlack, kWhite }, false }, { 4, false, { kBlack, kWhite, kRed, kBlue }, false },
        { 8, false, { kBlack, kWhite, kRed, kBlue }, false }, { 24, false, {}, false }, { 32, false, {}, true },
        { 32, false, {}, false }, // no alpha in the data: the AND mask decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, alpha " << c.alpha);
        Img img = Pattern(c.twoColours);
        HCURSOR cursor = Load(Directory(2, { { 8, 8, 3, 5, IconDib(img, c.bpp, c.palette, c.alpha) } }));
        ASSERT_NE(cursor, nullptr);
        Decoded d = Read(cursor);
        EXPECT_EQ(d.w, 8);
        EXPECT_EQ(d.h, 8);
        EXPECT_EQ(d.hx, 3);
        EXPECT_EQ(d.hy, 5);
        // Compares alpha as well, so masked pixels must come out as 0 and the rest as fully
        // opaque, whichever way transparency was stored.
        EXPECT_EQ(d.px, img.argb);
        DestroyCursor(cursor);
    }
}

TEST_F(CursorFileTest, ImagesAreScaledToTheAskedSizeWithTheirHotspot)
{
    Img img { 24, 24, {} };
    // A gradient with a different colour for each pixel, at most 230 per channel, so a pixel taken
    // from the wrong place is noticed.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            img.argb.push_back(0xFF000000u | (x * 10) << 16 | (y * 10) << 8);
    Decoded d = Read(Load(Directory(2, { { 24, 24, 6, 12, IconDib(img, 32, {}) } }), 48, 48));
    ASSERT_EQ(d.w, 48);
    ASSERT_EQ(d.h, 48);
    EXPECT_EQ(d.hx, 12);
    EXPECT_EQ(d.hy, 24);
    // Doubling turns each source pixel into a 2 x 2 block; its top-left and bottom-right corners
    // must both hold the exact colour, which rules out blending.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(d.px[(2 * y) * 48 + 2 * x], img.argb[y * 24 + x]);
            ASSERT_EQ(d.px[(2 * y + 1) * 48 + 2 * x + 1], img.argb[y * 24 + x]);
        }
    // A scale of one and a half: the hotspot 10, 20 moves to 15, 30, and the far corner must still
    // be filled.
    Decoded odd = Read(Load(Directory(2, { { 32, 32, 10, 20, IconDib(Solid(32, kRed), 32, {}) } }), 48, 48));
    EXPECT_EQ(odd.hx, 15);
    EXPECT_EQ(odd.hy, 30);
    EXPECT_EQ(odd.px[47 * 48 + 47], kRed);
}

TEST_F(CursorFileTest, TheEntryNearestTheAskedSizeIsTaken)
{
    // One colour per size, so the first pixel tells which entry was chosen. For 30 the distances
    // are 14, 2 and 18, which picks the green 32.
    Bytes file = Directory(2,
        { { 16, 16, 0, 0, IconDib(Solid(16, kRed), 32, {}) }, { 32, 32, 0, 0, IconDib(Solid(32, kGreen), 32, {}) },
            { 48, 48, 0, 0, IconDib(Solid(48, kBlue), 32, {}) } });
    EXPECT_EQ(Read(Load(file, 48, 48)).px[0], kBlue);
    EXPECT_EQ(Read(Load(file, 30, 30)).px[0], kGreen);
    Decoded byDefault = Read(Load(file, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    EXPECT_EQ(byDefault.w, 32);
    EXPECT_EQ(byDefault.px[0], kGreen);
    Decoded own = Read(Load(file)); // no size: the largest, at its own size
    EXPECT_EQ(own.w, 48);
    EXPECT_EQ(own.px[0], kBlue);
}

TEST_F(CursorFileTest, PngEntriesKeepTheirAlpha)
{
    Img img = Pattern(false);
    // Pixel 1, 1 becomes half-transparent, a value the AND mask can't express, so it must come
    // from the PNG's own alpha.
    img.argb[9] = 0x80FF8000;
    Decoded d = Read(Load(Directory(2, { { 8, 8, 7, 7, Png(img) } })));
    EXPECT_EQ(d.px, img.argb);
    EXPECT_EQ(d.hx, 7);
    // An icon file read as a cursor has its hotspot in the middle.
    Decoded icon = Read(Load(Directory(1, { { 8, 8, 1, 32, Png(img) } })));
    EXPECT_EQ(icon.hx, 4);
    EXPECT_EQ(icon.hy, 4);
}

TEST_F(CursorFileTest, MalformedFilesGiveNull)
{
    const Bytes good = Directory(2, { { 8, 8, 1, 1, IconDib(Pattern(false), 8, { kBlack, kWhite, kRed, kBlue }) } });
    // The image begins after the 6-byte header and one 16-byte entry. Within that entry, 6 + 8 is
    // the image size and 6 + 12 its offset.
    const size_t dib = 6 + 16;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        { "reserved word", [](Bytes& b) { b[0] = 1; } },
        { "type 3", [](Bytes& b) { b[2] = 3; } },
        { "no entries", [](Bytes& b) { b[4] = 0; } },
        { "more entries than the file", [](Bytes& b) { b[4] = 200; } },
        { "image past the end", [](Bytes& b) { Set32(b, 6 + 12, static_cast<uint32_t>(b.size())); } },
        { "image size past the end", [](Bytes& b) { Set32(b, 6 + 8, 0xFFFFFFF0u); } },
        { "image inside the directory", [](Bytes& b) { Set32(b, 6 + 12, 2); } },
        { "empty image", [](Bytes& b) { Set32(b, 6 + 8, 0); } },
        { "header size 0", [&](Bytes& b) { Set32(b, dib, 0); } },
        { "header size past the image", [&](Bytes& b) { Set32(b, dib, 100000); } },
        { "zero width", [&](Bytes& b) { Set32(b, dib + 4, 0); } },
        { "huge width", [&](Bytes& b) { Set32(b, dib + 4, 1u << 20); } },
        { "odd height", [&](Bytes& b) { Set32(b, dib + 8, 15); } },
        { "top-down icon", [&](Bytes& b) { Set32(b, dib + 8, static_cast<uint32_t>(-16)); } },
        { "height of INT_MIN", [&](Bytes& b) { Set32(b, dib + 8, 0x80000000u); } },
        { "7 bits per pixel", [&](Bytes& b) { b[dib + 14] = 7; } },
        { "run-length compression", [&](Bytes& b) { Set32(b, dib + 16, 1); } },
        { "palette larger than the depth", [&](Bytes& b) { Set32(b, dib + 32, 300); } },
        { "palette past the end",
            [&](Bytes& b) {
                // 256 colours are allowed at 8 bits but need 1024 bytes, more than the whole file
                // has. Width 1 keeps the rows small, so the table is what doesn't fit.
                Set32(b, dib + 32, 256);
                Set32(b, dib + 4, 1);
            } },
        { "PNG signature with garbage",
            [&](Bytes& b) {
                const uint8_t sig[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
                std::copy(sig, sig + 8, b.begin() + dib);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so exactly one kind of damage is tested at a time.
        Bytes bad = good;
        c.damage(bad);
        EXPECT_EQ(Load(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    }
    Img wide { 1100, 1, std::vector<uint32_t>(1100, kRed) }; // a valid PNG over the cursor limit
    EXPECT_EQ(Load(Directory(2, { { 0, 1, 0, 0, Png(wide) } })), nullptr);
    // The file is good; the negative size asked for is what gets refused.
    EXPECT_EQ(Load(good, -1, 48), nullptr);
}

TEST_F(CursorFileTest, EveryTruncationGivesNull)
{
    for (const Bytes& full :
        { Directory(2, { { 8, 8, 1, 1, IconDib(Pattern(false), 4, { kBlack, kWhite, kRed, kBlue }) } }),
            Directory(2, { { 8, 8, 1, 1, Png(Pattern(false)) } }) }) {
        ASSERT_NE(Load(full), nullptr);
        for (size_t n = 0; n < full.size(); ++n) {
            Bytes part(full.begin(), full.begin() + n);
            // The directory entry still claims the whole image, so the image lies past the end.
            ASSERT_EQ(Load(part), nullptr) << n << " of " << full.size() << " bytes";
        }
    }
    // A file whose image is cut but whose entry admits it: the DIB's own sizes catch it.
    Bytes dib = IconDib(Pattern(false), 32, {});
    // The cuts fall inside the 40-byte header, right after it, and within the colour rows, which
    // run from 40 to 296.
    for (size_t n : { size_t(8), size_t(40), size_t(140) }) {
        Bytes cut(dib.begin(), dib.begin() + n);
        EXPECT_EQ(Load(Directory(2, { { 8, 8, 1, 1, cut } })), nullptr) << n;
    }
}

TEST_F(CursorFileTest, NamesResolveAnyCaseAndEitherSlash)
{
    ASSERT_TRUE(platform::CreateFolders(root + "/Store/Cursors"));
    Write(Directory(2, { { 8, 8, 1, 1, IconDib(Solid(8, kRed), 32, {}) } }), "Store/Cursors/Arrow.CUR");
    HANDLE cursor
        = LoadImageA(nullptr, (root + "\\store\\CURSORS\\arrow.cur").c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE);
    EXPECT_NE(cursor, nullptr);
    EXPECT_EQ(LoadImageA(nullptr, (root + "/missing.cur").c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(LoadImageA(nullptr, root.c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE), nullptr); // a folder
}

class CursorTest : public WindowFixture { };

TEST_F(CursorTest, SystemCursorsCurrentCursorCounterAndClassCursor)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_NE(arrow, nullptr);
    // Asking again gives the same shared handle, not a new cursor.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(31000)), nullptr);
    int w, h, hx, hy;
    std::vector<uint32_t> px;
    // A system cursor offers no pixels to read, unlike one loaded from a file.
    EXPECT_FALSE(platform::CursorImage(arrow, w, h, hx, hy, px));

    SetCursor(arrow);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_TRUE(DestroyCursor(hand)); // system cursors are shared and stay usable
    EXPECT_EQ(GetCursor(), hand);

    // ShowCursor returns the counter after the change, so two hides give one and two less; the two
    // shows that follow bring it back to this value.
    int shown = ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(FALSE), shown - 1);
    EXPECT_EQ(ShowCursor(FALSE), shown - 2);
    ShowCursor(TRUE);
    ShowCursor(TRUE);

    // DefWindowProc puts the class cursor up on WM_SETCURSOR over the client area, as a move sends it.
    EXPECT_EQ(SetClassLongPtrA(window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(arrow)), 0u);
    // The move stands in for real mouse input: pumping it has to lead to WM_SETCURSOR, whose
    // default handling replaces the hand with the class's arrow.
    platform::InjectMouseMove(window, 5, 5);
    Pump();
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(GetClassLongPtrA(window, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(arrow));
    SetClassLongPtrA(window, GCLP_HCURSOR, 0);
}

TEST_F(CursorTest, LoadedCursorsCanBeCurrentAndAreNotDestroyedWhileShown)
{
    std::string root = testing_support::MakeTempFolder("cursor_use");
    Bytes file = Directory(2, { { 8, 8, 2, 2, IconDib(Solid(8, kRed), 32, {}) } });
    std::ofstream(root + "/c.cur", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    HCURSOR cursor
        = static_cast<HCURSOR>(LoadImageA(nullptr, (root + "/c.cur").c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE));
    ASSERT_NE(cursor, nullptr);
    HCURSOR old = SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    // The current cursor can't be destroyed; putting the old one back releases it, and the second
    // attempt succeeds.
    EXPECT_FALSE(DestroyCursor(cursor));
    SetCursor(old);
    EXPECT_TRUE(DestroyCursor(cursor));
    int w, h, hx, hy;
    std::vector<uint32_t> px;
    EXPECT_FALSE(platform::CursorImage(cursor, w, h, hx, hy, px));
    EXPECT_EQ(SetCursor(cursor), old); // a stale handle counts as no cursor
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(old);

    // The expected values place the client area's corner at 10, 20 on the screen: 5 + 10 = 15 and
    // 6 + 20 = 26.
    POINT pt { 5, 6 };
    ASSERT_TRUE(ClientToScreen(window, &pt));
    EXPECT_EQ(pt.x, 15);
    EXPECT_EQ(pt.y, 26);
    ASSERT_TRUE(ScreenToClient(window, &pt));
    EXPECT_EQ(pt.x, 5);
}

// The files tools/cursors makes for the game, when the build has made them.
TEST(CursorStoreFilesTest, ToolOutputLoadsAsTheGameAsksForIt)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    std::string store = game ? std::string(game) + "/store" : std::string();
    // The empty check comes first because an unset variable would otherwise make this look for
    // /cursor.cur in the root folder.
    if (store.empty() || ::access((store + "/cursor.cur").c_str(), R_OK) != 0)
        GTEST_SKIP() << "the game's store has not been built";
    for (const char* name : { "cursor.cur", "hammer_1.cur", "hammer_2.cur" }) {
        SCOPED_TRACE(name);
        HCURSOR cursor = static_cast<HCURSOR>(
            LoadImageA(nullptr, (store + "/" + name).c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE));
        ASSERT_NE(cursor, nullptr);
        Decoded d = Read(cursor);
        EXPECT_EQ(d.w, 48);
        EXPECT_LT(d.hx, 48);
        EXPECT_GT(d.px[d.hy * 48 + d.hx] >> 24, 0u); // the hotspot lies on the drawing
        EXPECT_EQ(d.px[47 * 48 + 47], 0u); // and the corner is clear
    }
    Decoded arrow = Read(static_cast<HCURSOR>(
        LoadImageA(nullptr, (store + "/cursor.cur").c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE)));
    EXPECT_EQ(arrow.hx, 1);
    EXPECT_EQ(arrow.hy, 1);

    // The working folder belongs to the whole process. The results of the two loads are therefore
    // checked only after the change back, as a failed ASSERT before it would leave later tests in
    // the game's folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(game), 0); // the program runs from its own folder
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1002));
    HANDLE picture
        = LoadImageA(nullptr, "store\\loading_picture.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Read(icon).w, 48);
    ASSERT_NE(picture, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(picture, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1280);
    EXPECT_EQ(bm.bmHeight, 720);
    DeleteObject(picture);
}

} // namespace
