// The world map's screen: giver panels built on the 3-D container, level states, the hover hint and the clicks.
#include "ui/MapMenu.h"

#include "core/DeviceManager.h"
#include "gui/Button.h"
#include "gui/Container.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/Panel.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "sound/Sound.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// The cutscene base is added to a button number that starts at 1, so the eighteen cheat buttons
// send messages 31 to 48. The farm message is 11 here but 16 on the planet screen, where a
// constant of the same name exists, so the two cannot be swapped.
constexpr int32_t kRequestPlanet = 4;
constexpr int32_t kMessagePlayerFarm = 11;
constexpr int32_t kMessageCutsceneBase = 30;
constexpr int kFlagMapUsed = 2;
constexpr int32_t kVirtualEscape = 0x1B;

const char kLevelPrefix[] = "button-level-";
const char kCheatPrefix[] = "button-cheat-cutscene-";

// One row per giver: the control name's suffix, the columns of its level grid and the offset of
// panel and list from the portrait's anchor point.
struct GiverLayout {
    const char* name;
    int32_t columns;
    float offsetX, offsetY;
};

// The giver number is the index into this table, and PortraitCode switches on the same numbers, so
// reordering rows would pair portraits with the wrong names and offsets.
const GiverLayout kLayouts[MapMenu::kGivers] = {
    {"granddad", 3, -130, 0}, {"grandma", 3, 130, 0}, {"pet", 5, 175, 0},    {"head", 5, -50, 135},
    {"confect", 5, -50, 135}, {"mayor", 5, 50, 135},  {"chef", 5, 70, 135},  {"trader", 3, 0, 110},
    {"alien", 5, 0, 110},
};

// A null name matches no prefix, so callers may pass a control's name unchecked.
bool StartsWith(const char* name, const char* prefix) { return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// The number after a prefix; false when the rest is not a plain decimal number.
bool NumberAfter(const char* name, const char* prefix, uint32_t& out)
{
    // The caller must have matched the prefix already, since the digits are found by skipping its
    // length alone.
    const char* digits = name + std::strlen(prefix);
    // strtoul would skip leading blanks and take a sign, so the first character has to be a digit.
    // "button-level-12" gives 12, while "button-level-" and "button-level--1" are refused here.
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits, &end, 10);
    // Text left after the digits, as in "button-level-12a", refuses the whole name, and out stays
    // untouched.
    if (*end != '\0' || value > 0xFFFFFFFFul)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// True only for a level that is in the database and still closed. A missing level gives false,
// just as an open one does.
bool ExistsNotOpen(uint32_t lid)
{
    const LevelRecord* level = ProfileManager::instance().findLevelByLid(lid);
    return level && !(level->flags & LevelRecord::FLAG_OPEN);
}

uint32_t PortraitCode(int32_t giver)
{
    switch (giver) {
    case 0: {
        const uint32_t avatar = ProfileManager::instance().avatar;
        // While level 13 exists and is closed, giver 0 wears the player's avatar: avatar 2 gives
        // 512. Once it is open, or missing, or the avatar is outside 0 to 5, the code is 501.
        return ExistsNotOpen(13) && avatar < 6 ? 510 + avatar : 501;
    }
    case 1:
    case 2:
        return 516;
    case 3:
        return 504;
    case 4:
        return 505;
    case 5:
        return 506;
    case 6:
        return 507;
    case 7:
        return ExistsNotOpen(20) ? 501 : 508;
    default:
        return 509;
    }
}

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, which suits ASCII text keys.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

} // namespace

MapMenu::MapMenu(ISceneMessage* ownerValue) : owner(ownerValue)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menus = new kel::GUI::MenuManager(&device, device.width, device.height);
    menus->SetSkinFile("store/gui/vdr.moss");
    sounds.LoadSound("store/music/music_home", "theme1");
    // load() hands this one handler to two menus and the scene owns it, so no window may delete it
    // along with itself.
    deleteWithWindow = false;
}

// The hint is not deleted here because onActivate made it a child of the map window.
MapMenu::~MapMenu() { delete menus; }

kel::GUI::Window* MapMenu::mapWindow() const { return menus->getWindow("map"); }

// Gives null when the map menu is not loaded, when it has no such control or when the control is
// not a window. Callers test for that and then do nothing.
kel::GUI::Window* MapMenu::container() const
{
    kel::GUI::Window* map = mapWindow();
    return map ? dynamic_cast<kel::GUI::Window*>(map->getControl("container")) : nullptr;
}

