// The game's effect file as the tool wrote it, the folder walk, and files the reader must refuse.
#include "KitTestSupport.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

namespace {

using namespace kit_test;

// Depth-first walk in the order the engine's loader uses: one find record per folder level,
// entering a child folder and going back up with ".." between FindFirst/FindNext calls.
void Walk(pkit::FileHandle f, const std::string& prefix, std::vector<std::string>& paths)
{
    // Every recursion has its own record on the stack, so listing a child cannot disturb the
    // parent's place. LoadEmitter and SetFolder instead work on the file's one current folder,
    // which therefore has to match the level being listed.
    pkit::FindRecord r;
    for (const char* name = pkit::FindFirst(f, &r); name; name = pkit::FindNext(f, &r)) {
        std::string path = prefix + name;
        if (r.type != pkit::kFindFolder) {
            pkit::EmitterHandle e = pkit::LoadEmitter(f, name);
            // A failed ASSERT returns from this call of Walk only; the callers carry on, and the
            // shortened path list then fails their own comparison. Loaded emitters are left loaded
            // on purpose for the handle loop in the default file test.
            ASSERT_NE(e, 0) << path;
            EXPECT_STREQ(pkit::EmitterName(e), name);
            paths.push_back(path);
        } else {
            // The slash marks a folder, and it is added before the descent, so a folder always
            // stands ahead of its contents in the list.
            paths.push_back(path + "/");
            ASSERT_EQ(pkit::SetFolder(f, name), pkit::kOk);
            Walk(f, path + "/", paths);
            // Without this step up, the next name of this level would be looked up inside the
            // child folder.
            ASSERT_EQ(pkit::SetFolder(f, ".."), pkit::kOk);
        }
    }
}

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start. Callers notice it through their own size or read checks.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Rows run from the top with four bytes per pixel and alpha last. In an image 128 wide, pixel
    // (3, 2) has its alpha at (2 * 128 + 3) * 4 + 3 = 1039. The caller keeps x and y inside the
    // image.
    uint8_t alpha(int32_t x, int32_t y) const { return rgba[(size_t(y) * width + size_t(x)) * 4 + 3]; }
};

// Decodes through libpng's simplified API. A failure gives an image of size 0 by 0 with no pixels,
// so the caller's size comparison fails and its pixel checks are skipped.
Image ReadPng(const std::string& path)
{
    Image img;
    png_image png;
    // libpng requires the struct to be zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return img;
    // The format has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and the
    // decoder converts whatever the file holds to four 8-bit channels.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
        return img;
    // Size and pixels are stored only once decoding has succeeded, so an Image never claims a size
    // without having the pixels for it.
    img.width = png.width;
    img.height = png.height;
    img.rgba = std::move(pixels);
    return img;
}

using PtcFileTest = KitTest;

