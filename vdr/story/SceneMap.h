// The world map: the ground model under a fixed camera with the map menu's giver panels anchored to it.
#pragma once

#include "play/SceneGame.h"

namespace kel {
class MOModel;
class MOTag;
}

namespace vdr {

class MapMenu;

class SceneMap : public SceneGame {
public:
    enum { kSceneId = 28, kGivers = 9 };

    explicit SceneMap(ISceneMessage* owner);
    ~SceneMap() override;

    // Scene kind 28, the camera poses, the ground model and its giver tags, then the map menu and its music.
    void load() override;
    // Eases the camera, places it, draws the ground and then the map menu; no process step.
    void frame() override;
    // F1 with the developer marker file opens every level; Escape stores request 4; every key then goes to the base.
    void onKeyDown(kel::GUI::KeyData key) override;
    void onKeyUp(kel::GUI::KeyData) override {}
    void onResize(int32_t, int32_t) override { layoutQuestGivers(); }
    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    void update(int32_t, bool) override;

    // The map menu's giver panels built anew at the giver tags, nudged for the screen size.
    void layoutQuestGivers();
    // Hands the menu the renderer's current transforms and draws it.
    void drawMenu();
    // The anchor nudge of a giver's panel at a screen size (x, y; z is never moved).
    static void GiverNudge(int32_t giver, int32_t width, int32_t height, float& dx, float& dy);

    // Tag names of the quest givers, by giver code.
    static const char* const kGiverTags[kGivers];

    kel::MOModel* groundModel = nullptr; // the content manager's
    kel::MOTag* giverTags[kGivers] = {};
    MapMenu* mapMenu = nullptr;
};

} // namespace vdr
