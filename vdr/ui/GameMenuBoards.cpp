// The HUD's world-anchored boards and bars: building them from their templates, sliding, enabling, the
// confirm, accept and cancel faces with the confirm's time-out, and the production hint over a board.
#include "ui/GameMenu.h"

#include "core/Math.h"
#include "core/DeviceManager.h"
#include "core/MurmurHash3.h"
#include "core/Timer.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "play/GameUICallback.h"
#include "profile/ProfileManager.h"
#include "ui/Hint.h"
#include "world/LocaleKeys.h"
#include "world/ProductionTable.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// Keeps one record per world-anchored board or bar and drives its place, face and enabled state
// from it. BuildBoard and AddProgressBar create a control, hang it on the HUD and append its
// record to boards; ClearBoards takes both away. A click leads by the hash of the control's name
// back to the record, and confirmBoard, acceptBoard and cancelBoard swap its face and keep the
// shared pendingBoardId and pendingBoardSince. updateBoards does the timed work: it enables boards
// by money and locks, lets a confirm run out and shows the hint that ShowBoardHint filled earlier.
uint32_t InterfaceNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

const char* BoardPrefix(int32_t type) { return type == 3 ? "transport_set" : "building_set"; }

// Length is passed separately because BoardIdOfControl hashes only the front of a longer string.
// BuildBoard hashes its whole prefix through the same function, so both sides keep the same seed
// and would have to change together.
uint32_t NameHash(const char* text, size_t length)
{
    uint32_t hash = 0;
    MurmurHash3_x86_32(text, static_cast<int>(length), 0, &hash);
    return hash;
}

// The id of the board a control belongs to: the hash of its name up to the last underscore.
uint32_t BoardIdOfControl(const char* name)
{
    // For example, "building_set_3_111_accept" is cut to "building_set_3_111", the very prefix
    // that BuildBoard hashed into the record. A name without an underscore gives 0, which
    // FindBoard refuses.
    const char* underscore = std::strrchr(name, '_');
    return underscore ? NameHash(name, static_cast<size_t>(underscore - name)) : 0;
}

void ShowControl(kel::GUI::Window* board, const char* name, bool show)
{
    if (kel::GUI::Control* control = board->getControl(name))
        control->SetVisible(show);
}

// The normal face (icon, coin, price) or the confirming one (accept, cancel).
void ShowBoardFace(const BoardRecord& record, bool confirming)
{
    // Bars share the list with boards but are no windows, so the cast fails for them and they have
    // no face to change.
    auto* board = dynamic_cast<kel::GUI::Window*>(record.control);
    if (!board)
        return;
    // Types 0 and 2 are built from the replace template, and icon_back is switched for them alone.
    if (record.type == 0 || record.type == 2)
        ShowControl(board, "icon_back", !confirming);
    for (const char* name : {"icon", "coin", "price"})
        ShowControl(board, name, !confirming);
    // Both prefixes are tried without asking for the type; ShowControl skips names that this board
    // doesn't have. The "_confirm" control is in neither face's list, so its visibility stays
    // untouched.
    for (const char* prefix : {"building_set", "transport_set"}) {
        for (const char* suffix : {"accept", "cancel"}) {
            char name[80];
            std::snprintf(name, sizeof name, "%s_%d_%d_%s", prefix, record.a, record.b, suffix);
            ShowControl(board, name, confirming);
        }
    }
}

void SetBoardEnabled(kel::GUI::Control* control, bool on)
{
    // updateBoards sets the state of board after board on every pass, so SetEnabled is called just
    // for a real change.
    if (control->enabled != on)
        control->SetEnabled(on);
}

} // namespace

void GameMenu::ClearBoards()
{
    // The records hold plain pointers to the controls, so they go together with the children.
    // pendingBoardId is left alone: a later lookup finds either nothing or a board rebuilt with
    // the same numbers, whose normal face a reset merely repeats.
    if (kel::GUI::Container* h = hud()) {
        for (const BoardRecord& board : boards)
            h->RemoveChild(board.control);
    }
    boards.clear();
}

