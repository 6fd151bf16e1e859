// Test entry: gives every test process its own per-user folder, so parallel tests never share a log, and
// steps frames unpaced: tests drive their frames themselves and must not wait on a display's rate.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "d3d9/pacing.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    const char* base = std::getenv("APPDATA");
    std::filesystem::path folder =
        std::filesystem::path(base && *base ? base : std::filesystem::temp_directory_path().string()) /
        ("p" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::setenv("APPDATA", folder.c_str(), 1);

    d3d9::SetFramePacing(false);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // A failing run keeps its folders for a look afterwards.
    if (result == 0) {
        testing_support::RemoveTempFolders();
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}