// Follows the shipped effects from listing through playing to the images on disk. It needs
// VDR_GAME_DIR to point at the game folder, since both the effect file and the textures are found
// from there.
TEST_F(PtcFileTest, DefaultFileHoldsTheGamesEffectsInItsFolderTree)
{
    pkit::FileHandle f = pkit::OpenFile(DefaultPtc().c_str());
    ASSERT_NE(f, 0) << pkit::LastError();
    std::vector<std::string> paths;
    Walk(f, "", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"items/", "items/item_death", "targets/", "targets/shoot_range",
                         "scenes/", "scenes/magic_light", "scenes/weather/", "scenes/weather/snow"}));
    EXPECT_TRUE(pkit::FileHasTextures(f));
    EXPECT_STREQ(pkit::FileText(f), "VDR default effects");
    EXPECT_FALSE(pkit::FileHasAtlas(f));

    // Every effect plays, and each atlas the kit announces is an image the tool wrote at that size.
    pkit::Setup();
    std::vector<pkit::EmitterHandle> all;
    // Counts on handles running up from 1 without gaps after the Shutdown in SetUp, and on
    // EmitterName returning null for the first unused handle. The four found here are those Walk
    // loaded.
    for (pkit::EmitterHandle e = 1; pkit::EmitterName(e); ++e)
        all.push_back(e);
    ASSERT_EQ(all.size(), 4u);
    // Setup must come first: the atlas builder does nothing before it, and no changes would be
    // queued for the device below.
    pkit::BuildAtlases(1024, 1024, int32_t(all.size()), all.data(), 1, 0.1f);
    for (pkit::EmitterHandle e : all) {
        pkit::Restart(e);
        // Twenty steps of 16.7 ms play 334 ms, by which time each effect must have live particles
        // and must not have ended.
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(pkit::Update(e, 16.7)) << pkit::EmitterName(e);
        EXPECT_GT(pkit::ParticleCount(e), 0) << pkit::EmitterName(e);
    }
    RecordingDevice d;
    pkit::ApplyAtlasChanges(d);
    std::set<std::string> created;
    // Kept outside the loop because the frame changes of an atlas follow its create change, so
    // they are checked against the image read last.
    Image img;
    for (size_t i = 0; i < d.changes.size(); ++i) {
        const pkit::AtlasChange& c = d.changes[i];
        const std::string& name = d.changeFiles[i];
        if (c.type == pkit::kAtlasCreate) {
            created.insert(name);
            img = ReadPng(GameDir() + "/store/textures/particles/" + name);
            EXPECT_EQ(img.width, uint32_t(c.width)) << name;
            EXPECT_EQ(img.height, uint32_t(c.height)) << name;
        } else if (c.type == pkit::kAtlasLoadFrame && !img.rgba.empty()) {
            // Each frame holds a visible sprite and keeps its corner clear, so neighbours never bleed.
            uint8_t most = 0;
            // Looks for the most opaque pixel in the frame's rectangle. The bounds are the
            // change's own position and size, in pixels of the atlas image.
            for (int32_t y = c.y; y < c.y + c.height; ++y)
                for (int32_t x = c.x; x < c.x + c.width; ++x)
                    most = std::max(most, img.alpha(x, y));
            EXPECT_GT(most, 200) << name << " frame " << c.frame;
            EXPECT_EQ(img.alpha(c.x, c.y), 0) << name << " frame " << c.frame;
        }
    }
    // Four effects share two images, so the set also shows that an atlas is made per image and not
    // per emitter.
    EXPECT_EQ(created, (std::set<std::string>{"effects.png", "snow.png"}));
    EXPECT_EQ(pkit::CloseFile(f), pkit::kOk);
    // The first close gave up the handle, so a second one has to report an error.
    EXPECT_EQ(pkit::CloseFile(f), pkit::kError);
    EXPECT_STREQ(pkit::EmitterName(all[0]), "item_death"); // emitters outlive their file
}

// Paths of every emitter and folder of an open file, in the loader's walk order.
std::vector<std::string> PathsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> paths;
    pkit::FileHandle f = pkit::OpenMemory(bytes.data(), bytes.size());
    // The marker keeps a refused file apart from one that opened but held nothing, which would
    // give an empty list.
    if (!f)
        return {"<refused>"};
    Walk(f, "", paths);
    // The damaged file test reads LastDropped after this close, so closing must leave the list
    // from the last open as it was.
    pkit::CloseFile(f);
    return paths;
}

