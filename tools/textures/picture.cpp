// The texture generators' picture: clipped fills and the PNG writer through libpng.
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tex {

void Picture::fill(int x0, int y0, int x1, int y1, Rgba c)
{
    // Clamping both ends keeps at(), which checks no bounds, inside the pixels: on a 10-wide
    // picture, x from -3 to 20 fills columns 0 to 9. Reversed or wholly outside ranges fill
    // nothing.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            at(x, y) = c;
}

void MakeFolders(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to make. The error code is dropped, so in WritePng a folder
    // that could not be made shows up as a failed fopen.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
}

bool WritePng(const std::string& path, const Picture& picture)
{
    MakeFolders(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, libpng reports a later failure by jumping back here, so every
    // failure shares this cleanup. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&picture.pixels[static_cast<size_t>(y) * picture.width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

} // namespace tex
