// Scripts as content: running chunks, the engine globals, the module searcher and Vector3f.
#include "LogCapture.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "script/Script.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using testing_support::LogCapture;
using ScriptBridge::LuaValue;
using ScriptBridge::LuaValueList;

// Puts a file where the tests expect it, creating its folders first because std::ofstream does not
// create them. Binary mode keeps each "\n" a single byte. A failed ASSERT_TRUE leaves only this
// helper: the test is marked as failed but carries on.
void Write(const std::string& path, const std::string& text)
{
    platform::CreateFolders(kel::GetDirectoryPart(path.c_str()));
    std::string resolved;
    ASSERT_TRUE(platform::ResolvePath(path, resolved));
    std::ofstream(resolved, std::ios::binary) << text;
}

// Each test works in a fresh temporary folder, so the relative store paths reach only the files
// that the test wrote. The locale table is the exception: it comes from the real game folder.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testing_support::MakeTempFolder("script");
        // Remembered before the change so that TearDown can go back. The working folder belongs to
        // the whole process, and later tests would otherwise start in this one's folder.
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(folder.c_str());
        const char* game = std::getenv("VDR_GAME_DIR");
        // Must come before the next line, since building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(game, nullptr);
        std::unique_ptr<kel::ResourceData> table(kel::ResourceData::OpenFile((std::string(game) + "/store/MTF_1.0").c_str()));
        ASSERT_TRUE(kel::LocaleManager::instance().Load(table.get()));
        // The expected window name in the locale test depends on this language being selected.
        ASSERT_TRUE(kel::LocaleManager::instance().SetLanguage("English"));
    }
    void TearDown() override { kel::ChangeFolder(previous.c_str()); }

    // A script made from text through the content manager, as the game makes them.
    std::unique_ptr<kel::Script> Make(const std::string& name, const std::string& text)
    {
        // The file has to be on disk first, because LoadScript is given only the name.
        Write(name, text);
        // The caller owns the script. The pointer is null when the file cannot be found, so the
        // tests check it before use.
        return std::unique_ptr<kel::Script>(kel::ContentManager::instance().LoadScript(name));
    }

    // Runs a chunk and answers the error text it raised, empty when it ran.
    std::string ErrorOf(kel::Script& script, const std::string& chunk)
    {
        try {
            // runText lets the exception out, whereas Execute logs it and returns. Tests that look
            // at an error's text therefore come through here.
            script.runText(chunk);
        } catch (const std::exception& e) {
            return e.what();
        }
        return std::string();
    }

    std::string folder, previous;
};

TEST_F(ScriptTest, ExecuteRunsTheChunkAndLogsFailures)
{
    auto script = Make("store/scripts/levels/one.lua", "value = 41 + 1\nfunction double(x) return 2 * x end");
    ASSERT_NE(script, nullptr);
    script->Execute();
    EXPECT_TRUE(script->executed);
    EXPECT_EQ((*script)["value"].value().getNumber(), 42.0);
    // Calling a global answers the list of its results, and at(0) throws if the function returned
    // none. Here 2 * 4 gives 8.
    EXPECT_EQ((*script)["double"](LuaValueList{LuaValue(4)}).at(0).getNumber(), 8.0);

    auto failing = Make("store/scripts/levels/two.lua", "defined = true\nerror('level broke')");
    // Capturing starts after loading, so the counts below cover only what Execute writes.
    LogCapture cap;
    failing->Execute();
    EXPECT_FALSE(failing->executed);
    EXPECT_EQ(cap.count("Script::Execute() Script throw exception: "), 1);
    EXPECT_EQ(cap.count("level broke"), 1);
    // A failing chunk is not rolled back: the global set on its first line stays, although
    // executed remains false.
    EXPECT_TRUE((*failing)["defined"].value().getBoolean());
    // A failed script may be executed again; it runs from the start and logs its error a second
    // time.
    failing->Execute();
    EXPECT_EQ(cap.count("level broke"), 2);
    EXPECT_EQ(kel::ContentManager::instance().LoadScript("store/scripts/levels/none.lua"), nullptr);
}

