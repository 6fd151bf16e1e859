// What every Direct3D resource shares: Direct3D's reference counting, private data and priority.
#pragma once

#include "d3d9/d3d9.h"

#include <atomic>
#include <vector>

namespace d3d9 {

class Device;

// Public references are the COM count the application sees; while it is above zero the resource
// holds one reference on its device, as in Direct3D. Device bindings (render targets, textures,
// buffers, declarations; shaders in later stages) are counted apart and keep the object alive without
// showing in the public count. An implicit resource (back buffer, automatic depth-stencil) starts
// with no public reference and is owned and destroyed by its device.
class ResourceBase {
public:
    ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, bool implicit);
    virtual ~ResourceBase();
    ResourceBase(const ResourceBase&) = delete;
    ResourceBase& operator=(const ResourceBase&) = delete;

    Device* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }
    bool implicit() const { return implicit_; }
    ULONG publicRefs() const { return refs_.load(); }

    ULONG addRef();
    ULONG release();
    // Under the device's lock. Unbinding the last binding of an unreferenced resource destroys it.
    // A texture's level surface forwards both to its texture, which owns it.
    virtual void bind();
    virtual void unbind();

    HRESULT getDevice(IDirect3DDevice9** device);
    HRESULT setPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT getPrivateData(REFGUID guid, void* data, DWORD* size);
    HRESULT freePrivateData(REFGUID guid);
    DWORD setPriority(DWORD priority);
    DWORD getPriority();
    D3DRESOURCETYPE type() const { return type_; }

private:
    struct PrivateEntry {
        GUID guid;
        std::vector<BYTE> bytes;
        IUnknown* object; // held with a reference when stored with D3DSPD_IUNKNOWN
    };
    void clearEntry(PrivateEntry& entry);

    Device* const device_;
    const D3DRESOURCETYPE type_;
    const D3DPOOL pool_;
    const bool implicit_;
    std::atomic<ULONG> refs_;
    ULONG binds_ = 0;
    DWORD priority_ = 0;
    std::vector<PrivateEntry> privateData_;
};

// Implements IDirect3DResource9's part of an interface on top of ResourceBase.
template <class Interface>
class Resource : public Interface, public ResourceBase {
public:
    using ResourceBase::ResourceBase;

    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return getDevice(ppDevice); }
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override
    {
        return setPrivateData(refguid, pData, SizeOfData, Flags);
    }
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override
    {
        return getPrivateData(refguid, pData, pSizeOfData);
    }
    HRESULT FreePrivateData(REFGUID refguid) override { return freePrivateData(refguid); }
    DWORD SetPriority(DWORD PriorityNew) override { return setPriority(PriorityNew); }
    DWORD GetPriority() override { return getPriority(); }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return type(); }
};

} // namespace d3d9
