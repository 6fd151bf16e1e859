// The game's tooltip window: a wooden plate with a title, two further texts and three icon slots.
#pragma once

#include "gui/Window.h"

#include <cstdint>

namespace kel {
namespace GUI {
class Image;
class Label;
}
}

namespace vdr {

class Hint : public kel::GUI::Window {
public:
    // Hidden, unnamed, under the parent container; its children are made once here.
    explicit Hint(kel::GUI::Container* parent);

    void SetSkin(kel::GUI::SkinContainer* skins, const char* skinName) override;

    // Stores the layout type; the arrangement of each type is applied by the layout pass.
    void SetType(int32_t layoutType) { layoutType_ = layoutType; }
    int32_t GetType() const { return layoutType_; }

    // Texts are formats; "$key" texts are localised by the toolkit.
    void SetText(const char16_t* text);
    void SetLabelText(const char16_t* text) { SetText(text); }
    void SetText2(const char16_t* text);
    void SetText3(const char16_t* text);
    // Entity type code: its icon, or (0) no texture with the slot still visible.
    void SetIcon1(uint32_t uid) { setIcon(icon1, uid, true); }
    void SetIcon2(uint32_t uid) { setIcon(icon2, uid, true); }
    void SetIcon3(uint32_t uid) { setIcon(icon3, uid, true); }
    void SetIcon1NoLayout(uint32_t uid) { setIcon(icon1, uid, false); }
    // The first icon shows an achievement's picture (index 0-33), without relayout.
    void SetAchievementIcon(uint32_t index);
    // Milliseconds shown as "%M:%S" (hours dropped).
    void SetTimeText1(uint32_t ms);
    void SetTimeText2(uint32_t ms) { SetTimeText1(ms); }
    void SetTimeText3(uint32_t ms);
    // Unlike SetVisible, clears a pending appear delay whenever the hint is hidden.
    void Show(bool on);

    kel::GUI::Label* label1;
    kel::GUI::Label* label2;
    kel::GUI::Label* label3;
    kel::GUI::Image* icon1;
    kel::GUI::Image* icon2;
    kel::GUI::Image* icon3;
    bool appearDelay = false;

private:
    void setIcon(kel::GUI::Image* icon, uint32_t uid, bool layout);

    int32_t layoutType_ = 0;
};

} // namespace vdr
