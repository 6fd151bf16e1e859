// The main menu's handler: logo, activation layout, slide-in, profile list, popups, confirmations and the blink.
#include "ui/MainMenuScreen.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Math.h"
#include "core/Memory.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "gui/Button.h"
#include "gui/CheckButton.h"
#include "gui/Container.h"
#include "gui/Edit.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/Text.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "ui/UserMenuManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vdr {

using kel::GUI::Control;
using kel::GUI::ControlEvent;

namespace {

// Runs the start menu as a handler for the "main_menu" window: it draws the animated logo, slides
// the main buttons in, and leads the player through naming a profile, choosing a gender and
// choosing a costume. onActivate lays the controls out for the current profile, onUpdate advances
// the slide and blink state machines, and onControlEvent dispatches clicks by control name.
// Questions go through the shared "confirmation" window: ShowConfirmation records the kind, and
// the later OK or Cancel click acts on that kind. Choices made in one popup stay in members until
// the costume step creates the profile, and screen changes are requested from the owner.
const char* const kMainMenu = "main_menu";
// setMainButtonsEnabled switches these five together, so that the main menu does not react while a
// popup is open.
const char* const kMainButtons[5] = {"option", "exit", "continue_game", "profile", "new_game"};
// Pairs of popup and check button. setBlinkButtons flashes all of them, whichever of the two
// popups is open.
const char* const kChoiceButtons[5][2] = {{"popup-player-customization", "button-custom-1"},
                                          {"popup-player-customization", "button-custom-2"},
                                          {"popup-player-customization", "button-custom-3"},
                                          {"popup-player-gender", "button-player-male"},
                                          {"popup-player-gender", "button-player-female"}};
// Indexed directly by the confirmation kind, so the order must follow MainMenuConfirmationKind; a
// new kind needs an entry here and a new upper bound in ShowConfirmation.
const char* const kConfirmKeys[10] = {"",
                                      "$final_exit_confirm",
                                      "$new_confirm",
                                      "$profile_delete_confirm",
                                      "$profile_select_confirm",
                                      "$same_name_note",
                                      "$empty_name",
                                      "$profiles_max",
                                      "$corrupted_file",
                                      "$low_device"};
// Row is chosenGender - 1 and column is the costume button's number - 1. The avatar number
// computed on "button-player-custom-ok" counts through the same rows and columns.
const char* const kCostumeGlyphs[2][3] = {{"store/textures/ui/icons/characters/male_farmer",
                                           "store/textures/ui/icons/characters/male_hawaii",
                                           "store/textures/ui/icons/characters/male_cowboy"},
                                          {"store/textures/ui/icons/characters/female_farmer",
                                           "store/textures/ui/icons/characters/female_hawaii",
                                           "store/textures/ui/icons/characters/female_cowboy"}};
constexpr uint32_t kSlideMs = 500;
constexpr uint32_t kBlinkMs = 125;
constexpr int32_t kVirtualKeyEscape = 27;
constexpr int32_t kVirtualKeyEnter = 13;

// The slide and the blink both measure against this interface clock, so their start times can be
// compared with any later value of it.
uint32_t Now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

ProfileManager& Profiles() { return ProfileManager::instance(); }

bool IsCurrentProfile() { return Profiles().current != nullptr; }

// Accepts null, so the result of find or getControl can be passed straight in and a control absent
// from the layout is skipped.
void SetShown(Control* control, bool on)
{
    if (control)
        control->SetVisible(on);
}

// Clip paths are the base plus the clip name, for example "store/models/animation/logo_" +
// "start". A clip that fails to load is left out, while a missing model gives null, which the
// users of both logo members test for.
kel::MOModel* LoadLogoModel(const char* model, const char* animationBase)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* m = content.LoadModel(model);
    if (!m)
        return nullptr;
    for (const char* clip : {"wiggle", "start", "finish"}) {
        if (kel::MOAnimation* animation = content.LoadAnimation(std::string(animationBase) + clip))
            m->AddAnimation(animation);
    }
    m->playing = true;
    m->SetAnimation("wiggle");
    m->looping = 1;
    return m;
}

