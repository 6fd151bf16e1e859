// Shared pieces of the built-in controls: inner skinned parts, padded rectangles and textured quads.
#pragma once

#include "gui/Control.h"
#include "gui/Window.h"

#include <cstdint>

namespace kel {

class Texture;

namespace GUI {

class Caption;
class Font;
class Skin;
class SkinContainer;

// An inner part of a compound control. Its render widget owns it; without a widget (another renderer)
// the part is deleted directly.
struct ControlPart {
    SkinnedControl* control = nullptr;
    Widget* widget = nullptr;

    void Create(int32_t kind, ParentControl* parent);
    void Destroy();
    void Draw();
    void Skin(SkinElement* element);
};

// The control's absolute rectangle shrunk by its padding fractions: left, right, top, bottom, each side
// taken from what the previous one left.
Rect PaddedRect(Control& control, const Rect& r);

// Material flags of a queued quad.
enum QuadFlags : uint32_t {
    QUAD_NO_DEPTH = 1,       // depth test and write off
    QUAD_VERTEX_COLOUR = 2,  // material colours and the texture stage's colour operation on
};

// One textured quad as one geometry-queue chunk: corners left-bottom, left-top, right-top, right-bottom,
// indices 3, 0, 2, 2, 0, 1; alpha blending on, lighting off, texturing on.
void QueueQuad(Texture* texture, const Vector3f corners[4], const float uv[4][2], uint32_t colour, uint32_t flags);
void QueueScreenQuad(Texture* texture, float left, float top, float right, float bottom, const float uv[4][2],
                     uint32_t colour, uint32_t flags);

// Texture coordinates of a sub-rectangle in texture pixels, by corner; a texture of no size gives zeros.
void SubRectUV(const Texture* texture, const float rect[4], float uv[4][2]);

// The glyph and caption of a button-like control (Button, CheckButton): the glyph quad centred at
// glyphScale of the smaller side (or on the billboard in positioning 2), then the padded caption with
// the font's alpha from the opacity.
void DrawGlyphAndCaption(SkinnedControl& control, Texture* glyph, const float* glyphRect, float glyphScale,
                         Caption& caption);

// "caption" and the glyph scale (under scaleKey) of a button-like control; false for any other property.
bool LoadCaptionProperty(const char* propertyName, const char* value, const char* scaleKey, Caption& caption,
                         float& glyphScale);

// The skin of that kind and name, or null with "GUI::<owner>::SetSkin() Skin '<name>' not found in container"
// logged.
Skin* FindControlSkin(SkinContainer* skins, int32_t kind, const char* skinName, const char* owner);

void FlushGeometry();

// A texture through the content manager; null when the name is null or nothing could be read (the
// content manager still caches an empty texture for it).
Texture* LoadPicture(const char* name, bool mipmaps);

} // namespace GUI
} // namespace kel