// Opening is forgiving about single nodes but strict about the header and the images: a bad node
// is dropped along with everything beneath it, while a bad header or image refuses the whole file.
TEST_F(PtcFileTest, ADamagedFileKeepsTheEffectsThatReadAndListsTheRest)
{
    const std::vector<uint8_t> bytes = ReadBytes(DefaultPtc());
    pkit::PtcFile whole;
    std::string error;
    ASSERT_TRUE(pkit::ReadPtc(bytes.data(), bytes.size(), whole, error)) << error;
    // The cases below pick nodes by index, so their order is pinned first. Nodes are stored parent
    // first: items 0, item_death 1, targets 2, shoot_range 3, scenes 4, magic_light 5, weather 6,
    // snow 7.
    ASSERT_EQ(whole.nodes.size(), 8u);
    ASSERT_EQ(whole.nodes[3].name, "shoot_range");
    ASSERT_EQ(whole.nodes[4].name, "scenes");
    // The file with one change that breaks a rule, written without the writer's checks.
    auto damaged = [&](const std::function<void(pkit::PtcFile&)>& change) {
        // Changes a copy, so that each case has exactly one thing wrong with it.
        pkit::PtcFile file = whole;
        change(file);
        std::vector<uint8_t> out;
        pkit::SerialisePtc(file, out);
        return out;
    };
    const std::vector<std::string> all = {"items/", "items/item_death", "targets/", "targets/shoot_range",
        "scenes/", "scenes/magic_light", "scenes/weather/", "scenes/weather/snow"};
    // Dropped messages are compared word for word and in node order. Breaking scenes therefore
    // lists four losses: the folder itself, then magic_light, weather and snow below it. A node
    // cut short is reported by its index, as node 7, not by name.
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        std::vector<std::string> paths;
        std::vector<std::string> dropped;
    } cases[] = {
        {"whole", bytes, all, {}},
        {"one emitter out of range", damaged([](pkit::PtcFile& f) { f.nodes[3].emitter.fps = 0; }),
            {"items/", "items/item_death", "targets/", "scenes/", "scenes/magic_light", "scenes/weather/",
                "scenes/weather/snow"},
            {"emitter 'shoot_range' left out: frame rate out of range"}},
        {"a folder's name broken", damaged([](pkit::PtcFile& f) { f.nodes[4].name = "a/b"; }),
            {"items/", "items/item_death", "targets/", "targets/shoot_range"},
            {"folder 'a/b' left out: bad node name", "emitter 'magic_light' left out: its folder was left out",
                "folder 'weather' left out: its folder was left out",
                "emitter 'snow' left out: its folder was left out"}},
        {"cut inside the last emitter", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10),
            {"items/", "items/item_death", "targets/", "targets/shoot_range", "scenes/", "scenes/magic_light",
                "scenes/weather/"},
            {"node 7 left out: bad layer count"}},
        {"bytes after the last node", [&] { auto b = bytes; b.push_back(0); return b; }(), all,
            {"1 bytes after the last node ignored"}},
        {"header damaged", [&] { auto b = bytes; b[0] = 'X'; return b; }(), {"<refused>"}, {}},
        {"an image out of range", damaged([](pkit::PtcFile& f) { f.images[0].width = 0; }), {"<refused>"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // PathsOf has to run first, since LastDropped describes the most recent open. For a
        // refused file the list must be empty.
        EXPECT_EQ(PathsOf(c.bytes), c.paths);
        EXPECT_EQ(pkit::LastDropped(), c.dropped);
    }
}

