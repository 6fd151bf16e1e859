// Start-menu test set-up: a back buffer of the screen's size (1280 x 720 unless chosen), the game folder, English, a manual clock, the loopback sound,
// the skin and the profiles in a folder of their own.
#pragma once

#include "../../kel/graphics/DrawingSupport.h"
#include "LevelSceneSupport.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/GeometryQueue.h"
#include "gui/Container.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "ui/GameControls.h"
#include "ui/GameMenu.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

class MenuScreenFixture : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        start(screenWidth, screenHeight);
        ASSERT_FALSE(HasFatalFailure());
        installRenderer();
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        locale.Load();
        locale.SetLanguage("English");
        level_test::StartManualClocks();
        vdr::RegisterGameControls();
        kel::DeviceManager::instance().width = static_cast<int32_t>(screenWidth);
        kel::DeviceManager::instance().height = static_cast<int32_t>(screenHeight);
        level_test::AttachLoopback(loop, sound);
        kel::ContentManager::instance().PushResourceGroup("MenuScreenFixture");
        // The game's profile manager over a folder of this test's own, with no profile yet.
        users = testing_support::MakeTempFolder("menu-profiles");
        profile().scanProfiles(users);
        profile().lowDevice = 0;
        profile().loadFailed = 0;
        menus = std::make_unique<kel::GUI::MenuManager>(&kel::DeviceManager::instance(),
                                                       static_cast<int32_t>(screenWidth),
                                                       static_cast<int32_t>(screenHeight));
        menus->SetSkinFile("store/gui/vdr.moss");
        menus->onApplicationInit();
    }
    void TearDown() override
    {
        menus.reset();
        kel::ContentManager::instance().PopResourceGroup();
        level_test::DetachLoopback(sound);
        kel::ChangeFolder(folder.c_str());
        DrawingFixture::TearDown();
    }

    static vdr::ProfileManager& profile() { return vdr::ProfileManager::instance(); }

    // One frame: the clocks advance by ms, then the menu manager switches, updates and draws.
    void frame(uint32_t ms = 33)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        menus->draw();
        renderer->geometryQueue().flush();
    }

    kel::GUI::Control* find(const char* name) const
    {
        return vdr::FindControl(menus->getCurrentMenu(), name);
    }
    bool shown(const char* name) const
    {
        kel::GUI::Control* c = find(name);
        return c && c->visible;
    }

    // A left click in the middle of the named control of the current menu, through the pointer entry the
    // device's events reach; a frame is drawn after the release.
    void click(const char* name)
    {
        kel::GUI::Control* control = find(name);
        ASSERT_NE(control, nullptr) << name;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        menus->onPointerMove(x, y);
        frame();
        menus->onPointerDown(x, y, 1);
        menus->onPointerUp(x, y, 1);
        frame();
    }

    // A key as the keyboard gives it: press, then release with its character.
    void key(uint16_t virtualKey, char16_t character = 0)
    {
        kel::GUI::KeyData k;
        k.virtualKey = virtualKey;
        k.character = character;
        menus->OnKeyDown(k);
        menus->OnKeyUp(k);
    }
    void type(const std::u16string& text)
    {
        for (char16_t c : text)
            key(static_cast<uint16_t>(c >= u'a' && c <= u'z' ? c - 32 : c), c);
    }

    // The next frame drawn over a cleared back buffer, compared with tests/vdr/ui/reference/<name>.png.
    void expectPicture(const std::string& name)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.0f, 0);
        frame(0);
        renderer_test::Image image = readBack();
        if (std::getenv("VDR_MENU_PICTURE_DUMP"))
            renderer_test::WritePng(name + ".png", image);
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + name, image);
        device->BeginScene();
    }

    // A derived fixture may choose another screen before SetUp runs.
    unsigned screenWidth = 1280, screenHeight = 720;
    std::string folder;
    std::string users;
    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    std::unique_ptr<kel::GUI::MenuManager> menus;
};

} // namespace menu_test
