// The world map: the ground model under a fixed camera with the map menu's giver panels anchored to it.
#pragma once

#include "play/SceneGame.h"

namespace kel {
class MOMaterial;
class MOMesh;
class MOModel;
class MOTag;
struct Stopwatch;
}

namespace vdr {

class MapMenu;

class SceneMap : public SceneGame {
public:
    enum { kSceneId = 28, kGivers = 9 };

    explicit SceneMap(ISceneMessage* owner);
    ~SceneMap() override;

    // Scene kind 28, the camera poses, the ground and sea, the giver tags, trees and clouds, then the map menu,
    // its first-visit help and its music.
    void load() override;
    // Eases the camera, places it, draws the map and then the map menu; no process step.
    void frame() override;
    // F1 with the developer marker file shows the developer buttons; Escape stores request 4; every key then goes
    // to the base.
    void onKeyDown(kel::GUI::KeyData key) override;
    void onKeyUp(kel::GUI::KeyData) override {}
    void onResize(int32_t, int32_t) override { layoutQuestGivers(); }
    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // The ground, its icons by the location flags (seen from the next draw on), the sea, the trees at the ground's
    // tree tags by season and, with SCENE_MAP_CLOUD, the clouds; all on the game clock.
    void update(int32_t, bool) override;

    // The map menu's giver panels built anew at the giver tags, nudged for the screen size.
    void layoutQuestGivers();
    // Hands the menu the renderer's current transforms and draws it.
    void drawMenu();
    // The anchor nudge of a giver's panel at a screen size (x, y; z is never moved).
    static void GiverNudge(int32_t giver, int32_t width, int32_t height, float& dx, float& dy);

    // Tag names of the quest givers, by giver code.
    static const char* const kGiverTags[kGivers];

    // The location flag (an index of the profile's planetIcons) that shows each of the ground's four icon meshes.
    static const int32_t kIconFlags[4];

    kel::Stopwatch* stopwatch = nullptr; // owned
    kel::MOModel* groundModel = nullptr; // the content manager's
    kel::MOModel* waveModel = nullptr;   // the content manager's
    kel::MOModel* envCloudsModel = nullptr; // owned instance
    kel::MOModel* treeModels[4] = {};       // owned instances
    kel::MOTag* giverTags[kGivers] = {};
    // Normal, autumn, winter.
    kel::MOMaterial* treeMaterials[3] = {};
    // "planet_icon_1" to "planet_icon_4" of the ground, null when it lacks one.
    kel::MOMesh* iconMeshes[4] = {};
    MapMenu* mapMenu = nullptr;
};

} // namespace vdr
