// Vertex and index buffers: locking the memory copy and mirroring it into OpenGL.
#include "d3d9/buffer.h"
#include "d3d9/device.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {

bool BufferStore::allocate(size_t size)
{
    try {
        bytes_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A new buffer's bytes are zeros, which the first upload must carry too.
    dirtyBegin_ = 0;
    dirtyEnd_ = size;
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
        } else {
            dirtyBegin_ = std::min<size_t>(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, end);
        }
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

GLuint BufferStore::glBuffer()
{
    if (!buffer_) {
        glCreateBuffers(1, &buffer_);
        glNamedBufferStorage(buffer_, static_cast<GLsizeiptr>(std::max<size_t>(bytes_.size(), 1)), nullptr,
                             GL_DYNAMIC_STORAGE_BIT);
    }
    if (dirtyEnd_ > dirtyBegin_ && locks_ == 0) {
        glNamedBufferSubData(buffer_, static_cast<GLintptr>(dirtyBegin_),
                             static_cast<GLsizeiptr>(dirtyEnd_ - dirtyBegin_), bytes_.data() + dirtyBegin_);
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    return buffer_;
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
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    return store_.lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT VertexBuffer::Unlock()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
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
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
    return store_.lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT IndexBuffer::Unlock()
{
    std::lock_guard<std::recursive_mutex> guard(device()->mutex());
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
