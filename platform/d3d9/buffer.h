// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9: bytes kept in memory, mirrored into OpenGL buffers when drawn.
#pragma once

#include "d3d9/gl.h"
#include "d3d9/resource.h"

#include <vector>

namespace d3d9 {

// The bytes of a buffer. Lock and Unlock only touch the memory copy (under the device's lock), so any
// thread may fill a buffer; the OpenGL buffer is made and brought up to date on the device's thread
// when a draw uses it. The memory copy stays for the buffer's life, so a later lock never reads OpenGL.
class BufferStore {
public:
    bool allocate(size_t size);
    size_t size() const { return bytes_.size(); }
    const BYTE* data() const { return bytes_.data(); }
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    // On the device's thread under its lock: the OpenGL buffer with every unlocked write in it. While the
    // buffer is locked its pending writes wait, since the locking thread may still be writing them.
    GLuint glBuffer();
    // Hands the OpenGL buffer to the device for deletion on its thread.
    void release(Device* device);

private:
    std::vector<BYTE> bytes_;
    GLuint buffer_ = 0;
    size_t dirtyBegin_ = 0, dirtyEnd_ = 0; // bytes written since the last upload
    UINT locks_ = 0;                       // Direct3D allows nested locks of a buffer
};

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9> {
public:
    VertexBuffer(Device* device, const D3DVERTEXBUFFER_DESC& desc);
    ~VertexBuffer() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    BufferStore& store() { return store_; }

private:
    D3DVERTEXBUFFER_DESC desc_;
    BufferStore store_;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer9> {
public:
    IndexBuffer(Device* device, const D3DINDEXBUFFER_DESC& desc);
    ~IndexBuffer() override;
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    BufferStore& store() { return store_; }
    UINT indexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    D3DINDEXBUFFER_DESC desc_;
    BufferStore store_;
};

} // namespace d3d9
