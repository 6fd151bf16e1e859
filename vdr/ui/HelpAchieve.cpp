// The achievements list's grid, selection and closing.
#include "ui/HelpAchieve.h"

#include "core/DeviceManager.h"
#include "gui/CheckButton.h"
#include "gui/Container.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "ui/IconTables.h"
#include "world/LocaleKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vdr {

namespace {

// Shows the achievements as a grid of buttons with a description of the selected one. load reads
// the layout and must come first, since popup looks the window up by name and the other methods do
// nothing to it when it is not found. Show rebuilds the grid from the profile's flags and selects
// the first entry; a click then travels from the button to its item's name, to an index, to
// SelectAchievement. The menu manager is either passed in or created and owned here, and pointer
// and draw calls are handed on to it.
constexpr float kItemWidth = 0.191837f;
const char* const kItemPrefix = "achieve_item_";

bool Earned(uint32_t index)
{
    // The range test comes first and keeps the flag table from being read past its end; an index
    // outside counts as not earned.
    return index < HelpAchieve::kAchievements && ProfileManager::instance().achievementFlags[index] != 0;
}

kel::Texture* IconOf(uint32_t index)
{
    return Earned(index) ? GetAchievementIconTexture(index) : GetAchievementDisabledIconTexture(index);
}

} // namespace

// Walks the whole tree under root and clears only links to this handler, leaving others in place.
// A child without a container arrives as null and ends that branch.
void DetachHandler(kel::GUI::Container* root, kel::GUI::MenuHandler* handler)
{
    if (!root)
        return;
    if (root->GetHandler() == handler)
        root->SetHandler(nullptr);
    for (kel::GUI::Control* child : root->GetChildren())
        if (child)
            DetachHandler(child->GetContainer(), handler);
}

// With hints off every index counts as seen, even one outside the table; otherwise an index
// outside counts as not seen. The bound is in bytes, so it fits one-byte entries.
bool IsHelpNotificationSeen(const ProfileManager& profile, uint32_t index)
{
    if (profile.hintsOff)
        return true;
    return index < sizeof profile.hintShown && profile.hintShown[index] != 0;
}

HelpAchieve::HelpAchieve(IHelpAchieveController* controllerValue, kel::GUI::MenuManager* menus)
    : controller(controllerValue), menus_(menus), ownsMenus_(menus == nullptr)
{
    if (ownsMenus_) {
        kel::DeviceManager& device = kel::DeviceManager::instance();
        menus_ = new kel::GUI::MenuManager(&device, device.width, device.height);
        menus_->SetSkinFile("store/gui/vdr.moss");
    }
}

HelpAchieve::~HelpAchieve()
{
    if (ownsMenus_)
        delete menus_;
    else
        DetachHandler(menus_->getWindow("help-achieve"), this);
}

void HelpAchieve::load()
{
    // Without a controller the list runs as its own screen, so it starts the manager and switches
    // to its window itself. This is separate from who owns the manager.
    if (!controller)
        menus_->onApplicationInit();
    menus_->loadMenu("store/gui/help_achieve.ui", this);
    // Needs the window that loadMenu has just created.
    BuildList();
    if (!controller)
        menus_->switchMenu("help-achieve");
}

kel::GUI::Window* HelpAchieve::popup() const
{
    kel::GUI::Window* window = menus_->getWindow("help-achieve");
    return window ? dynamic_cast<kel::GUI::Window*>(window->getControl("achieve-windows")) : nullptr;
}

void HelpAchieve::onDraw() { menus_->draw(); }

bool HelpAchieve::onPointerMove(int32_t x, int32_t y)
{
    menus_->onPointerMove(x, y);
    // Asked after the event is passed on, so the answer reflects any change the event made to the
    // windows.
    return menus_->IsPointerOverGui();
}

bool HelpAchieve::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerUp(x, y, button);
    return menus_->IsPointerOverGui();
}

bool HelpAchieve::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerDown(x, y, button);
    return menus_->IsPointerOverGui();
}

void HelpAchieve::Show(bool show)
{
    if (show) {
        // The order matters: BuildList throws away the old buttons, and the selection must check
        // one of the new ones.
        BuildList();
        SelectAchievement(0);
    }
    open = show;
    if (kel::GUI::Window* p = popup())
        p->SetVisible(show);
}