TEST_F(PtcFileTest, FolderPathsAndFindRecords)
{
    pkit::FileHandle f = pkit::OpenFile(DefaultPtc().c_str());
    ASSERT_NE(f, 0);
    EXPECT_EQ(pkit::LoadEmitter(f, "snow"), 0); // not in the root
    // A path may go down several levels at once, and the bare name then resolves in the folder it
    // ends in.
    EXPECT_EQ(pkit::SetFolder(f, "scenes/weather"), pkit::kOk);
    EXPECT_NE(pkit::LoadEmitter(f, "snow"), 0);
    EXPECT_EQ(pkit::SetFolder(f, "nowhere"), pkit::kError);
    EXPECT_EQ(pkit::SetFolder(f, "snow"), pkit::kError); // an emitter is not a folder
    EXPECT_NE(pkit::LoadEmitter(f, "snow"), 0); // a refused path leaves the folder alone
    // Two steps up from scenes/weather reach the root; the other two stay there and still count as
    // success.
    EXPECT_EQ(pkit::SetFolder(f, "../../../.."), pkit::kOk); // the root is its own parent
    pkit::FindRecord r;
    EXPECT_STREQ(pkit::FindFirst(f, &r), "items");
    // Moves the current folder while r is halfway through the root, to show that a listing does
    // not depend on it.
    EXPECT_EQ(pkit::SetFolder(f, "/scenes"), pkit::kOk);
    EXPECT_STREQ(pkit::FindNext(f, &r), "targets"); // the record keeps listing the root
    EXPECT_EQ(pkit::SetFolder(f, ""), pkit::kOk);
    EXPECT_EQ(pkit::LoadEmitter(f, "items"), 0); // a folder is not an emitter
    pkit::FindRecord foreign;
    // A record that no FindFirst call has started yields null instead of a listing.
    EXPECT_EQ(pkit::FindNext(f, &foreign), nullptr);
    EXPECT_EQ(pkit::FindFirst(99, &r), nullptr);
}

// Equal bytes show that reading loses nothing and that the writer has one fixed form for the same
// content, including node order and number formats.
TEST_F(PtcFileTest, WriterOutputReadsBackToTheSameBytes)
{
    std::vector<uint8_t> bytes = ReadBytes(DefaultPtc());
    pkit::PtcFile file;
    std::string error;
    ASSERT_TRUE(pkit::ReadPtc(bytes.data(), bytes.size(), file, error)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(pkit::WritePtc(file, again, error)) << error;
    EXPECT_EQ(again, bytes);
}

// Tries every shorter length and a change at every position, so each length field, count and value
// gets hit without the test having to know the layout.
TEST_F(PtcFileTest, EveryTruncationAndByteFlipOfTheRealFileIsHandled)
{
    std::vector<uint8_t> bytes = ReadBytes(DefaultPtc());
    ASSERT_GT(bytes.size(), 100u);
    // A prefix is refused, or opened with the emitters it holds whole and the loss listed.
    size_t opened = 0;
    // Stops one short of the full size, so each prefix has really lost something and must either
    // be refused or report a loss.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        pkit::FileHandle f = pkit::OpenMemory(cut.data(), cut.size());
        if (!f) {
            EXPECT_STRNE(pkit::LastError(), "") << "prefix of " << n << " bytes";
            // A refusal must also clear the list, or the losses of an earlier open would seem to
            // belong to this one.
            EXPECT_TRUE(pkit::LastDropped().empty());
            continue;
        }
        ++opened;
        EXPECT_FALSE(pkit::LastDropped().empty()) << "prefix of " << n << " bytes";
        pkit::CloseFile(f);
    }
    // Makes sure the branch for opened prefixes ran at least once; if every prefix were refused,
    // its checks would prove nothing.
    EXPECT_GT(opened, 0u);
    // Flipped bytes may still make a valid file; all that matters is a clean answer either way.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        // The mask flips bits 0, 2, 5 and 7, so the byte is sure to change whatever it held. Byte
        // 0x01, for example, becomes 0xA4.
        bad[i] ^= 0xA5;
        pkit::FileHandle f = pkit::OpenMemory(bad.data(), bad.size());
        if (f)
            pkit::CloseFile(f);
    }
    EXPECT_EQ(pkit::OpenFile("/no/such/file.ptc"), 0);
    EXPECT_EQ(pkit::OpenFile(nullptr), 0);
    EXPECT_EQ(pkit::OpenFile(GameDir().c_str()), 0); // a folder
    EXPECT_NE(pkit::OpenMemory(bytes.data(), bytes.size()), 0);
    // A successful open clears the error text that the three failed ones before it left behind.
    EXPECT_STREQ(pkit::LastError(), "");
}

