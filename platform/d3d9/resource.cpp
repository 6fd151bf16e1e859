// Reference counting, bindings and private data of resources.
#include "d3d9/resource.h"
#include "d3d9/device.h"

#include <cstring>
#include <mutex>

namespace d3d9 {

// Tracks a resource's life with two counts, public references and device bindings, and stores
// private data as a list keyed by GUID. While the public count is above zero the resource holds
// one device reference; a resource that is not implicit is deleted once both counts are zero, by
// whichever of release and unbind comes last. The device's mutex is recursive, so setPrivateData
// can call freePrivateData while holding it. bind and unbind take no lock themselves and rely on
// the caller's.
ResourceBase::ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, bool implicit)
    : device_(device), type_(type), pool_(pool), implicit_(implicit), refs_(implicit ? 0 : 1)
{
    if (!implicit)
        device_->AddRef();
}

ResourceBase::~ResourceBase()
{
    for (PrivateEntry& entry : privateData_)
        clearEntry(entry);
}

ULONG ResourceBase::addRef()
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    // An old count of zero means an implicit or still bound resource is becoming public again, so
    // it takes back its device reference.
    if (refs_.fetch_add(1) == 0)
        device_->AddRef();
    return refs_.load();
}

ULONG ResourceBase::release()
{
    // Copied first because the member is gone after delete this.
    Device* device = device_;
    ULONG left;
    bool destroy = false;
    {
        // The inner scope ends the lock before the device is released, since that release may
        // destroy the mutex.
        std::lock_guard<DeviceMutex> guard(device->mutex());
        left = refs_.load();
        if (left == 0)
            return 0; // an unbalanced Release is ignored rather than corrupting the count
        left = --refs_;
        if (left != 0)
            return left;
        // A bound resource survives here, and its last unbind deletes it.
        destroy = !implicit_ && binds_ == 0;
        if (destroy)
            delete this;
    }
    // The device may go with this reference, and with it an implicit or bound resource: touch nothing after.
    device->Release();
    return 0;
}

void ResourceBase::bind() { ++binds_; }

void ResourceBase::unbind()
{
    // The first test stops an unmatched call from wrapping the unsigned count. No device reference
    // is dropped here: release already did that when the public count reached zero.
    if (binds_ > 0 && --binds_ == 0 && refs_.load() == 0 && !implicit_)
        delete this;
}

HRESULT ResourceBase::getDevice(IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

void ResourceBase::clearEntry(PrivateEntry& entry)
{
    if (entry.object)
        entry.object->Release();
    entry.object = nullptr;
    entry.bytes.clear();
}

HRESULT ResourceBase::setPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags)
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    if (!data && size != 0)
        return D3DERR_INVALIDCALL;
    const bool object = (flags & D3DSPD_IUNKNOWN) != 0;
    if (object && size != sizeof(IUnknown*))
        return D3DERR_INVALIDCALL;
    // Drops an earlier entry so that a GUID has at most one; finding none is fine.
    freePrivateData(guid);
    PrivateEntry entry{guid, {}, nullptr};
    if (object) {
        std::memcpy(&entry.object, data, sizeof entry.object);
        if (entry.object)
            entry.object->AddRef();
    } else {
        try {
            entry.bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    privateData_.push_back(std::move(entry));
    return D3D_OK;
}

HRESULT ResourceBase::getPrivateData(REFGUID guid, void* data, DWORD* size)
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    if (!size)
        return D3DERR_INVALIDCALL;
    for (PrivateEntry& entry : privateData_) {
        if (entry.guid != guid)
            continue;
        DWORD needed = entry.object ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(entry.bytes.size());
        // A null buffer is a size query.
        if (!data) {
            *size = needed;
            return D3D_OK;
        }
        if (*size < needed) {
            *size = needed;
            return D3DERR_MOREDATA;
        }
        if (entry.object) {
            // The pointer copied out carries its own reference, separate from the one the entry
            // keeps.
            entry.object->AddRef();
            std::memcpy(data, &entry.object, sizeof entry.object);
        } else if (needed) {
            std::memcpy(data, entry.bytes.data(), needed);
        }
        *size = needed;
        return D3D_OK;
    }
    return D3DERR_NOTFOUND;
}

HRESULT ResourceBase::freePrivateData(REFGUID guid)
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    for (auto it = privateData_.begin(); it != privateData_.end(); ++it) {
        if (it->guid == guid) {
            // PrivateEntry has no destructor to release its object, so this must run before the
            // erase.
            clearEntry(*it);
            privateData_.erase(it);
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

// Priorities only mean something for managed resources, as in Direct3D.
DWORD ResourceBase::setPriority(DWORD priority)
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    if (pool_ != D3DPOOL_MANAGED)
        return 0;
    DWORD old = priority_;
    priority_ = priority;
    return old;
}

DWORD ResourceBase::getPriority()
{
    std::lock_guard<DeviceMutex> guard(device_->mutex());
    return pool_ == D3DPOOL_MANAGED ? priority_ : 0;
}

} // namespace d3d9
