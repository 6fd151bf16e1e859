// The .ptc writer tool: compiles an effect description into a .ptc file and paints its atlas images as PNG.
//   ptc_tool <description.txt> <output.ptc> <image folder>
#include "particles/ptc_format.h"
#include "particles/ptc_text.h"
#include "shapes.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool ReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes)
{
    fs::path tmp = target;
    // The suffix goes onto the whole name, so "fire.ptc" becomes "fire.ptc.tmp" in the same
    // folder. The rename then stays within one folder instead of crossing to another volume.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the test lets a write error still held in the buffer, such as a full
        // disk, show up in the stream state. The enclosing block then closes the stream before the
        // rename, because Windows may refuse to rename an open file.
        out.flush();
        if (!out) {
            std::cerr << "ptc_tool: cannot write " << tmp << "\n";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        std::cerr << "ptc_tool: cannot rename " << tmp << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

// Write callback for libpng: the pointer given to png_set_write_fn comes back through
// png_get_io_ptr, and each chunk is appended to that vector.
void PngToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Expects at least width * height * 4 bytes in `rgba`, with rows packed without padding. The PNG
// is appended to `out`, so the caller passes an empty vector; after a failure it may hold part of
// an image.
bool EncodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so a jump back out of libpng does not skip its destructor.
    std::vector<png_bytep> rows(height);
    // libpng reports errors by jumping here, where setjmp then returns nonzero. Every libpng call
    // that can fail from here on therefore ends in this cleanup branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngToVector, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // Each row pointer aims into the caller's pixels without copying: at width 64, row 2 starts at
    // byte 2 * 64 * 4 = 512. The size_t cast keeps that product from wrapping at 32 bits.
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Works in stages so that bad input is caught before the disk is touched: the description is
// compiled, shape names are checked and the .ptc bytes are built in memory. Only then are folders
// made, the .ptc file replaced and the images painted, encoded and replaced one at a time. Exit
// code 2 means wrong usage and 1 a failed step; files finished before a failure stay in place.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: ptc_tool <description.txt> <output.ptc> <image folder>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "ptc_tool: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    pkit::PtcSource source;
    std::string error;
    if (!pkit::CompilePtcText(text.str(), source, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // `shapes` runs parallel to the images, and each inner list to that image's frames. Names are
    // checked here because PaintShape throws on an unknown one.
    for (size_t i = 0; i < source.shapes.size(); ++i)
        for (const std::string& shape : source.shapes[i])
            if (!ptc_tool::KnownShape(shape)) {
                std::cerr << argv[1] << ": image " << source.file.images[i].file << ": unknown shape \"" << shape << "\"\n";
                return 1;
            }

    std::vector<uint8_t> bytes;
    if (!pkit::WritePtc(source.file, bytes, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    fs::path output(argv[2]), images(argv[3]);
    std::error_code ec;
    // A bare file name has an empty parent path, so the current folder stands in for it. A folder
    // that could not be made shows up as a failed write in ReplaceFile.
    fs::create_directories(output.parent_path().empty() ? fs::path(".") : output.parent_path(), ec);
    fs::create_directories(images, ec);
    if (!ReplaceFile(output, bytes))
        return 1;

    for (size_t i = 0; i < source.file.images.size(); ++i) {
        const pkit::PtcImage& img = source.file.images[i];
        // Transparent white, so filtering at frame edges never darkens a sprite.
        std::vector<uint8_t> rgba(size_t(img.width) * img.height * 4, 255);
        // Alpha is the fourth byte of a pixel, so the loop visits bytes 3, 7, 11 and so on.
        for (size_t p = 3; p < rgba.size(); p += 4)
            rgba[p] = 0;
        for (size_t f = 0; f < img.frames.size(); ++f) {
            const pkit::PtcFrame& fr = img.frames[f];
            ptc_tool::PaintShape(source.shapes[i][f], rgba, img.width, fr.x, fr.y, fr.width, fr.height);
        }
        std::vector<uint8_t> png;
        if (!EncodePng(rgba, img.width, img.height, png)) {
            std::cerr << "ptc_tool: cannot encode " << img.file << "\n";
            return 1;
        }
        if (!ReplaceFile(images / img.file, png))
            return 1;
    }
    return 0;
}