// A small valid file that each case spoils in one way.
pkit::PtcFile Fixture()
{
    pkit::PtcFile f;
    f.description = "fixture";
    pkit::PtcImage img;
    img.file = "atlas.png";
    img.width = 128;
    img.height = 64;
    // Two frames of 64 by 64 side by side exactly fill the 128 by 64 image, so a frame moved right
    // or made wider would leave it.
    img.frames = {{0, 0, 64, 64}, {64, 0, 64, 64}};
    f.images.push_back(img);
    pkit::PtcNode folder;
    folder.name = "fx";
    f.nodes.push_back(folder);
    pkit::PtcNode e;
    e.isEmitter = true;
    // The parent is an index into the node list and has to point to an earlier folder, here fx at
    // index 0.
    e.parent = 0;
    e.name = "spark";
    e.emitter.image = 0;
    e.emitter.layers.resize(1);
    // The layer uses both frames, which leaves no room: starting at frame 1 instead of 0 would
    // need frame 2, and the image has none.
    e.emitter.layers[0].frameCount = 2;
    f.nodes.push_back(e);
    return f;
}

// Checks each rule twice, in the reader and in the writer, so that neither can accept a file the
// other would turn down.
TEST_F(PtcFileTest, ReaderRefusesValuesOutsideTheirRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(pkit::PtcFile&)> spoil;
    };
    // Some values are picked to catch careless arithmetic. A frame at x = 0xFFFFFFF0 with width 64
    // ends at 48 if the sum wraps in 32 bits, which would seem to fit an image 128 wide. The NaN
    // cases matter because every ordinary comparison with NaN is false, so a plain "less than the
    // minimum" test lets it through.
    const Case cases[] = {
        {"file flags", [](pkit::PtcFile& f) { f.flags = 1; }},
        {"image name climbs", [](pkit::PtcFile& f) { f.images[0].file = "../x.png"; }},
        {"image name absolute", [](pkit::PtcFile& f) { f.images[0].file = "/tmp/x.png"; }},
        {"image name hidden", [](pkit::PtcFile& f) { f.images[0].file = ".png"; }},
        {"image too large", [](pkit::PtcFile& f) { f.images[0].width = 100000; }},
        {"frame outside image", [](pkit::PtcFile& f) { f.images[0].frames[1].x = 0xFFFFFFF0u; }},
        {"empty frame", [](pkit::PtcFile& f) { f.images[0].frames[0].width = 0; }},
        {"forward parent", [](pkit::PtcFile& f) { f.nodes[0].parent = 1; }},
        {"emitter as parent", [](pkit::PtcFile& f) { f.nodes.push_back(f.nodes[1]); f.nodes[2].parent = 1; }},
        {"duplicate sibling", [](pkit::PtcFile& f) { f.nodes.push_back(f.nodes[1]); }},
        {"name with slash", [](pkit::PtcFile& f) { f.nodes[1].name = "a/b"; }},
        {"name dot dot", [](pkit::PtcFile& f) { f.nodes[0].name = ".."; }},
        {"empty name", [](pkit::PtcFile& f) { f.nodes[1].name = ""; }},
        {"long name", [](pkit::PtcFile& f) { f.nodes[1].name = std::string(256, 'n'); }},
        {"NaN duration", [nan](pkit::PtcFile& f) { f.nodes[1].emitter.durationMs = nan; }},
        {"zero duration", [](pkit::PtcFile& f) { f.nodes[1].emitter.durationMs = 0; }},
        {"interval reversed", [](pkit::PtcFile& f) { f.nodes[1].emitter.intervalStartPct = 80, f.nodes[1].emitter.intervalEndPct = 20; }},
        {"loop without length",
            [](pkit::PtcFile& f) {
                auto& e = f.nodes[1].emitter;
                e.flags |= pkit::kEmitterLoop;
                // An interval from 50 to 50 percent has no length, so a loop over it would have
                // nothing to repeat.
                e.intervalStartPct = e.intervalEndPct = 50;
            }},
        {"zero fps", [](pkit::PtcFile& f) { f.nodes[1].emitter.fps = 0; }},
        {"unknown emitter flag", [](pkit::PtcFile& f) { f.nodes[1].emitter.flags |= 0x100; }},
        {"image index", [](pkit::PtcFile& f) { f.nodes[1].emitter.image = 1; }},
        {"no layers", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers.clear(); }},
        {"too many layers", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers.resize(9, f.nodes[1].emitter.layers[0]); }},
        {"frames beyond image", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].frameFirst = 1; }},
        {"frames without image", [](pkit::PtcFile& f) { f.nodes[1].emitter.image = -1; }},
        {"particle limit", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].maxParticles = 1u << 20; }},
        {"burst above limit", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].burst = 1000; }},
        {"infinite rate", [inf](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].rate = inf; }},
        {"zero life", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].lifeMinMs = 0; }},
        {"life reversed", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].lifeMaxMs = 10; }},
        {"zero direction",
            [](pkit::PtcFile& f) {
                // All components are cleared, as a single one left over would still give a
                // direction.
                for (float& d : f.nodes[1].emitter.layers[0].direction)
                    d = 0;
            }},
        {"NaN gravity", [nan](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].gravity[1] = nan; }},
        {"negative size", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].size[2] = -1; }},
        {"wide spread", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].spread = 4; }},
        {"unknown layer flag", [](pkit::PtcFile& f) { f.nodes[1].emitter.layers[0].flags = 0x80; }},
    };
    std::vector<uint8_t> bytes;
    pkit::PtcFile out;
    std::string error;
    pkit::SerialisePtc(Fixture(), bytes);
    // The unspoiled fixture has to read first; otherwise every refusal below could come from the
    // fixture and not from the spoiled value.
    ASSERT_TRUE(pkit::ReadPtc(bytes.data(), bytes.size(), out, error)) << error;
    for (const Case& c : cases) {
        pkit::PtcFile f = Fixture();
        c.spoil(f);
        // Written without the rule checks so that the bad value reaches the reader; WritePtc would
        // stop it earlier.
        pkit::SerialisePtc(f, bytes);
        // Emptied so that text found after the read is known to come from this case.
        error.clear();
        EXPECT_FALSE(pkit::ReadPtc(bytes.data(), bytes.size(), out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(pkit::WritePtc(f, bytes, error)) << c.what;
    }
}

// Overwrites single 32-bit fields in a valid file, so that a count or length promises more than
// the bytes that follow. The reader must notice before it trusts the number for reading or
// allocating.
TEST_F(PtcFileTest, ReaderRefusesCountsAndLengthsBeyondTheData)
{
    std::vector<uint8_t> good;
    pkit::SerialisePtc(Fixture(), good);
    // Stores v in little-endian order over four existing bytes, so the file keeps its size: 3
    // becomes 03 00 00 00.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // The description text starts at 16 and takes 7 bytes, which puts the image count at 23.
    const size_t descLen = 12, imageCount = 16 + 7; // "fixture" is 7 bytes
    // The image name length is at 27 and its text at 31. After the 9 bytes of "atlas.png" and 8
    // bytes of width and height, the frame count is at 48.
    const size_t imageNameLen = imageCount + 4, frameCount = imageNameLen + 4 + 9 + 8;
    // Two frames of four 32-bit numbers each take 32 bytes after the count, so the node count is
    // at 84. Any change to Fixture's names or frames moves these offsets.
    const size_t nodeCount = frameCount + 4 + 2 * 16;
    // Huge values test for overflow and small ones for being off by a little. A frame count of
    // 0x40000000 times 16 bytes is 2^34, which wraps to 0 in 32 bits and would seem to need no
    // data at all.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"description length", descLen, 0xFFFFFFFFu},
        {"description just too long", descLen, 8 + uint32_t(good.size())},
        {"image count", imageCount, 0xFFFFFFFFu},
        {"image count two", imageCount, 2},
        {"image name length", imageNameLen, 0x7FFFFFFFu},
        {"frame count", frameCount, 0x40000000u},
        {"frame count three", frameCount, 3},
        {"node count", nodeCount, 0xFFFFFFFFu},
        {"node count three", nodeCount, 3},
        {"version", 4, 2},
    };
    pkit::PtcFile out;
    std::string error;
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        put(b, c.at, c.value);
        EXPECT_FALSE(pkit::ReadPtc(b.data(), b.size(), out, error)) << c.what;
    }
    std::vector<uint8_t> b = good;
    b.push_back(0);
    // ReadPtc is stricter than OpenMemory here: the same extra byte only earns a note in the
    // dropped list when a file is opened.
    EXPECT_FALSE(pkit::ReadPtc(b.data(), b.size(), out, error)); // trailing byte
    b = good;
    b[0] = 'X';
    EXPECT_FALSE(pkit::ReadPtc(b.data(), b.size(), out, error));
    EXPECT_FALSE(pkit::ReadPtc(nullptr, 10, out, error));
    EXPECT_FALSE(pkit::ReadPtc(nullptr, 0, out, error));
}

