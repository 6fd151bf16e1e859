// Checked decoders for the images the layer loads (DIB rows, PNG) and the resampler for cursors.
#include "win32/files.h"
#include "win32/ui_internal.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform_ui {

namespace {

    // Turns DIB and PNG bytes into 32-bit ARGB pixels with the top row first, and refuses input
    // whose sizes or offsets do not fit the buffer. DecodeBmpFile checks the file header and hands
    // the rest to DecodeDib, which also reads the icon form with its AND mask. ReadWholeFile
    // supplies the bytes, ScaleImage resamples a decoded image and SurfaceOf copies one into an
    // SDL surface. The decoders write their result only on success. A refusal for size also leaves
    // its reason in a per-thread string, which the decoders never clear themselves.
    constexpr uint32_t BI_RGB = 0;
    constexpr uint32_t BI_BITFIELDS = 3;
    constexpr uint32_t BI_ALPHABITFIELDS = 6;
    // Bitmaps use kMaxSide, icons and PNG images kMaxIconSide. The pixel cap is the tighter limit
    // for large bitmaps: at the full width of 16384, 2048 rows are the most that pass.
    constexpr int64_t kMaxSide = 16384;
    constexpr int64_t kMaxIconSide = 1024;
    constexpr uint64_t kMaxPixels = 32u * 1024u * 1024u;

    // U16 and U32 build the value byte by byte, lowest byte first, so p needs no alignment. The
    // caller must have checked that the bytes are there.
    uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    uint32_t U32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
            | (static_cast<uint32_t>(p[3]) << 24);
    }

    // One colour channel of a 16 or 32 bit pixel: its mask, the position of the lowest set bit and
    // the length of the run of ones from there. A zero mask means the pixel has no such channel.
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        int bits = 0;
    };

    // For the mask 0x03E0 the first loop stops at shift 5 and the second counts 5 bits. A zero
    // mask has to leave early, as the first loop would find no set bit to stop at.
    Channel MakeChannel(uint32_t mask)
    {
        Channel c;
        c.mask = mask;
        if (!mask)
            return c;
        while (!((mask >> c.shift) & 1))
            ++c.shift;
        uint32_t rest = mask >> c.shift;
        while (c.bits < 32 && ((rest >> c.bits) & 1))
            ++c.bits;
        return c;
    }

    // Brings a channel to 0..255. Wider channels keep their top 8 bits; narrower ones are scaled
    // with rounding, so 16 in a 5-bit channel gives (16 * 255 + 15) / 31 = 132. An absent channel
    // answers missing: callers pass 0xFF for alpha and 0 for colours.
    uint32_t Extract(uint32_t value, const Channel& c, uint32_t missing)
    {
        if (!c.mask)
            return missing;
        uint32_t v = (value & c.mask) >> c.shift;
        if (c.bits >= 8)
            return (v >> (c.bits - 8)) & 0xFF;
        uint32_t max = (1u << c.bits) - 1;
        return (v * 255 + max / 2) / max;
    }

} // namespace

namespace {

// Per thread, so a refusal on one thread does not replace the reason another is about to read.
thread_local std::string g_refusal;

} // namespace

void NoteImageRefusal(const std::string& why) { g_refusal = why; }

// The pointer is good only until the next NoteImageRefusal on the same thread.
const char* ImageRefusal() { return g_refusal.c_str(); }

