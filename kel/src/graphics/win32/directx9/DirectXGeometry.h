// Static geometry, the shared unit cylinder and the shared unit sphere over Direct3D 9 buffers.
#pragma once

#include "d3d9/d3d9.h"
#include "graphics/StaticGeometry.h"

namespace kel {

class Renderer;

// The Direct3D primitive and its count for a kind drawn from elements (indices, or vertices when
// there are none); false for a kind that draws nothing or a count that makes no primitive.
bool GeometryPrimitive(uint32_t kind, uint32_t elements, D3DPRIMITIVETYPE& type, uint32_t& primitives);

class DirectXGeometry : public StaticGeometry {
public:
    static constexpr uint32_t kVertexLocked = 2;
    static constexpr uint32_t kIndexLocked = 4;

    explicit DirectXGeometry(Renderer* renderer);
    ~DirectXGeometry() override;

    bool setVertexData(const uint8_t* data, VertexFormat* format, uint32_t stride, uint32_t count) override;
    bool setVertexData(const uint8_t* data, uint32_t fvf, uint32_t stride, uint32_t count) override;
    bool setIndiciesData(const uint8_t* data, bool use32, uint32_t count) override;
    void* lockVertexData(VertexFormat* format, uint32_t stride, uint32_t count) override;
    void* lockVertexData(uint32_t fvf, uint32_t stride, uint32_t count) override;
    void* lockIndexData(bool use32, uint32_t count) override;
    void unlock() override;
    void draw(uint32_t kind, uint32_t unused) override;
    void releaseBuffers() override;

    IDirect3DVertexBuffer9* vertexBuffer() const { return vertexBuffer_; }
    IDirect3DIndexBuffer9* indexBuffer() const { return indexBuffer_; }
    uint32_t vertexBytes() const { return vertexBytes_; }
    uint32_t indexBytes() const { return indexBytes_; }
    uint32_t lastPrimitive() const { return lastPrimitive_; }
    uint32_t fvf() const { return fvf_; }
    VertexFormat* vertexFormat() const { return vertexFormat_; }

private:
    // Steps shared by the setters and the locks: (re)make the buffer for size bytes and lock it whole.
    void* prepareVertices(uint32_t size, const char* caller);
    void* prepareIndices(uint32_t size, const char* caller);
    // Records the layout and locks a vertex (or index) buffer of that size; null when it cannot.
    void* mapVertices(VertexFormat* format, uint32_t fvf, uint32_t stride, uint32_t count, const char* caller);
    void* mapIndices(bool use32, uint32_t count, const char* caller);
    bool fillVertices(const uint8_t* data, VertexFormat* format, uint32_t fvf, uint32_t stride, uint32_t count);
    void releaseIndexBufferOnly();

    Renderer* renderer_;
    VertexFormat* vertexFormat_ = nullptr;
    uint32_t indexBytes_ = 0;
    uint32_t vertexBytes_ = 0;
    uint32_t lastPrimitive_ = 0;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    uint32_t fvf_ = 0;
    uint32_t vertexStride_ = 0;
    uint32_t vertexCount_ = 0;
    uint32_t indexSize_ = 2;
    uint32_t indexCount_ = 0;
    uint32_t lockFlags_ = 0;
};

class DirectXCylinder : public Cylinder {
public:
    static constexpr uint32_t kVertexCount = 22;
    static constexpr uint32_t kTriangleCount = 40;

    explicit DirectXCylinder(Renderer* renderer);
    ~DirectXCylinder() override = default;
    bool build(float radius, int32_t rings, int32_t segments, int32_t stacks) override;
    void draw(float radius, int32_t height) override;

    // The mesh every cylinder draws; null before the first cylinder is made.
    static DirectXCylinder* shared();
    // Gives the shared mesh's buffers back (the renderer's device is going away); the next draw remakes them.
    static void releaseShared();

private:
    DirectXCylinder(Renderer* renderer, bool sharedMesh);
    Renderer* renderer_;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    uint32_t vertexStride_ = 12;
    uint32_t vertexCount_ = 0;
    uint32_t triangleCount_ = 0;
};

class DirectXSphere : public Sphere {
public:
    explicit DirectXSphere(Renderer* renderer);
    ~DirectXSphere() override = default;
    bool build(float radius, int32_t rings, int32_t segments) override;
    void draw(float radius) override;

    static DirectXSphere* shared();
    static void releaseShared();
    uint32_t vertexCount() const { return vertexCount_; }
    uint32_t indexCount() const { return indexCount_; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return vertexBuffer_; }
    IDirect3DIndexBuffer9* indexBuffer() const { return indexBuffer_; }

private:
    DirectXSphere(Renderer* renderer, bool sharedMesh);
    Renderer* renderer_;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    uint32_t vertexStride_ = 12;
    uint32_t nextVertex_ = 0;
    uint32_t vertexCount_ = 0;
    uint32_t indexCount_ = 0;
};

} // namespace kel
