// .moss skins: the loader's refusals and messages, states, fonts and atlases, lookups, and the store's two skins.
#include "GuiTestSupport.h"
#include "graphics/Texture.h"
#include "gui/Skin.h"
#include "skins.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using gui_test::GuiFixture;
using kel::GUI::SkinContainer;
using testing_support::LogCapture;

// A memory stream over a copy of the bytes.
std::unique_ptr<kel::ResourceData> Stream(const std::vector<uint8_t>& bytes)
{
    // The extra byte keeps the request above zero, since malloc(0) may return null. An empty
    // vector is a real input: the prefix test below begins with a length of 0.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    // The block is handed over to the stream and not freed here. The size passed on leaves out the
    // spare byte, so the loader sees exactly the given bytes.
    return std::make_unique<kel::ResourceData>("test.moss", block, static_cast<int>(bytes.size()), 0);
}

skins::StateRecord State(uint32_t index, const std::string& atlas)
{
    skins::StateRecord state;
    state.index = index;
    state.atlas = atlas;
    // An 8 by 8 area at the corner of a 16 by 16 atlas, so the far edge lies at 8 / 16 = 0.5. The
    // lookup test checks that number in the last grid point.
    skins::GridFromRect(state, 0, 0, 8, 8, 16, 16);
    return state;
}

// A small skin file: one button skin with two states, a second font on the hover state, one atlas.
skins::MossFile SmallFile()
{
    skins::MossFile file;
    file.font.file = "DejaVuSans.ttf";
    file.font.size = 20;
    file.font.shadowOffset = 2.0f;
    skins::SkinRecord skin;
    skin.name = "default";
    skin.kind = 1;
    skins::ElementRecord body;
    body.name = "button-body";
    // Both states name the one atlas the file holds, so a plain load has neither an unused atlas
    // nor a state without its image.
    body.states = {State(0, "atlas-a"), State(1, "atlas-a")};
    // Only state 1 brings a font. State 0 has none and must fall back to the file's default font,
    // which lets the tests compare a shared font with an owned one.
    body.states[1].hasFont = true;
    body.states[1].font.file = "DejaVuSans-Bold.ttf";
    body.states[1].font.size = 24;
    body.states[1].font.colour = 0xFF00FF00;
    skin.elements = {body};
    file.skins = {skin};
    skins::AtlasRecord atlas;
    atlas.name = "atlas-a";
    // Three bytes that are not an image. That is enough where no renderer exists, because no
    // texture is made then; tests that need a texture put in a real image.
    atlas.image = {1, 2, 3};
    file.atlases = {atlas};
    return file;
}

std::vector<uint8_t> ReadGameFile(const std::string& name)
{
    std::ifstream in(gui_test::GameDir() + "/" + name, std::ios::binary);
    // A file that cannot be opened gives an empty vector and no error, so callers check the size
    // or the result of parsing it.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own resource group, so that what it loads through the content manager does
// not stay in a group shared with other tests.
class SkinTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        kel::ContentManager::instance().PushResourceGroup("skin-test");
    }
    void TearDown() override
    {
        // Undone in reverse order: the group goes first, while what the base fixture set up is
        // still there.
        kel::ContentManager::instance().PopResourceGroup();
        GuiFixture::TearDown();
    }

    bool Load(SkinContainer& container, const std::vector<uint8_t>& bytes)
    {
        // The stream ends with this call, so whatever the tests later read from the container must
        // have been taken out of it during the load.
        auto stream = Stream(bytes);
        return container.LoadFromFile(stream.get());
    }
};

