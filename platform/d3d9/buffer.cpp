// Vertex and index buffers: locking the memory copy and bringing it to OpenGL without waiting for draws in flight.
#include "d3d9/buffer.h"
#include "d3d9/device.h"
#include "d3d9/stats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace d3d9 {

namespace {

std::atomic<uint64_t> uploadedBytes{0};

} // namespace

uint64_t BufferBytesUploaded() { return uploadedBytes.load(std::memory_order_relaxed); }

void BufferStore::uploaded(size_t bytes) { uploadedBytes.fetch_add(bytes, std::memory_order_relaxed); }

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

void BufferStore::fillRingCopy(StreamRing& ring, size_t begin, size_t end)
{
    uint8_t* region = ring.memory(ringPosition_);
    auto copy = [&](size_t from, size_t to) {
        std::memcpy(region + from, bytes_.data() + from, to - from);
        uploaded(to - from);
    };
    if (validBegin_ >= validEnd_) {
        copy(begin, end);
        validBegin_ = begin;
        validEnd_ = end;
        return;
    }
    // One valid range: a gap between it and the new bytes is filled too.
    if (begin < validBegin_) {
        copy(begin, validBegin_);
        validBegin_ = begin;
    }
    if (end > validEnd_) {
        copy(validEnd_, end);
        validEnd_ = end;
    }
}

BufferStore::Source BufferStore::drawSource(StreamRing& ring, size_t readBegin, size_t readEnd)
{
    const size_t size = bytes_.size();
    readEnd = std::min(readEnd, size);
    if (readBegin >= readEnd) {
        readBegin = 0;
        readEnd = size;
    }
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
            // The writer promised that no draw in flight reads these bytes; the rest of them the copy lacks.
            const size_t from = std::max(dirtyBegin_, validBegin_), to = std::min(dirtyEnd_, validEnd_);
            if (from < to) {
                std::memcpy(ring.memory(ringPosition_) + from, bytes_.data() + from, to - from);
                uploaded(to - from);
            }
            fillRingCopy(ring, dirtyBegin_, dirtyEnd_);
        } else if (inRing_ || drawn_) {
            // A fresh region as long as the buffer, so that offsets stay the buffer's, holding what this draw
            // reads; later draws from it add what they read.
            const uint64_t position = ring.reserve(size);
            inRing_ = position != StreamRing::kNone;
            if (inRing_) {
                ringPosition_ = position;
                validBegin_ = validEnd_ = 0;
                fillRingCopy(ring, readBegin, readEnd);
            } else {
                // Too big for the ring: a fresh store in place of the one the draws in flight read.
                glNamedBufferData(buffer_, static_cast<GLsizeiptr>(size), bytes_.data(), GL_DYNAMIC_DRAW);
                uploaded(size);
            }
        } else {
            glNamedBufferSubData(buffer_, static_cast<GLintptr>(dirtyBegin_), static_cast<GLsizeiptr>(bytes),
                                 bytes_.data() + dirtyBegin_);
            uploaded(bytes);
        }
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    drawn_ = true;
    if (inRing_) {
        fillRingCopy(ring, readBegin, readEnd);
        return {ring.buffer(), StreamRing::offset(ringPosition_), StreamRing::quarters(ringPosition_, size)};
    }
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
