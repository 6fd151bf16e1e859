// The particle device and atlases over Direct3D 9: shared quad buffers in four segments, frame states, batched draws.
#include "graphics/win32/directx9/MPDeviceWrap.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Texture.h"
#include "particles/kit.h"
#include "resource/ContentManager.h"

#include <cstring>
#include <string>

namespace kel {

namespace {

// Draws particles as textured quads, batched through one Direct3D 9 vertex buffer whose four
// segments are used in rotation. Between BeginScene and EndScene, an atlas sets its texture and
// the buffers in BeginEmitter, locks a segment in BeginGroup, writes the corners of each particle
// in DrawParticle, and unlocks and draws in EndGroup. The current segment, its quad count and the
// write pointer are file-wide, so all atlases share one open batch. Those calls find the buffers
// through MP_Device::current(), so a group has to end under the device it began under.
struct ParticleVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24, "particle vertex is 24 bytes");

// Shared by every atlas: one batch is open at a time across all of them.
uint32_t segment = 0;
// Whole quads written to the locked segment so far. It stays below 512 between calls, because the
// particle that fills the segment also flushes it.
uint32_t quads = 0;
// The next free vertex of the locked segment. Non-null is the sign that the vertex buffer is
// locked, which is why teardown tests it before calling Unlock.
ParticleVertex* writePointer = nullptr;

// The cast gives null both when there is no current device and when it is of another class, so
// callers need one test.
MP_Device_WRAP* wrapDevice()
{
    return dynamic_cast<MP_Device_WRAP*>(MP_Device::current());
}

IDirect3DDevice9* currentD3DDevice()
{
    // A current wrap decides the answer even after releaseDevice: the result is then null and the
    // renderer below is not tried.
    if (MP_Device_WRAP* wrap = wrapDevice())
        return wrap->device();
    Renderer* renderer = DeviceManager::instance().renderer;
    return renderer ? renderer->getDevice() : nullptr;
}

// Clears a rectangle of level 0 of the texture (null: all of it) by making it the render target for a moment.
void ClearTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture, const D3DRECT* rect)
{
    if (!device || !texture)
        return;
    IDirect3DSurface9* previous = nullptr;
    IDirect3DSurface9* level = nullptr;
    // GetRenderTarget adds a reference to the surface it returns, hence the Release at the end.
    device->GetRenderTarget(0, &previous);
    if (texture->GetSurfaceLevel(0, &level) == D3D_OK && level) {
        // Clear is bounded by the viewport. Switching target 0 resets the viewport to the new
        // surface, so a null rectangle reaches the whole level.
        device->SetRenderTarget(0, level);
        // Direct3D wants a count of 0 with a null rectangle. Colour 0 clears alpha as well,
        // leaving the area fully transparent.
        device->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    if (previous)
        device->SetRenderTarget(0, previous);
    if (level)
        level->Release();
    if (previous)
        previous->Release();
}

} // namespace

// ---- Device ----

MP_Atlas* MP_Device::NewAtlas(int32_t width, int32_t height, const char* fileName)
{
    return new MP_Atlas_WRAP(width, height, fileName);
}

// With no current device the atlas is built directly, and its constructor then gets a Direct3D
// device from the main renderer, if there is one.
MP_Atlas* MP_Device::MakeAtlas(int32_t width, int32_t height, const char* fileName)
{
    if (MP_Device* device = current())
        return device->NewAtlas(width, height, fileName);
    return new MP_Atlas_WRAP(width, height, fileName);
}

// The device pointer is copied once and not refreshed, so releaseDevice must be called before that
// device goes. No buffers exist until Create.
MP_Device_WRAP::MP_Device_WRAP(DeviceManager& manager)
    : MP_Device(static_cast<int32_t>(manager.width), static_cast<int32_t>(manager.height)),
      renderer_(manager.renderer), device_(manager.renderer ? manager.renderer->getDevice() : nullptr)
{
}

MP_Device_WRAP::~MP_Device_WRAP()
{
    // Nothing is left locked into a buffer that is about to go.
    if (vertexBuffer_ && writePointer)
        vertexBuffer_->Unlock();
    writePointer = nullptr;
    if (indexBuffer_)
        indexBuffer_->Release();
    if (vertexBuffer_)
        vertexBuffer_->Release();
}

// Destroy comes first because InitBuffer overwrites the buffer pointers without releasing what
// they held.
bool MP_Device_WRAP::Create()
{
    Destroy();
    InitBuffer();
    return true;
}

