// Test helpers for profiles: a folder with its own levels file and user folder, and raw file access.
#pragma once

#include "LogCapture.h"
#include "core/Utils.h"
#include "profile/ProfileFile.h"
#include "win32/display.h"
#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace profile_test {

// The tests' own key string: files made here are not those of the configured build.
inline const std::string kKey = "00112233445566778899aabbccddeeff";

inline std::string Read(const std::string& path)
{
    std::string resolved;
    platform::ResolvePath(path, resolved);
    std::ifstream in(resolved, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::string resolved;
    platform::ResolvePath(path, resolved);
    size_t slash = resolved.rfind('/');
    if (slash != std::string::npos)
        platform::CreateFolders(resolved.substr(0, slash));
    std::ofstream(resolved, std::ios::binary) << bytes;
}

// A complete body with that name and no level records, all else zero: the least the game reads as a profile.
inline void WriteBody(vdr::ProfileBuffer& body, const std::u16string& name, uint32_t tag = 56)
{
    body.writeWString(name);
    const std::string fixed(364, '\0'); // the fields from the volumes to the achievement counters
    body.write(fixed.data(), static_cast<int>(fixed.size()));
    body.writeU32(tag);
    body.writeU32(0);
    const std::string reserved(80, '\0');
    body.write(reserved.data(), static_cast<int>(reserved.size()));
}

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Four levels: lid 1 open, 2 after 1, 3 after 2, 4 after 1 or 3; a duplicate name and a nameless one.
inline const char* kLevelsXml = R"(<?xml version="1.0"?>
<level lid="1" name="alpha" localizedName="$title_alpha" script="alpha" giver="granddad" scene="scene_player_farm" time="1.30"/>
<other lid="9" name="skipped"/>
<level lid="2" name="bravo" script="bravo" giver="alien" scene="scene_grand_farm" time="0.45">
  <require><level lid="1" name="alpha"/></require>
</level>
<level lid="3" name="charlie" script="charlie" giver="nobody" scene="scene_town" time="2">
  <require><level lid="2"/><other lid="1"/></require>
</level>
<level lid="4" name="delta" script="delta" giver="pet" scene="scene_village">
  <require><level lid="1"/><level lid="3"/></require>
  <require><level lid="2"/></require>
</level>
<level lid="5" name="alpha" script="other"/>
<level lid="6" script="nameless"/>
)";

// Runs each test in a fresh folder holding store/levels.xml; the user folder lies beside it.
class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = testing_support::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(root.empty());
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(root.c_str());
        Write(root + "/store/levels.xml", levelsXml());
        user = root + "/user";
        platform::CreateFolders(user);
        platform::SetFakeDisplayModes({{1920, 1080}, {1280, 720}}, 1920, 1080);
    }
    void TearDown() override
    {
        platform::SetFakeDisplayModes({}, 0, 0);
        kel::ChangeFolder(previous.c_str());
    }
    virtual std::string levelsXml() const { return kLevelsXml; }

    std::string root, previous, user;
};

} // namespace profile_test
