// The skin tool: descriptions to .moss and back, refused descriptions, and its files read by the engine's loader.
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "gui/Font.h"
#include "gui/Skin.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"
#include "skins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks skin descriptions by three routes that must agree. The built skin_tool program, found
// relative to the game folder, writes and dumps files; the skins functions are called directly
// where the exact error matters; and the engine's SkinContainer loads what the tool wrote. The
// main check is a circle: a description written, dumped and written again must give the same
// bytes, both for the small skin below and for the two skins of the game. Without VDR_GAME_DIR,
// the game folder is taken to be the current one.
std::string GameDir()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? game : ".";
}

// A missing file reads as an empty string, so the first output is checked for being non-empty
// before others are compared with it.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The arguments go to the shell as they are, so callers quote their paths. Error output is
// dropped. The result is the status from std::system, not the plain exit code, so it is only good
// for comparing with 0.
int RunTool(const std::string& arguments)
{
    const std::string command = "'" + GameDir() + "/../tools/skins/skin_tool' " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

// Covers both ways to place a state. "rect" gives a pixel rectangle and four borders, from which
// the texture coordinates are worked out; "uv" lists sixteen coordinate pairs, four rows of four,
// and then the borders. State 5 is given by number but is dumped by its name, "checked".
const char* const kDescription = R"(# a small skin
font DejaVuSans.ttf 18 0xFFFFFFFF 1.5 0x80000000 0 0xFF000000
atlas gui-test 64 32
frame 0 0 32 16 2 0xFF101010 0xFF8080F0 0xFF4040A0
check 32 0 16 16 3 0xFF00FF00
dot 56 8 6 0xFFFF0000
skin default button
element button-body
state normal gui-test rect 0 0 32 16 4 4 4 4
state hover gui-test rect 0 0 32 16 4 4 4 4 font DejaVuSans-Bold.ttf 18 0xFFFFFF00 0 0xFF000000 1 0xFF000000
state 5 gui-test uv 0 0 0.5 0 0.5 0 1 0 0 0.5 0.5 0.5 0.5 0.5 1 0.5 0 0.5 0.5 0.5 0.5 0.5 1 0.5 0 1 0.5 1 0.5 1 1 1 1 2 3 4
skin scrollbar-default scrollbar
element scroll-body
state normal gui-test rect 32 0 16 16 0 0 0 0
)";

