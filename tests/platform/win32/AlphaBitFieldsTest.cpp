// Bitmaps and cursors whose 52-byte header asks for alpha bit fields: the alpha mask follows the header.
#include "LogCapture.h"
#include "win32/files.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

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

// A 52-byte header (colour masks, no alpha mask) with compression 6, 32 bits per pixel; rows counts the
// AND-mask half of an icon too.
Bytes Header52(int width, int rows)
{
    Bytes b;
    Put32(b, 52);
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(rows));
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 6);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0); // image size, resolution, colours used, colours important
    Put32(b, 0x00FF0000);
    Put32(b, 0x0000FF00);
    Put32(b, 0x000000FF);
    return b;
}

// The header, the alpha mask at bytes 52..55 and one row of two pixels (bottom-up).
Bytes Dib(bool icon)
{
    Bytes b = Header52(2, icon ? 2 : 1);
    Put32(b, 0xFF000000);
    Put32(b, 0x80FF0000); // half-transparent red
    Put32(b, 0xFF0000FF); // blue
    if (icon)
        Put32(b, 0); // AND mask row: nothing masked
    return b;
}

Bytes BmpFile(const Bytes& dib, uint32_t offBits)
{
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<uint32_t>(14 + dib.size()));
    Put32(b, 0);
    Put32(b, offBits);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

Bytes CurFile(const Bytes& dib)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, 1);
    b.insert(b.end(), {2, 1, 0, 0});
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, static_cast<uint32_t>(dib.size()));
    Put32(b, 22);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

std::string Write(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(AlphaBitFieldsTest, AHeaderEndingBeforeTheAlphaMaskIsRefused)
{
    const std::string root = testing_support::MakeTempFolder("alpha_fields");
    const Bytes bmp = BmpFile(Header52(2, 1), 14 + 52);
    const Bytes cur = CurFile(Header52(2, 2));
    ASSERT_EQ(bmp.size(), 66u);
    ASSERT_EQ(cur.size(), 74u);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, Write(root, "loading_picture.bmp", bmp).c_str(), IMAGE_BITMAP, 0, 0,
                  LR_LOADFROMFILE | LR_CREATEDIBSECTION),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, Write(root, "cursor.cur", cur).c_str(), IMAGE_CURSOR, 48, 48, LR_LOADFROMFILE),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

TEST(AlphaBitFieldsTest, TheAlphaMaskAfterTheHeaderIsRead)
{
    const std::string root = testing_support::MakeTempFolder("alpha_fields_whole");
    HANDLE bitmap = LoadImageA(nullptr, Write(root, "whole.bmp", BmpFile(Dib(false), 14 + 56)).c_str(), IMAGE_BITMAP,
        0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm {};
    ASSERT_NE(GetObjectA(bitmap, sizeof(bm), &bm), 0);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_TRUE(DeleteObject(bitmap));

    HCURSOR cursor = static_cast<HCURSOR>(
        LoadImageA(nullptr, Write(root, "whole.cur", CurFile(Dib(true))).c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(cursor, nullptr);
    int w = 0, h = 0, hx = 0, hy = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::CursorImage(cursor, w, h, hx, hy, pixels));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    // The icon's own alpha is kept: the mask after the header was taken, not colour bytes after it.
    EXPECT_EQ(pixels[0], 0x80FF0000u);
    EXPECT_EQ(pixels[1], 0xFF0000FFu);
    DestroyCursor(cursor);
}

} // namespace
