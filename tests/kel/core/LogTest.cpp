// The HTML log read back from disk: header, list items, escaping, cut length, and an unopenable file.
#include "LogCapture.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::LogCapture;
using testing_support::ReadFile;

const char kHeader[] = "<html>\n<head>\n\t<title>Kel Log</title>\n\t<style>\nbody { background-color: #888; font }\n"
                       ".info { color: #00F; font-family: Tahoma; }\n.warning { color: #8F0; }\n.error { color: #F00; }\n"
                       "\t</style>\n</head>\n<body>\n\t<ul>\n";

TEST(LogTest, FileStartsWithHeaderInThePerUserFolder)
{
    kel::Log& log = kel::Log::instance();
    ASSERT_FALSE(log.path().empty());
    EXPECT_EQ(log.path(), std::string(std::getenv("APPDATA")) + "\\game.html");
    EXPECT_EQ(ReadFile(log.path()).substr(0, sizeof(kHeader) - 1), kHeader);
}

TEST(LogTest, EntriesAreListItemsByLevel)
{
    LogCapture cap;
    kel::Log::instance().info("Log::test() info %d\n", 1);
    kel::Log::instance().warning("Log::test() warning %s", "two");
    kel::Log::instance().error("Log::test() error\n");
    kel::Log::instance().info("%s", "");
    const char* empty = "";
    kel::Log::instance().info(empty, 0);
    EXPECT_EQ(cap.text(), "\t\t<li class=\"info\">Log::test() info 1\n</li>\n"
                          "\t\t<li class=\"warning\">Log::test() warning two</li>\n"
                          "\t\t<li class=\"error\">Log::test() error\n</li>\n"
                          "\t\t<li class=\"info\"></li>\n");
}

TEST(LogTest, MarkupIsEscapedAndLongMessagesAreCut)
{
    LogCapture cap;
    kel::Log::instance().warning("<b>bold</b> & <script>\n");
    kel::Log::instance().warning("%s", std::string(3000, 'x').c_str());
    auto entries = cap.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;script&gt;\n");
    EXPECT_EQ(entries[1].message, std::string(2047, 'x'));
}

TEST(LogTest, EntriesFromSeveralThreadsNeverInterleave)
{
    LogCapture cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                kel::Log::instance().warning("Thread::run() %d %s\n", t, std::string(300, static_cast<char>('a' + t)).c_str());
        });
    for (auto& th : threads)
        th.join();
    auto entries = cap.entries();
    ASSERT_EQ(entries.size(), 800u);
    for (const auto& e : entries) {
        char c = e.message[std::string("Thread::run() 0 ").size()];
        EXPECT_EQ(e.message, "Thread::run() " + std::to_string(c - 'a') + " " + std::string(300, c) + "\n");
    }
}

TEST(LogTest, UnopenableFileReportsOnStdoutAndDropsEntries)
{
    // The log opens its file once per process, when first used: the check runs in a freshly started copy
    // of this program, where no earlier test has made the log yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::dup2(2, 1); // what the log prints reaches the death test's captured output
            // A folder beneath a regular file can never be opened.
            kel::Log::setFolderSource([] { return std::string("/dev/null/nowhere"); });
            kel::Log::instance().error("dropped\n");
            std::fflush(stdout);
            ::_exit(kel::Log::instance().path().empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("Can't open log file error #20\n")); // ENOTDIR
}

TEST(LogTest, ConsoleEchoUsesPrefixForm)
{
    testing::internal::CaptureStdout();
    kel::Log::instance().setConsoleEcho(true);
    kel::Log::instance().error("Echo::test() %d\n", 9);
    kel::Log::instance().setConsoleEcho(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[FATAL_ERROR] Echo::test() 9\n");
}

} // namespace
