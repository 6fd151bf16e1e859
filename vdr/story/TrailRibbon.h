// A fading wheel-track ribbon: a strip of points left behind a moving wheel, faded and dropped from its front.
#pragma once

#include "core/Math.h"

#include <cstdint>
#include <vector>

namespace kel {
class Texture;
}

namespace vdr {

// Handed to the renderer as it stands: position, colour (bytes B, G, R, A in memory), one texture pair.
struct RibbonVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(RibbonVertex) == 24, "the renderer reads 24-byte ribbon vertices");

constexpr uint32_t kRibbonVertexFormat = 0x142; // position, diffuse colour, one texture pair

class TrailRibbon {
public:
    TrailRibbon() = default;
    ~TrailRibbon() = default;
    TrailRibbon(const TrailRibbon&) = delete;
    TrailRibbon& operator=(const TrailRibbon&) = delete;

    void setColor(uint32_t argb) { color = argb; }
    void setUpVector(float x, float y, float z) { upVector = {x, y, z}; }
    // "store/textures/car_trail.png", with the quality reduction.
    void loadTexture();
    // A new position of the tracked point; 10 units or less from the last accepted one changes nothing.
    void addPoint(float x, float y, float z);
    void addPoint(const kel::Vector3f& p) { addPoint(p.x, p.y, p.z); }
    // Fades (one alpha step after more than 0.3 s of frame time), drops faded vertices and draws the strip.
    void draw();

    kel::Vector3f direction{0.0f, 0.0f, 0.0f};
    kel::Vector3f upVector{0.0f, 0.0f, 0.0f};
    kel::Vector3f lastPoint{0.0f, 0.0f, 0.0f};
    uint32_t color = 0xff000000u;
    float halfWidth = 64.0f;
    // Oldest first.
    std::vector<RibbonVertex> vertices;
    bool leftSideNext = true;
    float fadeTimer = 0.0f;
    // The content manager's.
    kel::Texture* texture = nullptr;

private:
    void fadeStep();
};

} // namespace vdr
