// Linked into the game's test binaries: each test starts without the game's profile manager and with an empty
// per-user folder, as a new process does.
#include "profile/ProfileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The next test's first instance() reads the per-user folder of then, with the defaults of a new process. What the
// game saved there (a profile the screens made, its fullscreen flag, the last profile's name) goes with the test that
// saved it: a later test's manager would read it and apply it to the device.
class FreshProfile : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        vdr::ProfileManager::releaseInstance();
        const char* base = std::getenv("APPDATA");
        if (base && *base) {
            const std::filesystem::path folder = std::filesystem::path(base) / "Quendrel" / "Orvent" / "Vendrilla";
            std::error_code ec;
            std::filesystem::remove_all(folder / "users", ec);
            std::filesystem::remove(folder / "lastprofile", ec);
        }
    }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfile);
    return true;
}();

} // namespace