kel::GUI::ProgressBar* GameMenu::AddProgressBar(const char* name, float x, float y, float z, int32_t kind)
{
    kel::GUI::Container* h = hud();
    if (!h)
        return nullptr;
    struct Shape {
        float width, height;
        int32_t orientation; // 1 vertical
        const char* skin;
    };
    static const Shape kShapes[3] = {{100, 27, 0, "progressbar-storage"}, {19, 70, 1, "progressbar-object"},
                                     {30, 80, 1, "progressbar-well"}};
    // Kind 4 takes the storage shape, kind 6 the well shape and every other kind the upright
    // object shape.
    const Shape& shape = kShapes[kind == 4 ? 0 : kind == 6 ? 2 : 1];
    auto* bar = new kel::GUI::ProgressBar(name, h);
    bar->SetSkin(menus_->skins(), shape.skin);
    bar->set_positioning(kel::GUI::POSITION_PROJECTED);
    bar->set_width(shape.width);
    bar->set_height(shape.height);
    bar->set_orientation(shape.orientation);
    // A bar only shows a value: the pointer goes through it to the building it stands over.
    bar->set_focusable(false);
    bar->set_x(x);
    bar->set_y(y);
    bar->set_z(z);
    h->AddChild(bar);
    // The kind goes into the same type field as board types 0 to 3, and SlideBoards later picks
    // kind 4 out by it. The id stays 0, so FindBoard never returns a bar.
    boards.push_back({bar, x, y, z, kind, false, 0, 0, 0, 0});
    return bar;
}

kel::GUI::Window* GameMenu::BuildBoard(int32_t a, int32_t b, float x, float y, float z, int32_t type, uint32_t price,
                                       bool fixed)
{
    if (type < 0 || type > 3)
        return nullptr;
    kel::GUI::Container* h = hud();
    if (!h)
        return nullptr;
    // Types 0 and 2 offer a replacement, types 1 and 3 an update; this picks both the template and
    // the window's name. The name matters later, because onControlEvent tells the two apart by it.
    const bool replace = type == 0 || type == 2;
    char boardName[64];
    std::snprintf(boardName, sizeof boardName, replace ? "board_replace_%d_%d" : "board_update_%d_%d", a, b);
    kel::GUI::Window* board = menus_->loadTemplateWindow(
        replace ? "store/gui/scene_replace_tmpl.ui" : "store/gui/scene_update_tmpl.ui", boardName, this);
    if (!board)
        return nullptr;
    char prefix[48];
    // Templates give the same child names to every board, while clicks are told apart by name
    // alone. With type 3, a 2 and b 1 the window is "board_update_2_1" and its buttons become
    // "transport_set_2_1_confirm", "_accept" and "_cancel". The renaming has to come before
    // ShowBoardFace, which searches for the new names.
    std::snprintf(prefix, sizeof prefix, "%s_%d_%d", BoardPrefix(type), a, b);
    static const char* const kRenames[3][2] = {
        {"body", "confirm"}, {"button_confirm", "accept"}, {"button_cancel", "cancel"}};
    for (const auto& rename : kRenames) {
        if (kel::GUI::Control* control = board->getControl(rename[0])) {
            char name[80];
            std::snprintf(name, sizeof name, "%s_%s", prefix, rename[1]);
            control->set_name(name);
        }
    }
    if (auto* label = dynamic_cast<kel::GUI::Label*>(board->getControl("price")))
        label->SetText(u"%d", static_cast<int32_t>(price));
    // These are the types named "board_update_", for which onControlEvent reads the price back
    // when a disabled board is released. Replace boards carry none.
    if (type == 1 || type == 3)
        board->SetUserData(&price, sizeof price);
    board->SetParent(h);
    board->set_positioning(kel::GUI::POSITION_PROJECTED);
    board->set_x(x);
    board->set_y(y);
    board->set_z(z);
    board->SetVisible(true);
    h->AddChild(board);
    // The position is stored as the anchor from which SlideBoards computes each offset, so
    // repeated slides don't add up.
    boards.push_back({board, x, y, z, type, fixed, price, a, b, NameHash(prefix, std::strlen(prefix))});
    ShowBoardFace(boards.back(), false);
    return board;
}

