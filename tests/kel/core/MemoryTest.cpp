// Tracked allocation: records, unknown frees, the leak report that ends the process, plain duplicates.
#include "LogCapture.h"
#include "core/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using testing_support::LogCapture;

TEST(MemoryTest, TrackedBlocksAreRecordedAndReleased)
{
    size_t before = kel::kel_tracked_count();
    void* a = KEL_MALLOC(16);
    char* s = KEL_STRDUP("text");
    char16_t* w = KEL_WCSDUP(u"wide");
    EXPECT_EQ(kel::kel_tracked_count(), before + 3);
    EXPECT_STREQ(s, "text");
    EXPECT_EQ(std::u16string(w), u"wide");
    LogCapture cap;
    KEL_FREE(w);
    KEL_FREE(s);
    KEL_FREE(a);
    KEL_FREE(nullptr);
    EXPECT_EQ(kel::kel_tracked_count(), before);
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(KEL_STRDUP(nullptr), nullptr);
}

TEST(MemoryTest, FreeingAnUnknownBlockLogsAndFrees)
{
    LogCapture cap;
    void* block = std::malloc(8);
    KEL_FREE(block);
    EXPECT_EQ(cap.count("kel_free:: Block "), 1);
    EXPECT_EQ(cap.count(" not allocated by KEL_MALLOC() '"), 1);
}

TEST(MemoryTest, LeakReportListsBlocksAndExitsWithZero)
{
    LogCapture cap;
    EXPECT_EXIT(
        {
            KEL_MALLOC(24);
            kel::kel_report_leaks();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(cap.count("Unfreed memory: 24 bytes at address "), 1);
    EXPECT_EQ(cap.count("MemoryTest.cpp'("), 1);
    // With nothing recorded the report is silent.
    LogCapture quiet;
    EXPECT_EXIT(kel::kel_report_leaks(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(quiet.count("Unfreed memory"), 0);
    // The process ends as the program's other ways out do: the log is closed, footer and all.
    EXPECT_NE(quiet.text().find("</html>"), std::string::npos);
}

TEST(MemoryTest, PlainDuplicates)
{
    EXPECT_EQ(kel::kel_strdup(nullptr), nullptr);
    EXPECT_EQ(kel::kel_wcsdup(nullptr), nullptr);
    char* empty = kel::kel_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    std::free(empty);
    char16_t* w = kel::kel_wcsdup(u"ab");
    EXPECT_EQ(std::u16string(w), u"ab");
    std::free(w);
}

} // namespace
