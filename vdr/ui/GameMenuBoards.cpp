// The HUD's world-anchored boards and bars: building them from their templates, the board hint and the reset.
#include "ui/GameMenu.h"

#include "core/Timer.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "ui/Hint.h"

#include <cstdio>

namespace vdr {

namespace {

uint32_t InterfaceNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

} // namespace

void GameMenu::ClearBoards()
{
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
        const char* skin;
    };
    static const Shape kShapes[3] = {{100, 27, "progressbar-storage"}, {19, 70, "progressbar-object"},
                                     {30, 80, "progressbar-well"}};
    const Shape& shape = kShapes[kind == 4 ? 0 : kind == 6 ? 2 : 1];
    auto* bar = new kel::GUI::ProgressBar(name, h);
    bar->SetSkin(menus_->skins(), shape.skin);
    bar->set_positioning(kel::GUI::POSITION_PROJECTED);
    bar->set_width(shape.width);
    bar->set_height(shape.height);
    bar->set_x(x);
    bar->set_y(y);
    bar->set_z(z);
    h->AddChild(bar);
    boards.push_back({bar, {x, y, z}});
    return bar;
}

kel::GUI::Window* GameMenu::BuildBoards(int32_t plot, uint32_t uid, float x, float y, float z, int32_t boardType,
                                        uint32_t price, bool)
{
    kel::GUI::Container* h = hud();
    if (!h)
        return nullptr;
    bool replace = boardType == 2;
    char boardName[64];
    std::snprintf(boardName, sizeof boardName, replace ? "board_replace_%d_%u" : "board_update_%d_%u", plot, uid);
    kel::GUI::Window* board = menus_->loadTemplateWindow(
        replace ? "store/gui/scene_replace_tmpl.ui" : "store/gui/scene_update_tmpl.ui", boardName, this);
    if (!board)
        return nullptr;
    const char* prefix = boardType == 3 ? "transport_set" : "building_set";
    static const char* const kButtons[3][2] = {
        {"button_confirm", "confirm"}, {"button_accept", "accept"}, {"button_cancel", "cancel"}};
    for (const auto& button : kButtons) {
        if (kel::GUI::Control* control = board->getControl(button[0])) {
            char name[80];
            std::snprintf(name, sizeof name, "%s_%d_%u_%s", prefix, plot, uid, button[1]);
            control->set_name(name);
        }
    }
    if (auto* label = dynamic_cast<kel::GUI::Label*>(board->getControl("price")))
        label->SetText(u"%u", price);
    board->SetUserData(&price, sizeof price);
    board->SetParent(h);
    board->set_positioning(kel::GUI::POSITION_PROJECTED);
    board->set_x(x);
    board->set_y(y);
    board->set_z(z);
    board->SetVisible(true);
    h->AddChild(board);
    boards.push_back({board, {x, y, z}});
    return board;
}

void GameMenu::ShowBoardHint(int32_t, int32_t uid, int32_t x, int32_t y)
{
    if (!boardHint)
        return;
    boardHint->SetType(12);
    boardHint->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    boardHint->set_x(static_cast<float>(x + 20));
    boardHint->set_y(static_cast<float>(y + 20));
    boardHint->SetIcon1NoLayout(static_cast<uint32_t>(uid));
    boardHintPending = true;
    boardHintSince = InterfaceNow();
}

void GameMenu::HideBoardHint()
{
    boardHintPending = false;
    if (boardHint)
        boardHint->Hide();
}

void GameMenu::ResetBoard(uint32_t boardId)
{
    const int32_t plot = static_cast<int32_t>(boardId >> 16), uid = static_cast<int32_t>(boardId & 0xFFFF);
    for (const char* prefix : {"building_set", "transport_set"}) {
        char name[80];
        std::snprintf(name, sizeof name, "%s_%d_%d_accept", prefix, plot, uid);
        if (kel::GUI::Control* accept = hudControl(name))
            accept->Hide();
    }
}

} // namespace vdr
