// The particle device and atlases over Direct3D 9: shared quad buffers in four segments, frame states, batched draws.
#pragma once

#include "graphics/MPManager.h"
#include "graphics/Renderer.h"

namespace kel {

class DeviceManager;
class Texture;

class MP_Device_WRAP : public MP_Device {
public:
    static constexpr uint32_t kVertexFormat = 0x142; // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
    static constexpr uint32_t kVertexStride = 24;
    static constexpr uint32_t kQuadsPerSegment = 512;
    static constexpr uint32_t kSegmentBytes = 0xC000;
    static constexpr uint32_t kSegmentCount = 4;
    static constexpr uint32_t kVertexBufferBytes = 0x30000;
    static constexpr uint32_t kIndexBufferBytes = 0x1800;

    explicit MP_Device_WRAP(DeviceManager& manager);
    ~MP_Device_WRAP() override;

    bool Create() override;
    void Destroy() override;
    void BeginScene() override;
    void EndScene() override;
    bool IsLost() override;
    void SetScene3d() override;

    void InitBuffer();
    // Lets go of the buffers and of the device they were made on, which is about to be released: until a new
    // particle device is made, nothing is drawn.
    void releaseDevice();
    IDirect3DDevice9* device() const { return device_; }
    Renderer* renderer() const { return renderer_; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return vertexBuffer_; }
    IDirect3DIndexBuffer9* indexBuffer() const { return indexBuffer_; }

    // Locks one segment of the vertex buffer; the seam through which every batch is written.
    virtual HRESULT lockSegment(uint32_t segment, DWORD flags, void** data);
    // Unlocks the vertex buffer and draws quads of the segment with one indexed draw.
    virtual void drawSegment(uint32_t segment, uint32_t quads);

    // The drawing state shared by all atlases.
    static uint32_t currentSegment();
    static uint32_t quadsInSegment();
    // Back to segment 0 with nothing locked (a fresh device).
    static void resetSegments();

private:
    Renderer* renderer_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
    DWORD saved_[13] = {};
};

class MP_Atlas_WRAP : public MP_Atlas {
public:
    MP_Atlas_WRAP(int32_t width, int32_t height, const char* fileName);
    ~MP_Atlas_WRAP() override;

    void Destroy() override;
    void LoadFrame(const pkit::AtlasChange& change) override;
    void CleanRectangle(const pkit::AtlasChange& change) override;
    void BeginEmitter(MP_Emitter* emitter) override;
    void EndEmitter(MP_Emitter* emitter) override;
    void BeginGroup() override;
    void EndGroup() override;
    void DrawParticle(const pkit::VertexRecord& vertex) override;
    void SetIntense(bool intense) override;

    IDirect3DTexture9* texture() const { return texture_; }

private:
    // Idempotent: Destroy and the destructor both end here.
    void releaseTexture();

    IDirect3DTexture9* texture_ = nullptr;
    // The content item of a prepared image, taken out of the cache: this atlas deletes it.
    Texture* ownedTexture_ = nullptr;
};

} // namespace kel