// data starts at the info header, not at the file header, and bitsOffset counts from there;
// SIZE_MAX means the rows follow the colour table directly. out is left untouched when the answer
// is false.
bool DecodeDib(const uint8_t* data, size_t size, size_t bitsOffset, bool icon, Dib& out)
{
    // 12 bytes is the smallest header, so its fields can be read without another check.
    if (!data || size < 12)
        return false;
    uint32_t headerSize = U32(data);
    int64_t width = 0, height = 0;
    unsigned planes = 0, bpp = 0;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    // A colour table entry is blue, green, red and a spare byte; the 12-byte header's table leaves
    // out the spare byte.
    size_t entrySize = 4;
    if (headerSize == 12) {
        width = U16(data + 4);
        height = U16(data + 6);
        planes = U16(data + 8);
        bpp = U16(data + 10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        // Kept in 64 bits so that negating the lowest 32-bit height below cannot overflow.
        width = static_cast<int32_t>(U32(data + 4));
        height = static_cast<int32_t>(U32(data + 8));
        planes = U16(data + 12);
        bpp = U16(data + 14);
        compression = U32(data + 16);
        colorsUsed = U32(data + 32);
    } else {
        return false;
    }
    if (planes > 1 || width <= 0 || height == 0)
        return false;
    bool topDown = height < 0;
    int64_t rows = topDown ? -height : height;
    // An icon's stored height counts the colour rows and the AND mask rows together: a 32 x 32
    // icon says 64. An odd height cannot be halved and is refused.
    if (icon) {
        if (topDown || rows % 2 != 0)
            return false;
        rows /= 2;
    }
    int64_t maxSide = icon ? kMaxIconSide : kMaxSide;
    // Tested before any pixel memory is taken. The sides come first, so the product is only formed
    // from small numbers.
    if (width > maxSide || rows > maxSide || static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > kMaxPixels) {
        NoteImageRefusal(std::to_string(width) + " x " + std::to_string(rows) + " pixels is larger than an image may be ("
            + std::to_string(maxSide) + " a side, " + std::to_string(kMaxPixels) + " pixels)");
        return false;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (headerSize == 12 && bpp == 16)
        return false;

    Channel r, g, b, a;
    size_t maskBytes = 0;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        if (bpp != 16 && bpp != 32)
            return false;
        const uint8_t* masks = nullptr;
        bool withAlpha = compression == BI_ALPHABITFIELDS;
        // Headers of 52 bytes or more hold the masks at byte 40; shorter ones are followed by
        // them. maskBytes counts only mask bytes lying between the header and the colour table,
        // because the table's place is worked out from it.
        if (headerSize >= 52) {
            masks = data + 40;
            if (withAlpha && headerSize < 56) {
                // A header too short for the alpha mask: it follows at bytes 52..55, before any colour table.
                maskBytes = 56 - headerSize;
                if (56 > static_cast<uint64_t>(size))
                    return false;
            }
            withAlpha = withAlpha || headerSize >= 56;
        } else {
            maskBytes = withAlpha ? 16 : 12;
            if (headerSize + maskBytes > size)
                return false;
            masks = data + headerSize;
        }
        r = MakeChannel(U32(masks));
        g = MakeChannel(U32(masks + 4));
        b = MakeChannel(U32(masks + 8));
        if (withAlpha)
            a = MakeChannel(U32(masks + 12));
    } else if (compression == BI_RGB) {
        if (bpp == 16) {
            // Without masks, 16-bit pixels have 5 bits for each colour and the top bit is ignored.
            r = MakeChannel(0x7C00), g = MakeChannel(0x03E0), b = MakeChannel(0x001F);
        } else if (bpp == 32) {
            r = MakeChannel(0x00FF0000), g = MakeChannel(0x0000FF00), b = MakeChannel(0x000000FF);
            a = MakeChannel(0xFF000000);
        }
    } else {
        return false; // run-length, JPEG and PNG bitmaps are not read
    }

    uint64_t entries = 0;
    if (bpp <= 8) {
        // A count of zero means a full table, such as 16 entries at 4 bits. A larger count than
        // the index can reach is refused.
        uint64_t max = 1ull << bpp;
        entries = colorsUsed ? colorsUsed : max;
        if (entries > max)
            return false;
    } else if (colorsUsed > 65536) {
        return false;
    } else {
        entries = colorsUsed; // an optional table before the rows
    }
    uint64_t paletteOffset = static_cast<uint64_t>(headerSize) + maskBytes;
    // With a 40-byte header and a full 8-bit table this is 40 + 256 * 4 = 1064.
    uint64_t after = paletteOffset + entries * entrySize;
    if (after > size)
        return false;
    uint64_t offset = bitsOffset == SIZE_MAX ? after : bitsOffset;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which take 8 words or 32
    // bytes.
    uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    uint64_t imageBytes = stride * static_cast<uint64_t>(rows);
    // offset is compared with size first, so size - offset cannot wrap round.
    if (offset < headerSize || offset > size || imageBytes > size - offset)
        return false;
    // The AND mask has one bit a pixel, is padded the same way and follows the colour rows. Only
    // 32-bit icons may lack it, since they can carry their own alpha.
    uint64_t andStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    uint64_t andOffset = offset + imageBytes;
    bool hasAnd = icon && andStride * static_cast<uint64_t>(rows) <= size - andOffset;
    if (icon && !hasAnd && bpp != 32)
        return false;

    const uint8_t* palette = data + paletteOffset;
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(rows);
    image.pixels.assign(static_cast<size_t>(width * rows), 0);
    bool anyAlpha = false;
    for (int64_t y = 0; y < rows; ++y) {
        // Output row 0 is the top of the picture, which a bottom-up file stores last.
        int64_t sourceRow = topDown ? y : rows - 1 - y;
        const uint8_t* line = data + offset + static_cast<uint64_t>(sourceRow) * stride;
        uint32_t* dest = image.pixels.data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t argb = 0;
            if (bpp <= 8) {
                uint64_t bit = static_cast<uint64_t>(x) * bpp;
                // Pixels are packed from the high bits down. At 4 bits, pixel 0 shifts by 4 and
                // takes the high half of byte 0; pixel 1 shifts by 0 and takes the low half.
                unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index < entries) {
                    const uint8_t* e = palette + index * entrySize;
                    argb
                        = 0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
                } else {
                    argb = 0xFF000000u; // an index past the table shows black
                }
            } else if (bpp == 24) {
                const uint8_t* p = line + x * 3;
                argb = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                uint32_t v = bpp == 16 ? U16(line + x * 2) : U32(line + x * 4);
                uint32_t alpha = Extract(v, a, 0xFF);
                // An alpha channel that is zero throughout is taken as unused; keeping it would
                // make the whole icon invisible.
                if (a.mask && alpha)
                    anyAlpha = true;
                argb = (alpha << 24) | (Extract(v, r, 0) << 16) | (Extract(v, g, 0) << 8) | Extract(v, b, 0);
            }
            dest[x] = argb;
        }
    }
    // Alpha: icons with real alpha keep it; others take it from the AND mask; bitmaps are opaque.
    bool keepAlpha = icon && bpp == 32 && anyAlpha;
    for (int64_t y = 0; y < rows; ++y) {
        uint32_t* dest = image.pixels.data() + y * width;
        // Mask rows are read bottom-up without a test of the order, as top-down icons were refused
        // earlier.
        const uint8_t* mask = hasAnd ? data + andOffset + static_cast<uint64_t>(rows - 1 - y) * andStride : nullptr;
        for (int64_t x = 0; x < width; ++x) {
            if (keepAlpha)
                continue;
            uint32_t rgb = dest[x] & 0x00FFFFFFu;
            // A null mask counts as not transparent, so bitmaps come out opaque, and so does a
            // 32-bit icon with neither mask nor alpha.
            bool transparent = mask && ((mask[x / 8] >> (7 - x % 8)) & 1);
            if (!transparent)
                dest[x] = 0xFF000000u | rgb;
            else
                dest[x] = rgb ? 0xFF000000u : 0; // "inverted screen" pixels cannot be shown; black stays visible
        }
    }
    out.width = image.width;
    out.height = image.height;
    out.bitCount = static_cast<int>(bpp);
    out.topDown = topDown;
    // Counted from the info header, so for a BMP file it is 14 less than the offset in the file.
    out.bitsOffset = static_cast<size_t>(offset);
    out.stride = static_cast<size_t>(stride);
    out.image = std::move(image);
    return true;
}

