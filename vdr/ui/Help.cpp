// The help screen: the page table, its tabs and the layout of one page.
#include "ui/Help.h"

#include "gui/CheckButton.h"
#include "gui/Container.h"
#include "gui/Control.h"
#include "gui/Image.h"
#include "gui/Label.h"

#include <cstring>
#include <string>

namespace vdr {

namespace {

// Turns a page number from 1 to 39 into the contents of the help popup. Clicks on the tabs and
// arrows all end in ShowPage, which finds the popup through the owner, fills its controls and then
// remembers the page for the next step. One table entry gives both the text key and the image
// path. The table's order is the page order, and the tabs' first pages, 1, 21 and 30, are
// positions in it, so inserting a page means moving those numbers too.
const char* const kPageNames[Help::kPages] = {
    "help_page_1_1",  "help_page_1_2",  "help_page_2_1",  "help_page_2_2",  "help_page_3_1",  "help_page_4_1",
    "help_page_4_2",  "help_page_4_3",  "help_page_5_1",  "help_page_5_2",  "help_page_6_1",  "help_page_6_2",
    "help_page_6_3",  "help_page_6_4",  "help_page_6_5",  "help_page_7_1",  "help_page_7_2",  "help_page_7_3",
    "help_page_7_4",  "help_page_7_5",  "help_page_8_1",  "help_page_8_2",  "help_page_8_3",  "help_page_9_1",
    "help_page_9_2",  "help_page_9_3",  "help_page_9_4",  "help_page_10_1", "help_page_10_2", "help_page_11_1",
    "help_page_11_2", "help_page_12_1", "help_page_12_2", "help_page_13_1", "help_page_13_2", "help_page_14_1",
    "help_page_14_2", "help_page_14_3", "help_page_14_4",
};

// The page whose text needs the taller description label.
constexpr int32_t kTallTextPage = 31;

} // namespace

// The owner may be null: ShowPage then does nothing and a click on close is ignored.
Help::Help(IHelpController* ownerValue) : owner(ownerValue) { deleteWithWindow = true; }

const char* Help::GetPageName(int32_t i) { return i >= 0 && i < kPages ? kPageNames[i] : nullptr; }

void Help::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    // The name is tested here because strcmp below cannot take null.
    if (event.code != kel::GUI::EVENT_CLICK || !control || !control->name)
        return;
    auto is = [control](const char* s) { return std::strcmp(control->name, s) == 0; };
    if (is("tab-1"))
        ShowPage(1);
    else if (is("tab-2"))
        ShowPage(21);
    else if (is("tab-3"))
        ShowPage(30);
    else if (is("help-prev")) {
        if (page - 1 >= 0)
            ShowPage(page - 1);
    } else if (is("help-next"))
        ShowPage(page + 1);
    else if (is("popup-help-close") && owner)
        owner->ShowHelp(false);
}

void Help::ShowPage(int32_t p)
{
    // Page 0 would index before the table: the previous button is disabled on page 1, so it never comes.
    if (p > kPages || p < 1)
        return;
    kel::GUI::Control* popup = owner ? owner->GetHelpControl("popup-help") : nullptr;
    kel::GUI::Container* c = popup ? popup->GetContainer() : nullptr;
    if (!c)
        return;
    auto get = [c](const char* name) { return c->getControl(name); };
    // These limits must agree with the first pages used for tab clicks in onControlEvent. Page 20
    // is the last of tab 1, page 29 the last of tab 2.
    const int32_t tab = p >= 30 ? 3 : p >= 21 ? 2 : 1;
    for (int32_t t = 1; t <= 3; ++t) {
        const std::string name = "tab-" + std::to_string(t);
        // All three are written each time, because stepping from page 20 to 21 changes the tab
        // without any tab being clicked.
        if (auto* button = dynamic_cast<kel::GUI::CheckButton*>(get(name.c_str())))
            button->checked = t == tab;
    }
    if (auto* number = dynamic_cast<kel::GUI::Label*>(get("help-number")))
        number->SetText(u"%d/%d", p, kPages);
    const char* pageName = kPageNames[p - 1];
    const std::string key = std::string("$") + pageName;
    // Widening char by char is correct only for ASCII, which the names in the table are.
    const std::u16string wideKey(key.begin(), key.end());
    const bool tall = p == kTallTextPage;
    // Two labels share the place of the text; page 31 uses the second. The other one must be
    // hidden on each change, or both would show after moving between pages 30 and 31.
    kel::GUI::Control* shown = get(tall ? "help-description2" : "help-description");
    kel::GUI::Control* hidden = get(tall ? "help-description" : "help-description2");
    if (auto* label = dynamic_cast<kel::GUI::Label*>(shown)) {
        label->SetText(wideKey.c_str());
        label->SetVisible(true);
    }
    if (hidden)
        hidden->SetVisible(false);
    if (auto* image = dynamic_cast<kel::GUI::Image*>(get("help-image")))
        image->SetImage((std::string("store/textures/ui/help/") + pageName).c_str());
    if (kel::GUI::Control* prev = get("help-prev"))
        prev->SetEnabled(p > 1);
    if (kel::GUI::Control* next = get("help-next"))
        next->SetEnabled(p < kPages);
    // Set last, so a call that returned early leaves previous and next counting from the page
    // still on display.
    page = p;
}

} // namespace vdr
