// The image: a texture, whole and turned by quarter turns or cut to a sub-rectangle.
#pragma once

#include "gui/Control.h"

namespace kel {

class Texture;

namespace GUI {

class Image : public Control {
public:
    Image(const char* name, ParentControl* parent);

    void Draw() override;
    void LoadProperty(const char* propertyName, const char* value) override;

    bool SetImage(const char* imageName);
    bool SetImageRect(Texture* value, float left, float top, float right, float bottom);
    // 0 to 3 quarter turns; other values change nothing.
    void SetRotation(int32_t quarterTurns);

    float subRect[4] = {0, 0, 0, 0};
    bool useSubRect = false;
    Texture* texture = nullptr;
    float cornerUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
};

} // namespace GUI
} // namespace kel
