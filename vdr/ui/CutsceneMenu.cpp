// The presenter's popup, its next and close buttons and the skip question.
#include "ui/CutsceneMenu.h"

#include "core/DeviceManager.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"

#include <cstring>

namespace vdr {

CutsceneMenu::CutsceneMenu(GameController* owner)
    : presenterOwner(owner),
      presenterMenus(std::make_unique<kel::GUI::MenuManager>(&kel::DeviceManager::instance(),
                                                             static_cast<int32_t>(kel::DeviceManager::instance().width),
                                                             static_cast<int32_t>(kel::DeviceManager::instance().height)))
{
    presenterMenus->SetSkinFile("store/gui/vdr.moss");
}

CutsceneMenu::~CutsceneMenu() = default;

void CutsceneMenu::load()
{
    presenterMenus->onApplicationInit();
    presenterMenus->loadMenu("store/gui/game_cutscene.ui", this);
    presenterMenus->loadMenu("store/gui/confirmation.ui", this);
    presenterMenus->switchMenu("cutscene");
    closed_ = skipped_ = confirmationShown = false;
}

kel::GUI::Window* CutsceneMenu::popup() const
{
    kel::GUI::Window* window = presenterMenus->getWindow("cutscene");
    kel::GUI::Control* control = window ? window->getControl("cutscene-windows") : nullptr;
    return dynamic_cast<kel::GUI::Window*>(control);
}

kel::GUI::Window* CutsceneMenu::confirmation() const
{
    kel::GUI::Window* window = presenterMenus->getWindow("confirmation");
    kel::GUI::Control* control = window ? window->getControl("confirmation-window") : nullptr;
    return dynamic_cast<kel::GUI::Window*>(control);
}

void CutsceneMenu::onDraw()
{
    if (popupVisible || confirmationShown)
        presenterMenus->draw();
}

void CutsceneMenu::onUpdate(kel::GUI::Container*) {}

void CutsceneMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control || event.code != kel::GUI::EVENT_CLICK || !control->name)
        return;
    const char* name = control->name;
    if (std::strcmp(name, "cutscene-next") == 0 || std::strcmp(name, "cutscene-skip") == 0) {
        closed_ = true;
        Activate(false);
    } else if (std::strcmp(name, "cutscene-windows-close") == 0) {
        ShowSkipConfirmation(true);
    } else if (std::strcmp(name, "button-ok-confirmation") == 0) {
        skipped_ = true;
        ShowSkipConfirmation(false);
        Activate(false);
    } else if (std::strcmp(name, "button-cancel-confirmation") == 0) {
        ShowSkipConfirmation(false);
    }
}

bool CutsceneMenu::onPointerMove(int32_t x, int32_t y)
{
    presenterMenus->onPointerMove(x, y);
    return presenterMenus->IsPointerOverGui();
}

bool CutsceneMenu::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    presenterMenus->onPointerUp(x, y, button);
    return presenterMenus->IsPointerOverGui();
}

bool CutsceneMenu::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    presenterMenus->onPointerDown(x, y, button);
    return presenterMenus->IsPointerOverGui();
}

void CutsceneMenu::Activate(bool open)
{
    popupVisible = open;
    if (kel::GUI::Window* window = presenterMenus->getWindow("cutscene"))
        window->SetVisible(open);
    if (kel::GUI::Window* p = popup())
        p->SetVisible(open);
    if (open)
        presenterMenus->switchMenu("cutscene");
}

void CutsceneMenu::ShowText(const char16_t* text, bool showNext)
{
    storedText = text ? text : u"";
    nextShown = showNext;
    kel::GUI::Window* p = popup();
    if (!p)
        return;
    if (auto* label = dynamic_cast<kel::GUI::Label*>(p->getControl("cutscene-text")))
        label->SetText(storedText.c_str());
    if (kel::GUI::Control* next = p->getControl("cutscene-next"))
        next->SetVisible(showNext);
}

void CutsceneMenu::HideCloseButton(bool hide)
{
    closeHidden = hide;
    if (kel::GUI::Window* p = popup()) {
        if (kel::GUI::Control* close = p->getControl("cutscene-windows-close"))
            close->SetVisible(!hide);
    }
}

void CutsceneMenu::ShowSkipConfirmation(bool show)
{
    confirmationShown = show;
    if (kel::GUI::Window* window = presenterMenus->getWindow("confirmation"))
        window->SetVisible(show);
    if (kel::GUI::Window* c = confirmation())
        c->SetVisible(show);
    presenterMenus->switchMenu(show ? "confirmation" : "cutscene");
}

bool CutsceneMenu::TakeClosed()
{
    bool was = closed_;
    closed_ = false;
    return was;
}

bool CutsceneMenu::TakeSkipped()
{
    bool was = skipped_;
    skipped_ = false;
    return was;
}

} // namespace vdr