TEST(SkinToolTest, DescriptionToolLoaderAndDumpAgree)
{
    const std::string folder = testing_support::MakeTempFolder("skin_tool_round_trip");
    std::ofstream(folder + "/skin.txt", std::ios::binary) << kDescription;
    ASSERT_EQ(RunTool("write '" + folder + "/skin.txt' '" + folder + "/first.moss'"), 0);
    const std::string first = Slurp(folder + "/first.moss");
    ASSERT_FALSE(first.empty());
    // The length is given because the header has a zero byte in it, where a plain C string would
    // end.
    EXPECT_EQ(first.compare(0, 5, std::string("mos\0\3", 5)), 0);

    // The dump describes the file again: written back, it gives the same bytes.
    fs::create_directories(folder + "/dump");
    ASSERT_EQ(RunTool("dump '" + folder + "/first.moss' '" + folder + "/dump'"), 0);
    const std::string dumped = Slurp(folder + "/dump/skin.txt");
    EXPECT_NE(dumped.find("state normal gui-test rect 0 0 32 16 4 4 4 4\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("state checked gui-test uv 0 0 0.5 0"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("atlas gui-test file gui-test.png"), std::string::npos);
    ASSERT_EQ(RunTool("write '" + folder + "/dump/skin.txt' '" + folder + "/second.moss'"), 0);
    // The dump names a picture file where the first description drew its atlas, so equal bytes
    // also show that the pixels came through the picture unchanged.
    EXPECT_EQ(Slurp(folder + "/second.moss"), first);
    // Away from its pictures, the description reads them from the picture folder it is given.
    fs::create_directories(folder + "/away");
    fs::copy_file(folder + "/dump/skin.txt", folder + "/away/skin.txt");
    // gui-test.png stayed in the dump folder, so the copied description cannot find it. The next
    // call differs only in naming that folder.
    EXPECT_NE(RunTool("write '" + folder + "/away/skin.txt' '" + folder + "/third.moss'"), 0);
    ASSERT_EQ(RunTool("write '" + folder + "/away/skin.txt' '" + folder + "/third.moss' '" + folder + "/dump'"), 0);
    EXPECT_EQ(Slurp(folder + "/third.moss"), first);

    // The engine reads what the tool wrote.
    const std::string previous = kel::GetCurrentFolder();
    kel::ChangeFolder(GameDir().c_str());
    kel::DeviceManager::instance().width = 1280;
    kel::DeviceManager::instance().height = 720;
    // The group is popped only after the scope below has closed, when the container and its stream
    // are gone.
    kel::ContentManager::instance().PushResourceGroup("skin-tool");
    {
        // Declared before the container and therefore destroyed after it, so the stream stays open
        // for as long as the container exists.
        std::unique_ptr<kel::ResourceData> stream(kel::ResourceData::OpenFile((folder + "/first.moss").c_str()));
        kel::GUI::SkinContainer container;
        ASSERT_TRUE(container.LoadFromFile(stream.get()));
        kel::GUI::Skin* button = container.FindSkin(1, "default");
        ASSERT_NE(button, nullptr);
        kel::GUI::SkinElement* body = button->FindElement("button-body");
        ASSERT_NE(body, nullptr);
        const kel::GUI::SkinState* normal = body->GetState(0);
        // The sixteen points form a grid of four rows, counted from the top left. Point 1 lies one
        // border in from the left, 4 of 64 pixels; point 5 is also one border down, 4 of 32; point
        // 15 is the bottom right corner, 32 of 64 across.
        EXPECT_FLOAT_EQ(normal->uv[1][0], 4.0f / 64.0f);
        EXPECT_FLOAT_EQ(normal->uv[5][1], 4.0f / 32.0f);
        EXPECT_FLOAT_EQ(normal->uv[15][0], 0.5f);
        EXPECT_EQ(normal->borders[0], 4);
        EXPECT_TRUE(body->GetState(5)->present);
        // The description gives the borders 1 2 3 4 for this state, so the last one shows that
        // they were read after all the coordinates.
        EXPECT_EQ(body->GetState(5)->borders[3], 4);
        ASSERT_NE(body->GetState(1)->font, nullptr);
        EXPECT_EQ(body->GetState(1)->font->outlineWidth, 1.0f);
        // A glyph run takes the font's colour as its material colour, read as red, green, blue and alpha in memory
        // order: the hover font described as 0xFFFFFF00 shows yellow, not cyan.
        uint8_t shown[4];
        std::memcpy(shown, &body->GetState(1)->font->textColour, sizeof shown);
        EXPECT_EQ(std::vector<uint8_t>(shown, shown + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0xFF}));
        EXPECT_EQ(container.defaultFont->shadowOffset, 1.5f);
        EXPECT_EQ(container.defaultFont->size, 18u);
        EXPECT_NE(container.FindSkin(10, "scrollbar-default"), nullptr);
        EXPECT_EQ(container.atlases.size(), 1u);
    }
    kel::ContentManager::instance().PopResourceGroup();
    kel::ChangeFolder(previous.c_str());
}

TEST(SkinToolTest, BadDescriptionsAndFilesAreRefused)
{
    // The error is the start of the expected message, not the whole of it.
    struct Case {
        const char* text;
        const char* error;
    };
    const std::string longName(65, 'x');
    // Must outlive the table below, which keeps only a pointer to its characters.
    const std::string badName = "font DejaVuSans.ttf 18 0xFFFFFFFF 0 0 0 0\nskin " + longName + " button\n";
    const Case cases[] = {
        {"skin default button\n", "no default font"},
        {"font a.ttf 300 0 0 0 0 0\n", "line 1: font"},
        {"font a.ttf 18 0 0 0 0 0\nelement x\n", "line 2: element"},
        {"font a.ttf 18 0 0 0 0 0\nskin a nothing\n", "line 2: skin"},
        {badName.c_str(), "line 2: skin"},
        {"font a.ttf 18 0 0 0 0 0\nskin a button\nelement e\nstate normal missing rect 0 0 1 1 0 0 0 0\n",
         "line 4: atlas 'missing'"},
        {"font a.ttf 18 0 0 0 0 0\nfill 0 0 1 1 0\n", "line 2: fill outside"},
        {"font a.ttf 18 0 0 0 0 0\natlas a 8 8\natlas a 8 8\n", "line 3: atlas"},
        {"font a.ttf 18 0 0 0 0 0\natlas a file none.png\n", "line 2: cannot read"},
        {"font a.ttf 18 0 0 0 0 0\nbogus\n", "line 2: unknown word"},
    };
    for (const Case& c : cases) {
        skins::MossFile file;
        std::string error;
        // The picture folder does not exist, so the "none.png" case fails on reading, whatever
        // files lie in the current folder.
        EXPECT_FALSE(skins::ParseDescription(c.text, "/nonexistent", file, error)) << c.text;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    skins::MossFile file;
    std::string error;
    ASSERT_TRUE(skins::ParseDescription(kDescription, ".", file, error)) << error;
    const std::vector<uint8_t> bytes = skins::WriteMoss(file);
    // The cuts leave nothing, part of the five-byte header, a piece from further in, and the whole
    // file less its last byte. A file cut short must be refused, not read in part.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{60}, bytes.size() - 1}) {
        skins::MossFile back;
        EXPECT_FALSE(skins::ReadMoss(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), back, error)) << cut;
    }
    std::vector<uint8_t> longer = bytes;
    // The opposite fault: the file is complete, but one byte is left over.
    longer.push_back(0);
    skins::MossFile back;
    EXPECT_FALSE(skins::ReadMoss(longer, back, error));
    EXPECT_EQ(error, "bytes after the last atlas");
    // An unknown command must fail too, and so must a description that cannot be opened.
    EXPECT_NE(RunTool("frobnicate a b"), 0);
    EXPECT_NE(RunTool("write /nonexistent/a.txt /tmp/x.moss"), 0);
}

