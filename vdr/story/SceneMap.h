// The world map: the ground model under a fixed camera; Escape asks for the clouds back to the planet.
#pragma once

#include "play/SceneGame.h"

namespace kel {
class MOModel;
class MOTag;
}

namespace vdr {

class SceneMap : public SceneGame {
public:
    enum { kSceneId = 28, kGivers = 9 };

    explicit SceneMap(ISceneMessage* owner);

    // Scene kind 28, the camera poses, the ground model and its giver tags.
    void load() override;
    // Eases the camera, places it and draws the ground; no process step.
    void frame() override;
    // Escape stores request 4; every key then goes to the base.
    void onKeyDown(kel::GUI::KeyData key) override;
    void onKeyUp(kel::GUI::KeyData) override {}
    void update(int32_t, bool) override;

    // Tag names of the quest givers, by giver code.
    static const char* const kGiverTags[kGivers];

    kel::MOModel* groundModel = nullptr; // the content manager's
    kel::MOTag* giverTags[kGivers] = {};
};

} // namespace vdr