void HelpAchieve::BuildList()
{
    kel::GUI::Window* p = popup();
    auto* list = p ? dynamic_cast<kel::GUI::List*>(p->getControl("achieve_list")) : nullptr;
    if (!list)
        return;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    // Heights are fractions, so the taller 1280 by 1024 screen takes a smaller share per item.
    const float h = device.width == 1280 && device.height == 1024 ? 0.229208f : 0.279208f;
    // Emptying first lets this run again on every opening without duplicate items.
    list->DeleteAllItems();
    list->items->SetHandler(this);
    list->itemWidth = kItemWidth;
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemHeight = h;
    for (uint32_t i = 0; i < kAchievements; ++i) {
        char name[32];
        // The number in the name is how a click and SelectAchievement find the item again; the
        // button inside has the same name in every item.
        std::snprintf(name, sizeof name, "%s%u", kItemPrefix, i);
        auto* item = new kel::GUI::Window(name, list->items);
        item->SetVisible(true);
        item->limited = true;
        item->set_width(kItemWidth);
        item->set_height(h);
        item->SetHandler(this);
        auto* button = new kel::GUI::CheckButton("button", item);
        button->set_x(0.0460993f);
        // The margin of about 0.046 on each side and the size of about 0.908 add up to 1, which
        // centres the button.
        button->set_y(0.0460993f);
        button->set_width(0.907801f);
        button->set_height(0.907801f);
        // Skin and icon follow the flag as it is now; an achievement earned later changes them at
        // the next build.
        button->SetSkin(menus_->skins(), Earned(i) ? "checkbutton-achieve" : "checkbutton-achieve-disabled");
        button->glyph = IconOf(i);
        item->AddChild(button);
        list->items->AddChild(item);
    }
}

void HelpAchieve::SelectAchievement(uint32_t index)
{
    kel::GUI::Window* p = popup();
    if (!p)
        return;
    if (auto* icon = dynamic_cast<kel::GUI::Image*>(p->getControl("achieve_icon"))) {
        icon->texture = IconOf(index);
        icon->useSubRect = false;
    }
    const std::u16string nameKey = getAchievementNameKey(static_cast<int32_t>(index));
    const std::u16string descrKey = getAchievementDescrKey(static_cast<int32_t>(index));
    if (auto* header = dynamic_cast<kel::GUI::Label*>(p->getControl("achieve_description_header")))
        header->SetText(nameKey.c_str());
    if (auto* text = dynamic_cast<kel::GUI::Label*>(p->getControl("achieve_description")))
        text->SetText(descrKey.c_str());
    auto* list = dynamic_cast<kel::GUI::List*>(p->getControl("achieve_list"));
    // Any missing link, from the list to the button, gives null, and the check marks are then
    // simply skipped.
    auto button = [&](uint32_t i) -> kel::GUI::CheckButton* {
        char name[32];
        std::snprintf(name, sizeof name, "%s%u", kItemPrefix, i);
        kel::GUI::Control* item = list ? list->items->getControl(name) : nullptr;
        kel::GUI::Container* c = item ? item->GetContainer() : nullptr;
        return c ? dynamic_cast<kel::GUI::CheckButton*>(c->getControl("button")) : nullptr;
    };
    // Cleared before the new one is set, so selecting the same entry again leaves it checked.
    if (kel::GUI::CheckButton* previous = button(selected))
        previous->checked = false;
    if (kel::GUI::CheckButton* current = button(index))
        current->checked = true;
    selected = index;
}

void HelpAchieve::close()
{
    if (kel::GUI::Window* p = popup())
        p->SetVisible(false);
    // Set before the controller is told, so it already finds the list closed. Show(false) hides
    // the window without this call.
    open = false;
    if (controller)
        controller->OnHelpAchieveClosed();
}

void HelpAchieve::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control || !control->name || event.code != kel::GUI::EVENT_CLICK)
        return;
    const char* name = control->name;
    if (std::strcmp(name, "achieve_ok") == 0 || std::strcmp(name, "achieve-windows-close") == 0) {
        close();
        return;
    }
    // An item's button speaks for its item.
    if (std::strcmp(name, "button") == 0) {
        if (auto* item = dynamic_cast<kel::GUI::Window*>(control->parent))
            name = item->name ? item->name : "";
    }
    const size_t prefix = std::strlen(kItemPrefix);
    if (std::strncmp(name, kItemPrefix, prefix) != 0)
        return;
    char* end = nullptr;
    // For "achieve_item_12" this gives 12. With no digits end stays at the start, and "-1" wraps
    // to a huge value that fails the range test.
    const unsigned long index = std::strtoul(name + prefix, &end, 10);
    // Only the list's own items select: a number outside 0-33 or a trailing text is ignored.
    if (end == name + prefix || *end != 0 || index >= kAchievements)
        return;
    SelectAchievement(static_cast<uint32_t>(index));
}

} // namespace vdr
