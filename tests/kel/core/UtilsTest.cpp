// Shared string, text, path and time services.
#include "LogCapture.h"
#include "core/Utils.h"
#include "core/Worker.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>

namespace {

using testing_support::LogCapture;

// Calls the shared services directly and checks their results at the limits: text lengths,
// malformed input, missing files and out-of-range times. Tests that change process-wide state,
// such as the current folder or the clock source, set it themselves and do not rely on an earlier
// test. The last part runs a worker thread against the test's own thread, both adding to one
// counter under the same critical section.
TEST(UtilsTest, StrprintfNeverCutsAndFlagsOverlongResults)
{
    EXPECT_EQ(kel::strprintf("%s_%d.jpg", "screenshot", 7), "screenshot_7.jpg");
    EXPECT_EQ(kel::strprintf("%s", ""), "");
    LogCapture cap;
    // 6 + 300 = 306 characters come back whole, yet an entry is logged. The 259-character result
    // below adds none, so the warning starts somewhere above that length. The entry is matched as
    // HTML, hence "-&gt;".
    std::string longName = kel::strprintf("store/%s", std::string(300, 'n').c_str());
    EXPECT_EQ(longName.size(), 306u);
    EXPECT_EQ(cap.count("std::string __cdecl strprintf(const char * format, ...) -&gt; len == 260"), 1);
    EXPECT_EQ(kel::strprintf("%s", std::string(259, 'a').c_str()).size(), 259u);
    EXPECT_EQ(cap.entries().size(), 1u);
}

TEST(UtilsTest, WstrprintfCutsAt2047Units)
{
    EXPECT_EQ(kel::wstrprintf(u"%s: %d", WString(u"Score"), 12), u"Score: 12");
    // The wide version does cut: of 5000 units, 2047 remain.
    EXPECT_EQ(kel::wstrprintf(u"%s", WString(5000, u'w')).size(), 2047u);
}

TEST(UtilsTest, NarrowWideConversionsAreByteForUnit)
{
    EXPECT_EQ(kel::StringToWString("a\xE9"), WString(u"a\u00E9"));
    EXPECT_EQ(kel::WStringToString(u"a\u00E9"), "a\xE9");
    // One unit that does not fit in a byte empties the whole result; even the leading 'a' is not
    // kept.
    EXPECT_EQ(kel::WStringToString(u"a\u4e16"), "");
    EXPECT_EQ(kel::StringToWString(""), u"");
}

TEST(UtilsTest, Utf8Decoding)
{
    char16_t out[8];
    // A result of zero or more is the number of UTF-16 units, -1 means the output is too small and
    // -2 means the bytes are not valid UTF-8. A surrogate pair is not split: with room for one
    // unit the call fails.
    struct Case {
        const char* bytes;
        int capacity;
        int expected;
    } cases[] = {
        {"abc", 8, 3},
        {"\xC3\xA9", 8, 1},             // U+00E9
        {"\xF0\x9F\x98\x80", 8, 2},     // U+1F600 as a surrogate pair
        {"\xF0\x9F\x98\x80", 1, -1},    // no room for the pair
        {"ab", 1, -1},
        {"\xE0\x81\x81", 8, -2},        // overlong three-byte form of U+0041
        {"\xC0\x80", 8, -2},            // invalid lead bytes
        {"\xC1\xBF", 8, -2},
        {"\xF5\x80\x80\x80", 8, -2},
        {"\xC3", 8, -2},                // truncated
        {"\xC3\x28", 8, -2},            // bad continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(kel::Utf8ToUtf16(out, c.capacity, c.bytes, static_cast<int>(std::strlen(c.bytes))), c.expected)
            << c.bytes;
    ASSERT_EQ(kel::Utf8ToUtf16(out, 8, "\xF0\x9F\x98\x80", 4), 2);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00.
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    // Capacity 0 only counts: 1 for 'a', 1 for U+00E9 and 2 for the pair make 4.
    EXPECT_EQ(kel::Utf8ToUtf16(out, 0, "a\xC3\xA9\xF0\x9F\x98\x80", 7), 4);
    EXPECT_EQ(kel::Utf8CountUnits("\xED\xA0", 2), -2);
}

TEST(UtilsTest, ReplaceAllContinuesAfterEachReplacement)
{
    std::string s = "aaa";
    // The search resumes behind the inserted text. If it looked at that text again, replacing "a"
    // by "aa" would never end. An empty pattern changes nothing.
    kel::ReplaceAll(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    kel::ReplaceAll(s, "", "x");
    EXPECT_EQ(s, "aaaaaa");
    std::string path = "store/models/cow.mob";
    kel::ReplaceAll(path, "/", "\\");
    EXPECT_EQ(path, "store\\models\\cow.mob");
}

TEST(UtilsTest, PathHelpers)
{
    EXPECT_EQ(kel::GetDirectoryPart("store/models/cow.mob"), "store/models/");
    EXPECT_EQ(kel::GetDirectoryPart("store\\gui\\a.ui"), "store\\gui\\");
    EXPECT_EQ(kel::GetDirectoryPart("cow.mob"), "");
    EXPECT_EQ(kel::GetDirectoryPart(nullptr), "");
    EXPECT_EQ(kel::ToBackslashes("a/b/c"), "a\\b\\c");
    EXPECT_EQ(kel::MakeString(nullptr), "");
    EXPECT_EQ(kel::GetTempFolder().back(), '/');
    EXPECT_NE(kel::GetModulePath().find("test_kel_core"), std::string::npos);
    // The last '/' sits right at the folder's length, so GetModuleFolder ends without a slash,
    // whereas GetTempFolder ends with one.
    EXPECT_EQ(kel::GetModulePath().rfind('/'), kel::GetModuleFolder().size());
}

TEST(UtilsTest, FileExistsAndDelete)
{
    std::string folder = testing_support::MakeTempFolder("utils");
    std::string file = folder + "/Marker.KIWI";
    std::ofstream(file) << "1";
    // Created as Marker.KIWI but looked up in lower case and with a backslash: neither case nor
    // the kind of slash may matter. A folder counts as existing too.
    EXPECT_TRUE(kel::FileExists((folder + "\\marker.kiwi").c_str()));
    EXPECT_TRUE(kel::FileExists(folder.c_str()));
    EXPECT_TRUE(kel::DeleteFileAt((folder + "/marker.kiwi").c_str()));
    EXPECT_FALSE(kel::FileExists(file.c_str()));
    EXPECT_FALSE(kel::DeleteFileAt(file.c_str()));
    EXPECT_FALSE(kel::FileExists(""));

    std::string here = kel::GetCurrentFolder();
    kel::ChangeFolder(folder.c_str());
    EXPECT_EQ(kel::GetCurrentFolder(), folder);
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    kel::ChangeFolder(here.c_str());
}

TEST(UtilsTest, DurationsAndTimeTexts)
{
    kel::TimeRecord r;
    kel::FormatDuration(61000, r);
    EXPECT_EQ(r.hours, 0u);
    EXPECT_EQ(r.minutes, 1u);
    EXPECT_EQ(r.seconds, 1u);
    EXPECT_EQ(kel::FormatTimeText(r, "%H:%M:%S"), u"00:01:01");
    // 25 hours and 61 seconds do not wrap to 01:01:01; the text stops at the last second of a day.
    kel::FormatDuration((25 * 3600 + 61) * 1000, r);
    EXPECT_EQ(kel::FormatTimeTextNarrow(r, "%H:%M:%S"), "23:59:59");
    kel::FormatDuration(3 * 60000 + 7000, r);
    EXPECT_EQ(kel::FormatTimeText(r, "%M:%S"), u"03:07");
    // Set by hand, past what a minute field can hold: 75 is not carried over into the hours but
    // printed as 00.
    r.minutes = 75;
    EXPECT_EQ(kel::FormatTimeTextNarrow(r, "%H:%M"), "00:00");
}

TEST(UtilsTest, SleepsAndZero)
{
    // An earlier test may have used the manual clock; the sleep has to be measured in real time.
    // The unsigned difference stays right even if the tick count wraps.
    platform::UseSystemClock();
    DWORD before = GetTickCount();
    EXPECT_TRUE(kel::SleepHalfSecond());
    EXPECT_GE(GetTickCount() - before, 499u);
    EXPECT_EQ(kel::SleepMs(1), 0);
    char buf[4] = {1, 2, 3, 4};
    kel::MemZero(buf, sizeof(buf));
    EXPECT_EQ(buf[3], 0);
}

// The lock must be initialized before start(), because run() enters it at once. It guards counter,
// a plain int that both threads change, while finished is atomic so that it can be polled without
// the lock.
class CountingWorker : public kel::Worker {
public:
    void run() override
    {
        for (int i = 0; i < 1000; ++i) {
            KEL_LOCKED(&lock)
            {
                ++counter;
            }
        }
        finished.store(true);
    }
    CRITICAL_SECTION lock;
    int counter = 0;
    std::atomic<bool> finished{false};
};

TEST(WorkerTest, RunsOnItsOwnThreadUnderScopedLock)
{
    CountingWorker worker;
    InitializeCriticalSection(&worker.lock);
    ASSERT_TRUE(worker.start());
    EXPECT_TRUE(worker.started());
    for (int i = 0; i < 1000; ++i) {
        kel::ScopedLock guard(&worker.lock);
        ++worker.counter;
    }
    // Waits for the worker's 1000 increments before the total is read; checked earlier, it could
    // be below 1000 + 1000 = 2000.
    while (!worker.finished.load())
        Sleep(1);
    kel::ScopedLock guard(&worker.lock);
    EXPECT_EQ(worker.counter, 2000);
    int runs = 0;
    KEL_LOCKED(&worker.lock) { ++runs; } // re-entrant for the owner, and runs once
    EXPECT_EQ(runs, 1);
}

} // namespace