// Starts from a valid file and changes one byte at a time, so that each refusal can have only that
// one cause.
TEST_F(SkinTest, HeaderAndVersionAreRefusedWithTheirMessages)
{
    std::vector<uint8_t> bytes = skins::WriteMoss(SmallFile());
    {
        LogCapture log;
        SkinContainer container;
        std::vector<uint8_t> bad = bytes;
        bad[0] = 'M';
        EXPECT_FALSE(Load(container, bad));
        EXPECT_EQ(log.count("SkinContainer::LoadFromFile() Invalud GUI skin header in 'test.moss'\n"), 1);
    }
    {
        LogCapture log;
        SkinContainer container;
        std::vector<uint8_t> old = bytes;
        // Byte 4 is the minor version and the last byte of the five-byte header. With the major
        // version left at 0, the message reads 0.2.
        old[4] = 2;
        EXPECT_FALSE(Load(container, old));
        EXPECT_EQ(log.count("SkinContainer::LoadFromFile() Unknown skin version 0.2 in 'test.moss'\n"), 1);
        // The version numbers are stored before they are judged, so they can be read even from a
        // refused container.
        EXPECT_EQ(container.major, 0);
        EXPECT_EQ(container.minor, 2);
    }
    SkinContainer closed;
    kel::ResourceData none("missing.moss");
    LogCapture quiet;
    EXPECT_FALSE(closed.LoadFromFile(&none));
    EXPECT_TRUE(quiet.entries().empty()) << "a stream that is not open is refused without a message";
}

