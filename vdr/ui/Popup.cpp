// The popup control: its parts, properties, per-draw layout and drawing.
#include "ui/Popup.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "gui/ControlParts.h"
#include "gui/Font.h"
#include "core/Utils.h"
#include "gui/Skin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vdr {

using namespace kel::GUI;

namespace {

const char* const kDecorLeft = "store/textures/ui/decor_left.png";
const char* const kDecorRight = "store/textures/ui/decor_right.png";

// A part control of the popup, owned by the render widget that draws it.
Widget* MakePart(ParentControl* parent, SkinnedControl*& control)
{
    // The control is made first because CreateRenderWidget works on it. If no widget comes back
    // the control is deleted and the reference nulled, so the caller gets either both or neither.
    control = new SkinnedControl(CONTROL_WINDOW, "", parent, true);
    Widget* widget = CreateRenderWidget(control);
    if (!widget) {
        delete control;
        control = nullptr;
    }
    return widget;
}

// Parts that MakePart could not create are null, so they are skipped here instead of at each call
// in Draw.
void DrawWidget(Widget* widget)
{
    if (widget)
        widget->Draw();
}

// Layouts write captions in UTF-8; a text that does not decode is taken byte by byte.
std::u16string DecodeUtf8(const char* value)
{
    const int length = static_cast<int>(std::strlen(value));
    const int units = kel::Utf8CountUnits(value, length);
    // A negative count marks text that is not valid UTF-8. Each byte then becomes one unit, going
    // through unsigned char first, so that 0xE9 turns into U+00E9 and not into a sign-extended
    // 0xFFE9.
    if (units < 0) {
        std::u16string bytes;
        for (const char* p = value; *p; ++p)
            bytes.push_back(static_cast<unsigned char>(*p));
        return bytes;
    }
    std::u16string out(static_cast<size_t>(units), u'\0');
    // An empty string has no first element to write into through this pointer, so the conversion
    // is skipped for it.
    if (units > 0)
        kel::Utf8ToUtf16(&out[0], units, value, length);
    return out;
}

} // namespace

// Builds all parts with the popup as parent, but only the close button goes through AddChild. The
// frame, tile, header, decor and overlay are drawn by explicit calls in Draw, which fixes their
// order.
Popup::Popup(const char* name, ParentControl* parent) : Window(name, parent)
{
    Container* self = this;
    SkinnedControl* part = nullptr;
    frameWidget = MakePart(self, part);
    tileWidget = MakePart(self, part);
    headerWidget = MakePart(self, part);
    // part holds the control of the latest MakePart call, so the header has to be the last one
    // made. It is null if that call failed. Layout gives the header pixel positions, hence the
    // absolute positioning.
    if (part)
        part->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    decorLeft = new Image("", self);
    decorLeft->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    decorLeft->SetImage(kDecorLeft);
    decorRight = new Image("", self);
    decorRight->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    decorRight->SetImage(kDecorRight);
    caption = new Caption();
    caption->hAlign = 1;
    caption->vAlign = 1;
    char closeName[512];
    // The name is derived from the popup's own: a popup called "shop_window" gets
    // "shop_window-close", the name that event handlers compare against. Names too long for the
    // buffer are cut off.
    std::snprintf(closeName, sizeof closeName, "%s-close", name ? name : "");
    closeButton = new Button(closeName, self);
    // The button has no size until Layout sees a popup with a non-zero width and height.
    closeButton->set_x(0);
    closeButton->set_y(0);
    closeButton->set_width(0);
    closeButton->set_height(0);
    AddChild(closeButton);
    overlay = new Container(self);
    capturesPointer = false;
}

Popup::~Popup()
{
    // These parts were never passed to AddChild, so the popup deletes them itself. Null widgets
    // are fine for delete.
    delete caption;
    delete decorLeft;
    delete decorRight;
    delete overlay;
    delete headerWidget;
    delete tileWidget;
    delete frameWidget;
}

Control* Popup::Create(const char* name, ParentControl* parent) { return new Popup(name, parent); }

