// The story cutscenes as their dialogue: each one's lines in order, spoken through the brief menu until its ending.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vdr {

class BriefMenu;
class GameController;

struct DialogueLine {
    int32_t speaker; // a CutsceneSpeaker
    const char16_t* key;
};

struct CutsceneScript {
    const DialogueLine* lines;
    size_t count;
};

// The lines of a cutscene scene id (8-27); none for ids without dialogue.
CutsceneScript CutsceneLines(int32_t sceneId);

// One cutscene played as its lines: set-up, a line per finished line, the bars out, status 37 once they are gone.
class CutsceneDialogue {
public:
    // Once a frame while the scene plays. A confirmed skip ends the cutscene at once.
    void step(int32_t sceneId, BriefMenu& menu, GameController& scene);

    int32_t stageIndex = 0;
    size_t lineIndex = 0;
};

} // namespace vdr