// Keeps the renderer and device pointers, so Create can build the buffers again. Nulling each
// released pointer makes a repeated call harmless to the buffers.
void MP_Device_WRAP::Destroy()
{
    MP_Device::Destroy();
    if (vertexBuffer_ && writePointer)
        vertexBuffer_->Unlock();
    writePointer = nullptr;
    if (indexBuffer_) {
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
    if (vertexBuffer_) {
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
}

// Destroy must run while the device still exists. Once the pointers are null, InitBuffer,
// BeginScene, EndScene and SetScene3d return at once and IsLost answers true.
void MP_Device_WRAP::releaseDevice()
{
    Destroy();
    renderer_ = nullptr;
    device_ = nullptr;
}

void MP_Device_WRAP::InitBuffer()
{
    if (!renderer_)
        return;
    void* buffer = nullptr;
    if (!renderer_->createVertexBuffer(kVertexBufferBytes, 0, kVertexFormat, 1, &buffer, 0) || !buffer) {
        // A failure here leaves vertexBuffer_ null and the index buffer is still tried;
        // lockSegment and drawSegment test for the null.
        Log::instance().error("MP_DEvice::InitBuffer() Vertex buffer initialization failed.\n");
        if (buffer)
            static_cast<IDirect3DVertexBuffer9*>(buffer)->Release();
        buffer = nullptr;
    }
    vertexBuffer_ = static_cast<IDirect3DVertexBuffer9*>(buffer);
    buffer = nullptr;
    if (!renderer_->createIndexBuffer(kIndexBufferBytes, 0, D3DFMT_INDEX16, 1, &buffer, 0) || !buffer) {
        Log::instance().error("MP_DEvice::InitBuffer() Index buffer initialization failed.\n");
        if (buffer)
            static_cast<IDirect3DIndexBuffer9*>(buffer)->Release();
        return;
    }
    indexBuffer_ = static_cast<IDirect3DIndexBuffer9*>(buffer);
    void* data = nullptr;
    if (indexBuffer_->Lock(0, 0, &data, renderer_->isD3D9Ex() ? D3DLOCK_DISCARD : 0) != D3D_OK || !data)
        return;
    auto* indices = static_cast<uint16_t*>(data);
    // Quad q uses vertices 4q to 4q+3 as triangles (0,1,2) and (3,0,2); quad 1 gives 4,5,6,7,4,6.
    // The highest index is 511 * 4 + 3 = 2047, which fits 16 bits, and 512 * 6 * 2 bytes fill the
    // 0x1800 of the buffer exactly. One segment's worth is enough, as drawSegment shifts the base
    // vertex.
    for (uint16_t q = 0; q < kQuadsPerSegment; ++q) {
        const uint16_t base = static_cast<uint16_t>(q * 4);
        const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), base,
                                 uint16_t(base + 2)};
        std::memcpy(indices + q * 6, six, sizeof six);
    }
    indexBuffer_->Unlock();
}

void MP_Device_WRAP::BeginScene()
{
    if (!device_)
        return;
    // saved_ is filled by position: 2 sampler, 6 texture stage and 5 render states make its 13
    // entries. EndScene reads them back in the same order, so a change to either list needs the
    // same change in the other and in the array size.
    int i = 0;
    device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &saved_[i++]);
    device_->GetSamplerState(0, D3DSAMP_ADDRESSV, &saved_[i++]);
    for (D3DTEXTURESTAGESTATETYPE state : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAARG1,
                                           D3DTSS_ALPHAARG2, D3DTSS_ALPHAOP})
        device_->GetTextureStageState(0, state, &saved_[i++]);
    for (D3DRENDERSTATETYPE state : {D3DRS_SRCBLEND, D3DRS_ALPHABLENDENABLE, D3DRS_LIGHTING, D3DRS_ZENABLE,
                                     D3DRS_CULLMODE})
        device_->GetRenderState(state, &saved_[i++]);

    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Texel times vertex colour, here and for alpha below. BeginEmitter sets both operations again
    // to suit its texture, but relies on the arguments chosen here.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Only the source factor is fixed here; the destination factor comes from SetIntense.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Quads are drawn whichever way their corners wind.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void MP_Device_WRAP::EndScene()
{
    if (!device_)
        return;
    // Walks saved_ in the order BeginScene filled it, so a BeginScene must have come before.
    int i = 0;
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, saved_[i++]);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, saved_[i++]);
    for (D3DTEXTURESTAGESTATETYPE state : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAARG1,
                                           D3DTSS_ALPHAARG2, D3DTSS_ALPHAOP})
        device_->SetTextureStageState(0, state, saved_[i++]);
    for (D3DRENDERSTATETYPE state : {D3DRS_SRCBLEND, D3DRS_ALPHABLENDENABLE, D3DRS_LIGHTING, D3DRS_ZENABLE,
                                     D3DRS_CULLMODE})
        device_->SetRenderState(state, saved_[i++]);
}