void Popup::SetVisible(bool on)
{
    // Only a real change reaches Window::SetVisible; repeating the current state does nothing.
    if (on != visible)
        Window::SetVisible(on);
}

// The four setters work alike. Layout runs after UpdateBounds because the decor, header and close
// button are placed from the popup's rectangle, and because it ends by extending the bounds to
// cover the button.
void Popup::set_width(float value)
{
    width = value;
    UpdateBounds();
    Layout();
}

void Popup::set_height(float value)
{
    height = value;
    UpdateBounds();
    Layout();
}

void Popup::set_x(float value)
{
    x = value;
    UpdateBounds();
    Layout();
}

void Popup::set_y(float value)
{
    y = value;
    UpdateBounds();
    Layout();
}

void Popup::LoadProperty(const char* propertyName, const char* value)
{
    // The base class sees every property first, including the ones handled below.
    Window::LoadProperty(propertyName, value);
    if (!propertyName || !value)
        return;
    if (std::strcmp(propertyName, "caption") == 0)
        caption->SetText(DecodeUtf8(value).c_str());
    else if (std::strcmp(propertyName, "header") == 0)
        headerOn = std::strcmp(value, "true") == 0;
    else if (std::strcmp(propertyName, "closebutton") == 0)
        closeButtonOn = std::strcmp(value, "true") == 0;
    else if (std::strcmp(propertyName, "body") == 0)
        bodyOn = std::strcmp(value, "true") == 0;
}