BoardRecord* GameMenu::FindBoard(uint32_t id)
{
    // 0 stands for no board: it is the id of every bar and the idle value of pendingBoardId. The
    // returned pointer leads into boards itself, so don't keep it across a build or a clear; the
    // pending board is remembered by id for that reason.
    if (id == 0)
        return nullptr;
    for (BoardRecord& record : boards) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

void GameMenu::ResetBoard(const BoardRecord& record) { ShowBoardFace(record, false); }

void GameMenu::SlideBoards(float f)
{
    boardSlide = f;
    for (BoardRecord& record : boards) {
        kel::GUI::Control* control = record.control;
        if (!control)
            continue;
        if (control->kind == kel::GUI::CONTROL_WINDOW)
            static_cast<kel::GUI::Window*>(control)->UpdateBounds();
        if (record.fixed)
            continue;
        // The sign makes x move toward the middle for a positive f. With f 0.5 a type 1 board
        // anchored at x 200 goes to 150 and one at -200 to -150, while y and z both grow by 50. An
        // anchor of exactly 0 counts as negative.
        const float s = record.anchorX > 0 ? 1.0f : -1.0f;
        // Update and replace boards of slots 6 and 10 stay at their anchors, as do types 3 and 6,
        // which no branch below moves.
        const bool fixedSlot = record.a == 6 || record.a == 10;
        if (record.type == 0) {
            control->set_y(record.anchorY + 100 * f);
        } else if ((record.type == 1 || record.type == 2) && !fixedSlot) {
            control->set_x(record.anchorX - 100 * f * s);
            control->set_y(record.anchorY + 100 * f);
            control->set_z(record.anchorZ + 100 * f);
        } else if (record.type == 4) {
            control->set_x(record.anchorX - 70 * f * s);
        }
    }
}

void GameMenu::confirmBoard(const char* name)
{
    BoardRecord* record = FindBoard(BoardIdOfControl(name));
    if (!record)
        return;
    // A pending board rebuilt away has no record: nothing to reset.
    if (BoardRecord* pending = FindBoard(pendingBoardId))
        ResetBoard(*pending);
    // The old pending board is reset before this one turns, so confirming the same board twice
    // still ends on the confirming face and starts its time anew.
    pendingBoardId = record->id;
    pendingBoardSince = InterfaceNow();
    ShowBoardFace(*record, true);
}

void GameMenu::acceptBoard(const char* name)
{
    if (BoardRecord* record = FindBoard(BoardIdOfControl(name)))
        ShowBoardFace(*record, false);
    // Cleared even when the record is gone, so nothing is pending once the purchase that follows
    // in handleClick begins.
    pendingBoardId = 0;
    pendingBoardSince = 0;
}

void GameMenu::cancelBoard(const char* name)
{
    BoardRecord* record = FindBoard(BoardIdOfControl(name));
    if (!record)
        return;
    ResetBoard(*record);
    pendingBoardId = 0;
    pendingBoardSince = 0;
}

void GameMenu::updateBoards(uint32_t now)
{
    const ProfileManager& profile = ProfileManager::instance();
    const int32_t money = static_cast<int32_t>(profile.getMoney());
    const bool tutorial = callback->isTutorialActive();
    for (BoardRecord& record : boards) {
        kel::GUI::Control* control = record.control;
        if (!control)
            continue;
        if (tutorial) {
            bool mayEnable = false;
            // During the tutorial only buildings 110 to 114 may open, once lock 18 is off; 113 -
            // 113 % 5 is 110. Transports 1 and 2 wait for locks 3 and 4. Passing here is not
            // enough: the tests for readiness and price below still apply.
            if (record.type >= 0 && record.type <= 2)
                mayEnable = record.b - record.b % 5 == 110 && !callback->isLocked(18);
            else if (record.type == 3)
                mayEnable = !((record.a == 1 && callback->isLocked(3)) || (record.a == 2 && callback->isLocked(4)));
            if (!mayEnable) {
                SetBoardEnabled(control, false);
                control->SetSoundEnabled(false);
                continue;
            }
        }
        control->SetSoundEnabled(true);
        if (record.type == 3 && !profile.isTransportReady(static_cast<uint32_t>(record.a))) {
            SetBoardEnabled(control, false);
            continue;
        }
        if (static_cast<int32_t>(record.price) <= money)
            SetBoardEnabled(control, true);
        else if (!(record.type == 2 && profile.isCollectionActive(11)))
            SetBoardEnabled(control, false);
    }

    // The argument must come from the interface clock that stamped the confirm and must not be
    // older than the stamp, since the unsigned difference would turn huge and end the confirm at
    // once.
    if (pendingBoardId != 0 && now - pendingBoardSince >= 5000) {
        if (BoardRecord* pending = FindBoard(pendingBoardId))
            ResetBoard(*pending);
        pendingBoardId = 0;
        pendingBoardSince = 0;
    }
    if (boardHintPending && now - boardHintSince >= 1000) {
        if (boardHint)
            boardHint->Show(true);
        boardHintPending = false;
    }
}

void GameMenu::ShowBoardHint(int32_t a, int32_t b, int32_t x, int32_t y)
{
    if (!boardHint || (b >= 200 && b <= 299) || callback->isTutorialActive())
        return;
    // Rounding down to a multiple of 5 gives the building's family, so 113 and 110 compare alike.
    const int32_t type = b - b % 5;
    if (type == kUidWell || type == kUidStorage)
        return;
    if (a < 0 || a > static_cast<int32_t>(ProfileManager::kSlots))
        return;
    const int32_t current = static_cast<int32_t>(ProfileManager::instance().slotBuilding[a]);
    // A family's base number is asked for as its first level: 110 is looked up as 111, while 113
    // stays 113.
    const int32_t value = BuildingUpgradeValue(b % 5 == 0 ? b + 1 : b);
    char16_t amount[16];
    {
        char text[16];
        std::snprintf(text, sizeof text, "x %d", value);
        size_t i = 0;
        for (; text[i] && i + 1 < sizeof amount / sizeof amount[0]; ++i)
            amount[i] = static_cast<char16_t>(text[i]);
        amount[i] = 0;
    }
    const std::u16string title = getEntityNameKey(b);
    const auto icon = [](int32_t uid) { return static_cast<uint32_t>(uid); };

    if (kel::IsBuildingUid(current) || current - current % 5 == type) {
        const int32_t second = BuildingSecondInput(b);
        // A second input of 0 means there is none; the hint then takes type 7 and an empty third
        // text.
        boardHint->SetType(second != 0 ? 8 : 7);
        boardHint->SetText(title.c_str());
        boardHint->SetIcon1NoLayout(icon(BuildingFirstInput(b)));
        boardHint->SetIcon2NoLayout(icon(second));
        const int32_t output = BuildingOutputProduct(b);
        boardHint->SetIcon3NoLayout(icon(output == kItemGrass ? 0 : output));
        boardHint->SetText2(amount);
        boardHint->SetText3(second != 0 ? amount : u"");
    } else {
        // Another type stands on the slot: what it takes in beside what the offer would need.
        boardHint->SetType(7);
        boardHint->SetText(title.c_str());
        boardHint->SetIcon1NoLayout(icon(BuildingFirstInput(current)));
        boardHint->SetIcon2NoLayout(0);
        boardHint->SetIcon3NoLayout(icon(BuildingSecondInput(b)));
        boardHint->SetText2(u"");
        boardHint->SetText3(u"");
    }

    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float width = static_cast<float>(device.width), height = static_cast<float>(device.height);
    // Pixels become fractions of the screen, the unit of the hint's own size. On a screen 1000
    // wide, x 860 gives 0.9; a hint 0.25 wide would end at 1.15, so it moves left to 0.65. A
    // screen size of 0 yields 0 instead of a division by zero.
    float hx = width > 0 ? static_cast<float>(x + 40) / width : 0.0f;
    float hy = height > 0 ? static_cast<float>(y + 40) / height : 0.0f;
    if (hx + boardHint->get_width() > 1.0f)
        hx -= boardHint->get_width();
    if (hy + boardHint->get_height() > 1.0f)
        hy -= boardHint->get_height();
    boardHint->set_positioning(kel::GUI::POSITION_PERCENTS);
    boardHint->set_x(hx);
    boardHint->set_y(hy);
    ScheduleBoardHint();
}

void GameMenu::ScheduleBoardHint()
{
    // Each call restarts the delay, so the hint appears only after updateBoards finds 1000 elapsed
    // with no HideBoardHint in between.
    boardHintPending = true;
    boardHintSince = InterfaceNow();
}

void GameMenu::HideBoardHint()
{
    boardHintPending = false;
    boardHintSince = 0;
    if (boardHint)
        boardHint->Hide();
}

} // namespace vdr
