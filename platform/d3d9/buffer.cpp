// Vertex and index buffers: locking the memory copy and bringing it to OpenGL without waiting for draws in flight.
#include "d3d9/buffer.h"
#include "d3d9/device.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace d3d9 {

bool BufferStore::allocate(size_t size, DWORD usage)
{
    try {
        bytes_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dynamic_ = (usage & D3DUSAGE_DYNAMIC) != 0;
    // A new buffer's bytes are zeros, which the first upload must carry too.
    dirtyBegin_ = 0;
    dirtyEnd_ = size;
    noOverwrite_ = false;
    return true;
}

HRESULT BufferStore::lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    const size_t total = bytes_.size();
    if (offset > total || (size != 0 && uint64_t{offset} + size > total))
        return D3DERR_INVALIDCALL;
    const size_t end = size == 0 ? total : size_t{offset} + size;
    if (!(flags & D3DLOCK_READONLY)) {
        if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = offset;
            dirtyEnd_ = end;
            noOverwrite_ = true;
        } else {
            dirtyBegin_ = std::min<size_t>(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, end);
        }
        // As in Direct3D, the promise only counts on dynamic buffers (and discarding breaks it).
        if (!dynamic_ || (flags & (D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD)) != D3DLOCK_NOOVERWRITE)
            noOverwrite_ = false;
    }
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::unlock()
{
    if (locks_ == 0)
        return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

BufferStore::Source BufferStore::drawSource(StreamRing& ring)
{
    const size_t size = bytes_.size();
    if (!buffer_) {
        glCreateBuffers(1, &buffer_);
        glNamedBufferData(buffer_, static_cast<GLsizeiptr>(std::max<size_t>(size, 1)), nullptr, GL_DYNAMIC_DRAW);
    }
    if (inRing_ && !ring.recent(ringPosition_)) {
        // The ring is coming round to this copy. Unchanged bytes go home to the own store, which no draw
        // has read since they left it; new ones take a fresh region like any rewrite after a draw.
        inRing_ = false;
        drawn_ = dirtyEnd_ > dirtyBegin_;
        dirtyBegin_ = 0;
        dirtyEnd_ = size;
        noOverwrite_ = false;
    }
    if (dirtyEnd_ > dirtyBegin_ && locks_ == 0) {
        const size_t bytes = dirtyEnd_ - dirtyBegin_;
        if (inRing_ && noOverwrite_) {
            std::memcpy(ring.memory(ringPosition_) + dirtyBegin_, bytes_.data() + dirtyBegin_, bytes);
        } else if (inRing_ || drawn_) {
            const uint64_t position = ring.write(bytes_.data(), size);
            inRing_ = position != StreamRing::kNone;
            if (inRing_) {
                ringPosition_ = position;
            } else {
                // Too big for the ring: a fresh store in place of the one the draws in flight read.
                glNamedBufferData(buffer_, static_cast<GLsizeiptr>(size), bytes_.data(), GL_DYNAMIC_DRAW);
            }
        } else {
            glNamedBufferSubData(buffer_, static_cast<GLintptr>(dirtyBegin_), static_cast<GLsizeiptr>(bytes),
                                 bytes_.data() + dirtyBegin_);
        }
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    drawn_ = true;
    if (inRing_)
        return {ring.buffer(), StreamRing::offset(ringPosition_), StreamRing::quarters(ringPosition_, size)};
    return {buffer_, 0, 0};
}

void BufferStore::release(Device* device)
{
    if (buffer_)
        device->deleteBufferLater(buffer_);
    buffer_ = 0;
}

// ---- Vertex buffers -----------------------------------------------------------------------------

VertexBuffer::VertexBuffer(Device* device, const D3DVERTEXBUFFER_DESC& desc)
    : Resource(device, D3DRTYPE_VERTEXBUFFER, desc.Pool, false), desc_(desc)
{
}

VertexBuffer::~VertexBuffer() { store_.release(device()); }

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DVertexBuffer9) {
        AddRef();
        *object = static_cast<IDirect3DVertexBuffer9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    return store_.lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT VertexBuffer::Unlock()
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    return store_.unlock();
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

// ---- Index buffers ------------------------------------------------------------------------------

IndexBuffer::IndexBuffer(Device* device, const D3DINDEXBUFFER_DESC& desc)
    : Resource(device, D3DRTYPE_INDEXBUFFER, desc.Pool, false), desc_(desc)
{
}

IndexBuffer::~IndexBuffer() { store_.release(device()); }

HRESULT IndexBuffer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DIndexBuffer9) {
        AddRef();
        *object = static_cast<IDirect3DIndexBuffer9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    return store_.lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT IndexBuffer::Unlock()
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    return store_.unlock();
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

} // namespace d3d9
