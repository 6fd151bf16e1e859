// Image: placement, texture coordinates and an immediate flush so it is on screen before the next control.
#include "gui/Image.h"

#include "gui/ControlParts.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace GUI {

// Draws one texture as a single screen quad, placed according to the control's positioning mode.
// SetImage selects the whole texture with the corner coordinates SetRotation chose, SetImageRect a
// part of it; whichever ran last decides what Draw shows.
Image::Image(const char* name, ParentControl* parent) : Control(CONTROL_IMAGE, name, parent) {}

bool Image::SetImage(const char* imageName)
{
    useSubRect = false;
    // A failed load leaves texture null, and Draw then shows nothing; the previous picture is not
    // kept.
    texture = LoadPicture(imageName, false);
    return texture != nullptr;
}

bool Image::SetImageRect(Texture* value, float left, float top, float right, float bottom)
{
    // Just the pointer is stored, so the texture must live as long as Draw may use it.
    texture = value;
    subRect[0] = left;
    subRect[1] = top;
    subRect[2] = right;
    subRect[3] = bottom;
    useSubRect = true;
    return value != nullptr;
}

void Image::SetRotation(int32_t quarterTurns)
{
    // Each row is the one before it with the corners moved on by one place. Row 0 equals the
    // initial cornerUV, so 0 undoes any turn.
    static const float turns[4][4][2] = {{{0, 1}, {0, 0}, {1, 0}, {1, 1}},
                                         {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
                                         {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
                                         {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    if (quarterTurns < 0 || quarterTurns > 3)
        return;
    std::memcpy(cornerUV, turns[quarterTurns], sizeof cornerUV);
}

void Image::Draw()
{
    if (!texture || !visible)
        return;
    float left, top, w, h;
    if (positioning == POSITION_PERCENTS) {
        // Position and size are fractions of the parent: between 200 and 600, x = 0.25 and width =
        // 0.5 give left = 300 and w = 200. Without a parent everything comes out as 0.
        Rect p{0, 0, 0, 0};
        if (parent)
            parent->GetRect(p);
        left = p.left + x * (p.right - p.left);
        top = p.top + y * (p.bottom - p.top);
        w = width * (p.right - p.left);
        h = height * (p.bottom - p.top);
    } else if (positioning == POSITION_ABSOLUTE) {
        left = x;
        top = y;
        w = width;
        h = height;
    } else {
        Rect r;
        GetAbsoluteRect(r);
        left = r.left;
        top = r.top;
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    float uv[4][2];
    if (useSubRect)
        SubRectUV(texture, subRect, uv);
    else
        std::memcpy(uv, cornerUV, sizeof uv);
    // Truncates, so an opacity of 0.5 gives 127. Opacity has to lie between 0 and 1 for the result
    // to fit the top byte.
    const uint32_t alpha = static_cast<uint32_t>(opacity * 255.0f);
    QueueScreenQuad(texture, left, top, left + w, top + h, uv, (alpha << 24) | 0xFFFFFFu, QUAD_VERTEX_COLOUR);
    FlushGeometry();
}

void Image::LoadProperty(const char* propertyName, const char* value)
{
    if (propertyName && value && std::strcmp(propertyName, "image") == 0)
        SetImage(value);
}

} // namespace GUI
} // namespace kel