// Having no device counts as lost, and so does a device that is waiting to be reset, since
// anything but D3D_OK does.
bool MP_Device_WRAP::IsLost()
{
    return !device_ || device_->TestCooperativeLevel() != D3D_OK;
}

void MP_Device_WRAP::SetScene3d()
{
    if (!device_)
        return;
    D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), -1000.0f, 1000.0f};
    device_->SetViewport(&viewport);
    // An identity world matrix: vertex positions are taken as world coordinates.
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    device_->SetTransform(D3DTS_WORLD, &world);
    float projection[16];
    // The aspect ratio falls back to 1 for a zero height, which avoids the division; 800 by 600
    // gives 1.333.
    SetPerspective(projection, 0.471239f, height_ > 0 ? float(width_) / float(height_) : 1.0f, 0.0f, 100.0f);
    device_->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(projection));
    float view[16];
    const float eye[3] = {0.0f, 0.0f, -840.0f}, target[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    SetLookAt(view, eye, target, up);
    device_->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(view));
    // The particle kit gets the same view matrix as Direct3D, so both work from one camera.
    pkit::SetViewMatrix(view);
}

// Converts a segment number to a byte range: a segment is 512 quads * 4 vertices * 24 bytes =
// 0xC000, so segment 2 starts at byte 98304. The index must be below kSegmentCount.
HRESULT MP_Device_WRAP::lockSegment(uint32_t index, DWORD flags, void** data)
{
    if (!vertexBuffer_)
        return D3DERR_INVALIDCALL;
    return vertexBuffer_->Lock(index * kSegmentBytes, kSegmentBytes, data, flags);
}

void MP_Device_WRAP::drawSegment(uint32_t index, uint32_t count)
{
    if (!vertexBuffer_)
        return;
    // Unlocking precedes the test for an empty batch, so a group without particles still ends its
    // lock.
    vertexBuffer_->Unlock();
    if (count == 0 || !device_)
        return;
    // The base vertex selects the segment while the indices always start at 0. Segment 1 with 10
    // quads gives base vertex 2048, 40 vertices and 20 triangles.
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(index * kQuadsPerSegment * 4), 0, count * 4,
                                  0, count * 2);
}

uint32_t MP_Device_WRAP::currentSegment()
{
    return segment;
}

uint32_t MP_Device_WRAP::quadsInSegment()
{
    return quads;
}

// Forgets the write pointer without unlocking, so call it only when no segment is locked.
void MP_Device_WRAP::resetSegments()
{
    segment = 0;
    quads = 0;
    writePointer = nullptr;
}

// ---- Atlas ----

MP_Atlas_WRAP::MP_Atlas_WRAP(int32_t width, int32_t height, const char* fileName) : MP_Atlas(width, height, fileName)
{
    // A file name takes precedence: width and height then create no texture here, even if the load
    // fails.
    if (fileName && *fileName) {
        Texture* texture = ContentManager::instance().LoadTexture2D(std::string("store/textures/particles/") + fileName,
                                                                    true);
        if (!texture)
            return;
        // The atlas outlives the resource group, so it takes the texture out of the cache and owns it: no
        // pop deletes it, and a second atlas of the same file loads a texture of its own.
        texture->managed = false;
        ContentManager::instance().takeObject(CONTENT_TEXTURE_2D, texture);
        ownedTexture_ = texture;
        texture_ = static_cast<IDirect3DTexture9*>(texture->getHandle());
        // Our own reference: the texture object keeps its own, so Destroy can release ours safely.
        if (texture_)
            texture_->AddRef();
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    IDirect3DDevice9* device = currentD3DDevice();
    if (!device)
        return;
    // Render target usage is what lets ClearTexture draw into the surface. It requires the default
    // pool, whose resources must be released before a device reset.
    if (device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, D3DUSAGE_RENDERTARGET,
                              D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture_, nullptr) != D3D_OK) {
        texture_ = nullptr;
        return;
    }
    // A new texture has undefined contents, so it is cleared before anything samples it.
    ClearTexture(device, texture_, nullptr);
}

