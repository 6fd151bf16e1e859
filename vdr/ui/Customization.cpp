// The costume popup: the radio group of the three costume buttons and the avatar code stored through the profile.
#include "ui/Customization.h"

#include "core/DeviceManager.h"
#include "gui/CheckButton.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"

#include <cstring>

namespace vdr {

namespace {

// Shows a popup in which the player picks one of three costumes, and keeps the pick as a single
// avatar code, three times the gender plus the costume. ShowPopup reads the code from the profile,
// splits it and sets up the buttons. Costume clicks change only the local code, and the OK button
// writes it back, so closing the popup leaves the profile as it was.
const char* const kPopup = "popup-player-customization";
const char* const kCostumeButtons[3] = {"button-custom-1", "button-custom-2", "button-custom-3"};
// The row is the gender and the column the costume, in the same order as the avatar code: code 4
// is row 1, column 1.
const char* const kGlyphs[2][3] = {{"store/textures/ui/icons/characters/male_farmer",
                                    "store/textures/ui/icons/characters/male_hawaii",
                                    "store/textures/ui/icons/characters/male_cowboy"},
                                   {"store/textures/ui/icons/characters/female_farmer",
                                    "store/textures/ui/icons/characters/female_hawaii",
                                    "store/textures/ui/icons/characters/female_cowboy"}};

} // namespace

Customization::Customization()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menus_ = std::make_unique<kel::GUI::MenuManager>(&device, device.width, device.height);
    menus_->SetSkinFile("store/gui/vdr.moss");
}

Customization::~Customization() = default;

void Customization::load()
{
    menus_->onApplicationInit();
    menus_->loadMenu("store/gui/customization.ui", this);
    menus_->switchMenu("customization");
}

kel::GUI::Window* Customization::popup() const
{
    kel::GUI::Window* window = menus_->getWindow("customization");
    return window ? dynamic_cast<kel::GUI::Window*>(window->getControl(kPopup)) : nullptr;
}

// Buttons count from 1 here, while costumes count from 0 elsewhere. The result is null for another
// number, without the popup, or when the control is not a check button.
kel::GUI::CheckButton* Customization::costumeButton(uint32_t number) const
{
    kel::GUI::Window* p = popup();
    if (!p || number < 1 || number > 3)
        return nullptr;
    return dynamic_cast<kel::GUI::CheckButton*>(p->getControl(kCostumeButtons[number - 1]));
}

// Checks one button and unchecks the others, which makes the three a radio group. A costume of 3
// or more matches none and so clears them all.
void Customization::checkCostume(uint32_t costume)
{
    for (uint32_t i = 0; i < 3; ++i)
        if (kel::GUI::CheckButton* b = costumeButton(i + 1))
            b->checked = i == costume;
}

void Customization::onDraw() { menus_->draw(); }

bool Customization::onPointerMove(int32_t x, int32_t y)
{
    menus_->onPointerMove(x, y);
    return menus_->IsPointerOverGui();
}

bool Customization::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerUp(x, y, button);
    return menus_->IsPointerOverGui();
}

bool Customization::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerDown(x, y, button);
    return menus_->IsPointerOverGui();
}

void Customization::ShowPopup(bool show)
{
    open = show;
    if (show) {
        // Clears the marks of an earlier opening first, since a stored code outside 0 to 5 sets no
        // new one.
        checkCostume(3);
        avatarCode = ProfileManager::instance().avatar;
        // A stored code outside 0-5 is read as male, so that a costume click gives a valid code; none is checked.
        gender = avatarCode <= 5 ? avatarCode / 3 : 0;
        for (uint32_t i = 0; i < 3; ++i)
            if (kel::GUI::CheckButton* b = costumeButton(i + 1))
                b->SetGlyph(kGlyphs[gender][i]);
        // The remainder is the costume: code 5 gives gender 1 and costume 2, so the third button
        // is checked.
        if (avatarCode <= 5)
            checkCostume(avatarCode % 3);
    }
    if (kel::GUI::Window* p = popup())
        p->SetVisible(show);
}

void Customization::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control || !control->name || event.code != kel::GUI::EVENT_CLICK)
        return;
    const char* name = control->name;
    for (uint32_t i = 0; i < 3; ++i) {
        if (std::strcmp(name, kCostumeButtons[i]) == 0) {
            checkCostume(i);
            // Keeps the gender found when the popup opened: with gender 1, a click on the first
            // button gives code 3.
            avatarCode = 3 * gender + i;
            return;
        }
    }
    if (std::strcmp(name, "button-player-custom-ok") == 0) {
        // Without a costume click this stores the code that was read at opening.
        ProfileManager::instance().setAvatar(avatarCode);
        ShowPopup(false);
    } else if (std::strcmp(name, "popup-player-customization-close") == 0) {
        ShowPopup(false);
    }
}

} // namespace vdr
