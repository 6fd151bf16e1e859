// A vertex layout described by a list of element codes, built into the renderer's own declaration.
#pragma once

#include <cstdint>
#include <vector>

namespace kel {

// The element codes a vertex format is built from.
enum VertexElementCode : int32_t {
    VE_POSITION = 0,
    VE_NORMAL = 1,
    VE_COLOR = 2,
    VE_TANGENT = 3,
    VE_BINORMAL = 4,
    VE_BLEND_WEIGHT = 5,
    VE_BLEND_INDICES = 6,
    VE_TEXCOORD2_FIRST = 7, // 7 to 14: two-float texture coordinates
    VE_TEXCOORD4_FIRST = 15, // 15 to 22: four-float texture coordinates
    VE_TEXCOORD4_LAST = 22,
};

class VertexFormat {
public:
    VertexFormat() = default;
    virtual void addElement(int code);
    virtual void bind() = 0;
    // Call once, after the elements are added.
    virtual void build() = 0;
    virtual ~VertexFormat();

    const std::vector<int32_t>& elements() const { return elements_; }

protected:
    std::vector<int32_t> elements_;

private:
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;
};

} // namespace kel
