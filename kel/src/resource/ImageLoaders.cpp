// Image readers: every size taken from a header is checked against the bytes the stream still holds and
// against the largest texture before anything is decoded.
#include "resource/ImageLoaders.h"

#include "core/Log.h"
#include "resource/ResourceData.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace kel {

namespace {

const char* NameOf(ResourceData* stream) { return stream ? stream->GetName() : "(null)"; }

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

// Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int. The bytes 7c 00 00 00 give 124.
uint32_t Le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Bytes from the stream's position to its end; 0 when the position is unknown or past the end.
uint64_t BytesLeft(ResourceData* stream)
{
    // The subtraction is signed, so a position past the end gives a negative number instead of a
    // huge unsigned one. After the 18 header bytes of a 1000-byte TGA file the result is 982.
    long long position = stream->Tell();
    long long left = static_cast<long long>(stream->GetSize()) - position;
    return position < 0 || left < 0 ? 0 : static_cast<uint64_t>(left);
}

// Number of mip levels a chain down to 1 x 1 can have.
int FullMipChain(uint32_t width, uint32_t height)
{
    uint32_t largest = width > height ? width : height;
    int levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

// ---------------------------------------------------------------------------------------------- TGA

TGAImage::TGAImage(ResourceData* stream)
{
    unsigned char header[18];
    if (!stream || stream->Seek(0, 0) != 0 || !stream->ReadBytes(header, sizeof(header))) {
        Log::instance().error("TGAImage::TGAImage() TGA file '%s' header error.\n", NameOf(stream));
        return;
    }
    const uint32_t idLength = header[0];
    const uint32_t colourMapType = header[1];
    const uint32_t imageType = header[2];
    const uint32_t colourMapLength = Le16(header + 5);
    const uint32_t colourMapEntryBits = header[7];
    const uint32_t w = Le16(header + 12);
    const uint32_t h = Le16(header + 14);
    const uint32_t bits = header[16];
    if (imageType != 2 || w == 0 || h == 0 || (bits != 24 && bits != 32)) {
        Log::instance().error(
            "TGAImage::TGAImage() Wrong TGA file '%s', only 24 and 32 not RLE compressed image supported.\n",
            NameOf(stream));
        return;
    }
    const uint32_t bpp = bits / 8;
    // A true-colour file may still carry an ID and a colour map ahead of the pixels. An ID of 10
    // bytes and 256 map entries of 24 bits give 10 + 256 * 3 = 778 bytes to skip. The largest
    // possible value, 255 + 65535 * 32 = 2097375, fits the int passed to Seek.
    const uint64_t skip = idLength + (colourMapType == 1 ? uint64_t(colourMapLength) * ((colourMapEntryBits + 7) / 8) : 0);
    const uint64_t pixelBytes = uint64_t(w) * h * bpp;
    // The stream stands just behind the header here. A size the file cannot hold is reported as a
    // short file; only one it does hold is checked against the texture limits.
    const bool fits = skip + pixelBytes <= BytesLeft(stream);
    if (fits && !ImageFitsLimits("TGAImage::TGAImage()", NameOf(stream), w, h, 0, pixelBytes))
        return;
    if (!fits || (skip && stream->Seek(static_cast<int>(skip), 1) < 0) || !AllocatePixels(pixelBytes) ||
        !stream->ReadBytes(pixels, dataSize)) {
        Clear();
        Log::instance().error("TGAImage::TGAImage() Can not read TGA file '%s', Unexcpected end of file.\n",
                              NameOf(stream));
        return;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    bytesPerPixel = static_cast<uint16_t>(bpp);
    format = bpp == 3 ? IMAGE_FORMAT_BGR : IMAGE_FORMAT_BGRA;
    loaded = true;
}

// ---------------------------------------------------------------------------------------------- DDS

namespace {

constexpr uint32_t kDdsCaps = 0x1;
constexpr uint32_t kDdsPixelFormat = 0x1000;
constexpr uint32_t kDdsDepth = 0x800000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;

// Bytes of the DXT levels the header declares, or UINT64_MAX once they pass limit.
uint64_t DxtChainBytes(uint32_t w, uint32_t h, uint32_t slices, int levels, uint32_t blockBytes, uint64_t limit)
{
    uint64_t total = 0;
    for (int level = 0; level < levels; ++level) {
        uint64_t lw = (w >> level) ? (w >> level) : 1;
        uint64_t lh = (h >> level) ? (h >> level) : 1;
        uint64_t ld = (slices >> level) ? (slices >> level) : 1;
        // Blocks cover 4 x 4 pixels and a part of one takes a whole block. A 10 x 6 DXT1 image of
        // 8-byte blocks takes 3 * 2 * 8 = 48 bytes, its 5 x 3 level 16 and its 2 x 1 level 8, so
        // three levels of one slice total 72.
        uint64_t bytes = ((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes; // at most 2^62
        // A level has at least one block, so bytes is never 0 in the division. The division comes
        // before the product so that bytes * ld is formed only when it is within limit and cannot
        // overflow.
        if (bytes > limit || ld > limit / bytes || total + bytes * ld > limit)
            return UINT64_MAX;
        total += bytes * ld;
    }
    return total;
}

} // namespace

DDSImage::DDSImage(ResourceData* stream)
{
    unsigned char header[128];
    bool read = stream && stream->Seek(0, 0) == 0 && stream->ReadBytes(header, sizeof(header));
    // Sides above INT_MAX are refused because the record keeps them as int and because the 2^62
    // bound in DxtChainBytes relies on it. A depth is held to that only when the depth flag says
    // it counts.
    if (!read || std::memcmp(header, "DDS ", 4) != 0 || Le32(header + 4) != 124 ||
        (Le32(header + 8) & (kDdsCaps | kDdsPixelFormat)) != (kDdsCaps | kDdsPixelFormat) || Le32(header + 12) == 0 ||
        Le32(header + 16) == 0 || Le32(header + 12) > INT_MAX || Le32(header + 16) > INT_MAX ||
        ((Le32(header + 8) & kDdsDepth) && Le32(header + 24) > INT_MAX)) {
        Log::instance().error("DDSImage::DDSImage() Invalid DDS file '%s'.\n", NameOf(stream));
        return;
    }
    const uint32_t flags = Le32(header + 8);
    const uint32_t h = Le32(header + 12);
    const uint32_t w = Le32(header + 16);
    const uint32_t d = Le32(header + 24);
    const uint32_t mips = Le32(header + 28);
    const uint32_t pixelFlags = Le32(header + 80);
    const unsigned char* fourCC = header + 84;
    const uint32_t bits = Le32(header + 88);
    const uint32_t red = Le32(header + 92), green = Le32(header + 96), blue = Le32(header + 100);
    const uint32_t alpha = Le32(header + 104);
    const uint32_t slices = (flags & kDdsDepth) && d > 0 ? d : 1;
    // Levels beyond a full chain cannot exist; the record never claims more than that.
    const int maxLevels = FullMipChain(w, h);
    // A count of 0 stays 0 in the record, while the size check below takes it as one level. The
    // cap also keeps the shifts in DxtChainBytes valid: the longest side allowed gives 31 levels,
    // so a shift of at most 30.
    const int mipLevels = mips > static_cast<uint32_t>(maxLevels) ? maxLevels : static_cast<int>(mips);
    const uint64_t left = BytesLeft(stream);

    int dxtFormat = IMAGE_FORMAT_NONE;
    if (pixelFlags & kPixelFourCC) {
        if (std::memcmp(fourCC, "DXT1", 4) == 0)
            dxtFormat = IMAGE_FORMAT_DXT1;
        else if (std::memcmp(fourCC, "DXT3", 4) == 0)
            dxtFormat = IMAGE_FORMAT_DXT3;
        else if (std::memcmp(fourCC, "DXT5", 4) == 0)
            dxtFormat = IMAGE_FORMAT_DXT5;
    }
    if (dxtFormat != IMAGE_FORMAT_NONE) {
        const uint32_t blockBytes = dxtFormat == IMAGE_FORMAT_DXT1 ? 8 : 16;
        if (DxtChainBytes(w, h, slices, mipLevels > 0 ? mipLevels : 1, blockBytes, left) > left) {
            Log::instance().error("DDSImage::DDSImage() DDS file '%s' is shorter than its header declares.\n",
                                  NameOf(stream));
            return;
        }
        // The check takes left rather than the chain's size, because the whole rest of the file is
        // copied into the buffer, including what follows the first chain, such as the other faces
        // of a cube map.
        if (!ImageFitsLimits("DDSImage::DDSImage()", NameOf(stream), w, h, slices > 1 ? slices : 0, left))
            return;
        if (!AllocatePixels(left) || !stream->ReadBytes(pixels, dataSize)) {
            Clear();
            Log::instance().error("DDSImage::DDSImage() DDS file '%s' is shorter than its header declares.\n",
                                  NameOf(stream));
            return;
        }
        // Here bytesPerPixel is not a storage size, as a block of 8 or 16 bytes holds 16 pixels;
        // dataSize gives the real length.
        bytesPerPixel = dxtFormat == IMAGE_FORMAT_DXT1 ? 3 : 4;
        format = dxtFormat;
    } else {
        uint32_t bpp = 0;
        const bool rgb = (pixelFlags & kPixelRgb) != 0, withAlpha = (pixelFlags & kPixelAlpha) != 0;
        if (!(pixelFlags & kPixelFourCC)) {
            // The masks must match exactly because the copy loop relies on the byte order they
            // imply: in a little-endian pixel the mask 0xff0000 puts red in the third byte, so the
            // file holds blue, green, red.
            if (rgb && withAlpha && bits == 32 && red == 0xff0000 && green == 0xff00 && blue == 0xff &&
                alpha == 0xff000000u)
                bpp = 4;
            else if (rgb && !withAlpha && bits == 24 && red == 0xff0000 && green == 0xff00 && blue == 0xff)
                bpp = 3;
            else if (bits == 8 && alpha == 0xff)
                bpp = 1;
        }
        if (bpp == 0) {
            Log::instance().error("DDSImage::DDSImage() Unsupported format of DDS file '%s'.\n", NameOf(stream));
            return;
        }
        const uint64_t rowBytes = uint64_t(w) * bpp;
        // The file's rows are taken as padded to a multiple of 4 bytes: 5 pixels of 3 bytes are 15
        // bytes, stored as 16.
        const uint64_t storedRow = (rowBytes + 3) & ~uint64_t(3);
        const uint64_t rows = uint64_t(slices) * h;
        // Dividing avoids the product rows * storedRow, which could pass 64 bits, as rows alone
        // can reach nearly 2^62. storedRow is at least 4, since w is not 0.
        if (rows > left / storedRow) {
            Log::instance().error("DDSImage::DDSImage() DDS file '%s' is shorter than its header declares.\n",
                                  NameOf(stream));
            return;
        }
        if (!ImageFitsLimits("DDSImage::DDSImage()", NameOf(stream), w, h, slices > 1 ? slices : 0, rows * rowBytes))
            return;
        unsigned char* row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(storedRow)));
        bool ok = row && AllocatePixels(rows * rowBytes);
        for (uint64_t r = 0; ok && r < rows; ++r) {
            ok = stream->ReadBytes(row, static_cast<int>(storedRow));
            unsigned char* out = pixels + r * rowBytes;
            if (ok && bpp == 1) {
                std::memcpy(out, row, static_cast<size_t>(rowBytes));
            } else if (ok) {
                for (uint32_t x = 0; x < w; ++x) {
                    const unsigned char* in = row + uint64_t(x) * bpp;
                    unsigned char* px = out + uint64_t(x) * bpp;
                    // Red and blue change places, so the record holds red first; alpha keeps its
                    // place. A pixel stored as 10 20 30 becomes 30 20 10.
                    px[0] = in[2];
                    px[1] = in[1];
                    px[2] = in[0];
                    if (bpp == 4)
                        px[3] = in[3];
                }
            }
        }
        std::free(row);
        if (!ok) {
            Clear();
            Log::instance().error("DDSImage::DDSImage() DDS file '%s' is shorter than its header declares.\n",
                                  NameOf(stream));
            return;
        }
        bytesPerPixel = static_cast<uint16_t>(bpp);
        // The format stays NONE for a loaded uncompressed image, and bytesPerPixel of 1, 3 or 4
        // tells the layouts apart, so NONE alone does not mean failure.
        format = IMAGE_FORMAT_NONE;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    depth = d > INT_MAX ? 0 : static_cast<int>(d);
    mipCount = mipLevels;
    loaded = true;
}

// ---------------------------------------------------------------------------------------------- PNG

namespace {

// Carries the results and allocations of DecodePng out to the constructor, even when libpng jumps
// out of it. libpng also gets its address as the error pointer, so the callbacks can name the
// file.
struct PngDecode {
    ResourceData* stream;
    const char* name;
    int width;
    int height;
    int channels;
    int colourType;
    unsigned char* pixels; // malloc'ed; freed by the caller on failure
    png_bytep* rows;
    bool unsupported;
};

void PngError(png_structp png, png_const_charp message)
{
    PngDecode* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    Log::instance().error("PNGImage::PNGImage() PNG file '%s' error: %s\n", decode ? decode->name : "",
                          message ? message : "");
    png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message)
{
    PngDecode* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    Log::instance().warning("PNGImage::PNGImage() PNG warning for '%s': %s\n", decode ? decode->name : "",
                            message ? message : "");
}

// The part that libpng may leave through longjmp: only plain data lives in this frame, and everything
// allocated is reachable from decode so the caller can free it.
bool DecodePng(png_structp png, png_infop info, PngDecode* decode)
{
    // A libpng error anywhere below comes back here with a nonzero value. Nothing is freed at this
    // point; the constructor releases the libpng structures, the rows and the pixels.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, decode->stream, PNGImage::ReadData);
    png_read_info(png, info);
    // The transforms have to be set between reading the header and png_read_update_info. They cut
    // 16-bit samples to 8, widen grey below 8 bits, and turn a palette into RGB and a transparency
    // chunk into an alpha channel.
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // From here the getters describe the transformed rows, not the file's: a palette image with
    // transparency reports RGB_ALPHA and 4 channels.
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const int colourType = png_get_color_type(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB &&
        colourType != PNG_COLOR_TYPE_GRAY_ALPHA && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        decode->unsupported = true;
        return false;
    }
    const uint64_t total = uint64_t(rowBytes) * h;
    // A row length of exactly w * channels shows one byte per channel and no padding, which the
    // record relies on. The INT_MAX test keeps the total within dataSize; a 100 x 50 RGBA image
    // has rows of 400 bytes and a total of 20000.
    if (rowBytes != uint64_t(w) * channels || total > static_cast<uint64_t>(INT_MAX) || w > INT_MAX || h > INT_MAX) {
        Log::instance().error("PNGImage::PNGImage() PNG file '%s' is too large (%u x %u)\n", decode->name, w, h);
        return false;
    }
    if (!ImageFitsLimits("PNGImage::PNGImage()", decode->name, w, h, 0, total))
        return false;
    decode->pixels = static_cast<unsigned char*>(std::malloc(total ? static_cast<size_t>(total) : 1));
    decode->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (h ? h : 1)));
    if (!decode->pixels || !decode->rows) {
        Log::instance().error("PNGImage::PNGImage() Out of memory for '%s'\n", decode->name);
        return false;
    }
    // The row pointers all point into the one pixel block, so png_read_image fills it top row
    // first without a further copy, going over it several times when the file is interlaced.
    for (png_uint_32 y = 0; y < h; ++y)
        decode->rows[y] = decode->pixels + uint64_t(y) * rowBytes;
    png_read_image(png, decode->rows);
    png_read_end(png, nullptr);
    decode->width = static_cast<int>(w);
    decode->height = static_cast<int>(h);
    decode->channels = channels;
    decode->colourType = colourType;
    return true;
}

} // namespace

// This libpng read callback has no return value to report a short read with, so it reports through
// png_error, which jumps to DecodePng by way of PngError and does not come back.
void PNGImage::ReadData(png_struct_def* png, unsigned char* destination, size_t count)
{
    ResourceData* stream = png ? static_cast<ResourceData*>(png_get_io_ptr(png)) : nullptr;
    if (!png || !stream) {
        Log::instance().error("PNGImage::ReadData() PNG data can not be readed. End of  file reached\n");
        if (png)
            png_error(png, "no input");
        return;
    }
    if (count > static_cast<size_t>(INT_MAX) || !stream->ReadBytes(destination, static_cast<int>(count))) {
        Log::instance().error("PNGImage::ReadData() PNG data can not be readed. End of  file reached\n");
        png_error(png, "read error");
    }
}

// Unlike the TGA and DDS readers this one does not seek, so the stream has to stand at the PNG
// signature.
PNGImage::PNGImage(ResourceData* stream)
{
    name = stream ? stream->GetName() : "";
    PngDecode decode = {stream, name.c_str(), 0, 0, 0, 0, nullptr, nullptr, false};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, PngError, PngWarning);
    if (!png) {
        Log::instance().error("PNGImage::PNGImage() PNG initialization error. Can't create read structure\n");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Log::instance().error("PNGImage::PNGImage() PNG initialization error. Can't create info structure\n");
        return;
    }
    bool ok = stream && DecodePng(png, info, &decode);
    png_destroy_read_struct(&png, &info, nullptr);
    // libpng does not own the row table or the pixels, so they are released apart from its
    // structures: the table in either case, the pixels only on failure, since otherwise they pass
    // to the record.
    std::free(decode.rows);
    if (!ok) {
        std::free(decode.pixels);
        Clear();
        if (decode.unsupported)
            Log::instance().error("PNGImage::PNGImage() Color type of PNG file '%s' not supported\n", name.c_str());
        else if (!stream)
            Log::instance().error("PNGImage::ReadData() PNG data can not be readed. End of  file reached\n");
        return;
    }
    pixels = decode.pixels;
    width = decode.width;
    height = decode.height;
    bytesPerPixel = static_cast<uint16_t>(decode.channels);
    dataSize = width * height * decode.channels;
    switch (decode.colourType) {
    case PNG_COLOR_TYPE_GRAY: format = IMAGE_FORMAT_GREY; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: format = IMAGE_FORMAT_GREY_ALPHA; break;
    case PNG_COLOR_TYPE_RGB: format = IMAGE_FORMAT_RGB; break;
    default: format = IMAGE_FORMAT_RGBA; break;
    }
    loaded = true;
}

// --------------------------------------------------------------------------------------------- JPEG

namespace {

// base has to stay the first member: the library knows only a pointer to it, and JpegErrorExit
// casts that pointer back to the whole struct to reach jump.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// The library's fatal errors must not return into it: log its message, then leave the decode.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

struct JpegDecode {
    const char* name;
    int width;
    int height;
    unsigned char* pixels; // malloc'ed; freed by the caller on failure
};

// Only plain data in this frame, so leaving it through longjmp skips no destructor.
bool DecodeJpeg(const unsigned char* content, unsigned long size, JpegDecode* decode)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // Zeroed first so that jpeg_destroy_decompress finds null pointers if creation itself fails
    // and jumps.
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&errors.base);
    // jpeg_std_error fills in all the handlers, so the two replacements have to follow it. The
    // default error_exit would end the process.
    errors.base.error_exit = JpegErrorExit;
    errors.base.output_message = JPGImage::OutputMessage;
    info.client_data = const_cast<char*>(decode->name);
    // Set before the first library call that can fail. The pixels may already be allocated when
    // control returns here; decode keeps them for the caller to free.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, content, size);
    jpeg_read_header(&info, TRUE);
    // Grey converts to RGB in the library; CMYK and YCCK have no conversion to RGB there.
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB) {
        Log::instance().error("JPGImage::JPGImage() Colour space of Jpeg '%s' not supported (%d components); only "
                              "colour and grey images are read.\n",
                              decode->name, info.num_components);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The header's size is checked before the library sets up its buffers, which follow that claim.
    if (!ImageFitsLimits("JPGImage::JPGImage()", decode->name, info.image_width, info.image_height, 0,
                         uint64_t(info.image_width) * info.image_height * 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // jpeg_read_header picks a default output colour space, so this choice has to come after it
    // and before jpeg_start_decompress.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const uint64_t rowBytes = uint64_t(info.output_width) * info.output_components;
    const uint64_t total = rowBytes * info.output_height;
    if (info.output_components != 3 || total > static_cast<uint64_t>(INT_MAX) || total == 0) {
        Log::instance().error("JPGImage::JPGImage() Jpeg '%s' can not be read as RGB (%u x %u)\n", decode->name,
                              info.output_width, info.output_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    decode->pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)));
    if (!decode->pixels) {
        Log::instance().error("JPGImage::JPGImage() Out of memory for '%s'\n", decode->name);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library advances output_scanline with each row it delivers. A call that delivers none
    // would repeat without end, so it fails the decode.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decode->pixels + uint64_t(info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    decode->width = static_cast<int>(info.output_width);
    decode->height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

// Called by the library for warnings as well as fatal errors, so a message here does not by itself
// mean that the decode failed. client_data holds the file name DecodeJpeg put there.
void JPGImage::OutputMessage(jpeg_common_struct* info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    const char* name = static_cast<const char*>(info->client_data);
    Log::instance().error("JPGImage::OutputMessage() Jpeg loading error: %s in '%s'\n", message, name ? name : "");
}

JPGImage::JPGImage(ResourceData* stream)
{
    JpegDecode decode = {NameOf(stream), 0, 0, nullptr};
    const char* content = stream ? stream->data() : nullptr;
    bool ok = content && stream->GetSize() > 0 &&
              DecodeJpeg(reinterpret_cast<const unsigned char*>(content), static_cast<unsigned long>(stream->GetSize()),
                         &decode);
    if (!ok) {
        // The pixels still belong to decode at this point, so Clear, which frees only the record's
        // own buffer, would not reach them.
        std::free(decode.pixels);
        Clear();
        Log::instance().error("JPGImage::JPGImage() Jpeg file '%s' loading error.\n", NameOf(stream));
        return;
    }
    pixels = decode.pixels;
    width = decode.width;
    height = decode.height;
    bytesPerPixel = 3;
    dataSize = width * height * 3;
    format = IMAGE_FORMAT_RGB;
    loaded = true;
}

} // namespace kel
