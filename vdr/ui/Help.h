// The in-level help screen: 39 illustrated pages under three tabs, paged by tab, previous and next.
#pragma once

#include "gui/MenuHandler.h"

#include <cstdint>

namespace vdr {

// What the help screen asks of the HUD that shows it.
class IHelpController {
public:
    virtual ~IHelpController() = default;
    // true: the help popup shown and its window made current; false: back to the pause.
    virtual void ShowHelp(bool) {}
    // The named control of the help window, or null.
    virtual kel::GUI::Control* GetHelpControl(const char*) { return nullptr; }
};

class Help : public kel::GUI::MenuHandler {
public:
    static constexpr int32_t kPages = 39;

    explicit Help(IHelpController* owner);

    // Every opening starts at page 1.
    void onActivate() override { ShowPage(1); }
    void onUpdate(kel::GUI::Container*) override {}
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    // Lays out page p (1..39): tabs, number, text, illustration, previous and next; a page above 39 changes nothing.
    void ShowPage(int32_t p);
    // The name of page i + 1, for i from 0 to 38; null outside.
    static const char* GetPageName(int32_t i);

    IHelpController* owner;
    int32_t page = 1;
};

} // namespace vdr
