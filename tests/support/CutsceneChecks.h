// Small checks the cutscene tests share: dialogue lines and failures made readable, stage times, and stepping the
// real program until its screen manager shows a story scene.
#pragma once

#include "../kel/graphics/DrawingSupport.h"
#include "CutsceneHarness.h"
#include "LevelDriver.h"
#include "resource/MOModel.h"
#include "story/SceneGameBrief.h"
#include "ui/GameMenu.h"
#include "ui/UserMenuManager.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cutscene_checks {

// The log's missing-name lines of a run, one a line.
inline std::string Problems(const cutscene_harness::Result& r)
{
    std::string all;
    for (const std::string& p : r.problems)
        all += p + "\n";
    return all;
}

inline std::string Describe(const std::vector<cutscene_harness::Line>& lines)
{
    std::string s;
    for (const cutscene_harness::Line& l : lines)
        s += std::to_string(l.speaker) + " " + std::string(l.key.begin(), l.key.end()) + "\n";
    return s;
}

// A stage model's time; -1 for an empty slot.
inline float Time(const kel::MOModel* stage)
{
    return stage ? stage->animationClock : -1.0f;
}

// Runs the cutscene until stage model `stageModel` of stage `stageIndex` first reaches `time`, reads that frame
// back into `picture` and ends the scene there; false when the run never got there.
inline bool PictureAtStageTime(cutscene_harness::CutsceneHarness& harness, int32_t id, int32_t stageIndex,
                               int32_t stageModel, float time, bool click, renderer_test::Image& picture)
{
    cutscene_harness::Options options;
    options.id = id;
    options.click = click;
    bool taken = false;
    options.afterFrame = [&](vdr::SceneGameBrief& scene, int) {
        if (taken || scene.stageIndex != stageIndex || Time(scene.stageModels[stageModel]) < time)
            return;
        taken = true;
        picture = renderer_test::ReadRenderTarget(kel::DeviceManager::instance().renderer->getDevice());
        scene.setStatus(vdr::GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
    };
    harness.run(options);
    return taken;
}

template <typename Done>
bool StepUntil(level_driver::LevelDriver& driver, Done done, int frames)
{
    for (int i = 0; i < frames && !done(); ++i)
        driver.step();
    return done();
}

inline vdr::SceneGameBrief* Brief(level_driver::LevelDriver& driver)
{
    return dynamic_cast<vdr::SceneGameBrief*>(driver.screens()->currentScene);
}

// The loading window waits for a click before the freshly loaded scene starts.
inline void EnterLoadedScene(level_driver::LevelDriver& driver)
{
    ASSERT_TRUE(StepUntil(driver, [&] {
        if (driver.screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
            driver.clickPoint(640, 360);
        return driver.screens()->GetState() == vdr::SCREEN_SCENE;
    }, 600));
}

// Escape, then the confirmation's OK clicked through the platform's event path; the cutscene's level follows.
inline void SkipIntoLevel(level_driver::LevelDriver& driver, vdr::BriefMenu& menu)
{
    driver.steps(10);
    platform::InjectKey(VK_ESCAPE, true);
    platform::InjectKey(VK_ESCAPE, false);
    ASSERT_TRUE(StepUntil(driver, [&] { return menu.confirmationShown; }, 10));
    driver.step();
    kel::GUI::Control* ok = vdr::FindControl(menu.presenterMenu()->getWindow("confirmation"), "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    kel::Rect r;
    ok->GetAbsoluteRect(r);
    driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    ASSERT_TRUE(StepUntil(driver, [&] { return driver.level() != nullptr; }, 900)) << "the level follows the cutscene";
}

} // namespace cutscene_checks
