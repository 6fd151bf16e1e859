// The wheel-track ribbon: alternate-side strip vertices from fed positions, faded one alpha step at a time.
#include "story/TrailRibbon.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "resource/ContentManager.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

// Builds a triangle strip from the positions fed to addPoint: each accepted position adds one
// vertex, on alternate edges of the path, so two in a row span the ribbon's width. draw ages the
// strip on frame time before handing it to the renderer, so a ribbon that isn't drawn doesn't
// fade. lastPoint and leftSideNext carry the strip's state from one addPoint to the next.
constexpr float kMinStep = 10.0f;
constexpr float kFadePeriod = 0.3f;

} // namespace

void TrailRibbon::loadTexture()
{
    texture = kel::ContentManager::instance().LoadTexture2D("store/textures/car_trail.png", true);
}

void TrailRibbon::addPoint(float x, float y, float z)
{
    const kel::Vector3f d{x - lastPoint.x, y - lastPoint.y, z - lastPoint.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN distance is turned away too. A distance of zero also
    // stops here, before the divisions below.
    if (!(distance > kMinStep))
        return;
    direction = {d.x / distance, d.y / distance, d.z / distance};
    // Not normalised: horizontal travel under the up vector (0, 0, 1) gives a unit side.
    const kel::Vector3f side{direction.y * upVector.z - direction.z * upVector.y,
                             direction.z * upVector.x - direction.x * upVector.z,
                             direction.x * upVector.y - direction.y * upVector.x};
    lastPoint = {x, y, z};
    const float sign = leftSideNext ? -1.0f : 1.0f;
    RibbonVertex vertex;
    // Travel along +x under up (0, 0, 1) gives side (0, -1, 0): with halfWidth 64, sign -1 puts
    // the vertex at y + 64 and sign 1 at y - 64.
    vertex.x = x + sign * side.x * halfWidth;
    vertex.y = y + sign * side.y * halfWidth;
    vertex.z = z + sign * side.z * halfWidth;
    vertex.color = color;
    vertex.u = leftSideNext ? 0.0f : 1.0f;
    // Grows by 0.5 per vertex (0, 0.5, 1, 1.5), so it passes 1 and needs the wrap addressing set
    // in draw.
    vertex.v = static_cast<float>(vertices.size()) * 0.5f;
    vertices.push_back(vertex);
    leftSideNext = !leftSideNext;
}

void TrailRibbon::fadeStep()
{
    for (RibbonVertex& vertex : vertices) {
        const uint32_t alpha = vertex.color >> 24;
        // The test keeps an alpha of 0 from wrapping to 255. An opaque vertex lasts 255 steps,
        // over 76 seconds of drawing.
        vertex.color = (vertex.color & 0x00ffffffu) | ((alpha > 0 ? alpha - 1 : 0) << 24);
    }
    // remove_if keeps the survivors in order, which the strip depends on.
    vertices.erase(std::remove_if(vertices.begin(), vertices.end(),
                                  [](const RibbonVertex& vertex) { return (vertex.color >> 24) == 0; }),
                   vertices.end());
}

void TrailRibbon::draw()
{
    if (vertices.size() < 3)
        return;
    // With frames of 0.125 s the timer reads 0.375 after three draws, and the fourth one fades.
    if (fadeTimer > kFadePeriod) {
        fadeStep();
        fadeTimer = 0.0f;
    } else {
        fadeTimer += kel::DeviceManager::instance().getFrameTime();
    }
    // Checked again because the fade may have dropped vertices; below two, the unsigned size() - 2
    // further down would wrap.
    if (vertices.size() < 3)
        return;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    renderer->setRenderState(kel::RS_DEPTH_BIAS, 0);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
    // Depth is tested but not written, so the translucent ribbon doesn't hide what is drawn behind
    // it later.
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
    renderer->setRenderState(kel::RS_BLEND_OP, 1);
    if (texture) {
        texture->addressMode = kel::TEXTURE_ADDRESS_WRAP;
        texture->bind(0);
    }
    // The third argument counts triangles, not vertices: 5 vertices make 3.
    renderer->drawUserTriangleStrip(kRibbonVertexFormat, vertices.data(), static_cast<uint32_t>(vertices.size() - 2),
                                    sizeof(RibbonVertex));
    if (texture)
        texture->unbind();
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    renderer->setRenderState(kel::RS_BLEND_OP, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 0);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
}

} // namespace vdr
