// libFuzzer target: a level script or the animals' AI script as a file, loaded on a real level as the game loads one.
#include "FuzzSupport.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "win32/timing.h"
#include "world/Creature.h"

#include <cstdlib>
#include <string>

namespace {

const char kLevelKey[] = "store/scripts/levels/level_01.";
const char kLevelFile[] = "store/scripts/levels/level_01.lua";
const char kAIKey[] = "store/scripts/ai/animals.";

std::string g_game;
// Left to the end of the run: freed at exit it would outlive the engine's singletons.
vdr::SceneGamePlay* g_scene = nullptr;

void Frame()
{
    platform::AdvanceManualClock(33);
    kel::Timer::instance().update();
    g_scene->drawCreatures();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    const char* game = fuzz::GameDir();
    g_game = game;
    // The profile manager's user folder: the target's own.
    ::setenv("APPDATA", fuzz::ScratchFolder().c_str(), 1);
    kel::ChangeFolder(game);
    platform::UseManualClock(50000);
    kel::Timer& timer = kel::Timer::instance();
    for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
        timer.clocks[clock].time = 1000;
        timer.clocks[clock].speed = 1.0f;
        timer.start(clock);
    }
    timer.update();
    kel::DeviceManager::instance().fps = 30.0f;
    return 0;
}

// The first byte chooses the script: even the level script, odd the AI script; the other is the game's own. The
// level script's chunk and onInit run, then the AI script's check; a level that loads gets a cow and a bear beside
// its own creatures, and 16 frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool ai = data[0] & 1;
    const std::string input = fuzz::ScratchFolder() + "/script.lua";
    fuzz::WriteFile(input, data + 1, size - 1);
    kel::ContentManager& content = kel::ContentManager::instance();
    const std::string levelFile = ai ? g_game + "/" + kLevelFile : input;
    const std::string aiFile = ai ? input : g_game + "/" + vdr::Creature::kAIScriptName;
    fuzz::Require(fuzz::ReplaceCachedText(content.rawData(kLevelKey), levelFile));
    fuzz::Require(fuzz::ReplaceCachedText(content.rawData(kAIKey), aiFile));

    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.resetLevelState();
    profile.setStorageLevel(4);
    profile.tutorialRunning = 0;
    // The old level goes first: a level takes the profile's listener and gives it up when it goes.
    delete g_scene;
    g_scene = new vdr::SceneGamePlay(profile);
    g_scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    g_scene->tutorialActive = false;

    g_scene->damagedScript.clear();
    g_scene->loadLevel("level_01");
    if (g_scene->damagedScript.empty() && !vdr::Creature::aiScriptLoads(g_scene))
        g_scene->damagedScript = vdr::Creature::kAIScriptName;
    // A level whose script does not load is refused: nothing of it runs.
    if (!g_scene->damagedScript.empty())
        return 0;
    for (int32_t kind : {vdr::kCreatureCow, vdr::kCreatureBear})
        g_scene->addCreature(new vdr::Creature(kind));
    for (int frame = 0; frame < 16; ++frame)
        Frame();
    return 0;
}
