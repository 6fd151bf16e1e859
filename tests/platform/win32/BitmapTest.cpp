// Loading Windows BMP files as GDI bitmaps and painting them into a window the way the start-up does.
#include "WindowTestSupport.h"

#include "LogCapture.h"
#include "win32/files.h"
#include "win32/native_window.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace window_test;

namespace {

// Builds BMP files in memory, loads them back through LoadImageA and checks the result: the BITMAP
// description, the pixels painted into a window, or the null handle and last error of a refused
// file. Bmp encodes the colours that Picture makes; the fixture's Load writes the bytes to a
// temporary folder and loads them, and Paint shows the bitmap. Painting goes through PaintProc,
// which takes its bitmap from the global g_picture and logs messages in g_messages. So g_picture
// has to be set, and paint capture switched on, before the window's messages are pumped.
typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

// Low byte first, as BMP fields are stored: 40 becomes 28 00 00 00. Negative values arrive as
// their two's complement bits.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// All are opaque, so a captured pixel can be compared after its alpha is forced to FF. Each
// channel is either 0 or 255, which lets the colours survive a trip through five or six bits
// unchanged.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

struct Format {
    const char* name;
    int bpp;
    uint32_t compression; // 0 BI_RGB, 3 BI_BITFIELDS
    // Empty for BI_RGB. Otherwise the masks follow the 40-byte header and push the pixel rows
    // twelve bytes further on.
    std::vector<uint32_t> masks; // r, g, b
    bool topDown;
};

// A BMP of the given format; pixels are top-down 0xAARRGGBB from a five-colour palette.
Bytes Bmp(int w, int h, const Format& f, const std::vector<uint32_t>& pixels)
{
    // Black and white come first because a 1-bit file stores only the first two entries.
    const std::vector<uint32_t> palette = { kBlack, kWhite, kRed, kGreen, kBlue };
    size_t paletteSize = f.bpp <= 8 ? (f.bpp == 1 ? 2 : palette.size()) : 0;
    // Rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes for 15 bytes of colour.
    size_t stride = (static_cast<size_t>(w) * f.bpp + 31) / 32 * 4;
    // File header, info header, masks, then colour table: 54 for plain 24 bits, 66 with three
    // masks, 74 with a table of five colours.
    uint32_t offBits = static_cast<uint32_t>(14 + 40 + f.masks.size() * 4 + paletteSize * 4);
    Bytes b = { 'B', 'M' };
    Put32(b, static_cast<uint32_t>(offBits + stride * h));
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, 40);
    Put32(b, w);
    // A negative height is how the format marks rows stored from the top down; the loop below must
    // then write them in that order.
    Put32(b, f.topDown ? static_cast<uint32_t>(-h) : static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, f.bpp);
    Put32(b, f.compression);
    Put32(b, static_cast<uint32_t>(stride * h));
    Put32(b, 2835);
    Put32(b, 2835);
    // The count is needed because the table holds five colours, not the 16 or 256 that a zero here
    // would imply for 4 and 8 bits.
    Put32(b, static_cast<uint32_t>(paletteSize));
    Put32(b, 0);
    for (uint32_t m : f.masks)
        Put32(b, m);
    // Entries are stored blue, green, red and a reserved byte, which the mask clears.
    for (size_t i = 0; i < paletteSize; ++i)
        Put32(b, palette[i] & 0xFFFFFF);
    for (int row = 0; row < h; ++row) {
        // Bottom-up files begin with the last picture row: with h = 5, file row 0 takes y = 4.
        int y = f.topDown ? row : h - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < w; ++x) {
            uint32_t c = pixels[y * w + x];
            uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            if (f.bpp <= 8) {
                unsigned index = 0;
                // A colour missing from the table silently becomes index 0, so 1-bit pictures must
                // be made of black and white alone.
                for (size_t i = 0; i < paletteSize; ++i)
                    if (palette[i] == c)
                        index = static_cast<unsigned>(i);
                size_t bit = static_cast<size_t>(x) * f.bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0, sharing one byte; at 1 bit, x = 3 shifts by 4.
                line[bit / 8] |= static_cast<uint8_t>(index << (8 - f.bpp - bit % 8));
            } else if (f.bpp == 16) {
                // The green mask tells the two 16-bit layouts apart; without masks the format
                // means 555. Pure green becomes 0x07E0 in 565 and 0x03E0 in 555.
                bool five65 = !f.masks.empty() && f.masks[1] == 0x07E0;
                unsigned v = five65 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3)
                                    : ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3);
                line[x * 2] = v & 0xFF, line[x * 2 + 1] = v >> 8;
            } else if (f.bpp == 24) {
                line[x * 3] = bl, line[x * 3 + 1] = g, line[x * 3 + 2] = r;
            } else {
                uint32_t v = 0;
                if (f.masks.empty()) {
                    v = c & 0xFFFFFF;
                } else {
                    for (int k = 0; k < 3; ++k) {
                        uint32_t channel = k == 0 ? r : k == 1 ? g : bl;
                        uint32_t m = f.masks[k];
                        int shift = 0;
                        // The mask's lowest set bit gives the channel's position, so a mask must
                        // not be zero. With red at 0x000000FF the shift is 0, and with blue at
                        // 0x00FF0000 it is 16. Channels go in as full bytes, which suits masks
                        // eight bits wide.
                        while (!((m >> shift) & 1))
                            ++shift;
                        v |= channel << shift;
                    }
                }
                for (int i = 0; i < 4; ++i)
                    line[x * 4 + i] = (v >> (8 * i)) & 0xFF;
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// Multiplying x by 3 steps through all five colours: row 0 starts black, green, white, blue, red,
// and each further row starts one colour later. A flipped, mirrored or shifted image therefore
// doesn't match. The two-colour form is a checkerboard.
std::vector<uint32_t> Picture(int w, int h, bool twoColours)
{
    const uint32_t colours[] = { kBlack, kWhite, kRed, kGreen, kBlue };
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(twoColours ? colours[(x + y) % 2] : colours[(x * 3 + y) % 5]);
    return out;
}

// The start-up's WM_PAINT: the bitmap at its own size at the client area's top-left corner.
HBITMAP g_picture = nullptr;
std::vector<UINT> g_messages;

LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before handling, so the erase message that BeginPaint sends from inside WM_PAINT
    // lands after WM_PAINT in the list.
    g_messages.push_back(message);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_picture);
        BITMAP bm;
        GetObject(g_picture, sizeof(bm), &bm);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        // The context's own bitmap goes back in first, because a bitmap that is still selected
        // can't be deleted and the tests delete theirs after painting.
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testing_support::MakeTempFolder("bitmaps");
        // SetUp runs for each test, but a window class stays registered for the whole process and
        // a second registration under the same name would fail.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc {};
            wc.style = CS_OWNDC;
            wc.lpfnWndProc = &PaintProc;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = "PaintWnd";
            registered = RegisterClassA(&wc) != 0;
        }
    }
    // Pumping after the destruction drains what it left in the queue. Capture is a global switch,
    // so it is put back for the tests that follow.
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        Pump();
        platform::SetPaintCapture(false);
    }
    HBITMAP Load(const Bytes& bytes, const std::string& name = "picture.bmp")
    {
        std::string path = root + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before LoadImageA opens the file. Repeated calls overwrite the same name.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return static_cast<HBITMAP>(
            LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    }
    // Paints the bitmap through WM_PAINT and answers the client area's pixels.
    std::vector<uint32_t> Paint(HBITMAP bitmap, int& w, int& h)
    {
        // An existing window is kept, which lets a test supply one of its own size or with its own
        // GL context.
        if (!window)
            window = CreateWindowExA(
                0, "PaintWnd", "Paint", WS_VISIBLE | WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        g_picture = bitmap;
        platform::SetPaintCapture(true);
        // Invalidating makes a WM_PAINT due, and Pump delivers it; capture must already be on by
        // then for LastPaint to have pixels.
        InvalidateRect(window, nullptr, TRUE);
        Pump();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::LastPaint(window, w, h, pixels));
        return pixels;
    }
    std::string root;
    HWND window = nullptr;
};

