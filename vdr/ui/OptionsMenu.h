// The options popup's handler, for the start menus and for the level: volumes, display, cursor, hints, tutorial.
#pragma once

#include "gui/MenuHandler.h"
#include "ui/MainMenuInterfaces.h"

#include <cstdint>

namespace kel {
class Sound;
}

namespace vdr {

class OptionsMenu : public kel::GUI::MenuHandler {
public:
    // sceneOwner receives the credits button's message; only the start menus give one.
    OptionsMenu(IOptionsController* owner, bool inLevel, ISceneMessage* sceneOwner = nullptr);
    ~OptionsMenu() override = default;

    // The start menus offer neither hints nor the tutorial.
    void HideLevelOptions();

    void onActivate() override;
    void onDeactivate() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    IOptionsController* owner;
    ISceneMessage* sceneOwner;
    float savedSoundVolume = 1.0f;
    float savedMusicVolume = 0.7f;
    uint8_t savedSystemCursor = 0;
    uint8_t savedFullscreen = 0;
    uint8_t savedHintsOn = 1;
    uint8_t savedTutorialOn = 1;
    kel::Sound* confirmSounds[2] = {nullptr, nullptr};
    uint8_t inLevel;

private:
    kel::GUI::Control* find(const char* name) const;
    void restoreSnapshot();
    void playConfirmation();
};

} // namespace vdr