// Both screen sizes of 4:3 and 5:4 use the smaller button heights.
bool SmallHeights(int32_t w, int32_t h) { return (w == 1280 && h == 1024) || (w == 1024 && h == 768); }

} // namespace

// Both logo models are left looping "wiggle" here; the first onActivate replaces that with the
// "start" clip.
MainMenuScreen::MainMenuScreen(IMainMenu* ownerValue, kel::GUI::MenuManager* menusValue)
    : owner(ownerValue), menus(menusValue)
{
    logo = LoadLogoModel("store/models/logo", "store/models/animation/logo_");
    logoEffects = LoadLogoModel("store/models/logo_effects", "store/models/animation/logo_effects_");
    logoSound = kel::ContentManager::instance().LoadSound("store/sounds/sfx_logo_sound.wav");
}

// Gives null when the menu manager, the window or the control is missing, so callers test the
// result or pass it to SetShown.
Control* MainMenuScreen::find(const char* name) const
{
    kel::GUI::Window* window = menus ? menus->getWindow(kMainMenu) : nullptr;
    return window ? window->getControl(name) : nullptr;
}

// Searches the popup's own container rather than the window, and gives null if the popup is absent
// or has no container.
Control* MainMenuScreen::findIn(const char* popup, const char* name) const
{
    Control* p = find(popup);
    kel::GUI::Container* container = p ? p->GetContainer() : nullptr;
    return container ? container->getControl(name) : nullptr;
}

// Everything that depends on the current profile is worked out again here, since the profile can
// have been created, changed or deleted since the last activation.
void MainMenuScreen::onActivate()
{
    // The "start" clip plays once in the life of this object; later activations leave the logo as
    // it is.
    if (!logoStarted) {
        logoSpeed = 1.0f;
        for (kel::MOModel* m : {logoEffects, logo}) {
            if (!m)
                continue;
            m->looping = 0;
            m->SetAnimation("start");
        }
        logoStarted = true;
    }
    const bool current = IsCurrentProfile();
    SetShown(find("profile_panel"), current);
    Control* nameLabel = find("profile_name");
    SetShown(nameLabel, current);
    if (current) {
        // The name is set literally, so characters a player typed are not read as a localisation
        // key.
        if (auto* label = dynamic_cast<kel::GUI::Label*>(nameLabel))
            label->SetLiteralText(Profiles().current->name.c_str());
    }

    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const bool small = SmallHeights(device.width, device.height);
    struct Place {
        const char* name;
        float x, y, xNone, width, height, smallHeight;
    };
    // With a profile the three buttons are symmetrical about x = 0.5: new_game starts at
    // 0.21484375 and profile ends at 0.62109375 + 0.1640625 = 0.78515625. Without one, new_game
    // and profile move inwards to 0.3203125 and 0.515625, again symmetrical, and continue_game
    // stays hidden.
    const Place places[3] = {{"continue_game", 0.40625f, 0.6875f, 0.0f, 0.1875f, 0.1319444f, 0.1019444f},
                             {"profile", 0.62109375f, 0.7013889f, 0.515625f, 0.1640625f, 0.1041667f, 0.0841667f},
                             {"new_game", 0.21484375f, 0.7013889f, 0.3203125f, 0.1640625f, 0.1041667f, 0.0841667f}};
    for (const Place& p : places) {
        Control* c = find(p.name);
        if (!c)
            continue;
        c->set_x(current ? p.x : p.xNone);
        c->set_y(p.y);
        c->set_width(p.width);
        c->set_height(small ? p.smallHeight : p.height);
    }
    // Until the slide has finished the buttons stay hidden, otherwise they would show at their
    // resting places before onUpdate moves them to the start of the slide.
    if (slideState != 4) {
        for (const char* name : {"continue_game", "profile", "new_game"})
            SetShown(find(name), false);
    } else {
        SetShown(find("continue_game"), current);
    }

    // new_game from the left, profile from the right, continue_game from below.
    const float newGameX = current ? 0.21484375f : 0.3203125f;
    const float profileX = current ? 0.62109375f : 0.515625f;
    // Four floats for each button, in the order new_game, profile, continue_game; placeButtons and
    // onUpdate index it as i * 4 with names in that same order. The end points must agree with the
    // places above, or the buttons would jump when the slide ends.
    const float table[12] = {-0.1640625f, 0.7013889f, newGameX, 0.7013889f,
                             1.1640625f, 0.7013889f, profileX, 0.7013889f,
                             current ? 0.4062f : 0.0f, current ? 1.6875f : 0.0f, current ? 0.40625f : 0.0f,
                             current ? 0.6875f : 0.0f};
    std::memcpy(slidePositions, table, sizeof table);

    RebuildProfileList();
    chosenGender = 0;
    chosenCostume = 0;

    // The flag is cleared once the message has been raised, so the next activation does not show
    // it again.
    if (Profiles().lowDevice) {
        ShowConfirmation(CONFIRM_LOW_DEVICE);
        Profiles().lowDevice = 0;
    }
    // Cleared before the popup opens, so one cancelled question reopens the popup once.
    if (reopenPlayerPopup) {
        reopenPlayerPopup = false;
        ShowPlayerPopup();
    }
}

