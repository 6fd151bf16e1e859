// Coverage functions of the sprite shapes, sampled 4 x 4 per pixel for smooth edges.
#include "shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace ptc_tool {

namespace {

// Turns a shape name into white pixels whose alpha says how much of each pixel the shape covers. A
// table maps names to functions of a point, with the frame's centre at (0, 0) and its edges near
// -1 and 1. PaintShape looks up one function, averages its samples for each pixel and writes the
// result into the caller's image. KnownShape asks the same table, so a name it accepts is one
// PaintShape can draw.
constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Projects the point onto the line through a and b, then clamps t so that points beyond an end
// measure to that end. For the segment (0, 0) to (0.9, 0) and the point (1.2, 0.4), t is 1.33,
// clamped to 1, and the distance is sqrt(0.09 + 0.16) = 0.5.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Six arms with side branches; `branch` sets where the branches start along an arm.
float Flake(float x, float y, float branch, float thickness)
{
    // Larger than any distance inside a frame, so the first arm always replaces it.
    float best = 10.0f;
    for (int arm = 0; arm < 6; ++arm) {
        float a = arm * kPi / 3.0f, ca = std::cos(a), sa = std::sin(a);
        best = std::min(best, SegmentDistance(x, y, 0, 0, 0.9f * ca, 0.9f * sa));
        float bx = branch * ca, by = branch * sa;
        for (float side : {-1.0f, 1.0f}) {
            // Branches leave the arm at 45 degrees to either side. With `branch` 0.5, the arm
            // along x gets branches from (0.5, 0) to about (0.71, 0.21) and (0.71, -0.21).
            float b = a + side * kPi / 4.0f;
            best = std::min(best, SegmentDistance(x, y, bx, by, bx + 0.3f * std::cos(b), by + 0.3f * std::sin(b)));
        }
    }
    // A hard yes or no; the soft edge comes from PaintShape averaging several samples.
    return best < thickness ? 1.0f : 0.0f;
}

using Coverage = std::function<float(float, float)>;

const std::map<std::string, Coverage>& Shapes()
{
    // Built on the first call and kept, so references into the map stay valid. A new entry here is
    // at once known to KnownShape and PaintShape.
    static const std::map<std::string, Coverage> shapes = {
        {"square", [](float, float) { return 1.0f; }},
        {"disc", [](float x, float y) { return Clamp01((1.0f - std::sqrt(x * x + y * y)) / 0.25f); }},
        {"dot", [](float x, float y) { return std::sqrt(x * x + y * y) < 0.5f ? 1.0f : 0.0f; }},
        {"glow",
            [](float x, float y) {
                // The clamp matters in the corners, where the radius passes 1: at 1.5 the square
                // below would otherwise rise again to 0.25.
                float r = Clamp01(std::sqrt(x * x + y * y));
                return (1.0f - r) * (1.0f - r);
            }},
        {"ring",
            [](float x, float y) {
                // Distance from the ring's centre line in units of 0.1. Coverage is 1 at radius
                // 0.78 and falls to about 0.37 at 0.68 and 0.88.
                float d = (std::sqrt(x * x + y * y) - 0.78f) / 0.1f;
                return std::exp(-d * d);
            }},
        {"star",
            [](float x, float y) {
                float r = Clamp01(std::sqrt(x * x + y * y));
                float core = std::pow(1.0f - r, 4.0f);
                float rayX = std::exp(-std::fabs(y) / 0.035f) * Clamp01(1.0f - std::fabs(x));
                float rayY = std::exp(-std::fabs(x) / 0.035f) * Clamp01(1.0f - std::fabs(y));
                // At the centre the core and both rays are 1, so the sum of 3 has to be clamped.
                return Clamp01(core + rayX + rayY);
            }},
        {"flake", [](float x, float y) { return Flake(x, y, 0.5f, 0.07f); }},
        {"flake_fine", [](float x, float y) { return Flake(x, y, 0.35f, 0.045f); }},
    };
    return shapes;
}

} // namespace

bool KnownShape(const std::string& shape) { return Shapes().count(shape) != 0; }

void PaintShape(const std::string& shape, std::vector<uint8_t>& rgba, uint32_t width, uint32_t x0, uint32_t y0,
    uint32_t w, uint32_t h)
{
    const Coverage& f = Shapes().at(shape);
    const int kSub = 4;
    for (uint32_t py = 0; py < h; ++py)
        for (uint32_t px = 0; px < w; ++px) {
            float sum = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Frame-local coordinates in [-1, 1], y up; the edge pixels stay clear of the sprite.
                    float fx = ((px + (sx + 0.5f) / kSub) / w) * 2.0f - 1.0f;
                    // Row 0 is the top of the frame, so y is flipped to point up.
                    float fy = 1.0f - ((py + (sy + 0.5f) / kSub) / h) * 2.0f;
                    // The 1.06 scale shrinks the sprite: radius 1 lands at about 0.94 of the half
                    // frame, leaving a clear rim around round shapes. "square" covers every point
                    // and still fills the frame.
                    sum += Clamp01(f(fx * 1.06f, fy * 1.06f));
                }
            // The rectangle must lie inside the image, as no bounds are tested here. With width 64
            // and x0 32, y0 0, pixel (1, 2) of the frame is at (2 * 64 + 33) * 4 = 644.
            size_t i = (size_t(y0 + py) * width + (x0 + px)) * 4;
            rgba[i + 0] = rgba[i + 1] = rgba[i + 2] = 255;
            // The sum is at most 16, so the result fits a byte. Eight covered samples out of 16
            // give 127.5, which rounds to 128.
            rgba[i + 3] = static_cast<uint8_t>(std::lround(255.0f * sum / (kSub * kSub)));
        }
}

} // namespace ptc_tool
