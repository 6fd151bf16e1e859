// The art renderer: a picture's "$key" words taken from the locale table, a key the table lacks refused, the greyed form.
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string instead of a failure, so a test that compares
// two files must first make sure that one of them is not empty.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Render(const std::string& arguments)
{
    // The shell splits the arguments, so callers put their paths in single quotes. The tool's
    // messages are dropped, as some runs here are meant to fail.
    const std::string command = std::string("'") + VDR_RENDER_ART_TOOL + "' " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

// The words go into the markup as they are: a caller that wants a plain "&" or "<" drawn has to
// pass it as an entity.
std::string Picture(const std::string& words)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"32\">"
           "<rect width=\"96\" height=\"32\" fill=\"#2060c0\"/>"
           "<text x=\"4\" y=\"24\" font-family=\"DejaVu Sans\" font-size=\"18\" fill=\"#ffe040\">" +
           words + "</text></svg>";
}

TEST(RenderArtTest, KeyedWordsComeFromTheTablesFirstLanguage)
{
    const std::string folder = testing_support::MakeTempFolder("render_art_texts");
    // The unnamed stream is closed at the end of the statement, so the table is complete on disk
    // before the tool runs. The English text holds "&" and "<" to show that table words are
    // escaped on their way into the picture.
    std::ofstream(folder + "/texts.tsv", std::ios::binary)
        << "# comment\nkey\tEnglish\tDeutsch\nfarm_name\tHome & <Hof>\tHof\n";
    // "$" outside character data (here in an attribute) stays as it is.
    std::ofstream(folder + "/keyed.svg", std::ios::binary) << Picture("$farm_name");
    std::ofstream(folder + "/plain.svg", std::ios::binary) << Picture("Home &amp; &lt;Hof&gt;");
    ASSERT_EQ(Render("--texts '" + folder + "/texts.tsv' '" + folder + "/keyed.svg' '" + folder + "/keyed.png' '" +
                     folder + "/keyed_grey.png'"),
              0);
    ASSERT_EQ(Render("'" + folder + "/plain.svg' '" + folder + "/plain.png'"), 0);
    const std::string keyed = Slurp(folder + "/keyed.png");
    ASSERT_FALSE(keyed.empty());
    EXPECT_EQ(keyed, Slurp(folder + "/plain.png"));
    const std::string grey = Slurp(folder + "/keyed_grey.png");
    EXPECT_FALSE(grey.empty());
    EXPECT_NE(grey, keyed);

    // Without the table the key is drawn as written: a different picture.
    ASSERT_EQ(Render("'" + folder + "/keyed.svg' '" + folder + "/raw.png'"), 0);
    EXPECT_NE(Slurp(folder + "/raw.png"), keyed);
}

TEST(RenderArtTest, AKeyTheTableLacksOrAMissingTableFailsAndWritesNothing)
{
    const std::string folder = testing_support::MakeTempFolder("render_art_missing");
    // The table has a heading and one row but no window_name, so the first refusal comes from the
    // key and not from the table.
    std::ofstream(folder + "/texts.tsv", std::ios::binary) << "key\tEnglish\nother\tOther\n";
    std::ofstream(folder + "/keyed.svg", std::ios::binary) << Picture("$window_name");
    EXPECT_NE(Render("--texts '" + folder + "/texts.tsv' '" + folder + "/keyed.svg' '" + folder + "/a.png'"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.png"));
    EXPECT_NE(Render("--texts '" + folder + "/none.tsv' '" + folder + "/keyed.svg' '" + folder + "/b.png'"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/b.png"));
    EXPECT_NE(Render("--texts '" + folder + "/texts.tsv'"), 0);
}

} // namespace