// Closing the popup also enables the main buttons again. State 3 makes the next update after a
// return put the buttons straight at their end positions, without repeating the slide.
void MainMenuScreen::onDeactivate()
{
    HidePlayerPopup();
    slideState = 3;
}

void MainMenuScreen::onDraw()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    if (!renderer)
        return;
    // The wide depth range gives the 3-D logo models room; the flat range from -1 to 1 is set
    // again at the end of the method.
    renderer->begin2D(device.width, device.height, -100.0f, 700.0f);
    renderer->pushMatrix();
    renderer->loadIdentity();
    renderer->translate(static_cast<float>(device.width) * 0.5f, 0.0f, 0.0f);
    if ((device.width == 1280 && device.height == 1024) || (device.width == 1920 && device.height == 1080))
        renderer->translate(0.0f, 150.0f, 0.0f);
    // The sound waits until the logo has passed frame 15, and logoSoundPlayed keeps it from
    // starting again when later clips pass that frame.
    if (logo && logoSound && !logoSound->IsPlaying() && logo->currentFrame > 15 && !logoSoundPlayed) {
        logoSound->Play();
        logoSound->SetVolume(2.0f);
        logoSoundPlayed = true;
    }
    // The "start" clip does not loop, so the logo stops playing at its end. Both models then
    // change to the looping "wiggle" together, with the logo's own state deciding for the pair.
    if (logo && !logo->playing) {
        for (kel::MOModel* m : {logo, logoEffects}) {
            if (!m)
                continue;
            m->looping = 1;
            m->SetAnimation("wiggle");
            m->playing = true;
        }
        logoSpeed = 1.0f;
    }
    // Both models advance by the same step, which keeps the effects in time with the logo.
    const double dt = static_cast<double>(device.getFrameTime()) * logoSpeed;
    for (kel::MOModel* m : {logoEffects, logo}) {
        if (!m)
            continue;
        m->Update(dt);
        m->Draw();
    }
    renderer->popMatrix();
    renderer->end2D();
    // The logo is the menu's backdrop: its depth must not cut the pictures of the windows drawn over it (a popup's
    // decor sprig lost the pieces where the logo's posts hang behind it).
    renderer->clearDepth();
    // This 2D pass is still open when the method returns, so whatever is drawn next uses its flat
    // depth range.
    renderer->begin2D(device.width, device.height, -1.0f, 1.0f);
}

// 0 puts the buttons at the start of the slide, and other values put them at its end.
void MainMenuScreen::placeButtons(int which)
{
    const char* names[3] = {"new_game", "profile", "continue_game"};
    const float t = which == 0 ? 0.0f : 1.0f;
    for (int i = 0; i < 3; ++i) {
        Control* c = find(names[i]);
        if (!c)
            continue;
        const float* p = slidePositions + i * 4;
        c->set_x(p[0] + (p[2] - p[0]) * t);
        c->set_y(p[1] + (p[3] - p[1]) * t);
    }
}

