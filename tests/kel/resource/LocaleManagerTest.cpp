// The locale table: the game's table and tables made by mtf_writer read back, lookups, variants, damage.
#include "LogCapture.h"
#include "ResourceTestSupport.h"
#include "core/Utils.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using kel::LocaleManager;
using kel::ResourceData;
using resource_test::Be16String;
using resource_test::Be32;
using resource_test::Fixture;
using resource_test::GameDir;
using resource_test::Slurp;
using resource_test::SourceDir;
using resource_test::Spit;
using testing_support::LogCapture;

// The writer is built beside the game folder by the tools' build.
std::string Writer() { return GameDir() + "/../tools/mtf/mtf_writer"; }

// Runs the writer; its exit code, with what it printed on stderr in errors.
int RunWriter(const std::string& source, const std::string& output, std::string* errors = nullptr)
{
    // The error text goes to a file beside the output, because std::system gives no access to what
    // the command prints. Each run with the same output name overwrites it.
    std::string errorFile = output + ".err";
    std::string command = "'" + Writer() + "' '" + source + "' '" + output + "' 2>'" + errorFile + "'";
    // The result is whatever std::system returns, so callers only compare it with 0.
    int status = std::system(command.c_str());
    if (errors)
        *errors = Slurp(errorFile);
    return status;
}

// The stream is gone when this returns, so the manager must have taken in the whole table by then.
// A file that can't be opened is passed on too, and Load has to answer false for it.
bool LoadFile(LocaleManager& manager, const std::string& path)
{
    std::unique_ptr<ResourceData> stream(ResourceData::OpenFile(path.c_str()));
    return manager.Load(stream.get());
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, separator))
        cells.push_back(cell);
    // getline gives no last cell when the line ends in a separator: "a<tab>b<tab>" yields only
    // two. The empty third one is added here, since an empty text in the last language column must
    // still have a cell to be indexed.
    if (!line.empty() && line.back() == separator)
        cells.emplace_back();
    return cells;
}

class LocaleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testing_support::MakeTempFolder("locale");
        // A fatal failure in SetUp skips the test body, so without the writer each test reports
        // this one reason instead of failing in its own way.
        ASSERT_TRUE(std::filesystem::exists(Writer())) << "mtf_writer is built by the default build: " << Writer();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A table written by hand, for content the writer never produces.
    bool LoadBytes(LocaleManager& manager, const std::string& bytes)
    {
        // The name never changes, so each table replaces the one before, and the damage message
        // can be matched with a fixed path.
        Spit(folder_ + "/MTF_1.0", bytes);
        return LoadFile(manager, folder_ + "/MTF_1.0");
    }

    std::string folder_;
};

