// The combo meter: the progress bar with its graduation marks and their bonus labels.
#include "ui/Combometer.h"

#include "gui/Font.h"
#include "gui/Image.h"
#include "gui/Skin.h"

namespace vdr {

// Draws a progress bar with five marks, using one image that the meter owns and moves from mark to
// mark. The bar's percentage sets the fill, and the peak kept between draws decides which labels
// are lit.
Combometer::Combometer(const char* name, kel::GUI::ParentControl* parent) : kel::GUI::ProgressBar(name, parent)
{
    graduation = new kel::GUI::Image("", this);
    graduation->SetImage("store/textures/ui/combometr_graduate");
}

Combometer::~Combometer() { delete graduation; }

kel::GUI::Control* Combometer::Create(const char* name, kel::GUI::ParentControl* parent) { return new Combometer(name, parent); }

void Combometer::Draw()
{
    ProgressBar::Draw();
    if (!visible)
        return;
    kel::GUI::SkinElement* element = body.control ? body.control->element : nullptr;
    kel::GUI::SkinState* idle = element ? element->GetState(kel::GUI::STATE_NORMAL) : nullptr;
    kel::GUI::Font* font = idle ? idle->font : nullptr;
    const float v = static_cast<float>(percent) / 100.0f;
    // At full the peak is cleared here but raised to v again in the loop, so the labels stay lit
    // as the bar drains.
    if (v <= 0.0f || v >= 1.0f)
        peak = 0.0f;
    for (int k = 0; k < 5; ++k) {
        // Marks run from the top down and labels from the smallest up, so k = 0 takes 500. A peak
        // of 0.65 lights 100, whose limit is 0.6, but not 300 at 0.8.
        const int32_t label = labels[4 - k];
        const float t = static_cast<float>(k) / 5.0f;
        graduation->set_x(0.0f);
        graduation->set_y(t - 0.04f);
        graduation->set_width(1.0f);
        graduation->set_height(0.11f);
        kel::Rect r{};
        graduation->GetAbsoluteRect(r);
        if (v > peak)
            peak = v;
        if (font) {
            font->SetSize(20);
            font->textColour = peak >= 1.0f - t ? 0xFF00F2FFu : 0x80FFFFFFu;
            const float width = font->GetTextWidth(u"%d", label);
            font->DrawTextF(r.left - 5.0f - width, r.top, u"%d", label);
            font->textColour = 0xFFFFFFFFu;
            font->SetSize(24);
        }
        graduation->Draw();
    }
}

} // namespace vdr