// continue_game is left out without a current profile, as its slide positions are then all zero.
void MainMenuScreen::showMainButtons()
{
    SetShown(find("new_game"), true);
    SetShown(find("profile"), true);
    if (IsCurrentProfile())
        SetShown(find("continue_game"), true);
}

void MainMenuScreen::setBlinkButtons(bool on)
{
    for (const auto& b : kChoiceButtons)
        setChecked(b[0], b[1], on);
}

// Two independent state machines advance here, at most one step of each per call: the slide of the
// main buttons and the blink of the choice buttons.
void MainMenuScreen::onUpdate(kel::GUI::Container*)
{
    const uint32_t now = Now();
    // State 0 lets one update pass, 1 places the buttons at the start and shows them, 2 moves
    // them, 3 puts them at the end, and 4 is rest. Other methods set 3 to skip whatever is left of
    // the slide.
    switch (slideState) {
    case 0:
        slideState = 1;
        break;
    case 1:
        placeButtons(0);
        showMainButtons();
        slideStart = now;
        slideState = 2;
        break;
    case 2: {
        // The share of 500 ms that has passed, capped at 1 so that a late update cannot overshoot.
        // After 250 ms t is 0.5, and new_game without a profile is at x = (-0.1640625 + 0.3203125)
        // / 2 = 0.078125.
        float t = static_cast<float>(now - slideStart) / static_cast<float>(kSlideMs);
        if (t > 1.0f)
            t = 1.0f;
        const char* names[3] = {"new_game", "profile", "continue_game"};
        for (int i = 0; i < 3; ++i) {
            Control* c = find(names[i]);
            if (!c)
                continue;
            const float* p = slidePositions + i * 4;
            const kel::Vector2f at = kel::Vector2Lerp({p[0], p[1]}, {p[2], p[3]}, t);
            c->set_x(at.x);
            c->set_y(at.y);
        }
        if (t >= 1.0f)
            slideState = 3;
        break;
    }
    case 3:
        // Uses the end positions from the latest onActivate, so a profile change while the menu
        // was away is taken into account.
        placeButtons(1);
        showMainButtons();
        slideState = 4;
        break;
    default:
        break;
    }

    // State 1 arms the blink, 2 holds the buttons checked and 3 unchecked, each until at least 125
    // ms have passed; 0 and 4 are idle.
    switch (blinkState) {
    case 1:
        blinkCount = 0;
        blinkTime = now;
        blinkState = 2;
        break;
    case 2:
        setBlinkButtons(true);
        if (now - blinkTime >= kBlinkMs) {
            blinkState = 3;
            blinkTime = now;
        }
        break;
    case 3:
        setBlinkButtons(false);
        if (now - blinkTime >= kBlinkMs) {
            ++blinkCount;
            blinkTime = now;
            // Three on and off rounds, about 6 * 125 = 750 ms in all. The blink ends after an off
            // phase, so it leaves the buttons unchecked.
            blinkState = blinkCount >= 3 ? 4 : 2;
        }
        break;
    default:
        break;
    }
}

// Empties the list and builds one line for each profile, so it can be called repeatedly without
// doubling entries.
void MainMenuScreen::RebuildProfileList()
{
    auto* list = dynamic_cast<kel::GUI::List*>(findIn("popup-player", "players-list"));
    if (!list)
        return;
    list->RemoveAllItems();
    list->items->SetHandler(this);
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemWidth = 0.94363f;
    list->itemHeight = 0.18384f;
    // Works from copies of the entries, so the loop below does not walk the profile manager's own
    // list while it builds windows.
    std::vector<ProfileEntry> entries;
    for (const auto& e : Profiles().entries)
        entries.push_back(*e);
    for (const ProfileEntry& e : entries) {
        // The hash makes the window name differ from line to line, for example "profile_123" for
        // hash 123.
        char name[32];
        std::snprintf(name, sizeof name, "profile_%u", e.hash);
        kel::GUI::Window* item = menus->loadTemplateWindow("store/gui/profile_element_tmpl.ui", name, this);
        if (!item)
            continue;
        item->SetParent(list->items);
        // The loader widens windows on 4:3 and 5:4 screens; a line keeps the list's cell width, so that its delete
        // button stays inside the list.
        item->set_width(list->itemWidth);
        if (auto* select = dynamic_cast<kel::GUI::Button*>(item->getControl("button-profile-select"))) {
            select->caption.SetLiteralText(e.name.c_str());
            // Both buttons of a line have the same names on every line, so the hash in their user
            // data is what tells onControlEvent which profile was clicked.
            select->SetUserData(&e.hash, sizeof e.hash);
        }
        if (Control* remove = item->getControl("button-profile-delete"))
            remove->SetUserData(&e.hash, sizeof e.hash);
        list->items->AddChild(item);
    }
}