TEST_F(BitmapTest, LoadsByAnySpellingAndDescribesItsRows)
{
    Format f { "24", 24, 0, {}, false };
    Bytes file = Bmp(5, 3, f, Picture(5, 3, false));
    ASSERT_TRUE(platform::CreateFolders(root + "/Store"));
    // Saved in mixed case with forward slashes and asked for in lower case with backslashes, so
    // the lookup has to ignore both differences.
    std::ofstream(root + "/Store/Loading_Picture.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), file.size());
    HANDLE bitmap = LoadImageA(nullptr, (root + "\\store\\loading_picture.bmp").c_str(), IMAGE_BITMAP, 0, 0,
        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    // A null buffer asks for the size needed; a buffer one byte short gets nothing.
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    BITMAP bm;
    EXPECT_EQ(GetObjectA(bitmap, sizeof(bm) - 1, &bm), 0);
    ASSERT_EQ(GetObjectA(bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidthBytes, 16); // rows padded to four bytes
    ASSERT_NE(bm.bmBits, nullptr);
    // The rows start at 14 + 40 = 54 and take 3 x 16 = 48 bytes. Comparing them raw shows that the
    // bitmap keeps the file's bottom-up order and its padding.
    EXPECT_EQ(0, std::memcmp(bm.bmBits, file.data() + 54, 48));
    EXPECT_EQ(GetObjectA(GetStockObject(BLACK_BRUSH), sizeof(bm), &bm), 0);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
}

TEST_F(BitmapTest, EveryFormatPaintsPixelForPixelAtTheTopLeft)
{
    const Format formats[] = {
        { "1 bit", 1, 0, {}, false },
        { "4 bits", 4, 0, {}, false },
        { "8 bits", 8, 0, {}, false },
        { "16 bits 555", 16, 0, {}, false },
        { "16 bits 565", 16, 3, { 0xF800, 0x07E0, 0x001F }, false },
        { "24 bits", 24, 0, {}, false },
        { "32 bits top-down", 32, 0, {}, true },
        { "32 bits with fields", 32, 3, { 0x000000FF, 0x0000FF00, 0x00FF0000 }, false },
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        // Seven pixels leave part of a row unused in each format below 32 bits, so a wrong stride
        // would skew the picture.
        std::vector<uint32_t> picture = Picture(7, 5, f.bpp == 1);
        HBITMAP bitmap = Load(Bmp(7, 5, f, picture));
        ASSERT_NE(bitmap, nullptr);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = Paint(bitmap, w, h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t expected = x < 7 && y < 5 ? picture[y * 7 + x] : kBlack; // the class brush elsewhere
                ASSERT_EQ(pixels[y * w + x] | 0xFF000000u, expected) << x << "," << y;
            }
        DeleteObject(bitmap);
    }
}

TEST_F(BitmapTest, AWindowMadeAfterTheLastOneWentPaintsToo)
{
    // With the last GL window gone the GL library is unloaded; the next window's painting loads it again.
    const std::vector<uint32_t> picture = Picture(3, 2, false);
    HBITMAP bitmap = Load(Bmp(3, 2, Format { "24", 24, 0, {}, false }, picture));
    ASSERT_NE(bitmap, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = Paint(bitmap, w, h);
        ASSERT_EQ(w, 64);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(64 * 48));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixels[y * w + x] | 0xFF000000u, picture[y * 3 + x]) << x << "," << y;
        DestroyWindow(window);
        // Cleared so that the next Paint creates a new window and TearDown doesn't destroy this
        // one twice.
        window = nullptr;
        Pump();
    }
    DeleteObject(bitmap);
}

TEST_F(BitmapTest, PaintingRestoresTheCurrentContextAndValidates)
{
    HBITMAP bitmap = Load(Bmp(4, 4, Format { "24", 24, 0, {}, false }, Picture(4, 4, false)));
    // Made here instead of in Paint because the test's own GL context has to exist, and be
    // current, before anything is painted.
    window = CreateWindowExA(
        0, "PaintWnd", "Paint", WS_VISIBLE | WS_CAPTION, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_Window* native = platform::NativeWindow(window);
    SDL_GLContext own = SDL_GL_CreateContext(native); // as the Direct3D layer has its own
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(SDL_GL_GetCurrentContext(), own);
    g_messages.clear();
    int w, h;
    g_picture = bitmap;
    Paint(bitmap, w, h);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), own);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), native);
    // Shown windows are invalid; BeginPaint erases first, then the window stays valid.
    std::vector<UINT> paints;
    for (UINT m : g_messages)
        if (m == WM_PAINT || m == WM_ERASEBKGND)
            paints.push_back(m);
    EXPECT_EQ(paints, (std::vector<UINT> { WM_PAINT, WM_ERASEBKGND }));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ValidateRect(window, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // The context was created on this window, so it goes before TearDown destroys the window.
    SDL_GL_DeleteContext(own);
    DeleteObject(bitmap);
}

