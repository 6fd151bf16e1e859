// Procedural particle sprites painted into atlas frames by the .ptc writer tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ptc_tool {

// True when the shape name is known.
bool KnownShape(const std::string& shape);

// Paints a white sprite with the shape's coverage as alpha into the rectangle of an RGBA image
// (4 bytes per pixel, rows of `width` pixels). Pixels outside the rectangle are left alone.
void PaintShape(const std::string& shape, std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y,
    uint32_t w, uint32_t h);

} // namespace ptc_tool