void MainMenuScreen::setMainButtonsEnabled(bool on)
{
    for (const char* name : kMainButtons) {
        if (Control* c = find(name))
            c->SetEnabled(on);
    }
}

// Shared by the full and the small name popup. If the popup is missing it returns before anything
// is disabled, so the main menu stays usable.
void MainMenuScreen::showNamePopup(const char* popupName, const char* editName)
{
    Control* popup = find(popupName);
    if (!popup)
        return;
    popup->SetFocus();
    if (auto* edit = dynamic_cast<kel::GUI::Edit*>(findIn(popupName, editName))) {
        edit->SetText(u"$default_name_entry");
        // The offered name is selected: the first letter typed replaces it.
        edit->SelectAll();
        edit->SetFocus();
    }
    if (kel::GUI::Container* c = popup->GetContainer())
        c->focusLocked = true;
    if (owner)
        owner->RequestScreen(REQUEST_MAIN_MENU);
    setMainButtonsEnabled(false);
    popup->Show();
}

void MainMenuScreen::ShowPlayerPopup() { showNamePopup("popup-player", "edit-player-name"); }

// Undoes the disabling done by showNamePopup. The buttons are enabled even if the popup was not
// open, which lets onDeactivate and continueGame call this at any time.
void MainMenuScreen::HidePlayerPopup()
{
    setMainButtonsEnabled(true);
    if (Control* popup = find("popup-player"))
        popup->Hide();
}

void MainMenuScreen::ShowSmallPlayerPopup() { showNamePopup("popup-player-small", "edit-player-small-name"); }

void MainMenuScreen::HideSmallPlayerPopup()
{
    setMainButtonsEnabled(true);
    if (Control* popup = find("popup-player-small"))
        popup->Hide();
}

// Does nothing when the control is missing or is not a check button.
void MainMenuScreen::setChecked(const char* popup, const char* name, bool on)
{
    if (auto* b = dynamic_cast<kel::GUI::CheckButton*>(findIn(popup, name)))
        b->checked = on;
}

void MainMenuScreen::ShowGenderPopup()
{
    // The choice and the check marks are reset together, so a gender picked on an earlier visit
    // does not count although no button shows it.
    chosenGender = 0;
    setChecked("popup-player-gender", "button-player-male", false);
    setChecked("popup-player-gender", "button-player-female", false);
    setMainButtonsEnabled(false);
    if (Control* popup = find("popup-player-gender"))
        popup->Show();
}

void MainMenuScreen::HideGenderPopup()
{
    setMainButtonsEnabled(true);
    if (Control* popup = find("popup-player-gender"))
        popup->Hide();
}

// Needs chosenGender from the previous popup: 1 or 2 selects the row of pictures, and with another
// value the buttons keep the glyphs they have.
void MainMenuScreen::ShowCostumePopup()
{
    chosenCostume = 0;
    const char* buttons[3] = {"button-custom-1", "button-custom-2", "button-custom-3"};
    for (const char* b : buttons)
        setChecked("popup-player-customization", b, false);
    setMainButtonsEnabled(false);
    if (chosenGender == 1 || chosenGender == 2) {
        for (int i = 0; i < 3; ++i) {
            if (auto* b = dynamic_cast<kel::GUI::CheckButton*>(findIn("popup-player-customization", buttons[i])))
                b->SetGlyph(kCostumeGlyphs[chosenGender - 1][i]);
        }
    }
    if (Control* popup = find("popup-player-customization"))
        popup->Show();
}

