// The engine's retained geometry and its unit cylinder and sphere, drawn whole as one primitive list.
#pragma once

#include <cstdint>

namespace kel {

class VertexFormat;

// Primitive kinds of draw: 0 points, 1 lines, 2 triangle list, 3 triangle strip, 4 triangle fan.
enum GeometryKind : uint32_t {
    GEOMETRY_POINTS = 0,
    GEOMETRY_LINES = 1,
    GEOMETRY_TRIANGLES = 2,
    GEOMETRY_TRIANGLE_STRIP = 3,
    GEOMETRY_TRIANGLE_FAN = 4,
};

class StaticGeometry {
public:
    virtual bool setVertexData(const uint8_t* data, VertexFormat* format, uint32_t stride, uint32_t count) = 0;
    virtual bool setVertexData(const uint8_t* data, uint32_t fvf, uint32_t stride, uint32_t count) = 0;
    virtual bool setIndiciesData(const uint8_t* data, bool use32, uint32_t count) = 0;
    virtual void* lockVertexData(VertexFormat* format, uint32_t stride, uint32_t count) = 0;
    virtual void* lockVertexData(uint32_t fvf, uint32_t stride, uint32_t count) = 0;
    virtual void* lockIndexData(bool use32, uint32_t count) = 0;
    virtual void unlock() = 0;
    virtual void draw(uint32_t kind, uint32_t unused) = 0;
    virtual void releaseBuffers() = 0;
    virtual ~StaticGeometry() = default;
};

class Cylinder {
public:
    virtual ~Cylinder() = default;
    virtual bool build(float radius, int32_t rings, int32_t segments, int32_t stacks) = 0;
    // A cylinder along z from 0 to height, placed by the renderer's world matrix.
    virtual void draw(float radius, int32_t height) = 0;
};

class Sphere {
public:
    virtual ~Sphere() = default;
    virtual bool build(float radius, int32_t rings, int32_t segments) = 0;
    virtual void draw(float radius) = 0;
};

} // namespace kel
