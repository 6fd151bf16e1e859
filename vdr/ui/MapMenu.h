// The world map's screen: a panel per quest giver with its level grid, the level hint, clicks and the map's music.
#pragma once

#include "core/Math.h"
#include "gui/MenuHandler.h"
#include "sound/SoundBank.h"

#include <cstdint>
#include <vector>

namespace kel {
namespace GUI {
class Container;
class MenuManager;
class Window;
}
}

namespace vdr {

class Hint;
class ISceneMessage;
struct LevelRecord;

class MapMenu : public kel::GUI::MenuHandler {
public:
    enum { kGivers = 9, kCheatButtons = 18 };

    // The scene owns the menu; owner is the screen manager (its scene messages and screen requests).
    explicit MapMenu(ISceneMessage* owner);
    ~MapMenu() override;

    void onActivate() override;
    void onDraw() override;
    void load() override;
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // The scene lays the panels out again itself.
    void onResize(int32_t, int32_t) override {}

    void PlayMusic();
    void StopMusic();
    // The world, view and projection transforms with which "container" projects its 3-D points.
    void SetContainerMatrix0(const kel::Matrix4f& matrix);
    void SetContainerMatrix1(const kel::Matrix4f& matrix);
    void SetContainerMatrix2(const kel::Matrix4f& matrix);
    void ClearContainer();
    void AddQuestGiverPanel(int32_t giver, float x, float y, float z, const std::vector<LevelRecord*>& levels);
    // Developer mode: the cutscene buttons shown and every level button open.
    void ShowCheatButtons();

    // The skin of a level button for the level's flags.
    static const char* LevelSkin(uint32_t flags);
    // The hint's medal layout for the level's flags.
    static int32_t MedalMode(uint32_t flags);

    kel::GUI::Window* mapWindow() const;
    kel::GUI::Window* container() const;

    ISceneMessage* owner;
    kel::GUI::MenuManager* menus;
    kel::SoundBank sounds;
    Hint* levelHint = nullptr;

private:
    void placeHint(int32_t x, int32_t y);
};

} // namespace vdr