void MainMenuScreen::HideCostumePopup()
{
    setMainButtonsEnabled(true);
    if (Control* popup = find("popup-player-customization"))
        popup->Hide();
}

// Fills the shared window for one kind of question and switches to it. Kinds with a profile need
// profileToSelect or profileToDelete set beforehand, because the text and the later OK read them.
void MainMenuScreen::ShowConfirmation(int32_t kind)
{
    // Also keeps the index into kConfirmKeys within 1 to 9.
    if (kind < CONFIRM_EXIT || kind > CONFIRM_LOW_DEVICE)
        return;
    kel::GUI::Window* window = menus ? menus->getWindow("confirmation") : nullptr;
    if (!window) {
        kel::Log::instance().error("MainMenuScreen::ShowConfirmation() no window 'confirmation'\n");
        return;
    }
    // The window is shared and only lent to this screen: it must not delete it with itself.
    window->SetHandler(this);
    window->ownsHandler = false;
    Control* popup = window->getControl("confirmation-window");
    kel::GUI::Container* inner = popup ? popup->GetContainer() : nullptr;
    if (inner)
        inner->SetHandler(this);
    // Set only after the window was found; confirmOk and confirmCancel read it to know which
    // question is being answered.
    confirmationKind = kind;
    // Relies on the enum order: from CONFIRM_SAME_NAME on, the kinds are plain messages with one
    // OK button.
    const bool single = kind >= CONFIRM_SAME_NAME;
    auto shown = [&](const char* name, bool on) {
        if (inner)
            SetShown(inner->getControl(name), on);
    };
    shown("button-okone-confirmation", single);
    shown("button-ok-confirmation", !single);
    shown("button-cancel-confirmation", !single);
    if (auto* text = dynamic_cast<kel::GUI::Label*>(inner ? inner->getControl("text-confirmation") : nullptr)) {
        if (kind == CONFIRM_SELECT_PROFILE) {
            // The name goes in as typed: only the localised format is read for keys and escapes.
            kel::GUI::Caption format;
            format.SetText(u"$profile_select_confirm");
            // If the clicked hash matched no entry, profileToSelect is null and the text is built
            // with an empty name.
            const std::u16string name = profileToSelect ? profileToSelect->name : std::u16string();
            const crt::FormatArg args[] = {crt::FormatArg(name), crt::FormatArg(0)};
            std::u16string out;
            crt::FormatWide(format.text ? format.text : u"", args, 1, out, kel::GUI::Caption::kFormatUnits, true);
            text->SetLiteralText(out.c_str());
        } else {
            // Widens the key one character at a time, which is enough because the keys are plain
            // ASCII.
            const std::u16string key(kConfirmKeys[kind], kConfirmKeys[kind] + std::strlen(kConfirmKeys[kind]));
            text->SetText(key.c_str());
        }
    }
    if (popup)
        popup->Show();
    menus->switchMenu("confirmation");
}

// Sends the player to the planet menu once level 1 is completed. A missing record for that level
// counts as not completed and leads to the new game instead.
void MainMenuScreen::continueGame()
{
    HidePlayerPopup();
    LevelRecord* first = Profiles().findLevelByLid(1);
    const bool done = first && (first->flags & LevelRecord::FLAG_COMPLETED) != 0;
    if (owner)
        owner->RequestScreen(done ? REQUEST_PLANET_MENU : REQUEST_NEW_GAME);
}

