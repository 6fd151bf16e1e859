// The options popup's handler: the snapshot at activation, live changes, undo on close and a save per event.
#include "ui/OptionsMenu.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "gui/CheckBox.h"
#include "gui/Container.h"
#include "gui/TrackBar.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"

#include <cstring>

namespace vdr {

using kel::GUI::Control;

namespace {

// The scene message that asks the screen manager for the credits.
constexpr int32_t kCreditsMessage = 49;

kel::SoundManager* Sounds() { return kel::DeviceManager::instance().soundManager; }

// Follows each change of the fullscreen setting in this handler. Without a renderer there is
// nothing to reset.
void ResetDisplay()
{
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer)
        renderer->resetDevice();
}

// A control that is null or not a check box counts as unchecked. The click handler takes the
// result as the new setting, so it relies on the box having toggled before its click event
// arrives.
bool CheckedOf(Control* control)
{
    auto* box = dynamic_cast<kel::GUI::CheckBox*>(control);
    return box && box->checked;
}

} // namespace

OptionsMenu::OptionsMenu(IOptionsController* ownerValue, bool inLevelValue, ISceneMessage* sceneOwnerValue)
    : owner(ownerValue), sceneOwner(sceneOwnerValue), inLevel(inLevelValue ? 1 : 0)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    confirmSounds[0] = content.LoadSound("store/sounds/sfx_ok_option_1.wav");
    confirmSounds[1] = content.LoadSound("store/sounds/sfx_ok_option_2.wav");
}

// The popup is looked up through the owner on each call and no pointer is kept. Null comes back
// when the owner, the popup, its container or the named control is missing, and callers skip that
// control.
Control* OptionsMenu::find(const char* name) const
{
    Control* popup = owner ? owner->GetOptionsControl("popup-options") : nullptr;
    kel::GUI::Container* container = popup ? popup->GetContainer() : nullptr;
    return container ? container->getControl(name) : nullptr;
}

void OptionsMenu::HideLevelOptions()
{
    for (const char* name : {"options-checkbox-hints", "options-checkbox-tutorial", "options-label-hint",
                             "options-label-tutorial"}) {
        if (Control* c = find(name))
            c->Hide();
    }
}

// Takes the snapshot that restoreSnapshot puts back, then shows it in the controls. It has to run
// before the first change, or closing the popup would restore values that were already altered.
void OptionsMenu::onActivate()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    ProfileManager& profile = ProfileManager::instance();
    // Without a sound manager the saved volumes keep their previous values, at first 1.0 for
    // sounds and 0.7 for music, and the bars show those.
    if (kel::SoundManager* sounds = Sounds()) {
        savedSoundVolume = sounds->GetSoundVolume();
        savedMusicVolume = sounds->GetMusicVolume();
    }
    savedSystemCursor = device.systemCursor ? 1 : 0;
    savedFullscreen = device.fullscreen ? 1 : 0;
    // The profile stores "off" flags while the boxes show "on", so the value is inverted here and
    // inverted back on restore: hintsOff 0 is saved as 1 and ticks the box.
    savedHintsOn = profile.hintsOff == 0 ? 1 : 0;
    savedTutorialOn = profile.tutorialOff == 0 ? 1 : 0;

    if (auto* bar = dynamic_cast<kel::GUI::TrackBar*>(find("options-trackbar-musicvolume")))
        bar->SetValue(savedMusicVolume);
    if (auto* bar = dynamic_cast<kel::GUI::TrackBar*>(find("options-trackbar-soundvolume")))
        bar->SetValue(savedSoundVolume);
    const struct {
        const char* name;
        uint8_t on;
    } boxes[4] = {{"options-checkbox-cursor", savedSystemCursor},
                  {"options-checkbox-fullscreen", savedFullscreen},
                  {"options-checkbox-hints", savedHintsOn},
                  {"options-checkbox-tutorial", savedTutorialOn}};
    for (const auto& b : boxes) {
        if (auto* box = dynamic_cast<kel::GUI::CheckBox*>(find(b.name)))
            box->checked = b.on != 0;
    }
}

void OptionsMenu::onDeactivate() { ProfileManager::instance().save(); }

