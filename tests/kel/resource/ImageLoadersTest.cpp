// Image readers on real files: every format of each reader, and malformed files that must give empty records.
#include "LogCapture.h"
#include "ResourceTestSupport.h"
#include "resource/ImageLoaders.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using kel::ImageData;
using kel::ResourceData;
using resource_test::Be32;
using resource_test::Fixture;
using resource_test::Le32;
using resource_test::Patch;
using resource_test::Slurp;
using resource_test::Spit;
using testing_support::LogCapture;

// Builds a Reader over the file and lets the stream die on return, so the record that comes back
// has to own all that the tests look at later. The open check is an EXPECT and does not stop the
// call: a file that can't be opened still reaches the Reader's constructor, with a failure naming
// the path.
template <typename Reader>
std::unique_ptr<Reader> Load(const std::string& path)
{
    std::unique_ptr<ResourceData> stream(ResourceData::OpenFile(path.c_str()));
    EXPECT_TRUE(stream->IsOpen()) << path;
    return std::make_unique<Reader>(stream.get());
}

// Copies exactly dataSize bytes, so comparing the result checks the length as well as the content.
// A record with null pixels gives an empty vector instead of pointer arithmetic on null.
std::vector<unsigned char> Pixels(const ImageData& image)
{
    return image.pixels ? std::vector<unsigned char>(image.pixels, image.pixels + image.dataSize)
                        : std::vector<unsigned char>();
}

// Uses EXPECT throughout, so a half-filled record reports each wrong field in one run. Width,
// height and size must be zero too: a refusal found after the header was read may not leave the
// claimed size behind.
void ExpectEmpty(const ImageData& image)
{
    EXPECT_FALSE(image.loaded);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.bytesPerPixel, 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.dataSize, 0);
}

// One row of a refusal table. The content is a std::string because headers hold zero bytes, which
// a plain C string would cut off.
struct BadFile {
    const char* label;
    std::string bytes;
    const char* message; // printf text before the name, checked with the file's name after it
};

// Gives each test its own temporary folder and deletes it with all its content afterwards, so
// tests can reuse file names such as "/bad.tga" without meeting each other's files.
class ImageLoadersTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = testing_support::MakeTempFolder("image-loaders"); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Each bad file is written to disk, read, and must log its message once and give an empty record.
    template <typename Reader>
    void ExpectRefused(const std::vector<BadFile>& cases, const char* extension)
    {
        for (const BadFile& c : cases) {
            SCOPED_TRACE(c.label);
            std::string path = folder_ + "/bad" + extension;
            Spit(path, c.bytes);
            // The readers log from their constructors, so the capture has to exist before Load. A
            // new one for each case keeps the count of 1 below from including the message of the
            // case before, which has the same path and often the same text.
            LogCapture cap;
            auto image = Load<Reader>(path);
            ExpectEmpty(*image);
            // The prefix ends just before the quoted path, as in "Wrong TGA file
            // '<folder>/bad.tga'". Naming the message, and not just checking for an empty record,
            // proves that the file failed at the intended check.
            EXPECT_EQ(cap.count(std::string(c.message) + "'" + path + "'"), 1) << cap.text();
        }
    }

    std::string folder_;
};

