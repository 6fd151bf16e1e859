// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9: bytes kept in memory, mirrored into OpenGL buffers when drawn.
#pragma once

#include "d3d9/gl.h"
#include "d3d9/resource.h"
#include "d3d9/stream.h"

#include <vector>

namespace d3d9 {

// The bytes of a buffer. Lock and Unlock only touch the memory copy (under the device's lock), so any
// thread may fill a buffer; OpenGL gets the bytes on the device's thread when a draw uses the buffer.
// The memory copy stays for the buffer's life, so a later lock never reads OpenGL.
//
// Bytes first go to the buffer's own OpenGL store. Bytes written after a draw read the current copy go
// to a fresh region of the device's ring instead, so the upload never waits for that draw and the draw
// never sees them; a dynamic buffer's no-overwrite writes go into its ring region in place, as the writer
// promised that no draw in flight reads them. Unchanged bytes go home to the own store before the ring
// comes round to them.
class BufferStore {
public:
    bool allocate(size_t size, DWORD usage);
    size_t size() const { return bytes_.size(); }
    const BYTE* data() const { return bytes_.data(); }
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();

    // Where a draw reads the buffer: an OpenGL buffer, the offset of the bytes in it and the ring's
    // quarters they lie in (none for the own store).
    struct Source {
        GLuint buffer;
        GLintptr offset;
        uint32_t ringQuarters;
    };
    // On the device's thread under its lock, for a draw that reads the bytes [readBegin, readEnd) (the whole
    // buffer when the range is empty): every unlocked write is in the source. While the buffer is locked its
    // pending writes wait, since the locking thread may still be writing them. A ring copy carries only the
    // bytes draws read from it, so a buffer rewritten piece by piece between draws (particles) copies each
    // piece once.
    Source drawSource(StreamRing& ring, size_t readBegin = 0, size_t readEnd = 0);
    // Hands the OpenGL buffer to the device for deletion on its thread.
    void release(Device* device);

private:
    // Copies what the ring copy lacks of [begin, end) from the memory copy. Bytes outside its valid range are
    // read by no draw in flight, so they may be written in place.
    void fillRingCopy(StreamRing& ring, size_t begin, size_t end);
    void uploaded(size_t bytes);

    std::vector<BYTE> bytes_;
    GLuint buffer_ = 0;
    size_t dirtyBegin_ = 0, dirtyEnd_ = 0; // bytes written since the last upload
    UINT locks_ = 0;                       // Direct3D allows nested locks of a buffer
    bool dynamic_ = false;
    bool noOverwrite_ = false; // every write since the last upload was a dynamic no-overwrite lock
    bool drawn_ = false;       // a draw has read the current copy since it was uploaded
    bool inRing_ = false;      // the current copy is the ring region at ringPosition_
    uint64_t ringPosition_ = 0;
    size_t validBegin_ = 0, validEnd_ = 0; // the bytes of the ring copy that hold the buffer's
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
