// Small checks the cutscene tests share: expected dialogue lines, readable failures, stage times, and stepping the
// real program until its screen manager shows a story scene.
#pragma once

#include "CutsceneHarness.h"
#include "LevelDriver.h"
#include "resource/MOModel.h"
#include "story/SceneGameBrief.h"
#include "ui/UserMenuManager.h"

#include <cstdint>
#include <initializer_list>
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

// Keys prefix1, prefix2, ... with the portrait each is shown with.
inline std::vector<cutscene_harness::Line> Lines(const std::string& prefix, std::initializer_list<int32_t> speakers)
{
    std::vector<cutscene_harness::Line> lines;
    int n = 1;
    for (int32_t speaker : speakers) {
        const std::string key = prefix + std::to_string(n++);
        lines.push_back({speaker, std::u16string(key.begin(), key.end())});
    }
    return lines;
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

} // namespace cutscene_checks