MP_Atlas_WRAP::~MP_Atlas_WRAP()
{
    releaseTexture();
}

void MP_Atlas_WRAP::Destroy()
{
    releaseTexture();
}

void MP_Atlas_WRAP::releaseTexture()
{
    if (texture_)
        texture_->Release();
    texture_ = nullptr;
    // Ours went first, so the texture object drops the last reference.
    delete ownedTexture_;
    ownedTexture_ = nullptr;
}

void MP_Atlas_WRAP::LoadFrame(const pkit::AtlasChange&) {}

void MP_Atlas_WRAP::CleanRectangle(const pkit::AtlasChange& change)
{
    // D3DRECT holds edges, not sizes, and the right and bottom ones are exclusive: x 64 with width
    // 32 covers columns 64 to 95.
    const D3DRECT rect{change.x, change.y, change.x + change.width, change.y + change.height};
    ClearTexture(currentD3DDevice(), texture_, &rect);
}

void MP_Atlas_WRAP::BeginEmitter(MP_Emitter*)
{
    MP_Device_WRAP* wrap = wrapDevice();
    if (!wrap || !wrap->device())
        return;
    IDirect3DDevice9* device = wrap->device();
    // Null shaders select the fixed-function pipeline, which the vertex format and the texture
    // stage states depend on.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(MP_Device_WRAP::kVertexFormat);
    // The stream offset stays 0 for every segment because drawSegment passes a base vertex, so
    // these bindings last through all groups of the emitter.
    device->SetStreamSource(0, wrap->vertexBuffer(), 0, MP_Device_WRAP::kVertexStride);
    device->SetIndices(wrap->indexBuffer());
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture_);
    // Without a texture the stage would sample nothing: the particles take their diffuse colour alone.
    const DWORD op = texture_ ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    device->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
}

void MP_Atlas_WRAP::EndEmitter(MP_Emitter*) {}

void MP_Atlas_WRAP::BeginGroup()
{
    quads = 0;
    writePointer = nullptr;
    MP_Device_WRAP* wrap = wrapDevice();
    if (!wrap || !wrap->vertexBuffer())
        return;
    DWORD flags = 0;
    // Discard hands out fresh memory at the start of each rotation. The later segments promise not
    // to overwrite data the GPU may still be reading, which holds because each drawn batch moves
    // on to the next segment.
    if (wrap->renderer() && wrap->renderer()->isD3D9Ex())
        flags = segment == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    void* data = nullptr;
    // If the lock is refused, writePointer stays null: DrawParticle drops its particles and
    // EndGroup draws nothing.
    if (wrap->lockSegment(segment, flags, &data) == D3D_OK && data)
        writePointer = static_cast<ParticleVertex*>(data);
}

void MP_Atlas_WRAP::EndGroup()
{
    MP_Device_WRAP* wrap = wrapDevice();
    // Without a locked segment there is nothing to unlock or draw.
    if (!wrap || !writePointer) {
        quads = 0;
        return;
    }
    writePointer = nullptr;
    wrap->drawSegment(segment, quads);
    // Moves on only after something was drawn, wrapping from 3 to 0; an empty group leaves its
    // segment for the next one.
    if (quads > 0)
        segment = (segment + 1) % MP_Device_WRAP::kSegmentCount;
    quads = 0;
}

void MP_Atlas_WRAP::DrawParticle(const pkit::VertexRecord& record)
{
    if (!writePointer)
        return;
    // drawSegment counts four vertices to a quad, so a record has to supply exactly four corners.
    // All of them share one colour.
    for (const pkit::VertexCorner& corner : record.corner)
        *writePointer++ = ParticleVertex{corner.x, corner.y, corner.z, record.colour, corner.u, corner.v};
    // The 512th quad fills the segment: it is drawn and the next one locked within this call, so a
    // group may hold any number of particles.
    if (++quads == MP_Device_WRAP::kQuadsPerSegment) {
        EndGroup();
        BeginGroup();
    }
}

// With the source weighted by its alpha, intense adds it to the background, while the other mode
// fades the background by the same alpha. At alpha 0.25 the background keeps its full weight or
// 0.75 of it.
void MP_Atlas_WRAP::SetIntense(bool intense)
{
    if (IDirect3DDevice9* device = currentD3DDevice())
        device->SetRenderState(D3DRS_DESTBLEND, intense ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

} // namespace kel
