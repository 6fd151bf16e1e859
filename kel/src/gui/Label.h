// The label: a text drawn with its skin's font; its hit rectangle is the text's own.
#pragma once

#include "gui/Control.h"
#include "gui/Text.h"

namespace kel {
namespace GUI {

class Label : public SkinnedControl, public Caption {
public:
    Label(const char* name, ParentControl* parent);

    void Draw() override;
    void GetRect(Rect& out) override { Control::GetAbsoluteRect(out); }
    void GetAbsoluteRect(Rect& out) override { GetTextRect(out); }
    void LoadProperty(const char* propertyName, const char* value) override;
    void SetSkin(SkinContainer* skins, const char* skinName) override;
    virtual void GetTextRect(Rect& out);

    // A null format changes nothing.
    template <typename... Args>
    void SetText(const char16_t* format, const Args&... args)
    {
        if (format)
            SetTextF(format, args...);
    }
};

} // namespace GUI
} // namespace kel