TEST_F(ImageLoadersTest, TgaKeepsFileOrderAndSkipsIdAndColourMap)
{
    auto bgr = Load<kel::TGAImage>(Fixture("bottom_up24.tga"));
    ASSERT_TRUE(bgr->loaded);
    EXPECT_EQ(bgr->width, 2);
    EXPECT_EQ(bgr->height, 2);
    EXPECT_EQ(bgr->bytesPerPixel, 3);
    // The reader reports the order of the channels in the format and leaves the bytes alone, so
    // code that uses the pixels must look at the format before taking the first byte for red.
    EXPECT_EQ(bgr->format, kel::IMAGE_FORMAT_BGR);
    // Bottom row first, B, G, R: exactly the file's bytes.
    EXPECT_EQ(Pixels(*bgr), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // A TGA record has no name, unlike a PNG record, which carries its path.
    EXPECT_TRUE(bgr->name.empty());

    auto bgra = Load<kel::TGAImage>(Fixture("colourmap32.tga"));
    ASSERT_TRUE(bgra->loaded);
    EXPECT_EQ(bgra->width, 2);
    EXPECT_EQ(bgra->height, 1);
    EXPECT_EQ(bgra->format, kel::IMAGE_FORMAT_BGRA);
    // 2 x 1 pixels of 4 bytes make 8. Were the reader to start right after the 18-byte header
    // without stepping over an ID or a colour map, these values would be shifted.
    EXPECT_EQ(Pixels(*bgra), (std::vector<unsigned char>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(ImageLoadersTest, MalformedTgaFilesAreRefused)
{
    const std::string good = Slurp(Fixture("bottom_up24.tga"));
    // Each message stands for one stage: a complete header with a type, depth or size that is not
    // accepted, a file shorter than the 18-byte header, and a header whose ID, colour map or
    // pixels need more bytes than the file has.
    const char* wrong = "TGAImage::TGAImage() Wrong TGA file ";
    const char* header = "TGAImage::TGAImage() TGA file ";
    const char* end = "TGAImage::TGAImage() Can not read TGA file ";
    // Offsets are those of the TGA header: 0 ID length, 1 colour map flag, 2 image type, 5 colour
    // map length and entry size, 12 width, 14 height, 16 bits a pixel. Zero bytes need
    // std::string(2, '\0'), as a literal would end at its first zero. 65535 x 65535 x 4 is
    // 17179344900, which does not fit in 32 bits, so the length check needs wider arithmetic. The
    // colour map case claims 65535 entries of 4 bytes, 262140 in all.
    ExpectRefused<kel::TGAImage>(
        {
            {"16 bits a pixel", Patch(good, 16, "\x10"), wrong},
            {"RLE true-colour", Patch(good, 2, "\x0a"), wrong},
            {"colour-mapped", Patch(good, 2, "\x01"), wrong},
            {"width 0", Patch(good, 12, std::string(2, '\0')), wrong},
            {"empty file", "", header},
            {"header cut short", good.substr(0, 17), header},
            {"pixels cut short", good.substr(0, good.size() - 1), end},
            {"65535 x 65535 x 4 on a tiny file", Patch(Patch(good, 12, "\xff\xff\xff\xff"), 16, "\x20"), end},
            {"colour map passes the end", Patch(Patch(good, 1, "\x01"), 5, "\xff\xff\x20"), end},
            {"image ID passes the end", Patch(good, 0, "\xff"), end},
        },
        ".tga");
}

TEST_F(ImageLoadersTest, DdsBlocksAreTheRestOfTheFile)
{
    auto dxt1 = Load<kel::DDSImage>(Fixture("dxt1.dds"));
    ASSERT_TRUE(dxt1->loaded);
    EXPECT_EQ(dxt1->format, kel::IMAGE_FORMAT_DXT1);
    EXPECT_EQ(dxt1->bytesPerPixel, 3);
    EXPECT_EQ(dxt1->width, 4);
    EXPECT_EQ(dxt1->height, 4);
    // A 4 x 4 image has levels of 4, 2 and 1 pixels a side. Each still takes one whole 8-byte DXT1
    // block, so the chain needs 3 x 8 = 24 bytes.
    EXPECT_EQ(dxt1->mipCount, 3);
    std::vector<unsigned char> rest;
    // The fixture's blocks are the bytes 0 to 23, so a wrong start offset or a lost level shows at
    // once.
    for (int i = 0; i < 24; ++i)
        rest.push_back(static_cast<unsigned char>(i));
    EXPECT_EQ(Pixels(*dxt1), rest);

    const std::string good = Slurp(Fixture("dxt1.dds"));
    const struct {
        const char* fourCC;
        int format;
    } others[] = {{"DXT3", kel::IMAGE_FORMAT_DXT3}, {"DXT5", kel::IMAGE_FORMAT_DXT5}};
    // DXT3 and DXT5 use 16-byte blocks, so the three levels of the fixture would need 48 bytes and
    // be refused. The mip count at offset 28 is therefore set to 1 along with the FourCC at offset
    // 84.
    for (const auto& c : others) {
        // One 16-byte level fits in the 24 bytes that follow the header.
        Spit(folder_ + "/other.dds", Patch(Patch(good, 84, c.fourCC), 28, Le32(1)));
        auto image = Load<kel::DDSImage>(folder_ + "/other.dds");
        EXPECT_TRUE(image->loaded) << c.fourCC;
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->bytesPerPixel, 4);
        // The level itself needs only 16 bytes, but the record keeps all 24 that follow the
        // header: dataSize is the rest of the file, not the computed size.
        EXPECT_EQ(image->dataSize, 24);
    }

    // A mip count beyond a full chain is cut to the chain that can exist.
    Spit(folder_ + "/mips.dds", Patch(good, 28, Le32(100)));
    // The cut has to come before the length check. A hundred levels of at least 8 bytes would need
    // 800 and fail on 24, while the three real levels fit exactly.
    auto clamped = Load<kel::DDSImage>(folder_ + "/mips.dds");
    EXPECT_TRUE(clamped->loaded);
    EXPECT_EQ(clamped->mipCount, 3);
}

TEST_F(ImageLoadersTest, UncompressedDdsRowsLoseTheirPaddingAndTurnToRgb)
{
    auto bgra = Load<kel::DDSImage>(Fixture("bgra32.dds"));
    ASSERT_TRUE(bgra->loaded);
    // Uncompressed DDS data reports no format, even though its bytes are now in R, G, B order; the
    // channel count has to be taken from bytesPerPixel.
    EXPECT_EQ(bgra->format, kel::IMAGE_FORMAT_NONE);
    EXPECT_EQ(bgra->bytesPerPixel, 4);
    EXPECT_EQ(bgra->width, 3);
    EXPECT_EQ(bgra->height, 2);
    // The first pixel is stored as 0, 1, 2, 3 in B, G, R, A order and comes out as 2, 1, 0, 3: red
    // and blue change places and alpha stays.
    EXPECT_EQ(Pixels(*bgra), (std::vector<unsigned char>{2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
                                                         14, 13, 12, 15, 18, 17, 16, 19, 22, 21, 20, 23}));

    auto bgr = Load<kel::DDSImage>(Fixture("bgr24.dds"));
    ASSERT_TRUE(bgr->loaded);
    EXPECT_EQ(bgr->bytesPerPixel, 3);
    // Rows of 3 pixels take 9 bytes, which is no multiple of 4. The second row starts with 11, 10,
    // 9 straight after 8, 7, 6, so no filler is left between them and the record holds 3 x 2 x 3 =
    // 18 bytes.
    EXPECT_EQ(Pixels(*bgr), (std::vector<unsigned char>{2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17, 16, 15}));

    auto alpha = Load<kel::DDSImage>(Fixture("alpha8.dds"));
    ASSERT_TRUE(alpha->loaded);
    EXPECT_EQ(alpha->bytesPerPixel, 1);
    // With one channel there is nothing to swap, and 3 x 2 values remain once the row filler is
    // gone.
    EXPECT_EQ(Pixels(*alpha), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ImageLoadersTest, MalformedDdsFilesAreRefused)
{
    const std::string dxt = Slurp(Fixture("dxt1.dds"));
    const std::string bgra = Slurp(Fixture("bgra32.dds"));
    const std::string bgr = Slurp(Fixture("bgr24.dds"));
    const std::string alpha = Slurp(Fixture("alpha8.dds"));
    // Again one message for each stage: magic, header or size not valid, then a pixel layout that
    // is not handled, then fewer bytes than the header's size calls for.
    const char* invalid = "DDSImage::DDSImage() Invalid DDS file ";
    const char* unsupported = "DDSImage::DDSImage() Unsupported format of DDS file ";
    const char* shorter = "DDSImage::DDSImage() DDS file ";
    // Offsets count from the start of the file, magic included: 8 flags, 12 height, 16 width, 24
    // depth, 28 mip count, 84 FourCC, 88 bits a pixel, 92 to 104 the channel masks; data starts at
    // 128. Flags 0x801007 add the depth bit, without which the slice count would not matter. The
    // huge cases are about overflow: 3 x 2 x 4 bytes times 2^31-1 slices is 51539607528, and 4096
    // x 4096 in DXT1 needs 8388608 bytes for its first level alone.
    ExpectRefused<kel::DDSImage>(
        {
            {"wrong magic", Patch(dxt, 0, "DDS_"), invalid},
            {"wrong header size", Patch(dxt, 4, Le32(100)), invalid},
            {"no pixel-format flag", Patch(dxt, 8, Le32(0x7)), invalid},
            {"header cut short", dxt.substr(0, 100), invalid},
            {"width 0", Patch(dxt, 16, Le32(0)), invalid},
            {"height above 2^31", Patch(bgra, 12, Le32(0x80000000u)), invalid},
            {"unknown FourCC", Patch(dxt, 84, "DXT2"), unsupported},
            {"BGR with swapped masks", Patch(Patch(bgr, 92, Le32(0xff)), 100, Le32(0xff0000)), unsupported},
            {"8 bits with another alpha mask", Patch(alpha, 104, Le32(0xf0)), unsupported},
            {"16 bits", Patch(bgra, 88, Le32(16)), unsupported},
            {"DXT1 chain cut short", dxt.substr(0, 128 + 16), shorter},
            {"DXT1 4096 x 4096 on 24 bytes", Patch(Patch(dxt, 12, Le32(4096)), 16, Le32(4096)), shorter},
            {"BGRA rows cut short", bgra.substr(0, bgra.size() - 1), shorter},
            {"BGRA 2^31-1 wide", Patch(bgra, 16, Le32(0x7fffffff)), shorter},
            {"BGRA with 2^31-1 slices", Patch(Patch(bgra, 8, Le32(0x801007)), 24, Le32(0x7fffffff)), shorter},
        },
        ".dds");
}

TEST_F(ImageLoadersTest, PngTransformsGiveEightBitChannels)
{
    auto palette = Load<kel::PNGImage>(Fixture("palette_trns.png"));
    ASSERT_TRUE(palette->loaded);
    EXPECT_EQ(palette->name, Fixture("palette_trns.png"));
    EXPECT_EQ(palette->format, kel::IMAGE_FORMAT_RGBA);
    EXPECT_EQ(palette->bytesPerPixel, 4);
    EXPECT_EQ(palette->width, 3);
    EXPECT_EQ(palette->height, 2);
    // The palette is expanded to four channels, with alphas 255, 128 and 0 for red, green and
    // blue. The second row is the first one mirrored, so rows in the wrong order would show.
    EXPECT_EQ(Pixels(*palette), (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                                            0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255}));

    const struct {
        const char* file;
        int format;
        int bytesPerPixel;
        std::vector<unsigned char> pixels;
    } cases[] = {
        {"rgb16.png", kel::IMAGE_FORMAT_RGB, 3, {0x12, 0xAB, 0xFF, 0x00, 0x80, 0xFF}},
        {"grey.png", kel::IMAGE_FORMAT_GREY, 1, {0, 85, 170, 255}},
        {"grey_alpha.png", kel::IMAGE_FORMAT_GREY_ALPHA, 2, {200, 100}},
        {"rgba.png", kel::IMAGE_FORMAT_RGBA, 4, {1, 2, 3, 4, 5, 6, 7, 8}}, // top row first
    };
    // The pixel vectors also fix the size of each record: two RGB pixels that had 16 bits a
    // channel must end as 6 bytes, not 12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = Load<kel::PNGImage>(Fixture(c.file));
        ASSERT_TRUE(image->loaded);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(Pixels(*image), c.pixels);
    }
}

// A PNG chunk with a correct CRC, so that libpng reaches the content check itself.
std::string WithFixedIhdr(std::string png, uint32_t width, uint32_t height)
{
    png = Patch(Patch(png, 16, Be32(width)), 20, Be32(height));
    // The CRC covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
    // right after them at 12 + 17 = 29. It has to be computed after both sizes are patched in.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    return Patch(png, 29, Be32(static_cast<uint32_t>(crc)));
}

TEST_F(ImageLoadersTest, MalformedPngFilesEndInAnEmptyRecord)
{
    const std::string good = Slurp(Fixture("palette_trns.png"));
    const char* error = "PNGImage::PNGImage() PNG file ";
    // Offset 19 is the low byte of the width, changed here without a new CRC, so the checksum
    // alone is at fault. The 2^31-1 case has a correct CRC and must end in the general PNG error,
    // not in the texture-size message that a width of 8193 gets further down.
    ExpectRefused<kel::PNGImage>(
        {
            {"bad signature", Patch(good, 1, "X"), error},
            {"empty file", "", error},
            {"cut short", good.substr(0, good.size() / 2), error},
            {"IHDR CRC wrong", Patch(good, 19, "\x07"), error},
            {"2^31-1 x 2^31-1", WithFixedIhdr(good, 0x7fffffff, 0x7fffffff), error},
        },
        ".png");
    // The signature takes 8 bytes and the IHDR chunk 25, so a cut at 40 leaves 7 of the 8 bytes
    // that start the next chunk. The read callback itself then meets the end of the file.
    Spit(folder_ + "/cut.png", good.substr(0, 40));
    LogCapture cap;
    Load<kel::PNGImage>(folder_ + "/cut.png");
    // This is the callback's own line, logged besides the constructor's refusal. It is matched
    // character by character, double space and newline included.
    EXPECT_EQ(cap.count("PNGImage::ReadData() PNG data can not be readed. End of  file reached\n"), 1);
}

TEST_F(ImageLoadersTest, JpegGivesRgbRowsTopFirst)
{
    auto colour = Load<kel::JPGImage>(Fixture("colour.jpg"));
    ASSERT_TRUE(colour->loaded);
    EXPECT_EQ(colour->format, kel::IMAGE_FORMAT_RGB);
    EXPECT_EQ(colour->bytesPerPixel, 3);
    EXPECT_EQ(colour->width, 16);
    EXPECT_EQ(colour->height, 8);
    // Fatal on purpose: the pointer to the last row, 7 x 16 x 3 = 336 bytes in, is only valid if
    // all 384 bytes are there.
    ASSERT_EQ(colour->dataSize, 16 * 8 * 3);
    const unsigned char* top = colour->pixels;
    const unsigned char* bottom = colour->pixels + 7 * 16 * 3;
    // JPEG is lossy, so the colours are tested with wide bounds. The top row must be mostly red
    // and the bottom row mostly blue, which catches both flipped rows and swapped channels.
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(bottom[2], 200);

    // Grey is converted, so the record never claims RGB with one byte a pixel.
    auto grey = Load<kel::JPGImage>(Fixture("grey.jpg"));
    ASSERT_TRUE(grey->loaded);
    EXPECT_EQ(grey->format, kel::IMAGE_FORMAT_RGB);
    EXPECT_EQ(grey->bytesPerPixel, 3);
    ASSERT_EQ(grey->dataSize, 8 * 8 * 3);
    EXPECT_EQ(grey->pixels[0], grey->pixels[1]);
    EXPECT_EQ(grey->pixels[1], grey->pixels[2]);
    EXPECT_NEAR(grey->pixels[0], 128, 4);
}

TEST_F(ImageLoadersTest, MalformedAndCmykJpegFilesAreRefused)
{
    const std::string good = Slurp(Fixture("colour.jpg"));
    const char* error = "JPGImage::JPGImage() Jpeg file ";
    // The CMYK file is a complete JPEG, refused for its colour space and not for damage; the
    // others fail before any picture can be decoded.
    ExpectRefused<kel::JPGImage>(
        {
            {"not a JPEG", "this is not a JPEG file at all", error},
            {"empty file", "", error},
            {"header cut short", good.substr(0, 30), error},
            {"CMYK", Slurp(Fixture("cmyk.jpg")), error},
        },
        ".jpg");
    Spit(folder_ + "/text.jpg", "this is not a JPEG file at all");
    LogCapture cap;
    Load<kel::JPGImage>(folder_ + "/text.jpg");
    // The library's own explanation goes to the log through OutputMessage, apart from the
    // constructor's message that names the file.
    EXPECT_EQ(cap.count("JPGImage::OutputMessage() Jpeg loading error: Not a JPEG file"), 1);
}

TEST_F(ImageLoadersTest, JpegCutInsideItsScanIsLoggedAndDecodedAsFarAsItGoes)
{
    const std::string good = Slurp(Fixture("colour.jpg"));
    // Taking 40 bytes off the end leaves the headers whole, unlike the 30-byte file above, which
    // is refused. Data that ends early is only a warning to the JPEG library, so the record counts
    // as loaded and keeps its full size.
    Spit(folder_ + "/cut.jpg", good.substr(0, good.size() - 40));
    LogCapture cap;
    auto image = Load<kel::JPGImage>(folder_ + "/cut.jpg");
    EXPECT_EQ(cap.count("JPGImage::OutputMessage() Jpeg loading error: Premature end of JPEG file"), 1);
    EXPECT_TRUE(image->loaded);
    EXPECT_EQ(image->width, 16);
}

// A copy of a JPEG whose frame header claims another size; nothing else changes.
std::string WithJpegSize(const std::string& jpeg, uint32_t width, uint32_t height)
{
    // FF C0 starts the baseline frame header. Two length bytes and one precision byte follow the
    // marker, so the height is at +5 and the width at +7, both high byte first. 65500 x 10925 is
    // written as 2A AD FF DC.
    size_t sof = jpeg.find("\xff\xc0");
    EXPECT_NE(sof, std::string::npos);
    const std::string be = {static_cast<char>(height >> 8), static_cast<char>(height), static_cast<char>(width >> 8),
                            static_cast<char>(width)};
    return Patch(jpeg, sof + 5, be);
}

// A 24-bit TGA of w x h whose pixels are all in the file.
std::string Tga24(uint32_t w, uint32_t h)
{
    std::string header(18, '\0');
    header[2] = 2;
    // TGA sizes are low byte first: a width of 8193, 0x2001, is stored as 01 20.
    header[12] = static_cast<char>(w);
    header[13] = static_cast<char>(w >> 8);
    header[14] = static_cast<char>(h);
    header[15] = static_cast<char>(h >> 8);
    header[16] = 24;
    // All pixels are present, so a refusal can only come from the limits and not from a short
    // file. The size_t cast keeps the product from being computed in 32 bits.
    return header + std::string(size_t(w) * h * 3, '\x40');
}

TEST_F(ImageLoadersTest, ImagesLargerThanATextureAreRefusedBeforeDecoding)
{
    const std::string jpeg = Slurp(Fixture("colour.jpg"));
    const std::string png = Slurp(Fixture("rgba.png")); // 1 x 2, RGBA
    const std::string dxt = Slurp(Fixture("dxt1.dds")); // 4 x 4, 3 levels in 24 bytes
    const std::string bgra = Slurp(Fixture("bgra32.dds")); // 3 x 2
    // The limits are shared by all readers, so the defaults are kept here to be put back after
    // each change. Left at the small values, they would make later tests in the same run fail.
    const kel::ImageLimits defaults;
    kel::ImageLimits small; // a device that takes at most 4 x 4 and 16 bytes
    small.maxSide = 4;
    small.maxVolumeSide = 2;
    small.maxBytes = 16;
    // A volume of 4 x 4 x 4 slices, one DXT1 level: 4 blocks of 8 bytes after the header.
    const std::string volume =
        Patch(Patch(Patch(dxt, 8, Le32(0x801007)), 24, Le32(4)), 28, Le32(1)).substr(0, 128) + std::string(32, '\0');

    // The stated size shows what each reader counts: decoded pixels for JPEG, PNG and TGA, such as
    // 3 x 2 x 3 = 18, but the whole rest of the file for DXT, where 5 x 1 needs two blocks of 8
    // and still reads 24 bytes. The 4 x 2 PNG is within the side limit and fails by its 32 bytes
    // alone.
    const struct {
        const char* label;
        const char* extension;
        std::string bytes;
        kel::ImageLimits limits;
        const char* reader;
        const char* size; // as the refusal states it
    } cases[] = {
        // 141 bytes of header that once became a 2 GB picture.
        {"JPEG claiming 65500 x 10925", ".jpg", WithJpegSize(jpeg, 65500, 10925), defaults, "JPGImage::JPGImage()",
         "65500 x 10925 (2146762500 bytes)"},
        {"JPEG wider than the device", ".jpg", jpeg, small, "JPGImage::JPGImage()", "16 x 8 (384 bytes)"},
        {"PNG beyond the largest side", ".png", WithFixedIhdr(png, 8193, 1), defaults, "PNGImage::PNGImage()",
         "8193 x 1 (32772 bytes)"},
        {"PNG beyond the byte limit", ".png", WithFixedIhdr(png, 4, 2), small, "PNGImage::PNGImage()",
         "4 x 2 (32 bytes)"},
        {"TGA beyond the largest side", ".tga", Tga24(8193, 1), defaults, "TGAImage::TGAImage()",
         "8193 x 1 (24579 bytes)"},
        {"TGA beyond the byte limit", ".tga", Tga24(3, 2), small, "TGAImage::TGAImage()", "3 x 2 (18 bytes)"},
        {"DXT beyond the largest side", ".dds", Patch(Patch(Patch(dxt, 12, Le32(1)), 16, Le32(5)), 28, Le32(1)), small,
         "DDSImage::DDSImage()", "5 x 1 (24 bytes)"},
        {"DDS volume beyond the volume side", ".dds", volume, small, "DDSImage::DDSImage()", "4 x 4 x 4 (32 bytes)"},
        {"DDS rows beyond the byte limit", ".dds", bgra, small, "DDSImage::DDSImage()", "3 x 2 (24 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder_ + "/big" + c.extension;
        Spit(path, c.bytes);
        kel::SetImageLimits(c.limits);
        LogCapture cap;
        std::unique_ptr<ImageData> image;
        const std::string extension = c.extension;
        if (extension == ".jpg")
            image = Load<kel::JPGImage>(path);
        else if (extension == ".png")
            image = Load<kel::PNGImage>(path);
        else if (extension == ".tga")
            image = Load<kel::TGAImage>(path);
        else
            image = Load<kel::DDSImage>(path);
        // Put back right after the read, before any check, so that a failing case can't leave its
        // limits to the next one.
        kel::SetImageLimits(defaults);
        ExpectEmpty(*image);
        EXPECT_EQ(cap.count(std::string(c.reader) + " Image '" + path + "' of " + c.size +
                            " is larger than a texture can be"),
                  1)
            << cap.text();
    }

    // At the limits exactly, an image still loads.
    kel::ImageLimits exact;
    // The fixture is 3 x 2 at 4 bytes a pixel, so its longest side is 3 and its size 24. Both
    // limits are met exactly, which shows that they are inclusive.
    exact.maxSide = 3;
    exact.maxBytes = 24;
    kel::SetImageLimits(exact);
    auto fits = Load<kel::DDSImage>(Fixture("bgra32.dds"));
    kel::SetImageLimits(defaults);
    EXPECT_TRUE(fits->loaded);
}

TEST_F(ImageLoadersTest, ReadersWithoutAStreamLogAndStayEmpty)
{
    LogCapture cap;
    kel::TGAImage tga(nullptr);
    kel::DDSImage dds(nullptr);
    kel::PNGImage png(nullptr);
    kel::JPGImage jpg(nullptr);
    for (const ImageData* image : std::vector<const ImageData*>{&tga, &dds, &png, &jpg})
        ExpectEmpty(*image);
    // One entry for each of the four constructors. The total is checked instead of the text, so a
    // reader that logs twice fails here as well.
    EXPECT_EQ(cap.entries().size(), 4u);
}

} // namespace