TEST_F(PtcFileTest, TextCompilerReportsTheFaultyLine)
{
    // Lines count from 1. A block still open at the end of the text is reported at the last line,
    // and the duplicate name case expects no line number.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"emitter a\n  duration 10\n  colour 1 2\nend\n", "line 3: unknown keyword \"colour\" in an emitter"},
        {"emitter a\n  layer\n    speed 1\n  end\nend\n", "line 3: \"speed\" takes 2 values"},
        {"emitter a\n  duration ten\nend\n", "line 2: bad number \"ten\""},
        {"emitter a\n  layer\n    frames glow\n  end\nend\n", "line 3: \"frames\" on an emitter without image"},
        {"image i.png 8 8\n  frame f disc 0 0 8 8\nend\nemitter a\n  image i.png\n  layer\n    frames g\n", "line 7: unknown frame \"g\""},
        {"folder f\n  emitter a\n  end\n", "line 3: missing \"end\""},
        {"end\n", "line 1: \"end\" without a block"},
        {"description \"open\n", "line 1: unterminated quote"},
        {"emitter a\n  loop maybe\nend\n", "line 2: expected yes or no, not \"maybe\""},
        {"emitter a\n  layer\n    colour ff00ff 00000000\n  end\nend\n", "line 3: bad value \"ff00ff\""},
        {"emitter a\n  layer\n  end\nend\nemitter a\n  layer\n  end\nend\n", "duplicate name 'a' in one folder"},
    };
    for (const Case& c : cases) {
        pkit::PtcSource src;
        std::string error;
        EXPECT_FALSE(pkit::CompilePtcText(c.text, src, error)) << c.text;
        // Searches for the expected text inside the message, so the compiler may put more around
        // it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    pkit::PtcSource src;
    std::string error;
    ASSERT_TRUE(pkit::CompilePtcText("emitter \"two words\" # comment\n  duration 500\n  layer\n    size 1 3\n    colour "
                                     "ff000000 ff0000ff\n  end\nend\n",
        src, error))
        << error;
    const pkit::PtcLayer& l = src.file.nodes[0].emitter.layers[0];
    EXPECT_EQ(src.file.nodes[0].name, "two words");
    EXPECT_EQ(l.size[1], 2.0f); // two values: the middle is their mean
    // Halfway between ff000000 and ff0000ff, blue is 255 / 2 = 127.5, which is cut to 127, or 7F,
    // and not rounded up.
    EXPECT_EQ(l.colour[1], 0xFF00007Fu);
    EXPECT_EQ(l.emitEndMs, 500.0f); // no window given: the whole effect
}

} // namespace