bool DecodeBmpFile(const uint8_t* data, size_t size, Dib& out)
{
    // The 14-byte file header and the smallest info header must both be there.
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    uint32_t offBits = U32(data + 10);
    // The file counts its offset from its own start, DecodeDib from the info header: 1078 becomes
    // 1064. The test against 14 keeps the subtraction from wrapping.
    return offBits >= 14 && DecodeDib(data + 14, size - 14, offBits - 14, false, out);
}

// libpng first reads only the header, so the size is judged before any pixels are decoded. Each
// exit after a successful begin frees the png_image.
bool DecodePng(const uint8_t* data, size_t size, Image& out)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return false;
    if (png.width == 0 || png.height == 0 || png.width > kMaxIconSide || png.height > kMaxIconSide) {
        if (png.width && png.height)
            NoteImageRefusal(std::to_string(png.width) + " x " + std::to_string(png.height) +
                " pixels is larger than an image may be (" + std::to_string(kMaxIconSide) + " a side)");
        png_image_free(&png);
        return false;
    }
    // The bytes come as blue, green, red, alpha, which U32 turns into the ARGB value the other
    // code uses.
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = U32(bytes.data() + i * 4);
    png_image_free(&png);
    return true;
}

// Refuses anything but a regular file of at most limit bytes. The checks use the open descriptor,
// so they describe the very file that is read, and the size is known before memory is taken.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes, size_t limit)
{
    std::string path;
    if (!name || !platform::ResolvePath(name, path))
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done); // a file that shrank while read is taken as it is now
    return true;
}

