// Case-insensitive resolution, literal-prefix search and the low-level file calls of the layer.
#include "LogCapture.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Creates the file or replaces its content; the folder must exist. Binary mode keeps the bytes as
// given, and the temporary stream closes at the end of the statement. The default text makes a
// file of exactly one byte, which the search test relies on for its size check.
void Touch(const std::string& path, const std::string& text = "x")
{
    std::ofstream(path, std::ios::binary) << text;
}

// Folds only ASCII letters and leaves every other byte alone, so Duck0.mob becomes duck0.mob.
std::string Folded(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class FilesTest : public ::testing::Test {
protected:
    // Runs before each test and writes names in mixed case, so lookups in another case have
    // something to correct.
    void SetUp() override
    {
        root = testing_support::MakeTempFolder("files");
        // A fatal failure here skips the test body; with an empty root the paths below would start
        // at the top of the file system.
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(platform::CreateFolders(root + "/Store/Models"));
        Touch(root + "/Store/Models/Cow.MOB", "cow");
        Touch(root + "/Store/Models/cow_walk.mobsa");
        Touch(root + "/Store/Models/chicken.mob");
    }
    std::string root;
};

TEST_F(FilesTest, ResolvesEitherSlashAndAnyCase)
{
    std::string resolved;
    // Every component below the root is written in the wrong case, and the result must have the
    // spelling on disk with forward slashes.
    ASSERT_TRUE(platform::ResolvePath(root + "\\store\\MODELS\\cow.mob", resolved));
    EXPECT_EQ(resolved, root + "/Store/Models/Cow.MOB");
    FILE* f = platform::OpenFile((root + "/STORE/models/COW.mob").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Four zeroed bytes for a read of three, so the text is already terminated for the string
    // comparison.
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buf, "cow");
}

TEST_F(FilesTest, MissingComponentsStayAsWrittenAndOverlongNamesAreRefused)
{
    std::string resolved;
    // A missing last name is no error: the folders before it are corrected and New.txt is kept,
    // which lets callers resolve a file they are about to create.
    ASSERT_TRUE(platform::ResolvePath(root + "/store/models/New.txt", resolved));
    EXPECT_EQ(resolved, root + "/Store/Models/New.txt");
    // A name of 5000 characters is refused with an error code. The code is read straight away,
    // because a later call may overwrite it.
    EXPECT_FALSE(platform::ResolvePath(std::string(5000, 'a'), resolved));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_FALSE(platform::ResolvePath("", resolved));
}

TEST_F(FilesTest, FindFirstFileIsALiteralPrefixMatchInFixedOrder)
{
    WIN32_FIND_DATAA data;
    std::vector<std::string> found;
    HANDLE h = FindFirstFileA((root + "\\store\\models\\COW*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The search call has already filled in the first match, so it is stored before the next one
    // is asked for.
    do
        found.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Read before FindClose, which could set an error of its own.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    // Compared as a sequence, so the order counts too. The prefix COW takes both cow names in
    // spite of their case and leaves out chicken.mob.
    EXPECT_EQ(found, (std::vector<std::string>{"Cow.MOB", "cow_walk.mobsa"}));

    // '?' and '[' are ordinary characters, never glob syntax.
    EXPECT_EQ(FindFirstFileA((root + "/store/models/c?w*").c_str(), &data), INVALID_HANDLE_VALUE);
    // As a wildcard, c?w* would have matched Cow.MOB. An existing folder without a match gives
    // this code, while a missing folder gives ERROR_PATH_NOT_FOUND below.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindFirstFileA((root + "/store/nowhere/cow*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Without a star the pattern has to match the whole name; the reported name is the one on
    // disk, not the one asked for.
    h = FindFirstFileA((root + "/store/models/CHICKEN.MOB").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "chicken.mob");
    EXPECT_EQ(data.nFileSizeLow, 1u);
    FindClose(h);
}

TEST_F(FilesTest, LowLevelIoAttributesAndDelete)
{
    std::string name = root + "\\store\\log.html";
    // Created through backslashes and a lower-case folder, then read back below as
    // /Store/log.html, which shows that the file landed in the existing folder.
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "hello", 5), 5);
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(testing_support::ReadFile(root + "/Store/log.html"), "hello");
    // Masked, because other attribute bits may be set beside the directory bit.
    EXPECT_EQ(GetFileAttributesA((root + "/store").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
    // The file is already gone, so a second delete must fail; the next line checks that a folder
    // is not deleted by the file call either.
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_FALSE(DeleteFileA((root + "/store").c_str()));
}

TEST_F(FilesTest, AtomicWriteReplacesWholeOrNotAtAll)
{
    std::string name = root + "/Store/profile.sav";
    Touch(name, "old");
    ASSERT_TRUE(platform::WriteFileAtomically(name.c_str(), "new data", 8));
    EXPECT_EQ(testing_support::ReadFile(name), "new data");
    // The folder does not exist: the write fails and reports it.
    EXPECT_FALSE(platform::WriteFileAtomically((root + "/missing/x.sav").c_str(), "x", 1));
    EXPECT_EQ(testing_support::ReadFile(name), "new data");
}

// Links and files planted at the temporary name (or at a file made anew) are replaced, never written through; the
// error code of a failure comes back with it.
TEST_F(FilesTest, WritesNeverFollowALinkPlantedAtTheirName)
{
    namespace fs = std::filesystem;
    const std::string outside = root + "/outside.txt";
    Touch(outside, "not the game's");
    const std::string name = root + "/Store/profile.sav";
    Touch(name, "old");
    // Each plant is used at two places, the temporary name of the atomic write and the name of a
    // fresh file. The hard link matters because it is no symlink: writing through it would show
    // only in the content of the outside file, which is why that file is read again after both
    // writes.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant; // at the temporary name
    } cases[] = {
        {"a link to a file outside", [&](const std::string& at) { fs::create_symlink(outside, at); }},
        {"a dangling link", [&](const std::string& at) { fs::create_symlink(root + "/nothing", at); }},
        {"a hard link to a file outside", [&](const std::string& at) { fs::create_hard_link(outside, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This relies on the atomic write using the target name plus .tmp; with another temporary
        // name the planted link would no longer be in its way.
        c.plant(name + ".tmp");
        ASSERT_TRUE(platform::WriteFileAtomically(name.c_str(), "new data", 8));
        EXPECT_EQ(testing_support::ReadFile(name), "new data");
        EXPECT_FALSE(fs::is_symlink(name));
        // symlink_status does not follow links, so a dangling link left at the temporary name
        // would still be seen. A plain exists would follow it and report nothing there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(name + ".tmp")));
        EXPECT_FALSE(fs::exists(root + "/nothing"));
        EXPECT_EQ(testing_support::ReadFile(outside), "not the game's");

        const std::string log = root + "/Store/game.html";
        c.plant(log);
        // Returns an open descriptor that the caller must close, or a negative value on failure.
        int fd = platform::CreateFreshFile(log.c_str());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(_write(fd, "log", 3), 3);
        _close(fd);
        EXPECT_FALSE(fs::is_symlink(log));
        EXPECT_EQ(testing_support::ReadFile(log), "log");
        EXPECT_EQ(testing_support::ReadFile(outside), "not the game's");
        // The mask leaves the nine permission bits, so the fresh file must be readable and
        // writable by its owner and closed to group and others.
        EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // The next case plants at the same name, and creating a link throws when something is
        // already there.
        fs::remove(log);
    }

    // A folder where the file goes: the write fails, says why, and leaves the folder.
    fs::create_directories(root + "/Store/taken.sav");
    // Starts at 0 so that the EISDIR checked below must have been set by the call.
    int error = 0;
    EXPECT_FALSE(platform::WriteFileAtomically((root + "/Store/taken.sav").c_str(), "x", 1, &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(platform::ErrorText(error), "Is a directory");
    EXPECT_TRUE(fs::is_directory(root + "/Store/taken.sav"));
    EXPECT_FALSE(fs::exists(root + "/Store/taken.sav.tmp"));
    // The same obstacle gives another code here: creating a fresh file reports EEXIST where the
    // atomic write reported EISDIR.
    EXPECT_LT(platform::CreateFreshFile((root + "/Store/taken.sav").c_str(), &error), 0);
    EXPECT_EQ(error, EEXIST);
}

// The first name a search for the pattern reports, or "" without a match.
std::string FirstFound(const std::string& pattern)
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    // The found name sits in the local structure and not in the search handle, so it can still be
    // read after the close.
    FindClose(h);
    return data.cFileName;
}

// Folder times are set an hour back, so a remembered listing is trusted and only the change
// (the layer's own drop, or a new folder time) can bring the new name to light.
TEST_F(FilesTest, NewFileInAListedFolderIsFoundAtOnce)
{
    namespace fs = std::filesystem;
    const std::string folder = root + "/Store/Models";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> write;
        bool layer; // the folder time is put back afterwards: only the layer's drop reveals the name
    };
    // The first five entries write through the layer, which must drop its remembered listing
    // itself. The last one goes around the layer, so only the folder's new time can give the
    // change away.
    const std::vector<Case> cases = {
        {"_open",
         [](const std::string& p) {
             int fd = _open(p.c_str(), _O_WRONLY | _O_CREAT, _S_IWRITE);
             return fd >= 0 && _close(fd) == 0;
         },
         true},
        {"OpenFile",
         [](const std::string& p) {
             FILE* f = platform::OpenFile(p.c_str(), "wb");
             return f && std::fclose(f) == 0;
         },
         true},
        {"WriteFileAtomically", [](const std::string& p) { return platform::WriteFileAtomically(p.c_str(), "x", 1); },
         true},
        {"MoveFileExA",
         [&](const std::string& p) {
             // The source lies in the parent folder, so the move is the only thing that changes
             // the listing of Models.
             Touch(root + "/Store/moving.tmp");
             return MoveFileExA((root + "/Store/moving.tmp").c_str(), p.c_str(), 0) != FALSE;
         },
         true},
        {"CreateDirectoryA", [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr) != FALSE; }, true},
        {"plain write", [](const std::string& p) { Touch(p); return true; }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own for each case, Duck0.mob to Duck5.mob, so a file left by an earlier
        // case cannot satisfy a later one.
        const std::string name = "Duck" + std::to_string(n++) + ".mob";
        fs::last_write_time(folder, old);
        std::string resolved;
        // The extra x asks for a name such as Duck0.mobx that does not exist. The folder gets
        // listed before the real file appears, which leaves a stale listing to be caught.
        ASSERT_TRUE(platform::ResolvePath(root + "/store/models/" + name + "x", resolved)); // lists the folder
        ASSERT_TRUE(c.write(folder + "/" + name));
        // Undoes the time change that the write made to the folder. For the plain write the new
        // time has to stay, or nothing would show that the listing is out of date.
        if (c.layer)
            fs::last_write_time(folder, old);
        ASSERT_TRUE(platform::ResolvePath(root + "/STORE/MODELS/" + Folded(name), resolved));
        EXPECT_EQ(resolved, folder + "/" + name);
        // Five characters cover Duck and one digit. From an eleventh case on, duck10 would be cut
        // to duck1 and match Duck1.mob as well.
        EXPECT_EQ(FirstFound(root + "/store/models/" + Folded(name).substr(0, 5) + "*"), name);
    }

    // A name deleted through the layer is no longer offered in another spelling.
    fs::last_write_time(folder, old);
    std::string resolved;
    // Resolves to Cow.MOB, and that spelling is what gets deleted. The same question afterwards
    // must return COW.mob as written, since no file is left to correct it to.
    ASSERT_TRUE(platform::ResolvePath(root + "/store/models/COW.mob", resolved));
    ASSERT_TRUE(DeleteFileA(resolved.c_str()));
    // The delete moved the folder time; putting it back leaves the layer's own drop as the only
    // hint.
    fs::last_write_time(folder, old);
    ASSERT_TRUE(platform::ResolvePath(root + "/store/models/COW.mob", resolved));
    EXPECT_EQ(resolved, folder + "/COW.mob");

    // A folder made a moment ago: its time may not move for a write in the same tick.
    ASSERT_TRUE(fs::create_directory(root + "/Fresh"));
    // The lookup of A.txt lists the folder between two plain writes. B.txt may then leave the
    // folder time unchanged, so a listing this young must not be trusted on its time alone.
    Touch(root + "/Fresh/A.txt");
    ASSERT_TRUE(platform::ResolvePath(root + "/fresh/a.TXT", resolved));
    Touch(root + "/Fresh/B.txt");
    ASSERT_TRUE(platform::ResolvePath(root + "/fresh/b.TXT", resolved));
    EXPECT_EQ(resolved, root + "/Fresh/B.txt");
}

// Listings belong to folders, not to the spelling of their path: a relative name keeps
// resolving right after the working folder changes.
TEST_F(FilesTest, RelativeNamesFollowTheWorkingFolder)
{
    namespace fs = std::filesystem;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    ASSERT_TRUE(platform::CreateFolders(root + "/A/Data") && platform::CreateFolders(root + "/B/Data"));
    Touch(root + "/A/Data/First.txt");
    Touch(root + "/B/Data/Second.txt");
    fs::last_write_time(root + "/A/Data", old);
    fs::last_write_time(root + "/B/Data", old);
    // The working folder belongs to the whole process, so it is kept here to be put back at the
    // end.
    const fs::path before = fs::current_path();
    std::string resolved;
    ASSERT_TRUE(SetCurrentDirectoryA((root + "/a").c_str()));
    // The answer stays relative: the components are corrected but not joined to the working
    // folder.
    EXPECT_TRUE(platform::ResolvePath("DATA/first.TXT", resolved) && resolved == "Data/First.txt") << resolved;
    // The working folder is already A, so this needs an absolute root. From here on the same
    // relative name Data means another folder, whose listing must not be mixed up with the first.
    ASSERT_TRUE(SetCurrentDirectoryA((root + "/b").c_str()));
    EXPECT_TRUE(platform::ResolvePath("DATA/second.TXT", resolved) && resolved == "Data/Second.txt") << resolved;
    // First.txt exists only under A; finding it here would mean that the listing was remembered by
    // its spelling.
    EXPECT_EQ(FirstFound("data/FIRST*"), "");
    fs::current_path(before);
}

// Lookups on several threads while files appear through the layer: every answer is whole.
TEST_F(FilesTest, ListingsAreSharedSafelyBetweenThreads)
{
    // The readers only count wrong answers, and the main thread judges the total once they have
    // ended.
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            std::string resolved;
            // Cow.MOB and chicken.mob stay in place for the whole test, so any other answer means
            // a reader saw a listing that was being replaced.
            while (!done.load())
                if (!platform::ResolvePath(root + "/STORE/MODELS/COW.MOB", resolved) ||
                    resolved != root + "/Store/Models/Cow.MOB" || FirstFound(root + "/store/models/chick*") != "chicken.mob")
                    ++wrong;
        });
    // Each new file makes the remembered listing out of date while the readers use it, and the
    // lookup in upper case then needs a new one.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Egg" + std::to_string(i) + ".mob";
        int fd = _open((root + "/store/models/" + name).c_str(), _O_WRONLY | _O_CREAT, _S_IWRITE);
        ASSERT_GE(fd, 0);
        _close(fd);
        std::string resolved;
        ASSERT_TRUE(platform::ResolvePath(root + "/store/models/EGG" + std::to_string(i) + ".MOB", resolved));
        EXPECT_EQ(resolved, root + "/Store/Models/" + name);
    }
    // Must come before the joins, since the readers loop until they see it.
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();
    // Read after all the joins, so no reader can still add to it.
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SystemPathsTest, TempAndModuleFolders)
{
    char buffer[MAX_PATH];
    // The returned length leaves out the terminating zero, so buffer[n - 1] is the last character.
    // Callers append a file name directly, which is why the path must end in a slash.
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buffer[n - 1], '/');
    n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    ASSERT_GT(n, 0u);
    // Tied to the name of the test program: renaming its build target means changing this text.
    EXPECT_NE(std::string(buffer).find("test_platform_win32"), std::string::npos);
    // Two bytes cannot hold the path, and the layer answers 0 instead of handing back a shortened
    // one.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 2), 0u);
}

} // namespace
