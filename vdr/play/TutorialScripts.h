// The compiled-in scripts of the tutorial levels, handed to a tutorial runner.
#pragma once

#include <cstdint>

namespace vdr {

class GameTutorial;

// Gives the runner the scripts of tutorials 1, 2, 3, 4 and 7.
void InstallTutorialScripts(GameTutorial& runner);

// The tutorial a level index runs: 0-3 run 1-4, 6 runs 7; any other index 0.
inline int32_t TutorialNumberOf(int32_t levelIndex)
{
    return levelIndex >= 0 && levelIndex <= 3 ? levelIndex + 1 : levelIndex == 6 ? 7 : 0;
}

} // namespace vdr