void Popup::SetSkin(SkinContainer* skins, const char* skinName)
{
    Skin* skin = skins && skinName ? skins->FindSkin(CONTROL_WINDOW, skinName) : nullptr;
    captionFont = skins ? skins->defaultFont : nullptr;
    if (captionFont) {
        // The outline is written into the container's default font object itself, so whatever else
        // draws with that object gets it too.
        captionFont->outlineWidth = 1.0f;
        captionFont->outlineColour = 0xFF000000u;
    }
    // The caption font is already set at this point, but the parts and the close button keep their
    // previous skin when the named one is missing.
    if (!skin) {
        kel::Log::instance().error("vdr::Popup::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    if (headerWidget)
        headerWidget->SetElementsSkin(skin->FindElement("popup-header"));
    if (tileWidget) {
        tileWidget->fillMode = Widget::FILL_TILED;
        const int32_t insets[4] = {15, 15, 15, 15};
        std::memcpy(tileWidget->insets, insets, sizeof insets);
        tileWidget->SetElementsSkin(skin->FindElement("popup-tile"));
    }
    if (frameWidget) {
        const int32_t insets[4] = {0, 0, -8, -16};
        std::memcpy(frameWidget->insets, insets, sizeof insets);
        frameWidget->SetElementsSkin(skin->FindElement("popup-frame"));
    }
    closeButton->SetSkin(skins, "button-close");
}

// Position and size are fractions of the parent's rectangle: in a parent 1000 pixels wide starting
// at 0, x 0.25 and width 0.5 give a left edge of 250 and a right edge of 750. Without a parent the
// result is an empty rectangle.
void Popup::GetReferenceRect(kel::Rect& out)
{
    if (!parent) {
        out = {0, 0, 0, 0};
        return;
    }
    kel::Rect p;
    parent->GetRect(p);
    const float pw = p.right - p.left, ph = p.bottom - p.top;
    out.left = p.left + x * pw;
    out.top = p.top + y * ph;
    out.right = out.left + width * pw;
    out.bottom = out.top + height * ph;
}

void Popup::SetCaptionOffsets(float left, float top, float right, float bottom)
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    // The fractions become pixels at the time of the call. At a height of 1080 a top offset of
    // -0.02083 is stored as about -22.5; after a change of screen size the call has to be
    // repeated.
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    captionOffsets[0] = left * sw;
    captionOffsets[1] = top * sh;
    captionOffsets[2] = right * sw;
    captionOffsets[3] = bottom * sh;
}

void Popup::Layout()
{
    kel::Rect r;
    GetAbsoluteRect(r);
    const float w = r.right - r.left, h = r.bottom - r.top;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    // Horizontal distance from the popup's centre, cut to whole pixels. At a screen width of 1280
    // it is (640 - 8) / 2 = 316, so the header starts 308 pixels left of the centre and, being
    // about 628 wide, ends 320 right of it.
    const int32_t k = static_cast<int32_t>(sw * 0.5f - 8.0f) / 2;
    const float kf = static_cast<float>(k);

    // The header stands above the frame; near the screen's top edge it comes down onto the frame instead.
    const float lift = std::min(75.0f, std::max(0.0f, r.top));
    decorLeft->set_x((w * 0.5f - kf) + (r.left + 8.0f));
    // With the popup's top at 200 the lift is 75 and the decor starts at 165; with the top at 30
    // the lift is only 30 and the decor starts at 40.
    decorLeft->set_y(r.top - lift + 40.0f);
    decorLeft->set_width(sw * 0.19218f);
    decorLeft->set_height(sh * 0.1f);
    decorRight->set_x((w * 0.5f + kf - 246.0f) + (r.left + 8.0f));
    decorRight->set_y(r.top - lift + 40.0f);
    decorRight->set_width(sw * 0.19218f);
    decorRight->set_height(sh * 0.1f);
    if (headerWidget) {
        Control* header = headerWidget->control;
        header->set_width(sw * 0.49062f);
        header->set_height(sh * 0.10833f);
        header->set_x((w * 0.5f - kf) + (r.left + 8.0f));
        header->set_y(r.top - lift);
    }
    // The button is placed in fractions of the popup, so dividing by the popup's size keeps it at
    // 86 by 86 pixels whatever that size is. Its left edge lies 47 pixels inside the right side
    // and its top 36 pixels above the popup. An empty popup would mean a division by zero.
    if (w != 0.0f && h != 0.0f) {
        closeButton->set_x(1.0f - (94.0f / w) * 0.5f);
        closeButton->set_y((72.0f / h) * -0.5f);
        closeButton->set_width(86.0f / w);
        closeButton->set_height(86.0f / h);
    }
    kel::Rect button;
    closeButton->GetAbsoluteRect(button);
    // The button sticks out past the popup's corner, so its rectangle has to be added to the
    // bounds separately.
    ExtendBounds(button);
}

void Popup::Draw()
{
    if (!visible)
        return;
    // Repeated on each visible draw, so a changed screen or parent size is picked up without a
    // separate call.
    Layout();
    if (bodyOn) {
        DrawWidget(tileWidget);
        DrawWidget(frameWidget);
    }
    // Hidden while Window::Draw runs, so that it is not drawn among the children and then covered
    // by the header. It stays hidden unless closeButtonOn shows it again below.
    closeButton->Hide();
    Window::Draw();
    if (headerOn) {
        DrawWidget(headerWidget);
        decorLeft->Draw();
        decorRight->Draw();
        if (caption->text && headerWidget) {
            kel::Rect rect;
            headerWidget->control->GetAbsoluteRect(rect);
            // All four edges are shifted separately, so equal left and right offsets move the
            // caption while different ones also resize its area.
            rect.left += captionOffsets[0];
            rect.top += captionOffsets[1];
            rect.right += captionOffsets[2];
            rect.bottom += captionOffsets[3];
            caption->Draw(captionFont, rect);
        }
    }
    if (closeButtonOn) {
        Container::BringToFront(closeButton);
        closeButton->SetVisible(true);
        closeButton->Draw();
    }
    overlay->UpdateAndDraw();
    // The overlay's texts are queued after the window's last flush: drawn now, or lost with the frame.
    if (!overlay->GetChildren().empty())
        kel::GUI::FlushGeometry();
}

// Overlay controls are drawn after everything else in the popup, even the close button. They are
// kept in a container of their own, so look them up with GetOverlayControl.
void Popup::AddOverlayControl(Control* control) { overlay->AddChild(control); }

Control* Popup::GetOverlayControl(const char* name) const { return overlay->getControl(name); }

} // namespace vdr