// Tests the name in the order empty, too many profiles, already used; the first failure shows its
// message and leaves the name popup open. With a full list, a repeated name is therefore reported
// as too many profiles.
void MainMenuScreen::nameStep(const char* popupName, const char* editName)
{
    auto* edit = dynamic_cast<kel::GUI::Edit*>(findIn(popupName, editName));
    const std::u16string text = edit ? std::u16string(edit->text.c_str()) : std::u16string();
    if (text.empty()) {
        ShowConfirmation(CONFIRM_EMPTY_NAME);
        return;
    }
    // Kept in a member because the profile is created only two popups later, when the costume is
    // confirmed.
    newProfileName = text;
    if (Profiles().entries.size() >= MultiProfile::kMaxProfiles) {
        ShowConfirmation(CONFIRM_PROFILES_MAX);
        return;
    }
    if (Profiles().findByName(newProfileName)) {
        ShowConfirmation(CONFIRM_SAME_NAME);
        return;
    }
    // Hides the popup directly instead of through HidePlayerPopup, so the main buttons stay
    // disabled on the way to the gender popup.
    if (Control* popup = find(popupName))
        popup->Hide();
    ShowGenderPopup();
}

void MainMenuScreen::confirmOk()
{
    switch (confirmationKind) {
    case CONFIRM_EXIT:
        kel::kel_report_leaks();
    case CONFIRM_NEW_GAME:
        Profiles().resetProgress();
        owner->RequestScreen(REQUEST_NEW_GAME);
        break;
    case CONFIRM_DELETE_PROFILE:
        Profiles().deleteProfile(profileToDelete);
        owner->RequestScreen(REQUEST_MAIN_MENU);
        break;
    case CONFIRM_SELECT_PROFILE: {
        ProfileEntry* entry = profileToSelect;
        // The pointer is cleared before the profile is loaded, so no later question can use an old
        // selection.
        profileToSelect = nullptr;
        if (entry)
            Profiles().setCurrent(entry);
        // The failure flag is read and cleared at once, so a later selection does not report this
        // failure again. A failed load replaces the question with the corrupted-file message.
        const bool failed = Profiles().loadFailed != 0;
        Profiles().loadFailed = 0;
        if (failed)
            ShowConfirmation(CONFIRM_CORRUPTED_FILE);
        else
            continueGame();
        break;
    }
    default:
        break;
    }
}

// All four questions go back to the main menu; those asked from the profile list also set a flag
// that the next onActivate uses to open the list again.
void MainMenuScreen::confirmCancel()
{
    switch (confirmationKind) {
    case CONFIRM_EXIT:
    case CONFIRM_NEW_GAME:
        owner->RequestScreen(REQUEST_MAIN_MENU);
        break;
    case CONFIRM_DELETE_PROFILE:
    case CONFIRM_SELECT_PROFILE:
        owner->RequestScreen(REQUEST_MAIN_MENU);
        reopenPlayerPopup = true;
        break;
    default:
        break;
    }
}

