// Label: drawing, the text rectangle, the "text" and "align" properties and its skin element.
#include "gui/Label.h"

#include "core/Log.h"
#include "core/Utils.h"
#include "gui/Font.h"

#include <cstring>

namespace kel {
namespace GUI {

// Draws a text with the font of the current skin state and measures it with that same font. Both
// need stateRecord, a font and a text that is not empty; otherwise Draw shows nothing and the text
// rectangle is all zeros.
Label::Label(const char* name, ParentControl* parent) : SkinnedControl(CONTROL_LABEL, name, parent, false) {}

void Label::Draw()
{
    if (!visible || !stateRecord || !text || !*text)
        return;
    Font* font = stateRecord->font;
    if (!font)
        return;
    const uint32_t alpha = static_cast<uint32_t>(opacity * 255.0f);
    // Opacity travels in the font's own text colour, from which Font::DrawTextBlock also takes the
    // alpha for shadow and outline.
    font->textColour = (font->textColour & 0x00FFFFFFu) | (alpha << 24);
    Rect r;
    Control::GetAbsoluteRect(r);
    Caption::Draw(font, r);
    // The font outlives this call, so its alpha is set to full again, or its next user would draw
    // with this label's opacity.
    font->textColour |= 0xFF000000u;
}

void Label::GetTextRect(Rect& out)
{
    if (!stateRecord || !stateRecord->font || !text || !*text) {
        out = {0, 0, 0, 0};
        return;
    }
    Rect r;
    // The qualified call is essential: Label's own GetAbsoluteRect calls GetTextRect, so an
    // unqualified one would recurse without end.
    Control::GetAbsoluteRect(r);
    out = stateRecord->font->MeasureText(r, text, hAlign, maxChars);
}

void Label::LoadProperty(const char* propertyName, const char* value)
{
    if (!propertyName || !value)
        return;
    if (std::strcmp(propertyName, "text") == 0) {
        // A format without arguments: the checked formatter prints a stray conversion as written.
        const WString wide = StringToWString(value);
        SetText(wide.c_str());
    } else if (std::strcmp(propertyName, "align") == 0) {
        // The numbers are those the block layout expects. An unknown word leaves the alignment as
        // it was.
        if (std::strcmp(value, "left") == 0)
            hAlign = 0;
        else if (std::strcmp(value, "center") == 0)
            hAlign = 1;
        else if (std::strcmp(value, "right") == 0)
            hAlign = 2;
    }
}

void Label::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    // On failure the label keeps the skin elements it had. A null name is logged as an empty
    // string, since %s must not be given null.
    if (!skin) {
        Log::instance().error("GUI::Label::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    SetElementsSkin(skin->FindElement("label-body"));
}

} // namespace GUI
} // namespace kel