// The switch comes last because "map" can be chosen only after its menu has been loaded.
void MapMenu::load()
{
    menus->onApplicationInit();
    menus->loadMenu("store/gui/game_map.ui", this);
    menus->loadMenu("store/gui/confirmation.ui", this);
    menus->switchMenu("map");
}

void MapMenu::onActivate()
{
    kel::GUI::Window* map = mapWindow();
    // The hint is built once and kept over later activations. If the window is not there yet,
    // nothing is made and the next activation tries again.
    if (levelHint || !map)
        return;
    levelHint = new Hint(map);
    levelHint->Hide();
    levelHint->SetType(10);
    map->AddChild(levelHint);
}

void MapMenu::onDraw() { menus->draw(); }

// The event goes to the menus first and the question is asked afterwards, so the answer takes the
// event into account. True means the pointer is over the GUI; the up and down handlers work the
// same way.
bool MapMenu::onPointerMove(int32_t x, int32_t y)
{
    menus->onPointerMove(x, y);
    return menus->IsPointerOverGui();
}

bool MapMenu::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    menus->onPointerUp(x, y, button);
    return menus->IsPointerOverGui();
}

bool MapMenu::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    menus->onPointerDown(x, y, button);
    return menus->IsPointerOverGui();
}

void MapMenu::PlayMusic() { sounds["theme1"]->PlayLooped(); }

void MapMenu::StopMusic() { sounds["theme1"]->Stop(); }

// The container part of the window holds the matrices its children's projections read.
void MapMenu::SetContainerMatrix0(const kel::Matrix4f& matrix)
{
    if (kel::GUI::Container* c = container())
        c->SetWorldMatrix(matrix);
}

void MapMenu::SetContainerMatrix1(const kel::Matrix4f& matrix)
{
    if (kel::GUI::Container* c = container())
        c->SetViewMatrix(matrix);
}

void MapMenu::SetContainerMatrix2(const kel::Matrix4f& matrix)
{
    if (kel::GUI::Container* c = container())
        c->SetProjectionMatrix(matrix);
}

// AddQuestGiverPanel only adds controls, so the container has to be emptied before the panels are
// laid out again, or a second set with the same names would join the first.
void MapMenu::ClearContainer()
{
    if (kel::GUI::Container* c = container())
        c->RemoveAllChildren();
}

// The order of the tests decides: a closed level looks locked whatever medals it holds, and gold
// hides silver. A level completed without a medal keeps the same skin as an unplayed open one.
const char* MapMenu::LevelSkin(uint32_t flags)
{
    if (!(flags & LevelRecord::FLAG_OPEN))
        return "button-map-locked";
    if (flags & LevelRecord::FLAG_GOLD)
        return "button-map-gold";
    if (flags & LevelRecord::FLAG_SILVER)
        return "button-map-silver";
    return "button-map-new";
}

// The best result wins, so a level flagged both completed and gold gives 3. Unlike LevelSkin, this
// tells completed without a medal (0) from not completed (1), and it does not look at the open
// flag.
int32_t MapMenu::MedalMode(uint32_t flags)
{
    if (flags & LevelRecord::FLAG_GOLD)
        return 3;
    if (flags & LevelRecord::FLAG_SILVER)
        return 2;
    if (flags & LevelRecord::FLAG_COMPLETED)
        return 0;
    return 1;
}