TEST_F(ScriptTest, FailuresNameTheFileAndLineTheyCameFrom)
{
    // The two loaders use different folders: require reads store/script, kelReqire reads
    // store/scripts.
    Write("store/script/broken_module.lua", "return {\n  answer = \n");
    Write("store/scripts/broken_part.lua", "local x = = 1\n");
    const struct {
        const char* label;
        const char* file; // the script loaded and run
        const char* text;
        const char* where; // the place the message must start with
    } cases[] = {
        {"syntax error in a level script", "store/scripts/levels/level_01.lua", "Game = {}\nfunction Game:onInit(\n",
         "store/scripts/levels/level_01.lua:3:"},
        {"run-time error in an AI script", "store/scripts/ai/animals.lua", "\n\nlocal t = nil\nt.x = 1\n",
         "store/scripts/ai/animals.lua:4:"},
        {"module with a syntax error", "store/scripts/req.lua", "require('broken_module')\n",
         "store/script/broken_module.lua:3:"},
        {"kelReqire of a part that does not compile", "store/scripts/part.lua",
         "local f = kelReqire('broken_part.lua')\nerror(f)\n", "store/scripts/broken_part.lua:1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto script = Make(c.file, c.text);
        ASSERT_NE(script, nullptr);
        LogCapture cap;
        script->Execute();
        EXPECT_FALSE(script->executed);
        // One failure must give one entry. ASSERT is needed because the next line reads the first
        // entry.
        ASSERT_EQ(cap.entries().size(), 1u) << cap.text();
        // Searched for anywhere in the entry, since Execute puts its own prefix before the Lua
        // message.
        EXPECT_NE(cap.entries()[0].message.find(c.where), std::string::npos) << cap.text();
        // Lua shows "[string ...]" for a chunk that was loaded without a file name, which would
        // hide where the error came from.
        EXPECT_EQ(cap.count("[string"), 0) << cap.text();
    }
}

TEST_F(ScriptTest, LogFunctionsTakeExactlyOneString)
{
    auto script = Make("store/scripts/log.lua", "");
    LogCapture cap;
    EXPECT_EQ(ErrorOf(*script, "LOGWARN('50% done <b>')\nLOGERROR('bad')\nLOGINFO('quiet')"), "");
    // The percent sign passes through unformatted, the angle brackets are escaped for the HTML
    // log, and the LOGINFO text does not appear at all.
    EXPECT_EQ(cap.text(), "\t\t<li class=\"warning\">50% done &lt;b&gt;</li>\n\t\t<li class=\"error\">bad</li>\n");
    // Lua usually accepts a number where a string is wanted; these functions do not.
    EXPECT_NE(ErrorOf(*script, "LOGWARN(5)")
                  .find("Error found when calling 'LOGWARN': LOGWARN: Bad parameters! Only string can be passed. "
                        "Example: LOGWARN(\"Hello Orvent!\")"),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "LOGINFO('a', 'b')").find("LOGINFO: Bad parameters!"), std::string::npos);
}

TEST_F(ScriptTest, PrintfFormatsSafelyAndWritesAWarning)
{
    auto script = Make("store/scripts/print.lua", "");
    LogCapture cap;
    testing::internal::CaptureStdout();
    // 3.9 is cut to 3 for %d. In the last call only %s has an argument: %d and %n print nothing,
    // which leaves "only" and the two spaces of the format.
    EXPECT_EQ(ErrorOf(*script, "printf('%d apples', 3.9)\nprint('%s-%d', 'x', -7)\nprint('%s %d %n', 'only')"), "");
    EXPECT_EQ(ErrorOf(*script, "printf(string.rep('y', 3000))"), "");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 21), "3 apples\nx--7\nonly  \n");
    // The three short lines take 9 + 5 + 7 = 21 characters. The text of 3000 is cut to 1023, and
    // the line break follows it.
    EXPECT_EQ(out.size(), 21u + 1023u + 1u);
    EXPECT_EQ(cap.count("<li class=\"warning\">3 apples</li>"), 1);

    EXPECT_NE(ErrorOf(*script, "print(5)").find("Type mismatch: 'string' was expected but 'number' was found."),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "printf('%d', {})").find("'number' was expected but 'table' was found"),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "printf()").find("LOGERROR: Bad parameters printf_lua(a, b, ...)"), std::string::npos);
}

