// HUD test set-up: a 1280 x 720 back buffer (or a test's own size) with the renderer, the game folder, English,
// a manual clock, a level controller that records purchases and a callback that records events and holds locks.
#pragma once

#include "../../kel/graphics/DrawingSupport.h"
#include "HintArrow.h"
#include "LevelSceneSupport.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "play/GameController.h"
#include "play/GameUICallback.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hud_test {

class RecordingController : public vdr::GameController {
public:
    void buyAnimal(int32_t kind) override { calls.push_back("buyAnimal " + std::to_string(kind)); }
    void buyBuilding(int32_t plot, int32_t uid, bool free) override
    {
        calls.push_back("buyBuilding " + std::to_string(plot) + " " + std::to_string(uid) + (free ? " free" : ""));
    }
    void upgradeTransport(int32_t kind, int32_t uid) override
    {
        calls.push_back("upgradeTransport " + std::to_string(kind) + " " + std::to_string(uid));
    }
    void notifyNoMoney() override { calls.push_back("notifyNoMoney"); }
    std::vector<std::string> calls;
};

class RecordingCallback : public vdr::IGameUICallback {
public:
    void onControlEvent(kel::GUI::Control* control, int32_t kind) override
    {
        events.push_back(std::string(control && control->name ? control->name : "") + ":" + std::to_string(kind));
    }
    bool isTutorialActive() override { return tutorial; }
    bool isLocked(int32_t action) override { return locks.count(action) != 0; }
    bool isActionAllowed(int32_t action) override { return !isLocked(action); }
    void exitLevel() override { ++exits; }
    // Codes (1 click, 2 press, ...) the named control reported, in order.
    std::vector<int32_t> codesOf(const std::string& name) const
    {
        std::vector<int32_t> codes;
        for (const std::string& e : events) {
            if (e.compare(0, name.size() + 1, name + ":") == 0)
                codes.push_back(std::stoi(e.substr(name.size() + 1)));
        }
        return codes;
    }
    std::vector<std::string> events;
    std::set<int32_t> locks;
    bool tutorial = false;
    int exits = 0;
};

class HudFixture : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(screenWidth(), screenHeight());
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        kel::LocaleManager::instance().currentLanguageName = "English";
        level_test::StartEveryClockAtZero(100000);
        vdr::RegisterGameControls();
        kel::DeviceManager::instance().width = screenWidth();
        kel::DeviceManager::instance().height = screenHeight();
        // The hint arrow lives for the run, as the game's start-up loads it.
        kel::ContentManager::instance().LoadTexture2D(vdr::kNotifyArrowTexture);
        kel::ContentManager::instance().PushResourceGroup("HudFixture");
        profile().resetLevelState();
        controller.statusStack = {vdr::GAME_STATUS_PLAY};
        menu = std::make_unique<vdr::GameMenu>(&controller, &callback);
        menu->load();
        draw();
    }
    void TearDown() override
    {
        menu.reset();
        kel::ContentManager::instance().PopResourceGroup();
        testing_support::DropHintArrow();
        kel::ChangeFolder(folder.c_str());
        DrawingFixture::TearDown();
    }

    // The back buffer's and the device's size; picture tests take others.
    virtual unsigned screenWidth() const { return 1280; }
    virtual unsigned screenHeight() const { return 720; }

    static vdr::ProfileManager& profile() { return vdr::ProfileManager::instance(); }

    // One HUD frame: the clocks advance by ms, then the HUD draws (which runs its per-frame update).
    void draw(uint32_t ms = 0)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        menu->onDraw();
    }

    kel::GUI::Control* find(const char* name) const
    {
        kel::GUI::Container* current = menu->menus()->getCurrentMenu();
        return vdr::FindControl(current, name);
    }

    // A left click in the middle of the named control of the current menu, through the HUD's pointer entry.
    bool click(const char* name)
    {
        kel::GUI::Control* control = find(name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return false;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        menu->onPointerMove(x, y);
        bool taken = menu->onPointerDown(x, y, 1);
        taken = menu->onPointerUp(x, y, 1) || taken;
        return taken;
    }

    std::string folder;
    RecordingController controller;
    RecordingCallback callback;
    std::unique_ptr<vdr::GameMenu> menu;
};

} // namespace hud_test