// Builds three siblings in the container, all projected from the same 3-D point: the portrait
// button, the background panel and the list that holds the level buttons. An unknown giver, an
// empty level list or a missing container adds nothing, which also keeps the row count below at
// one or more.
void MapMenu::AddQuestGiverPanel(int32_t giver, float x, float y, float z, const std::vector<LevelRecord*>& levels)
{
    kel::GUI::Window* box = container();
    if (!box || giver < 0 || giver >= kGivers || levels.empty())
        return;
    const GiverLayout& layout = kLayouts[giver];
    kel::DeviceManager& device = kel::DeviceManager::instance();
    float ox = layout.offsetX;
    const float oy = layout.offsetY;
    if (giver == 4 && device.width == 1024 && device.height == 768)
        ox = -75;
    const int32_t c = layout.columns;
    const int32_t n = static_cast<int32_t>(levels.size());
    // Division rounded up: 7 levels in 3 columns give (7 + 2) / 3 = 3 rows, the last holding one
    // button.
    const int32_t r = (n + c - 1) / c;
    kel::GUI::SkinContainer* skins = menus->skins();
    // The lambda gives a control the shared world point and its own size. The offsets are set
    // separately, on the panel and the list only, so the portrait stays on the point itself.
    auto anchor = [&](kel::GUI::Control* control, float w, float h) {
        control->set_positioning(kel::GUI::POSITION_PROJECTED);
        control->set_x(x);
        control->set_y(y);
        control->set_z(z);
        control->set_width(w);
        control->set_height(h);
    };

    char name[64];
    std::snprintf(name, sizeof name, "button-%s", layout.name);
    auto* portrait = new kel::GUI::Button(name, box);
    portrait->set_focusable(false);
    anchor(portrait, 85, 85);
    portrait->SetSkin(skins, "button-quests");
    SetNpcPortraitButton(PortraitCode(giver), portrait);
    box->AddChild(portrait);

    std::snprintf(name, sizeof name, "panel_%d", giver);
    auto* panel = new kel::GUI::Panel(name, box);
    // The panel is 10 larger than the list each way, so a grid of 3 columns and 2 rows has a 150
    // by 100 list on a 160 by 110 panel.
    anchor(panel, c * 50.0f + 10, r * 50.0f + 10);
    panel->SetVisible(true);
    panel->SetSkin(skins, "panel-map");
    panel->offset[0] = ox - 1.25f;
    panel->offset[1] = oy - 1.25f;

    std::snprintf(name, sizeof name, "list-%d", giver);
    auto* list = new kel::GUI::List(name, box);
    anchor(list, c * 50.0f, r * 50.0f);
    list->SetVisible(true);
    list->layout = kel::GUI::List::LAYOUT_GRID;
    // Cell sizes are fractions of the list, and 0.99 instead of 1 leaves a small margin: three
    // columns of 0.33 add up to 0.99. The buttons below must use the same fractions.
    list->itemWidth = 0.99f / c;
    list->itemHeight = 0.99f / r;
    list->offset[0] = ox;
    list->offset[1] = oy;
    list->showScrollBar = false;
    // Events of the level buttons reach onControlEvent through this handler.
    list->items->SetHandler(this);
    box->AddChild(panel);
    box->AddChild(list);

    int32_t k = 1;
    for (const LevelRecord* level : levels) {
        // The name carries the level's index in the profile, which is what hover and click read
        // back. The caption is only a running number that starts at 1 for each giver, so the two
        // usually differ.
        std::snprintf(name, sizeof name, "%s%u", kLevelPrefix, level->index);
        auto* button = new kel::GUI::Button(name, list->items);
        button->set_positioning(kel::GUI::POSITION_PERCENTS);
        button->set_x(0);
        button->set_y(0);
        button->set_width(0.99f / c);
        button->set_height(0.99f / r);
        button->SetCaption(u"%d", k++);
        button->SetSkin(skins, LevelSkin(level->flags));
        button->SetEnabled((level->flags & LevelRecord::FLAG_OPEN) != 0);
        button->SetClickSound("store/sounds/sfx_click");
        button->SetPadding(0, -0.1f, 0, 0);
        list->items->AddChild(button);
    }
}

void MapMenu::ShowCheatButtons()
{
    kel::GUI::Window* map = mapWindow();
    kel::GUI::Window* box = container();
    char name[64];
    for (int32_t i = 1; i <= kCheatButtons; ++i) {
        std::snprintf(name, sizeof name, "%s%d", kCheatPrefix, i);
        // A cheat button may sit in the container or directly in the map window, so both are
        // searched, and one that is in neither is skipped.
        kel::GUI::Control* button = box ? box->getControl(name) : nullptr;
        if (!button && map)
            button = map->getControl(name);
        if (button)
            button->SetVisible(true);
    }
    if (!box)
        return;
    // Works on the lists that AddQuestGiverPanel has already built, found by their "list-N" names,
    // so it has to run after the panels are laid out. Panels added later get their normal state
    // again.
    for (int32_t g = 0; g < kGivers; ++g) {
        std::snprintf(name, sizeof name, "list-%d", g);
        auto* list = dynamic_cast<kel::GUI::List*>(box->getControl(name));
        if (!list)
            continue;
        for (kel::GUI::Control* item : list->items->GetChildren()) {
            auto* button = dynamic_cast<kel::GUI::Button*>(item);
            uint32_t index = 0;
            if (!button || !StartsWith(button->get_name(), kLevelPrefix) ||
                !NumberAfter(button->get_name(), kLevelPrefix, index))
                continue;
            // The caption turns from the number within the giver into the overall index plus one,
            // so the button named "button-level-41" reads 42.
            button->SetCaption(u"%u", index + 1);
            button->SetEnabled(true);
            button->SetSkin(menus->skins(), "button-map-new");
        }
    }
}