// Each target pixel averages the source area it covers. Going from 3 pixels to 2, sx is 1.5, so
// target 0 takes source 0 with weight 1 and source 1 with weight 0.5. Sizes of zero or less give
// an empty image.
Image ScaleImage(const Image& source, int width, int height)
{
    if (width == source.width && height == source.height)
        return source;
    Image out;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    double sx = static_cast<double>(source.width) / width;
    double sy = static_cast<double>(source.height) / height;
    for (int y = 0; y < height; ++y) {
        double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = { 0, 0, 0, 0 };
            double area = 0;
            for (int yy = static_cast<int>(y0); yy < source.height && yy < y1; ++yy) {
                double wy = std::min(y1, yy + 1.0) - std::max(y0, static_cast<double>(yy));
                if (wy <= 0)
                    continue;
                for (int xx = static_cast<int>(x0); xx < source.width && xx < x1; ++xx) {
                    double wx = std::min(x1, xx + 1.0) - std::max(x0, static_cast<double>(xx));
                    if (wx <= 0)
                        continue;
                    uint32_t p = source.pixels[static_cast<size_t>(yy) * source.width + xx];
                    double weight = wx * wy;
                    double alpha = (p >> 24) / 255.0;
                    // Colours are weighted by alpha so that see-through pixels do not tint the
                    // edges. An opaque red pixel averaged with a transparent one stays full red
                    // and gets alpha 128.
                    sum[0] += weight * alpha * ((p >> 16) & 0xFF);
                    sum[1] += weight * alpha * ((p >> 8) & 0xFF);
                    sum[2] += weight * alpha * (p & 0xFF);
                    sum[3] += weight * alpha;
                    area += weight;
                }
            }
            uint32_t value = 0;
            // A fully transparent area stays 0, which also avoids dividing by a zero alpha sum.
            if (area > 0 && sum[3] > 0) {
                auto channel
                    = [&](double v) { return static_cast<uint32_t>(std::lround(std::min(255.0, v / sum[3]))); };
                uint32_t alpha = static_cast<uint32_t>(std::lround(std::min(255.0, 255.0 * sum[3] / area)));
                value = (alpha << 24) | (channel(sum[0]) << 16) | (channel(sum[1]) << 8) | channel(sum[2]);
            }
            out.pixels[static_cast<size_t>(y) * width + x] = value;
        }
    }
    return out;
}

// The caller owns the surface. Null means an empty image or a failure in SDL.
SDL_Surface* SurfaceOf(const Image& image)
{
    if (image.width <= 0 || image.height <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    // Copied row by row because the surface's pitch may be larger than width * 4.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
            image.pixels.data() + static_cast<size_t>(y) * image.width, static_cast<size_t>(image.width) * 4);
    return surface;
}

// A null name or one that is a real string gives an empty path; the integer id 5 with "ico" gives
// "store/resources/5.ico".
std::string ResourceFile(const void* name, const char* extension)
{
    if (!name || !IS_INTRESOURCE(name))
        return std::string();
    return "store/resources/" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) + "." + extension;
}

} // namespace platform_ui