// The box is copied from the device on each update, so it follows the real display mode even when
// that changes by some other way than a click here.
void OptionsMenu::onUpdate(kel::GUI::Container*)
{
    if (auto* box = dynamic_cast<kel::GUI::CheckBox*>(find("options-checkbox-fullscreen")))
        box->checked = kel::DeviceManager::instance().fullscreen;
}

// Two sounds let quick changes overlap: the first is used if idle, otherwise the second. When both
// are still playing the request is dropped, so dragging a bar does not pile up sounds.
void OptionsMenu::playConfirmation()
{
    kel::Sound* first = confirmSounds[0];
    if (!first)
        return;
    if (!first->IsPlaying()) {
        first->Play();
        return;
    }
    kel::Sound* second = confirmSounds[1];
    if (second && !second->IsPlaying())
        second->Play();
}

void OptionsMenu::restoreSnapshot()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    if (kel::SoundManager* sounds = Sounds()) {
        sounds->SetSoundVolume(savedSoundVolume);
        sounds->SetMusicVolume(savedMusicVolume);
    }
    device.setSystemCursor(savedSystemCursor != 0);
    // The mode is switched and the device reset only if fullscreen really differs from the
    // snapshot, so closing without that change leaves the display alone.
    if ((device.fullscreen ? 1 : 0) != savedFullscreen) {
        device.setFullscreen(savedFullscreen != 0);
        ResetDisplay();
    }
    ProfileManager& profile = ProfileManager::instance();
    profile.hintsOff = savedHintsOn ? 0 : 1;
    profile.setTutorialOff(savedTutorialOn == 0);
}

void OptionsMenu::onControlEvent(Control* control, kel::GUI::ControlEvent event)
{
    // A missing control or name becomes an empty string, which matches none of the names below and
    // needs no further null checks.
    const char* name = control && control->name ? control->name : "";
    if (event.code == kel::GUI::EVENT_VALUE_CHANGED) {
        // A track bar reports its new fraction as the bits of a float.
        float value = 0.0f;
        // The bits are copied, not converted: 0.5 arrives as the integer 0x3F000000, and a plain
        // cast would turn that into a volume of over a billion.
        std::memcpy(&value, &event.x, sizeof value);
        if (std::strcmp(name, "options-trackbar-musicvolume") == 0) {
            if (kel::SoundManager* sounds = Sounds())
                sounds->SetMusicVolume(value);
            // In a level a music change is confirmed by a sound too. Outside a level only the
            // sound volume bar plays one.
            if (inLevel)
                playConfirmation();
        } else if (std::strcmp(name, "options-trackbar-soundvolume") == 0) {
            if (kel::SoundManager* sounds = Sounds())
                sounds->SetSoundVolume(value);
            playConfirmation();
        }
    } else if (event.code == kel::GUI::EVENT_CLICK) {
        kel::DeviceManager& device = kel::DeviceManager::instance();
        ProfileManager& profile = ProfileManager::instance();
        // Accepting has nothing to apply, since each change took effect when it was made.
        if (std::strcmp(name, "options-button-accept") == 0) {
            if (owner)
                owner->OnOptionsAccept();
        } else if (std::strcmp(name, "popup-options-close") == 0) {
            // The old values are put back before the owner hears of the cancel, so it already sees
            // the restored state. The save at the end then writes them over the changes saved by
            // earlier events.
            restoreSnapshot();
            if (owner)
                owner->OnOptionsCancel();
        } else if (std::strcmp(name, "options-checkbox-fullscreen") == 0) {
            device.setFullscreen(CheckedOf(control));
            ResetDisplay();
        } else if (std::strcmp(name, "options-checkbox-cursor") == 0) {
            device.setSystemCursor(CheckedOf(control));
        } else if (std::strcmp(name, "options-checkbox-hints") == 0) {
            profile.hintsOff = CheckedOf(control) ? 0 : 1;
        } else if (std::strcmp(name, "options-checkbox-tutorial") == 0) {
            profile.setTutorialOff(!CheckedOf(control));
        } else if (std::strcmp(name, "options-button-credits") == 0) {
            if (sceneOwner)
                sceneOwner->OnSceneMessage(kCreditsMessage, 0);
        }
    }
    // Reached by every event, whether or not it changed a setting.
    ProfileManager::instance().save();
}

} // namespace vdr