// Positions are fractions of the screen. The hint goes 20 pixels below and to the right of the
// pointer, and flips to the other side on each axis where its size plus 50 pixels does not fit.
void MapMenu::placeHint(int32_t x, int32_t y)
{
    if (!levelHint)
        return;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const float width = static_cast<float>(device.width), height = static_cast<float>(device.height);
    kel::Rect frame;
    levelHint->GetFrameRect(frame);
    const float w = frame.right - frame.left, h = frame.bottom - frame.top;
    // On a screen 768 high with a hint 100 high, a pointer at y 600 leaves 168, enough for 150, so
    // the top is at 620. At y 650 only 118 remain and the top moves up to 530.
    levelHint->set_y(h + 50 <= height - y ? (y + 20) / height : (y - h - 20) / height);
    levelHint->set_x(w + 50 <= width - x ? (x + 20) / width : (x - w - 20) / width);
}

void MapMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    // The owner is held as a message receiver, and screen requests need its other interface. When
    // the cast fails, screens is null and those requests are dropped.
    auto* screens = dynamic_cast<IScreenManager*>(owner);
    // Escape can arrive without a control, and this is the only event handled in that case.
    // Everything below may rely on a control.
    if (!control) {
        if (event.code == kel::GUI::EVENT_KEY_DOWN && event.key.virtualKey == kVirtualEscape && screens)
            screens->RequestScreen(kRequestPlanet);
        return;
    }
    const char* name = control->get_name();
    if (!name)
        return;
    ProfileManager& profile = ProfileManager::instance();
    const bool levelButton = StartsWith(name, kLevelPrefix);
    const bool exitButton = std::strcmp(name, "exit") == 0;
    uint32_t index = 0;
    LevelRecord* level = nullptr;
    if (levelButton) {
        // A button whose index names no level is left alone.
        if (!NumberAfter(name, kLevelPrefix, index) || !(level = profile.getLevelByIndex(index)))
            return;
    }

    // From here on, levelButton being true means level is valid and index names it.
    switch (event.code) {
    case kel::GUI::EVENT_ENTER:
    case kel::GUI::EVENT_MOVE:
        if (!levelHint || !(levelButton || exitButton))
            break;
        // Texts and medal are filled in on entering only; a move just places the hint again.
        if (event.code == kel::GUI::EVENT_ENTER) {
            if (levelButton) {
                levelHint->Show(true);
                levelHint->SetText(Widen(level->localizedName).c_str());
                levelHint->SetTimeText1(level->bestTime);
                levelHint->SetMedalMode(MedalMode(level->flags));
            } else {
                levelHint->SetVisible(true);
                levelHint->SetMedalMode(1);
                levelHint->SetText(u"$globe_button");
                kel::DeviceManager& device = kel::DeviceManager::instance();
                levelHint->set_x((event.x + 20) / static_cast<float>(device.width));
                levelHint->set_y((event.y + 20) / static_cast<float>(device.height));
                // For the exit button the first position is set directly, without the flipping.
                // Later moves over it go through placeHint.
                break;
            }
        }
        levelHint->Show(true);
        placeHint(event.x, event.y);
        break;
    case kel::GUI::EVENT_LEAVE:
        if (levelHint && (levelButton || exitButton))
            levelHint->Show(false);
        break;
    case kel::GUI::EVENT_CLICK: {
        uint32_t number = 0;
        if (StartsWith(name, kCheatPrefix)) {
            if (NumberAfter(name, kCheatPrefix, number) && owner)
                owner->OnSceneMessage(static_cast<int32_t>(number) + kMessageCutsceneBase, 0);
        } else if (levelButton) {
            profile.hintShown[kFlagMapUsed] = 1;
            // The current level is set before the message goes out, because the message carries
            // only the scene type and not which level was picked.
            profile.setCurrentLevel(profile.getLevelName(index));
            if (owner)
                owner->OnSceneMessage(profile.getSceneType(index), 0);
        } else if (std::strcmp(name, "farm") == 0) {
            if (owner)
                owner->OnSceneMessage(kMessagePlayerFarm, 0);
        } else if (exitButton && screens) {
            screens->RequestScreen(kRequestPlanet);
        }
        break;
    }
    case kel::GUI::EVENT_KEY_DOWN:
        if (event.key.virtualKey == kVirtualEscape && screens)
            screens->RequestScreen(kRequestPlanet);
        break;
    default:
        break;
    }
}

} // namespace vdr