// Each case stretches one kind of name and loads the file twice, with 64 and with 65 bytes. The
// first load shows that the limit itself is allowed, the second that one byte more is caught with
// the message for that record.
TEST_F(SkinTest, NamesOfSixtyFourBytesLoadAndSixtyFiveAreRefusedPerRecordKind)
{
    const std::string name64(64, 'n'), name65(65, 'n');
    struct Case {
        const char* record;
        // A plain function pointer is enough, since the lambdas capture nothing; the file and the
        // name come in as arguments.
        void (*lengthen)(skins::MossFile&, const std::string&);
        const char* message;
    };
    const Case cases[] = {
        {"skin", [](skins::MossFile& f, const std::string& n) { f.skins[0].name = n; },
         "SkinContainer::LoadFromFile() Control name too big. Maximum 64 chars. File 'test.moss'\n"},
        {"element", [](skins::MossFile& f, const std::string& n) { f.skins[0].elements[0].name = n; },
         "SkinContainer::LoadFromFile() Control name too big. Maximum 64 chars. File 'test.moss'\n"},
        {"state atlas",
         [](skins::MossFile& f, const std::string& n) {
             f.skins[0].elements[0].states[0].atlas = n;
             // The atlas record is renamed along with the state, so that the 64-byte file still
             // holds the atlas its state asks for. In the 65-byte file the state is read first and
             // ends the load, so the atlas record's own check is not reached.
             f.atlases[0].name = n;
         },
         "SkinContainer::LoadFromFile() State atlas name too big. Maximum 64 chars. File 'test.moss'\n"},
        {"atlas",
         [](skins::MossFile& f, const std::string& n) {
             // Adds a second atlas instead of renaming the first. The states go on using
             // "atlas-a", and only the check on atlas names meets the long one.
             f.atlases.push_back(f.atlases[0]);
             f.atlases.back().name = n;
         },
         "SkinContainer::LoadFromFile() Atlas name size is too big. 64 characters max in 'test.moss'\n"},
        {"font", [](skins::MossFile& f, const std::string& n) { f.skins[0].elements[0].states[1].font.file = n; },
         "SkinContainer::LoadFontFromResource() Font name contain more then 64 characters. File 'test.moss'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        skins::MossFile fits = SmallFile(), over = SmallFile();
        c.lengthen(fits, name64);
        c.lengthen(over, name65);
        // One capture spans both loads: the count must be 0 after the file that fits and 1 after
        // the other, so the message belongs to the second load.
        LogCapture log;
        SkinContainer good;
        EXPECT_TRUE(Load(good, skins::WriteMoss(fits)));
        EXPECT_EQ(log.count(c.message), 0);
        SkinContainer refused;
        // Kept in a variable because the result is not checked for every kind of record, while the
        // message is.
        const bool loaded = Load(refused, skins::WriteMoss(over));
        EXPECT_EQ(log.count(c.message), 1);
        // Every record but the font ends the load there; a refused font leaves the rest of its record
        // unread, so what follows it is read out of step.
        if (std::string(c.record) != "font") {
            EXPECT_FALSE(loaded);
        }
    }
}

// Builds one file with the awkward cases together: an element without state 0, two elements of one
// name, a state index out of range, and skins that share a name with equal or different kinds. It
// then checks what was kept, what was dropped and what was logged.
TEST_F(SkinTest, ElementsStatesAndLookups)
{
    skins::MossFile file = SmallFile();
    skins::ElementRecord noIdle;
    noIdle.name = "no-idle";
    noIdle.states = {State(2, "atlas-a")};
    skins::ElementRecord twin = file.skins[0].elements[0];
    // The twin names an atlas of its own, so the container's atlas list can show that its states
    // were read although the element was not kept.
    twin.states = {State(0, "atlas-b")};
    skins::ElementRecord strange;
    strange.name = "strange";
    // The bad state comes first and carries a font, which makes its record longer. State 4 can be
    // read correctly only if the whole refused record, font included, has been stepped over.
    strange.states = {State(7, "atlas-c"), State(4, "atlas-a")};
    strange.states[0].hasFont = true;
    strange.states[0].font.file = "DejaVuSans.ttf";
    file.skins[0].elements.push_back(noIdle);
    file.skins[0].elements.push_back(twin); // same name: the first stays
    file.skins[0].elements.push_back(strange);
    skins::SkinRecord sameNameOtherKind = file.skins[0];
    sameNameOtherKind.kind = 9;
    // Keeps just the first element, "button-body", and gives it state 5 alone, so a lookup that
    // ignored the kind would be noticed.
    sameNameOtherKind.elements.resize(1);
    sameNameOtherKind.elements[0].states = {State(5, "atlas-a")};
    skins::SkinRecord sameNameSameKind = file.skins[0];
    // Left without elements: if the lookup returned this later skin in place of the first, the
    // search for "button-body" would fail.
    sameNameSameKind.elements.clear();
    file.skins.push_back(sameNameOtherKind);
    file.skins.push_back(sameNameSameKind);

    LogCapture log;
    SkinContainer container;
    ASSERT_TRUE(Load(container, skins::WriteMoss(file)));
    EXPECT_TRUE(container.loaded);
    // Counts the skins written in the file, the duplicate included.
    EXPECT_EQ(container.skinCount, 3);
    EXPECT_EQ(log.count("SkinContainer::LoadFromFile() Idle state not described for element 'no-idle'"), 1);
    EXPECT_EQ(log.count("SkinContainer::LoadFromFile() State index 7 out of range in element 'strange'"), 1);

    kel::GUI::Skin* button = container.FindSkin(1, "default");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button, container.skins[0]) << "the first of two skins of one kind and name";
    kel::GUI::Skin* check = container.FindSkin(9, "default");
    ASSERT_NE(check, nullptr);
    EXPECT_NE(check, button);
    EXPECT_TRUE(check->FindElement("button-body")->GetState(5)->present);
    EXPECT_EQ(container.FindSkin(2, "default"), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(container.FindSkin(1, "Default"), nullptr);

    kel::GUI::SkinElement* body = button->FindElement("button-body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->GetState(0)->present);
    EXPECT_TRUE(body->GetState(1)->present);
    // A state that was not described still has an object, with present false. Null is returned
    // only for an index outside 0 to 5, so callers have to check for both.
    EXPECT_FALSE(body->GetState(2)->present);
    EXPECT_EQ(body->GetState(6), nullptr);
    EXPECT_EQ(body->GetState(-1), nullptr);
    EXPECT_FLOAT_EQ(body->GetState(0)->uv[15][0], 0.5f);
    EXPECT_EQ(container.atlases.count("atlas-b"), 1u) << "the twin's states were read, the twin dropped";
    EXPECT_EQ(container.atlases.count("atlas-c"), 0u) << "a state outside 0 to 5 is consumed and dropped";
    // A missing idle state is logged, but the element is still kept.
    EXPECT_NE(button->FindElement("no-idle"), nullptr);
    kel::GUI::SkinElement* odd = button->FindElement("strange");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->GetState(4)->present) << "the record after the refused one is read in place";

    // Fonts: the default one is shared, a state's own belongs to the state; sizes scale by aspect / 1.77.
    ASSERT_NE(container.defaultFont, nullptr);
    // Compared by address: states without a font of their own point at the one default font, and
    // ownsFont is false so that none of them claims it.
    EXPECT_EQ(body->GetState(0)->font, container.defaultFont);
    EXPECT_FALSE(body->GetState(0)->ownsFont);
    kel::GUI::Font* own = body->GetState(1)->font;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(body->GetState(1)->ownsFont);
    EXPECT_EQ(own->name, "DejaVuSans-Bold.ttf");
    EXPECT_EQ(own->textColour, 0xFF00FF00u);
    EXPECT_EQ(container.defaultFont->shadowOffset, 2.0f);
    // Without a renderer the atlases are not made: the states still exist.
    EXPECT_EQ(body->GetState(0)->atlas, nullptr);
}

// The factor is the longer side over the shorter, divided by 1.77. At 1024 by 768 that is 1.333 /
// 1.77 * 20 = 15.07, so 15, and a window turned on its side gives the same. At 3000 by 100 it is
// 30 / 1.77 * 20 = 338.98, and the expected 82 equals 338 - 256.
TEST_F(SkinTest, FontSizesScaleByTheWindowShape)
{
    struct Case {
        uint32_t width, height, stored, size;
    };
    for (const Case& c : {Case{1024, 768, 20, 15}, Case{1280, 720, 20, 20}, Case{1920, 1080, 24, 24},
                          Case{768, 1024, 20, 15}, Case{3000, 100, 20, 82}}) {
        // Set before the load, because the scaled size is worked out while the font is read.
        setScreen(c.width, c.height);
        skins::MossFile file = SmallFile();
        file.font.size = c.stored;
        SkinContainer container;
        ASSERT_TRUE(Load(container, skins::WriteMoss(file)));
        ASSERT_NE(container.defaultFont, nullptr);
        EXPECT_EQ(container.defaultFont->size, c.size) << c.width << "x" << c.height;
        ASSERT_NE(container.defaultFont->glyphs, nullptr);
        // The scaled size affects only how the text is laid out. At 1024 by 768 the font counts as
        // 15, yet its glyphs are rendered at 20 or more.
        EXPECT_GE(container.defaultFont->glyphs->pixelSize, c.stored) << "glyphs rendered at the stored size";
    }
}

TEST_F(SkinTest, AtlasesAreTexturesWithoutMipmapsUnusedOnesSkippedAndCountsBounded)
{
    // Atlas textures are made only when there is a renderer, so drawing has to start before the
    // first load.
    startDrawing(32, 32);
    skins::MossFile file = SmallFile();
    // A real atlas image is borrowed from the game's skin, because the three bytes in SmallFile()
    // do not decode.
    const std::vector<uint8_t> vdr = ReadGameFile("store/gui/vdr.moss");
    skins::MossFile game;
    std::string error;
    ASSERT_TRUE(skins::ReadMoss(vdr, game, error)) << error;
    skins::AtlasRecord unused = game.atlases[0];
    unused.name = "not-used";
    skins::AtlasRecord used = game.atlases[0];
    used.name = "atlas-a";
    // The unused atlas comes first, so the loader must step over its image to find the next
    // record. The used one appears twice to bring up the message about a texture that already
    // exists.
    file.atlases = {unused, used, used};
    LogCapture log;
    SkinContainer container;
    ASSERT_TRUE(Load(container, skins::WriteMoss(file)));
    EXPECT_EQ(log.count("SkinContainer::LoadFromFile() Atlas 'not-used' packed but not used by elements"), 1);
    EXPECT_EQ(log.count("SkinContainer::LoadFromFile() Skin texture 'atlas-a' already exist"), 1);
    kel::Texture* atlas = container.atlases["atlas-a"];
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width, 256u) << "the stream moved past the unused image";
    EXPECT_FALSE(atlas->mipmaps);
    EXPECT_EQ(atlas->addressMode, static_cast<uint32_t>(kel::TEXTURE_ADDRESS_CLAMP));
    // The state holds the very texture found in the container's list, not a second one.
    EXPECT_EQ(container.skins[0]->FindElement("button-body")->GetState(0)->atlas, atlas);

    // An image that does not decode leaves its texture empty and the load goes on.
    skins::MossFile broken = SmallFile();
    // Both states are moved to the new name; otherwise the atlas would count as unused and its
    // image would not be decoded.
    broken.skins[0].elements[0].states[0].atlas = broken.skins[0].elements[0].states[1].atlas = "atlas-broken";
    broken.atlases[0].name = "atlas-broken";
    SkinContainer second;
    EXPECT_TRUE(Load(second, skins::WriteMoss(broken)));
    EXPECT_EQ(log.count("SkinContainer::LoadFromFile() GUI Skin texture loading failed"), 1);

    // Counts and sizes the rest of the file cannot hold end the load.
    std::vector<uint8_t> bytes = skins::WriteMoss(SmallFile());
    // Offset of the skin count: the five header bytes, then the default font's record, in which 14
    // is the length of "DejaVuSans.ttf". The sum is 44, and it must be changed if SmallFile() gets
    // another default font name.
    const size_t fontEnd = 5 + 4 + 14 + 1 + 20;
    std::vector<uint8_t> huge = bytes;
    // Four bytes of 0xFF read as 4294967295, the number the message quotes.
    std::memset(&huge[fontEnd], 0xFF, 4);
    SkinContainer refused;
    EXPECT_FALSE(Load(refused, huge));
    EXPECT_EQ(
        log.count("SkinContainer::LoadFromFile() Skin count 4294967295 is more than the file holds in 'test.moss'\n"),
        1);
    std::vector<uint8_t> image = bytes;
    // The file ends with a four-byte size and the three image bytes, so the size begins seven
    // bytes before the end. It becomes 0x7F7F7F7F, which is over two thousand million and positive
    // even as a signed number.
    std::memset(&image[image.size() - 7], 0x7F, 4); // the atlas image size
    SkinContainer cut;
    EXPECT_FALSE(Load(cut, image));
    // Skins come before the atlases in the file, so they are already in the container when the bad
    // size is met. A false result does not mean an empty container.
    EXPECT_TRUE(cut.FindSkin(1, "default")) << "skins read before the refusal stay";
}