TEST(SkinToolTest, TheGameSkinsDumpAndRebuildToTheSameBytes)
{
    for (const char* name : {"default", "vdr"}) {
        const std::string folder = testing_support::MakeTempFolder(std::string("skin_tool_") + name);
        const std::string moss = GameDir() + "/store/gui/" + name + ".moss";
        ASSERT_EQ(RunTool("dump '" + moss + "' '" + folder + "'"), 0) << name;
        ASSERT_EQ(RunTool("write '" + folder + "/skin.txt' '" + folder + "/again.moss'"), 0) << name;
        // The dump must therefore keep everything the game's files hold: a value lost or rounded
        // on the way would change the rebuilt bytes.
        EXPECT_EQ(Slurp(folder + "/again.moss"), Slurp(moss)) << name;
        skins::MossFile file;
        std::string error;
        // Reads the original file, not the rebuilt one, to check the font and the number of
        // atlases directly.
        ASSERT_TRUE(skins::ReadMoss(Bytes(Slurp(moss)), file, error)) << error;
        EXPECT_EQ(file.font.file, "DejaVuSans.ttf");
        // The game skin adds the popup body's tile as a picture of its own, and the quest buttons' and location
        // signs' pictures.
        EXPECT_EQ(file.atlases.size(), std::string(name) == "vdr" ? 4u : 1u) << name;
    }
}

} // namespace