// Key events are handled first and return, so only clicks reach the name comparisons below.
// Buttons of the main window, the profile lines and the confirmation window all arrive here.
void MainMenuScreen::onControlEvent(Control* control, ControlEvent event)
{
    if (event.code == kel::GUI::EVENT_KEY_DOWN) {
        if (event.key.virtualKey == kVirtualKeyEscape)
            ShowConfirmation(CONFIRM_EXIT);
        return;
    }
    // Enter in a name field presses its Create button, on the release as the field takes its letters.
    if (event.code == kel::GUI::EVENT_KEY_UP) {
        if (event.key.virtualKey == kVirtualKeyEnter && control && control->name) {
            if (std::strcmp(control->name, "edit-player-name") == 0)
                nameStep("popup-player", "edit-player-name");
            else if (std::strcmp(control->name, "edit-player-small-name") == 0)
                nameStep("popup-player-small", "edit-player-small-name");
        }
        return;
    }
    // The owner test covers the branches below as well as confirmOk and confirmCancel, which use
    // owner without testing it.
    if (event.code != kel::GUI::EVENT_CLICK || !control || !control->name || !owner)
        return;
    const std::string name = control->name;
    // Reads back the hash that RebuildProfileList attached to the line's button; 0 when the
    // control carries no data or too little.
    auto hashOf = [control]() {
        uint32_t hash = 0;
        if (control->userData && control->userDataSize >= sizeof hash)
            std::memcpy(&hash, control->userData, sizeof hash);
        return hash;
    };
    // Makes the check buttons act as one group: only the button whose 1-based position equals
    // chosen stays checked.
    auto setChoice = [this](const char* popup, const char* const* buttons, int count, int chosen) {
        for (int i = 0; i < count; ++i)
            setChecked(popup, buttons[i], i + 1 == chosen);
    };
    static const char* const genders[2] = {"button-player-male", "button-player-female"};
    static const char* const costumes[3] = {"button-custom-1", "button-custom-2", "button-custom-3"};

    if (name == "exit") {
        ShowConfirmation(CONFIRM_EXIT);
        // Ends a slide still under way, so the next update shows the buttons in their final
        // places.
        slideState = 3;
    } else if (name == "option") {
        owner->RequestScreen(REQUEST_OPTIONS);
        slideState = 3;
    } else if (name == "continue_game") {
        continueGame();
    } else if (name == "profile") {
        ShowPlayerPopup();
    } else if (name == "new_game") {
        if (IsCurrentProfile())
            ShowConfirmation(CONFIRM_NEW_GAME);
        else
            ShowSmallPlayerPopup();
    } else if (name == "button-profile-select") {
        profileToSelect = Profiles().findByHash(hashOf());
        ShowConfirmation(CONFIRM_SELECT_PROFILE);
    } else if (name == "button-profile-delete") {
        profileToDelete = hashOf();
        ShowConfirmation(CONFIRM_DELETE_PROFILE);
    } else if (name == "button-player-create") {
        nameStep("popup-player", "edit-player-name");
    } else if (name == "button-player-small-create") {
        nameStep("popup-player-small", "edit-player-small-name");
    } else if (name == "button-player-male" || name == "button-player-female") {
        chosenGender = name == "button-player-male" ? 1 : 2;
        setChoice("popup-player-gender", genders, 2, chosenGender);
    } else if (name == "button-player-gender-ok") {
        if (chosenGender == 0) {
            // OK without a choice keeps the popup open and starts the blink to point at the
            // buttons.
            blinkState = 1;
        } else {
            // The order matters: hiding enables the main buttons and showing disables them again,
            // so the reverse would leave them active behind the costume popup.
            HideGenderPopup();
            ShowCostumePopup();
        }
    } else if (name == "popup-player-gender-close") {
        HideGenderPopup();
        ShowPlayerPopup();
    } else if (name == "button-custom-1" || name == "button-custom-2" || name == "button-custom-3") {
        // The number is the last character of the name, so "button-custom-2" gives 2.
        chosenCostume = name[name.size() - 1] - '0';
        setChoice("popup-player-customization", costumes, 3, chosenCostume);
    } else if (name == "button-player-custom-ok") {
        if (chosenCostume == 0 || chosenGender == 0) {
            blinkState = 1;
        } else {
            Profiles().createProfile(newProfileName);
            // Gives 0 to 5: gender 2 with costume 3 is (2 - 1) * 3 + (3 - 1) = 5. setAvatar is
            // told no profile, so it has to follow createProfile.
            Profiles().setAvatar(static_cast<uint32_t>((chosenGender - 1) * 3 + (chosenCostume - 1)));
            HideCostumePopup();
            owner->RequestScreen(REQUEST_NEW_GAME);
        }
    } else if (name == "popup-player-customization-close") {
        HideCostumePopup();
        // Going back clears chosenGender, so the gender has to be picked again before the costume
        // step.
        ShowGenderPopup();
    } else if (name == "button-player-select") {
        owner->RequestScreen(REQUEST_PLANET_MENU);
    } else if (name == "button-player-cancel" || name == "popup-player-close") {
        HidePlayerPopup();
    } else if (name == "popup-player-small-close") {
        HideSmallPlayerPopup();
    } else if (name == "button-ok-confirmation") {
        confirmOk();
    } else if (name == "button-cancel-confirmation") {
        confirmCancel();
    } else if (name == "button-okone-confirmation") {
        // The single-OK messages have no action of their own; closing one just returns to the main
        // menu.
        if (confirmationKind >= CONFIRM_SAME_NAME && confirmationKind <= CONFIRM_LOW_DEVICE)
            owner->RequestScreen(REQUEST_MAIN_MENU);
    }
}

} // namespace vdr