// Checks the two shipped skins for the elements listed by skin kind, then cuts each file short at
// many lengths. Every shortened copy must be refused with a message that names the file.
TEST_F(SkinTest, TheStoreSkinsLoadWithEveryElementAndEveryPrefixIsRefused)
{
    const std::vector<std::pair<uint32_t, std::vector<const char*>>> needs = {
        {1, {"button-body"}},
        {9, {"button-body"}},
        {6, {"checkbox-body", "checkbox-select"}},
        {2, {"label-body"}},
        {7, {"panel-body"}},
        {11, {"edit-body"}},
        {3, {"progressbar-body", "progressbar-scale", "progressbar-up-body"}},
        {5, {"trackbar-body", "trackbar-scale", "trackbar-point"}},
    };
    for (const char* name : {"store/gui/default.moss", "store/gui/vdr.moss"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadGameFile(name);
        // An unreadable file would come back empty; this stops the test here with a clear reason.
        ASSERT_GT(bytes.size(), 1000u);
        LogCapture log;
        SkinContainer container;
        ASSERT_TRUE(Load(container, bytes));
        EXPECT_EQ(log.count("[FATAL_ERROR]"), 0) << log.text();
        for (const auto& need : needs) {
            kel::GUI::Skin* skin = container.FindSkin(need.first, "default");
            ASSERT_NE(skin, nullptr) << need.first;
            for (const char* element : need.second) {
                ASSERT_NE(skin->FindElement(element), nullptr) << element;
                EXPECT_TRUE(skin->FindElement(element)->GetState(0)->present) << element;
            }
        }
        kel::GUI::Skin* check = container.FindSkin(9, "default");
        // State 5 is asked of kind 9 only. For kind 1 the loop below asks for states 0 to 4.
        EXPECT_TRUE(check->FindElement("button-body")->GetState(5)->present);
        kel::GUI::Skin* scroll = container.FindSkin(10, "scrollbar-default");
        ASSERT_NE(scroll, nullptr);
        EXPECT_NE(scroll->FindElement("scroll-body"), nullptr);
        EXPECT_NE(scroll->FindElement("scroll-slider"), nullptr);
        ASSERT_NE(container.FindSkin(0, "popup"), nullptr);
        EXPECT_NE(container.FindSkin(0, "popup")->FindElement("popup-tile"), nullptr);
        kel::GUI::SkinElement* button = container.FindSkin(1, "default")->FindElement("button-body");
        for (int state = 0; state < 5; ++state)
            EXPECT_TRUE(button->GetState(state)->present) << state;
        EXPECT_TRUE(button->GetState(1)->ownsFont) << "some states have a font of their own";

        // Every cut of the file is refused, without a crash or a leak, and the refusal names the file: each byte of
        // the headers, then about 250 cuts through the atlases (each one decodes what it holds, so every byte would
        // cost minutes), and the file less its last byte.
        const size_t stride = std::max<size_t>(97, bytes.size() / 250);
        std::vector<size_t> lengths;
        // Every length below 2000, then steps of stride. A file of 100000 bytes has a stride of
        // 400, which adds 245 longer cuts; files under 24250 bytes use the minimum of 97.
        for (size_t length = 0; length < bytes.size(); length += (length < 2000 ? 1 : stride))
            lengths.push_back(length);
        // The steps may pass over this length, and losing a single byte is the cut that is hardest
        // to notice.
        lengths.push_back(bytes.size() - 1);
        for (size_t length : lengths) {
            SkinContainer partial;
            // A capture for each cut, so the message has to come from this very load. Length 0 is
            // included: even an empty file must be refused with its name.
            LogCapture cut;
            ASSERT_FALSE(Load(partial, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length))) << length;
            ASSERT_GE(cut.count("in 'test.moss'\n"), 1) << length << cut.text();
        }
    }
}

