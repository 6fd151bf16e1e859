// Linked into the game's test binaries: each test starts without the game's profile manager, as a new process does.
#include "profile/ProfileManager.h"

#include <gtest/gtest.h>

namespace {

// The next test's first instance() reads the per-user folder of then, with the defaults of a new process.
class FreshProfile : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { vdr::ProfileManager::releaseInstance(); }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfile);
    return true;
}();

} // namespace