TEST_F(ScriptTest, GetLocaleStringAnswersEveryKey)
{
    auto script = Make("store/scripts/locale.lua", "a, b = getLocaleString('window_name', 'no_such_key')");
    script->Execute();
    ASSERT_TRUE(script->executed);
    EXPECT_EQ((*script)["a"].value().getString(), "Vendrilla");
    // An unknown key is no error: the script gets a visible placeholder and its other results stay
    // in step with their keys.
    EXPECT_EQ((*script)["b"].value().getString(), "Not_Found:no_such_key");
    EXPECT_NE(ErrorOf(*script, "getLocaleString()").find("LOGERROR: Bad parameters getLocaleString(a, b, ...)"),
              std::string::npos);
    // The second argument is checked too, not just the first.
    EXPECT_NE(ErrorOf(*script, "getLocaleString('a', 1)").find("'string' was expected"), std::string::npos);
}

TEST_F(ScriptTest, RequireSearchesOnlyTheStoreScriptFolder)
{
    Write("store/script/helpers.lua", "return { answer = 42 }");
    Write("evil.lua", "return { answer = 666 }"); // the working folder never counts
    Write("store/scripts/shared.lua", "return 7");
    auto script = Make("store/scripts/req.lua", "");
    EXPECT_EQ(ErrorOf(*script, "h = require('helpers')"), "");
    EXPECT_EQ((*script)["h"]["answer"].value().getNumber(), 42.0);
    // The file exists in the working folder, where Lua's default search path with "./?.lua" would
    // find it.
    std::string missing = ErrorOf(*script, "require('evil')");
    EXPECT_NE(missing.find("Can't load required script"), std::string::npos);
    EXPECT_NE(ErrorOf(*script, "require('../store/script/helpers')").find("Can't load required script"),
              std::string::npos);

    // kelReqire takes the name with its extension and answers the compiled chunk without running
    // it; only f() produces the 7.
    EXPECT_EQ(ErrorOf(*script, "f = kelReqire('shared.lua')\nseven = f()"), "");
    EXPECT_EQ((*script)["seven"].value().getNumber(), 7.0);
    // A missing part raises nothing: the message comes back in place of the function, so a script
    // has to check what it got before calling it. A path out of the folder or an argument that is
    // not a string does raise.
    EXPECT_EQ(ErrorOf(*script, "g = kelReqire('none.lua')"), "");
    EXPECT_EQ((*script)["g"].value().getString(), "Can't load required script");
    EXPECT_NE(ErrorOf(*script, "kelReqire('../evil.lua')").find("leaves the scripts folder"), std::string::npos);
    EXPECT_NE(ErrorOf(*script, "kelReqire(1)").find("'string' was expected"), std::string::npos);
}

TEST_F(ScriptTest, Vector3fClass)
{
    auto script = Make("store/scripts/vec.lua", "v = Vector3f.new(1, 2, 3)\nx0 = v:getX()\nv:setX(1.5)\nx1 = v:getX()\n"
                                                "a = Vector3f.new()\nb = Vector3f.new()\nb:setX(3)\nb:setY(4)\n"
                                                "d = v:distance(a, b)");
    script->Execute();
    ASSERT_TRUE(script->executed);
    // The arguments given to new have no effect on x: it reads 0 until setX is called.
    EXPECT_EQ((*script)["x0"].value().getNumber(), 0.0);
    EXPECT_EQ((*script)["x1"].value().getNumber(), 1.5);
    // The distance is between the two arguments, (0, 0, 0) and (3, 4, 0), which gives 5. The
    // object it is called on, whose x is 1.5 by then, plays no part.
    EXPECT_EQ((*script)["d"].value().getNumber(), 5.0);
    EXPECT_NE(ErrorOf(*script, "v:setX(1, 2)").find("Vector3::luaSetX() Exactly one parameter was expected."),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "v:setZ()").find("Vector3f::luaSetZ() Exactly one parameter was expected."),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "v:setY('a')").find("'number' was expected but 'string' was found"),
              std::string::npos);
    EXPECT_NE(ErrorOf(*script, "v:distance(a)"), "");
    EXPECT_NE(ErrorOf(*script, "v:distance(a, 5)").find("'userdata' was expected"), std::string::npos);
}

} // namespace
