// The check button: a button whose checked flag shows skin state 5, toggled by keys while focused.
#pragma once

#include "gui/Control.h"
#include "gui/Text.h"
#include "gui/Window.h"

#include <memory>

namespace kel {

// Declares a skinned control that is also a ControlListener, the interface through which Control
// hands on key presses. It keeps a checked flag and a caption, and owns its widget.
class Texture;

namespace GUI {

class CheckButton : public SkinnedControl, public ControlListener {
public:
    CheckButton(const char* name, ParentControl* parent);
    ~CheckButton() override;

    void Draw() override;
    void DrawFlat(uint32_t colour) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    void SetState(int32_t value) override;

    // This one-argument overload is the listener's side: a container calls Control::OnKeyDown with
    // two arguments, and that passes the key on to the listener it holds.
    void OnKeyDown(KeyData key) override;

    template <typename... Args>
    void SetCaption(const char16_t* format, const Args&... args)
    {
        caption.SetTextF(format, args...);
    }
    bool SetGlyph(const char* glyphName);
    bool SetDisabledGlyph(const char* glyphName);

    std::unique_ptr<Widget> widget;
    Caption caption;
    Texture* disabledGlyph = nullptr;
    Texture* glyph = nullptr;
    float glyphScale = 1.0f;
    bool checked = false;
    int32_t requestedState = STATE_NORMAL;
};

} // namespace GUI
} // namespace kel
