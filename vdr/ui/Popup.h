// The game's popup control ("VDRPopup" in layouts): the framed dialog window with header, decor and close button.
#pragma once

#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/Text.h"
#include "gui/Window.h"

#include <cstdint>
#include <memory>

namespace kel {
namespace GUI {
class Font;
}
}

namespace vdr {

class Popup : public kel::GUI::Window {
public:
    Popup(const char* name, kel::GUI::ParentControl* parent);
    ~Popup() override;

    // The creator registered under "VDRPopup".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);

    void Draw() override;
    void Show() override { visible = true; }
    void SetVisible(bool on) override;
    void set_width(float value) override;
    void set_height(float value) override;
    void set_x(float value) override;
    void set_y(float value) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetSkin(kel::GUI::SkinContainer* skins, const char* skinName) override;

    // Places the decor images, the header and the close button for the current screen size.
    void Layout();
    // Fractions of the screen size, added to the header rectangle before the caption is drawn.
    void SetCaptionOffsets(float left, float top, float right, float bottom);
    void AddOverlayControl(kel::GUI::Control* control);
    kel::GUI::Control* GetOverlayControl(const char* name) const;

    kel::GUI::Widget* headerWidget = nullptr;
    kel::GUI::Widget* frameWidget = nullptr;
    kel::GUI::Widget* tileWidget = nullptr;
    kel::GUI::Image* decorLeft = nullptr;
    kel::GUI::Image* decorRight = nullptr;
    float captionOffsets[4] = {0, 0, 0, 0};
    kel::GUI::Caption* caption = nullptr;
    kel::GUI::Font* captionFont = nullptr;
    bool headerOn = true;
    bool bodyOn = true;
    bool closeButtonOn = false;
    kel::GUI::Button* closeButton = nullptr;
    kel::GUI::Container* overlay = nullptr;

protected:
    // Children are placed in fractions of the popup itself.
    void GetReferenceRect(kel::Rect& out) override;
};

} // namespace vdr