// Covers two rules of the content manager's cache: a skin that failed to load is remembered like
// any other, and a skin loaded inside a group stays usable after that group has been popped.
TEST_F(SkinTest, LoadSkinCachesEvenAFailedSkinAndKeepsWhatItUsesBeyondItsGroup)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    LogCapture log;
    SkinContainer* missing = content.LoadSkin("store/gui/no-such-skin.moss");
    // Failure does not show as null here, so callers have to look at the loaded flag.
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->loaded);
    EXPECT_EQ(content.LoadSkin("store/gui/no-such-skin.moss"), missing);

    content.PushResourceGroup("a-screen");
    SkinContainer* game = content.LoadSkin("store/gui/default.moss");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->loaded);
    // Ends the group in which the skin was first loaded. The next request must return the same
    // container, with its fonts still usable.
    content.PopResourceGroup();
    EXPECT_EQ(content.LoadSkin("store/gui/default.moss"), game);
    // The fonts' glyphs outlived the group they were loaded in.
    ASSERT_NE(game->defaultFont, nullptr);
    ASSERT_NE(game->defaultFont->glyphs, nullptr);
    EXPECT_EQ(game->defaultFont->glyphs->pixelSize, 20u);
    // Asks the font for a measurement, which shows that it still works after the group is gone and
    // not just that its pointers are set.
    EXPECT_GT(game->defaultFont->GetLineHeight(), 0.0f);
}

} // namespace
