// Volume textures: level volumes kept in memory and uploaded to one OpenGL 3D texture at first use.
#include "d3d9/volume.h"
#include "d3d9/device.h"

#include <algorithm>
#include <mutex>

namespace d3d9 {

// Keeps each mip level's pixels in a memory buffer that callers lock and write, and copies changed
// levels into one OpenGL texture when its name is asked for. Create builds the level chain and
// allocates the buffers; LockBox hands out a pointer into one, UnlockBox marks the level dirty,
// and glTexture makes the storage before each level uploads itself. Levels borrow the texture's
// reference count, and the texture deletes them in its destructor. A level that is still locked at
// upload time stays dirty and waits for a later glTexture call.
Volume::Volume(VolumeTexture* owner, UINT level, const D3DVOLUME_DESC& desc, const FormatInfo& format, bool lockable)
    : ResourceBase(owner->device(), D3DRTYPE_VOLUME, desc.Pool, true), owner_(owner),
      level_(static_cast<GLint>(level)), desc_(desc), format_(&format), lockable_(lockable)
{
}

// Holding a level keeps the whole texture alive. The last Release may destroy the texture and this
// level with it, so the level must not be touched afterwards.
ULONG Volume::AddRef() { return owner_->AddRef(); }
ULONG Volume::Release() { return owner_->Release(); }

HRESULT Volume::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DVolume9) {
        AddRef();
        *object = static_cast<IDirect3DVolume9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Volume::GetContainer(REFIID riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    return owner_->QueryInterface(riid, ppContainer);
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

bool Volume::allocate()
{
    try {
        // Depth slices lie one after another, each slicePitch() bytes long. A failed allocation
        // becomes a false result, so no exception leaves through the COM methods.
        cpu_.assign(slicePitch() * desc_.Depth, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT Volume::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    if (!pLockedVolume)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    *pLockedVolume = {0, 0, nullptr};
    // One lock at a time per level. Default-pool textures without dynamic usage are refused for
    // good, since lockable_ is fixed at creation.
    if (locked_ || !lockable_)
        return D3DERR_INVALIDCALL;
    // D3DBOX lists Left, Top, Right, Bottom and then Front, Back, hence the order of the
    // whole-level box.
    const D3DBOX box = pBox ? *pBox : D3DBOX{0, 0, desc_.Width, desc_.Height, 0, desc_.Depth};
    if (box.Left >= box.Right || box.Top >= box.Bottom || box.Front >= box.Back || box.Right > desc_.Width ||
        box.Bottom > desc_.Height || box.Back > desc_.Depth)
        return D3DERR_INVALIDCALL;
    const bool blocks = (format_->flags & kFormatCompressed) != 0;
    // Compressed texels come in 4x4 blocks, so edges must fall on multiples of 4 except where the
    // level itself ends. On a level 10 wide, Left 8 with Right 10 passes, but Right 9 fails.
    if (blocks && (box.Left % 4 || box.Top % 4 || (box.Right % 4 && box.Right != desc_.Width) ||
                   (box.Bottom % 4 && box.Bottom != desc_.Height)))
        return D3DERR_INVALIDCALL;
    if (cpu_.empty() && !allocate())
        return E_OUTOFMEMORY;
    locked_ = true;
    lockFlags_ = Flags;
    const size_t row = blocks ? box.Top / 4 : box.Top;
    // With 16-byte blocks, Left 8 and Top 4 give a column offset of 8 / 4 * 16 = 32 bytes in block
    // row 1.
    const size_t column = blocks ? static_cast<size_t>(box.Left) / 4 * format_->blockBytes
                                 : static_cast<size_t>(box.Left) * format_->bytesPerPixel;
    // The pitches are those of the full level, not of the box, because the pointer leads straight
    // into the level's buffer.
    pLockedVolume->RowPitch = static_cast<INT>(rowPitch());
    pLockedVolume->SlicePitch = static_cast<INT>(slicePitch());
    pLockedVolume->pBits = cpu_.data() + box.Front * slicePitch() + row * rowPitch() + column;
    return D3D_OK;
}

HRESULT Volume::UnlockBox()
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // A read-only lock leaves dirty_ as it was, so an earlier change still waiting for upload is
    // not lost.
    if (!(lockFlags_ & D3DLOCK_READONLY))
        dirty_ = true;
    return D3D_OK;
}

void Volume::upload(GLuint texture)
{
    if (!dirty_ || locked_ || cpu_.empty())
        return;
    dirty_ = false;
    const GLsizei w = static_cast<GLsizei>(desc_.Width), h = static_cast<GLsizei>(desc_.Height),
                  d = static_cast<GLsizei>(desc_.Depth);
    // With an unpack buffer bound, OpenGL would take the data pointer as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, h);
    if (format_->flags & kFormatCompressed) {
        // OpenGL has no block-compressed 3D textures: the blocks are decoded into A8R8G8B8 texels.
        std::vector<BYTE> texels;
        try {
            // The product starts from a size_t so that large volumes are not multiplied in 32
            // bits.
            texels.resize(static_cast<size_t>(w) * h * d * 4);
        } catch (const std::bad_alloc&) {
            return;
        }
        // Blocks span width and height only, so each depth slice decodes on its own.
        for (GLsizei z = 0; z < d; ++z)
            DecodeBlocks(*format_, cpu_.data() + z * slicePitch(), desc_.Width, desc_.Height,
                         texels.data() + static_cast<size_t>(z) * w * h * 4);
        glTextureSubImage3D(texture, level_, 0, 0, 0, w, h, d, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    } else {
        glTextureSubImage3D(texture, level_, 0, 0, 0, w, h, d, format_->transferFormat, format_->transferType,
                            cpu_.data());
    }
    // Unpack settings persist in the context, so the two lengths go back to their defaults for
    // other uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

VolumeTexture* VolumeTexture::Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                     const FormatInfo& format, D3DPOOL pool)
{
    const UINT chain = FullMipChain(std::max({width, height, depth}));
    // Zero levels asks for the full chain, and a longer request is cut to it.
    const UINT count = levels == 0 ? chain : std::min(levels, chain);
    VolumeTexture* texture = new VolumeTexture(device, format, pool);
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    try {
        for (UINT i = 0; i < count; ++i) {
            // Short sides stop at 1: for 16x4x2, level 3 is 2x1x1.
            const D3DVOLUME_DESC desc = {format.format, D3DRTYPE_VOLUME, usage, pool, std::max(1u, width >> i),
                                         std::max(1u, height >> i), std::max(1u, depth >> i)};
            // The level joins the list before its buffer is allocated, so a failure still leaves
            // it for the destructor to delete.
            texture->levels_.push_back(new Volume(texture, i, desc, format, lockable));
            if (!texture->levels_.back()->allocate())
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

VolumeTexture::VolumeTexture(Device* device, const FormatInfo& format, D3DPOOL pool)
    : TextureResource(device, D3DRTYPE_VOLUMETEXTURE, format, pool)
{
}

VolumeTexture::~VolumeTexture()
{
    for (Volume* level : levels_)
        delete level;
}

DWORD VolumeTexture::GetLevelCount() { return static_cast<DWORD>(levels_.size()); }

// Volume textures have no automatic mipmaps.
HRESULT VolumeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType)
{
    (void)FilterType;
    return D3DERR_INVALIDCALL;
}
D3DTEXTUREFILTERTYPE VolumeTexture::GetAutoGenFilterType() { return D3DTEXF_NONE; }
void VolumeTexture::GenerateMipSubLevels() {}

HRESULT VolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    if (Level >= levels_.size() || !pDesc)
        return D3DERR_INVALIDCALL;
    return levels_[Level]->GetDesc(pDesc);
}

HRESULT VolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    if (!ppVolumeLevel)
        return D3DERR_INVALIDCALL;
    *ppVolumeLevel = nullptr;
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    AddRef(); // the texture's reference, as in Direct3D
    *ppVolumeLevel = levels_[Level];
    return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[Level]->LockBox(pLockedVolume, pBox, Flags);
}

HRESULT VolumeTexture::UnlockBox(UINT Level)
{
    if (Level >= levels_.size())
        return D3DERR_INVALIDCALL;
    return levels_[Level]->UnlockBox();
}

// Every changed level is sent whole, so there is never a dirty region to add.
HRESULT VolumeTexture::AddDirtyBox(const D3DBOX* pDirtyBox)
{
    (void)pDirtyBox;
    return D3D_OK;
}

void VolumeTexture::ensureStorage()
{
    if (!storageDue())
        return;
    const D3DVOLUME_DESC& top = levels_[0]->desc();
    const bool blocks = (format_->flags & kFormatCompressed) != 0;
    glCreateTextures(GL_TEXTURE_3D, 1, &texture_);
    // This storage is immutable: the level count and sizes are fixed here from level 0. Compressed
    // formats get RGBA8 because upload() sends them decoded.
    glTextureStorage3D(texture_, static_cast<GLsizei>(levels_.size()), blocks ? GL_RGBA8 : format_->internalFormat,
                       static_cast<GLsizei>(top.Width), static_cast<GLsizei>(top.Height),
                       static_cast<GLsizei>(top.Depth));
}

GLuint VolumeTexture::glTexture()
{
    // Storage has to exist before any level is sent. Clean levels return at once from upload(), so
    // repeated calls send nothing new.
    ensureStorage();
    if (texture_)
        for (Volume* level : levels_)
            level->upload(texture_);
    return texture_;
}

} // namespace d3d9
