// Case-insensitive resolution, literal-prefix search and the low-level file calls of the layer.
#include "LogCapture.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void Touch(const std::string& path, const std::string& text = "x")
{
    std::ofstream(path, std::ios::binary) << text;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testing_support::MakeTempFolder("files");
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
    ASSERT_TRUE(platform::ResolvePath(root + "\\store\\MODELS\\cow.mob", resolved));
    EXPECT_EQ(resolved, root + "/Store/Models/Cow.MOB");
    FILE* f = platform::OpenFile((root + "/STORE/models/COW.mob").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buf, "cow");
}

TEST_F(FilesTest, MissingComponentsStayAsWrittenAndOverlongNamesAreRefused)
{
    std::string resolved;
    ASSERT_TRUE(platform::ResolvePath(root + "/store/models/New.txt", resolved));
    EXPECT_EQ(resolved, root + "/Store/Models/New.txt");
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
    do
        found.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    EXPECT_EQ(found, (std::vector<std::string>{"Cow.MOB", "cow_walk.mobsa"}));

    // '?' and '[' are ordinary characters, never glob syntax.
    EXPECT_EQ(FindFirstFileA((root + "/store/models/c?w*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindFirstFileA((root + "/store/nowhere/cow*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    h = FindFirstFileA((root + "/store/models/CHICKEN.MOB").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "chicken.mob");
    EXPECT_EQ(data.nFileSizeLow, 1u);
    FindClose(h);
}

TEST_F(FilesTest, LowLevelIoAttributesAndDelete)
{
    std::string name = root + "\\store\\log.html";
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "hello", 5), 5);
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(testing_support::ReadFile(root + "/Store/log.html"), "hello");
    EXPECT_EQ(GetFileAttributesA((root + "/store").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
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

TEST(SystemPathsTest, TempAndModuleFolders)
{
    char buffer[MAX_PATH];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buffer[n - 1], '/');
    n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    ASSERT_GT(n, 0u);
    EXPECT_NE(std::string(buffer).find("test_platform_win32"), std::string::npos);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 2), 0u);
}

} // namespace