TEST_F(BitmapTest, SelectionRules)
{
    HBITMAP bitmap = Load(Bmp(2, 2, Format { "24", 24, 0, {}, false }, Picture(2, 2, false)));
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(a, bitmap);
    ASSERT_NE(stock, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(stock, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1); // a memory context starts with a 1 x 1 bitmap
    EXPECT_EQ(SelectObject(b, bitmap), nullptr); // one context at a time
    EXPECT_FALSE(DeleteObject(bitmap)); // still selected
    // Selecting the first bitmap back hands over the loaded one and releases it, after which
    // deleting it succeeds.
    EXPECT_EQ(SelectObject(a, stock), bitmap);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    // Both contexts are gone by now, so their handles must be refused.
    EXPECT_FALSE(BitBlt(b, 0, 0, 1, 1, a, 0, 0, SRCCOPY));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(BitmapTest, BadFilesGiveNull)
{
    Format f { "8", 8, 0, {}, false };
    const Bytes good = Bmp(6, 4, f, Picture(6, 4, false));
    ASSERT_NE(Load(good), nullptr);
    // The good file has 74 header and table bytes and four 8-byte rows, 106 in all; each shorter
    // length from 0 to 105 has to fail.
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_EQ(Load(Bytes(good.begin(), good.begin() + n)), nullptr) << n << " bytes";
    // Overwrites a little-endian field in a copy of the good file and loads that. Offsets are
    // written as 14 for the file header plus the place within the info header: 4 width, 8 height,
    // 16 compression, 32 colours used.
    auto damaged = [&](size_t at, uint32_t value, int bytes = 4) {
        Bytes b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = (value >> (8 * i)) & 0xFF;
        return Load(b);
    };
    EXPECT_EQ(damaged(0, 'X', 1), nullptr); // not "BM"
    EXPECT_EQ(damaged(10, 4), nullptr); // rows before the file header's end
    EXPECT_EQ(damaged(10, 0x7FFFFFF0), nullptr); // rows past the end
    EXPECT_EQ(damaged(14 + 16, 1), nullptr); // run-length compressed
    EXPECT_EQ(damaged(14 + 4, 0x01000000), nullptr); // wider than the layer reads
    EXPECT_EQ(damaged(14 + 32, 1000), nullptr); // colour table larger than 8 bits allow
    // This height has no positive counterpart in 32 bits, so it can't simply be negated as other
    // top-down heights are.
    EXPECT_EQ(damaged(14 + 8, 0x80000000), nullptr); // height of INT_MIN
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    EXPECT_EQ(LoadImageA(nullptr, (root + "/none.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

// A header that claims more than an image may be is refused before any row is read, and says so.
TEST_F(BitmapTest, SizesBeyondTheLimitAreRefusedBeforeDecodingWithTheSize)
{
    Format f { "24", 24, 0, {}, false };
    const Bytes good = Bmp(2, 2, f, Picture(2, 2, false));
    // The pixel limit 33554432 is 16384 x 2048. The first case breaks the side limit by one, the
    // second keeps the sides but has eight times the pixels, and the third meets both limits
    // exactly, so it fails only for its missing rows and leaves no refusal text.
    const struct {
        const char* label;
        uint32_t width, height;
        const char* refusal;
    } cases[] = {
        {"wider than a side", 16385, 1,
         "16385 x 1 pixels is larger than an image may be (16384 a side, 33554432 pixels)"},
        {"more pixels than allowed", 16384, 16384,
         "16384 x 16384 pixels is larger than an image may be (16384 a side, 33554432 pixels)"},
        {"at the limit, but the rows are not there", 16384, 2048, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes b = good;
        for (int i = 0; i < 4; ++i) {
            b[14 + 4 + i] = (c.width >> (8 * i)) & 0xFF;
            b[14 + 8 + i] = (c.height >> (8 * i)) & 0xFF;
        }
        EXPECT_EQ(Load(b), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
        EXPECT_STREQ(LastImageRefusal(), c.refusal);
    }
    ASSERT_NE(Load(good), nullptr);
    EXPECT_STREQ(LastImageRefusal(), "") << "a load clears the last refusal";
}

} // namespace
