// The Direct3D 9 render widget: a control's nine-slice of 16 vertices queued as one geometry chunk.
#pragma once

#include "gui/Window.h"

#include <cstdint>

namespace kel {
namespace GUI {

class DirectXWidget : public Widget {
public:
    struct Vertex {
        float x, y, z, u, v;
    };
    static constexpr uint32_t kVertexFormat = 0x102; // position and one texture coordinate
    static constexpr uint32_t kIndexCount = 54;

    explicit DirectXWidget(Control* control);

    // Queues the textured nine-slice of the control's current state record.
    void Draw() override;
    // Computes the 16 vertices and hands them to the chunk (null: only computes them).
    void BuildGeometry(DirectXGeometryChunk* chunk) override;
    // Queues the same nine-slice untextured in one colour (0xAARRGGBB), without blending.
    void DrawQueued(uint32_t colour) override;

    Vertex vertices[16] = {};

private:
    SkinnedControl* skinned_;
};

} // namespace GUI
} // namespace kel