// Reads the same source that the table is made from and compares every cell with a lookup, so a
// table that is out of date against its source fails here.
TEST_F(LocaleManagerTest, GameTableHoldsEveryTextOfItsSource)
{
    LocaleManager manager;
    ASSERT_TRUE(LoadFile(manager, GameDir() + "/store/MTF_1.0"));
    std::stringstream source(Slurp(SourceDir() + "/content/locale/strings.tsv"));
    std::string line;
    std::vector<std::string> languages;
    int rows = 0;
    while (std::getline(source, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = Split(line, '\t');
        // The first row that is neither blank nor a comment is the header: its first cell is the
        // key column, the rest are the languages in table order.
        if (languages.empty()) {
            languages.assign(cells.begin() + 1, cells.end());
            EXPECT_EQ(manager.GetLanguages(), languages);
            continue;
        }
        ++rows;
        for (size_t i = 0; i < languages.size(); ++i) {
            ASSERT_TRUE(manager.SetLanguage(languages[i]));
            std::string expected = cells[i + 1];
            // A bar in the source stands for a line break, and lookups return the real newline.
            for (char& c : expected)
                if (c == '|')
                    c = '\n';
            // An empty cell means the text does not exist in that language, so the lookup must
            // give the marker with the key and not an empty string.
            EXPECT_EQ(manager.GetString(cells[0]), expected.empty() ? "Not_Found:" + cells[0] : expected)
                << cells[0] << " in " << languages[i];
        }
    }
    // The loop above only shows that no source key is absent; equal counts show that the table has
    // no others.
    EXPECT_EQ(static_cast<int>(manager.GetKeys().size()), rows);
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(languages[0], "English");

    // The keys the start-up shows, in every language, as UTF-16.
    for (const std::string& language : languages) {
        ASSERT_TRUE(manager.SetLanguage(language));
        for (const char* key : {"window_name", "screen_resolution", "screen_position", "no_sound_note"})
            EXPECT_EQ(manager.GetString(key).find("Not_Found:"), std::string::npos) << key << " in " << language;
    }
    // Chosen in lower case although the table may spell it otherwise, as language names are
    // compared without regard to ASCII case.
    ASSERT_TRUE(manager.SetLanguage("deutsch"));
    EXPECT_NE(kel::LocaleText(manager, "screen_resolution").find(u"Aufl\u00f6sung"), WString::npos);
    // The whole file is compared, so a line break after the word would fail too.
    EXPECT_EQ(Slurp(SourceDir() + "/store/locale.ini"), "English");
}

TEST_F(LocaleManagerTest, LookupsFollowLanguageVariantAndFallback)
{
    std::string table = folder_ + "/fixture.mtf";
    ASSERT_EQ(RunWriter(Fixture("locale.tsv"), table), 0);
    LocaleManager manager;
    ASSERT_TRUE(LoadFile(manager, table));
    EXPECT_EQ(manager.GetLanguages(), (std::vector<std::string>{"English", "Fran\u00e7ais"}));

    ASSERT_TRUE(manager.SetLanguage("ENGLISH"));
    // The index follows the order of the table, while the stored name is in lower case;
    // GetLanguages keeps the table's own spelling.
    EXPECT_EQ(manager.currentLanguageIndex, 0);
    EXPECT_EQ(manager.currentLanguageName, "english");
    EXPECT_EQ(manager.GetString("hello"), "Hello");
    EXPECT_EQ(manager.GetString("two_lines"), "first\nsecond");
    EXPECT_EQ(manager.GetString("missing"), "Not_Found:missing");

    // The variant is a plain field that each lookup reads afresh, so it takes effect without
    // loading again and stays set when the language changes below.
    manager.textVariant = "female";
    EXPECT_EQ(manager.GetString("hello"), "Hello, madam");
    EXPECT_EQ(manager.GetString("two_lines"), "first\nsecond"); // no variant: the plain text

    ASSERT_TRUE(manager.SetLanguage("FRAN\u00e7ais"));
    EXPECT_EQ(manager.currentLanguageIndex, 1);
    EXPECT_EQ(manager.currentLanguageName, "fran\u00e7ais");
    EXPECT_EQ(manager.GetString("hello"), "Bonjour, madame");
    // Present in English only: never taken from another language.
    EXPECT_EQ(manager.GetString("only_english"), "Not_Found:only_english");

    // An unknown language must change nothing: index and name still point to the last one that was
    // accepted.
    EXPECT_FALSE(manager.SetLanguage("Klingon"));
    EXPECT_EQ(manager.currentLanguageIndex, 1);
    EXPECT_EQ(manager.currentLanguageName, "fran\u00e7ais");

    // Covers UTF-8 sequences of two, three and four bytes. The last character lies beyond U+FFFF
    // and becomes two UTF-16 units.
    EXPECT_EQ(kel::LocaleText(manager, "wide"), u"Gr\u00f6\u00dfe \u20ac \U0001D11E");
    EXPECT_EQ(kel::LocaleText(manager, "two_lines"), u"premi\u00e8re\nseconde");
}

TEST_F(LocaleManagerTest, WithoutATableEveryLookupIsNotFound)
{
    LocaleManager manager;
    EXPECT_FALSE(LoadFile(manager, folder_ + "/store/MTF_1.0"));
    EXPECT_FALSE(manager.SetLanguage("English"));
    EXPECT_EQ(manager.currentLanguageName, "");
    EXPECT_EQ(manager.GetString("window_name"), "Not_Found:window_name");
    EXPECT_EQ(kel::LocaleText(manager, "window_name"), u"Not_Found:window_name");

    // The game's own entry point reads store/MTF_1.0 from the working folder.
    std::string previous = kel::GetCurrentFolder(), game = GameDir();
    // The working folder belongs to the whole process, so it is restored before the test ends. The
    // checks in between are EXPECTs, as a fatal one would return early and leave later tests in
    // the wrong folder.
    kel::ChangeFolder(folder_.c_str());
    LogCapture cap;
    EXPECT_FALSE(manager.Load());
    EXPECT_EQ(cap.count("ContentManager::FindResource() Can't locate resource 'store/MTF_1.0'"), 1);
    kel::ChangeFolder(game.c_str());
    // The same manager failed twice before this, so a failed load must not keep it from loading a
    // good table. The last check then shows that the table survives the change of folder.
    EXPECT_TRUE(manager.Load());
    kel::ChangeFolder(previous.c_str());
    EXPECT_TRUE(manager.SetLanguage("english"));
}

TEST_F(LocaleManagerTest, DamagedTablesGiveNoLanguagesAndAreLogged)
{
    // Lays out a whole table: language count and names, key count and keys, then for each language
    // its name, its entry count, entries of key index and text, and a trailing string. Numbers are
    // 4 bytes; a string is a 2-byte length and its bytes. The counts are parameters so that they
    // can disagree with the content.
    auto table = [](uint32_t languages, uint32_t keys, uint32_t entries, const std::string& key) {
        return Be32(languages) + Be16String("English") + Be32(keys) + Be16String(key) + Be16String("English") +
               Be32(entries) + Be32(0) + Be16String("text") + Be16String("");
    };
    const std::string good = table(1, 1, 1, "a");
    LocaleManager manager;
    // A good table is loaded first, so the first damaged one must also wipe what was there, not
    // just fail to add to it.
    ASSERT_TRUE(LoadBytes(manager, good));
    ASSERT_TRUE(manager.SetLanguage("English"));
    ASSERT_EQ(manager.GetString("a"), "text");

    // The key's length field is at 4 + 9 + 4 = 17, since "English" takes 2 + 7 bytes. There 03 E8
    // claims 1000 bytes that don't exist, while 80 00 claims 32768 with 40000 present, so only the
    // limit on the length can refuse it. The last case stops after the key, at byte 20.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"language count 2^31-1", table(0x7fffffff, 1, 1, "a")},
        {"negative language count", table(0xffffffff, 1, 1, "a")},
        {"key count 2^31-1", table(1, 0x7fffffff, 1, "a")},
        {"entry count 2^31-1", table(1, 1, 0x7fffffff, "a")},
        {"string passes the end", good.substr(0, 17) + std::string("\x03\xe8", 2) + good.substr(19)},
        {"string length above 32767", good.substr(0, 17) + std::string("\x80\x00", 2) + std::string(40000, 'k')},
        {"cut inside the trailing string", good.substr(0, good.size() - 1)},
        {"missing language block", good.substr(0, 4 + 9 + 4 + 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        EXPECT_FALSE(LoadBytes(manager, c.bytes));
        EXPECT_TRUE(manager.GetLanguages().empty());
        EXPECT_TRUE(manager.GetKeys().empty());
        EXPECT_EQ(manager.GetString("a"), "Not_Found:a");
        EXPECT_EQ(cap.count("LocaleManager::Load() Locale table '" + folder_ + "/MTF_1.0' is damaged at byte"), 1)
            << cap.text();
    }
}

TEST_F(LocaleManagerTest, EntriesOutsideTheKeyListAreDroppedAndLaterEntriesWin)
{
    // The keys have indexes 0 and 1. Entries 5 and 0xffffffff, which is -1 when signed, match
    // neither, but their texts must still be read past or the following entries would be
    // misaligned. Index 0 comes twice and the second text wins.
    const std::string bytes = Be32(1) + Be16String("English") + Be32(2) + Be16String("a") + Be16String("b") +
                              Be16String("English") + Be32(4) + Be32(5) + Be16String("x") + Be32(0xffffffff) +
                              Be16String("y") + Be32(0) + Be16String("first") + Be32(0) + Be16String("se|cond") +
                              Be16String("tail") + "trailing bytes are ignored";
    LocaleManager manager;
    ASSERT_TRUE(LoadBytes(manager, bytes));
    ASSERT_TRUE(manager.SetLanguage("english"));
    EXPECT_EQ(manager.GetString("a"), "se\ncond");
    // A key that is listed but has no entry is treated like an unknown one.
    EXPECT_EQ(manager.GetString("b"), "Not_Found:b");
}

TEST_F(LocaleManagerTest, TextThatIsNotUtf8IsShownByteForByte)
{
    const std::string bytes = Be32(1) + Be16String("English") + Be32(1) + Be16String("bad") + Be16String("English") +
                              Be32(1) + Be32(0) + Be16String("a\xff\xfe") + Be16String("");
    LocaleManager manager;
    ASSERT_TRUE(LoadBytes(manager, bytes));
    ASSERT_TRUE(manager.SetLanguage("English"));
    // Started after loading, so the one warning is known to come from LocaleText. The bytes FF and
    // FE then become U+00FF and U+00FE, one character for each byte.
    LogCapture cap;
    EXPECT_EQ(kel::LocaleText(manager, "bad"), u"a\u00ff\u00fe");
    EXPECT_EQ(cap.count("LocaleText() Text of key 'bad' is not UTF-8\n"), 1);
}

TEST_F(LocaleManagerTest, WriterRefusesBadSourcesAndWritesNothing)
{
    const std::string header = "key\tEnglish\tDeutsch\n";
    const struct {
        const char* label;
        std::string source;
        const char* message;
    } cases[] = {
        {"no header", "# only a comment\n", ":1: no header row"},
        {"header without languages", "key\n", ":1: the header must be"},
        {"wrong column count", header + "a\tone\n", ":2: expected 3 columns, found 2"},
        {"duplicate key", header + "a\t1\t2\nb\t1\t2\na\t3\t4\n", ":4: key \"a\" already given on line 2"},
        {"empty key", header + "\t1\t2\n", ":2: empty key"},
        {"not UTF-8", header + "a\t\xc3\x28\t2\n", ":2: not valid UTF-8"},
        {"text above 32767 bytes", header + "a\t" + std::string(32768, 't') + "\t2\n", ":2: a cell is longer"},
        {"formatted text with another conversion", header + "profile_select_confirm\tPlay as %s?\tAls %d?\n",
         ":2: \"profile_select_confirm\" in Deutsch has other conversions than in English"},
        {"formatted text with one conversion more", header + "lvl_confirm\tPlay %s?\t%s spielen %s?\n",
         ":2: \"lvl_confirm\" in Deutsch has other conversions than in English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string source = folder_ + "/bad.tsv", output = folder_ + "/bad.mtf";
        Spit(source, c.source);
        std::string errors;
        EXPECT_NE(RunWriter(source, output, &errors), 0);
        // All cases share this output name, so the check also relies on none of the earlier ones
        // having written a file.
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_NE(errors.find(source + c.message), std::string::npos) << errors;
    }
    // A formatted text may move its conversion and write "%%"; other keys are not checked.
    {
        std::string source = folder_ + "/format.tsv", output = folder_ + "/format.mtf";
        // "%%" prints a percent sign and takes no argument, so both languages have just one %s
        // here. The key "other" pairs %s with %d and is still accepted.
        Spit(source, header + "profile_select_confirm\tPlay as %s?\t100%% %s!\nother\t%s\t%d\n");
        EXPECT_EQ(RunWriter(source, output), 0);
    }
    // Windows line ends and a text of exactly 32767 bytes are fine.
    std::string source = folder_ + "/crlf.tsv", output = folder_ + "/crlf.mtf";
    // Without removing the carriage return the language would be named "English" plus that
    // character, and the SetLanguage call below would fail. The text is as long as a table string
    // may be, and is read back to show that nothing is cut.
    Spit(source, "key\tEnglish\r\nlong\t" + std::string(32767, 'l') + "\r\n");
    ASSERT_EQ(RunWriter(source, output), 0);
    LocaleManager manager;
    ASSERT_TRUE(LoadFile(manager, output));
    ASSERT_TRUE(manager.SetLanguage("English"));
    EXPECT_EQ(manager.GetString("long"), std::string(32767, 'l'));
}

} // namespace
