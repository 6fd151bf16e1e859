// libFuzzer target: the profile reader through the whole body. Choice byte even: the rest is a plain body,
// enciphered into a valid file; odd: the rest is the file itself. The manager then reloads it.
#include "FuzzSupport.h"

#include "core/Utils.h"
#include "profile/ProfileManager.h"
#include "win32/display.h"
#include "win32/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

const std::string kKey = "5f1c0e7a9b3d42c6a8e0f1d2c3b4a596";
vdr::ProfileManager* g_manager = nullptr;
std::string g_path;
std::string g_root;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

bool IsPlain(const std::string& text)
{
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    // Every input is saved with its flushes: memory-backed storage keeps the runs quick.
    char shared[] = "/dev/shm/fuzz_profile_XXXXXX";
    char temporary[] = "/tmp/fuzz_profile_XXXXXX";
    const char* folder = ::mkdtemp(shared);
    if (!folder)
        folder = ::mkdtemp(temporary);
    if (!folder)
        std::abort();
    std::string root = folder;
    g_root = root;
    std::atexit(RemoveFolder);
    platform::CreateFolders(root + "/store");
    platform::CreateFolders(root + "/users");
    if (FILE* levels = std::fopen((root + "/store/levels.xml").c_str(), "wb")) {
        std::fputs("<level lid=\"1\" name=\"alpha\" script=\"alpha\" scene=\"scene_town\"/>\n"
                   "<level lid=\"2\" name=\"bravo\" script=\"bravo\"><require><level lid=\"1\"/></require></level>\n",
                   levels);
        std::fclose(levels);
    }
    kel::ChangeFolder(root.c_str());
    platform::SetFakeDisplayModes({{1920, 1080}}, 1920, 1080);
    g_manager = new vdr::ProfileManager(root, kKey);
    vdr::ProfileEntry* entry = g_manager->vdr::MultiProfile::createProfile(u"fuzz");
    g_manager->vdr::MultiProfile::setCurrent(entry);
    g_path = entry->path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        vdr::ProfileFile file(kKey);
        file.body.write(data + 1, static_cast<int>(size - 1));
        file.write(g_path);
    } else if (FILE* out = platform::OpenFile(g_path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    }
    g_manager->reload();
    // A damaged file is moved aside; remove it so the folder does not fill up.
    DeleteFileA((g_path + ".bad").c_str());

    vdr::ProfileManager& pm = *g_manager;
    fuzz::Require(pm.avatar < 6);
    for (uint32_t id : pm.chosenCollections)
        fuzz::Require(id <= 17);
    for (const auto& item : pm.levels) {
        const vdr::LevelRecord& r = *item.second;
        fuzz::Require(r.giver >= -1 && r.giver <= 8);
        fuzz::Require(IsPlain(r.script));
        fuzz::Require(r.scene.empty() || vdr::LevelsDatabase::sceneCode(r.scene) >= 0);
    }
    fuzz::Require(pm.levels.count("alpha") && pm.levels.count("bravo"));
    pm.applyCollections();
    pm.currentLevel = 0;
    pm.finishLevel(1000, 2);
    return 0;
}
