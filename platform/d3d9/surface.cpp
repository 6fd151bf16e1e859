// Surfaces: description, locking through the CPU copy, and their OpenGL storage.
#include "d3d9/surface.h"
#include "d3d9/device.h"
#include "d3d9/texture.h"

#include <mutex>

namespace d3d9 {

// Moves pixels between a CPU copy and OpenGL storage so that Direct3D surfaces can be locked as
// memory and drawn with as textures or renderbuffers. LockRect hands out a pointer into the CPU
// copy, first filling it from OpenGL when only OpenGL has the pixels. UnlockRect marks the copy as
// newer and uploads it if the calling thread may use OpenGL; otherwise ensureStorage uploads it
// later. cpuHoldsPixels_ records which side is current, and locked_ holds back uploads while a
// caller may be writing. Texture levels follow the same path, but their storage, references and
// bindings belong to the owning texture.
Surface::Surface(Device* device, SurfaceKind kind, const D3DSURFACE_DESC& desc, const FormatInfo& format, int samples,
                 bool lockable)
    : Resource(device, D3DRTYPE_SURFACE, desc.Pool, kind == SurfaceKind::BackBuffer || kind == SurfaceKind::AutoDepthStencil),
      kind_(kind), desc_(desc), format_(&format), samples_(samples), lockable_(lockable)
{
}

// glTarget() is virtual, so the owner must be fully constructed before it adds levels. The base
// gets the pool from the description, and samples_ stays 0 because a level is never multisampled.
Surface::Surface(TextureBase* owner, UINT level, UINT layer, const D3DSURFACE_DESC& desc, const FormatInfo& format,
                 bool lockable, bool keepPixels)
    : Resource(owner->resource().device(), D3DRTYPE_SURFACE, desc.Pool, true), kind_(SurfaceKind::TextureLevel),
      owner_(owner), ownerInterface_(owner->baseInterface()), level_(static_cast<GLint>(level)),
      layer_(static_cast<GLint>(layer)), layered_(owner->glTarget() == GL_TEXTURE_CUBE_MAP), keepPixels_(keepPixels),
      desc_(desc), format_(&format), samples_(0), lockable_(lockable)
{
}

Surface::~Surface() { releaseStorage(); }

// A level's count is its texture's, so holding a level pointer keeps the whole texture alive, and
// the texture deletes its levels itself.
ULONG Surface::AddRef() { return owner_ ? ownerInterface_->AddRef() : addRef(); }
ULONG Surface::Release() { return owner_ ? ownerInterface_->Release() : release(); }
void Surface::bind()
{
    if (owner_)
        owner_->resource().bind();
    else
        ResourceBase::bind();
}
void Surface::unbind()
{
    if (owner_)
        owner_->resource().unbind();
    else
        ResourceBase::unbind();
}

HRESULT Surface::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DSurface9) {
        // The caller receives a counted reference; for a level it is counted on the texture.
        AddRef();
        *object = static_cast<IDirect3DSurface9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Stand-alone and swap-chain surfaces have the device as their container.
HRESULT Surface::GetContainer(REFIID riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    // The container comes back through QueryInterface, so a riid it does not support fails there.
    if (ownerInterface_)
        return ownerInterface_->QueryInterface(riid, ppContainer);
    return device()->QueryInterface(riid, ppContainer);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    *pDesc = desc_;
    return D3D_OK;
}

// Decides by kind whether LockRect may succeed. Levels and colour targets depend on the flag given
// at creation, depth surfaces on the format alone, and multisampled targets are refused.
bool Surface::canLock() const
{
    switch (kind_) {
    case SurfaceKind::OffscreenPlain:
        return true;
    case SurfaceKind::TextureLevel:
        return lockable_;
    case SurfaceKind::RenderTarget:
    case SurfaceKind::BackBuffer:
        return lockable_ && samples_ == 0;
    case SurfaceKind::DepthStencil:
    case SurfaceKind::AutoDepthStencil:
        return (format_->flags & kFormatLockableDepth) && samples_ == 0;
    }
    return false;
}

bool Surface::allocateCpu()
{
    try {
        // assign zeroes the entire copy even when it already has the right size, so earlier
        // contents are lost.
        cpu_.assign(byteSize(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (!pLockedRect)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    // Clearing the result before the remaining checks means a failed lock leaves a null pointer
    // and a zero pitch.
    pLockedRect->pBits = nullptr;
    pLockedRect->Pitch = 0;
    // One lock at a time: a second LockRect fails until UnlockRect, even for a separate rectangle.
    if (locked_ || !canLock())
        return D3DERR_INVALIDCALL;
    RECT r = pRect ? *pRect : bounds();
    const LONG w = static_cast<LONG>(desc_.Width), h = static_cast<LONG>(desc_.Height);
    // Empty and inverted rectangles are refused, not just those that leave the surface.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > w || r.bottom > h)
        return D3DERR_INVALIDCALL;
    const bool blocks = (format_->flags & kFormatCompressed) != 0;
    // Compressed formats store 4x4 blocks, so edges must fall on multiples of 4, except where
    // right or bottom is the surface's own edge. With a width of 10, right may be 4, 8 or 10 but
    // not 6.
    if (blocks && (r.left % 4 || r.top % 4 || (r.right % 4 && r.right != w) || (r.bottom % 4 && r.bottom != h)))
        return D3DERR_INVALIDCALL;

    // The CPU copy can be used as it is when it has pixels OpenGL lacks, or when it is a kept copy
    // of full size. Otherwise existing storage has to be read back.
    const bool memoryCurrent = cpuHoldsPixels_ || (keepPixels_ && cpu_.size() == byteSize());
    const bool inGL = !inSystemMemory() && (texture_ || renderbuffer_) && !memoryCurrent;
    if (inGL) {
        // The pixels are in OpenGL, which only the device's thread may read.
        if (!device()->enterGL())
            return D3DERR_INVALIDCALL;
        if (!allocateCpu())
            return E_OUTOFMEMORY;
        // The whole surface is read even for a small rectangle, because the copy always covers the
        // whole surface. A discarding lock skips the read and sees the zeros from allocateCpu.
        if (!(Flags & D3DLOCK_DISCARD))
            readPixels(bounds(), cpu_.data(), cpu_.size());
    } else if (cpu_.size() != byteSize() && !allocateCpu()) {
        return E_OUTOFMEMORY;
    }
    locked_ = true;
    // UnlockRect has no parameters, so it relies on the flags and rectangle remembered here.
    lockFlags_ = Flags;
    lockedRect_ = r;
    // For compressed formats a row is a row of blocks. With 8-byte blocks, left 8 and top 4 give
    // row 1 and column 16, so the pointer is one pitch plus 16 bytes into the copy.
    const size_t row = blocks ? static_cast<size_t>(r.top) / 4 : static_cast<size_t>(r.top);
    const size_t column = blocks ? static_cast<size_t>(r.left) / 4 * format_->blockBytes
                                 : static_cast<size_t>(r.left) * format_->bytesPerPixel;
    pLockedRect->Pitch = static_cast<INT>(pitch());
    pLockedRect->pBits = cpu_.data() + row * pitch() + column;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    std::lock_guard<DeviceMutex> guard(device()->mutex());
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // For system-memory and scratch surfaces the CPU copy is the surface itself, so there is
    // nothing to transfer.
    if (inSystemMemory())
        return D3D_OK;
    const bool hasStorage = texture_ || renderbuffer_;
    if (lockFlags_ & D3DLOCK_READONLY) {
        // After a read-only lock the copy is freed only if OpenGL has the same pixels. Without
        // storage it may be the only place they exist.
        if (hasStorage && !cpuHoldsPixels_ && !keepPixels_)
            std::vector<BYTE>().swap(cpu_);
        return D3D_OK;
    }
    // The CPU copy now has the pixels; OpenGL takes them now if it can, else at its next use.
    cpuHoldsPixels_ = true;
    // Tells the texture to look for pending levels and, for level 0, to rebuild automatic mipmaps
    // at the next glTexture.
    if (owner_)
        owner_->levelChanged(static_cast<UINT>(level_));
    // When there is no storage or this thread cannot enter OpenGL, cpuHoldsPixels_ stays set and
    // ensureStorage uploads the whole copy later.
    if (hasStorage && device()->enterGL()) {
        upload(lockedRect_);
        cpuHoldsPixels_ = false;
        if (!keepPixels_)
            std::vector<BYTE>().swap(cpu_);
    }
    return D3D_OK;
}

void Surface::ensureStorage()
{
    if (inSystemMemory())
        return;
    if (owner_) {
        // The owner calls back into this method after adoptStorage has set texture_, so the inner
        // call does the upload and does not recurse further.
        if (!texture_)
            owner_->ensureStorage(); // makes every level's storage and comes back here for the pixels
    } else if (!texture_ && !renderbuffer_) {
        const GLsizei w = static_cast<GLsizei>(desc_.Width), h = static_cast<GLsizei>(desc_.Height);
        // Multisampled surfaces get a renderbuffer, which the upload below skips because texture_
        // stays 0.
        if (samples_ > 0) {
            glCreateRenderbuffers(1, &renderbuffer_);
            glNamedRenderbufferStorageMultisample(renderbuffer_, samples_, format_->internalFormat, w, h);
            device()->clearNewStorage(this);
        } else {
            glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
            glTextureParameteri(texture_, GL_TEXTURE_MAX_LEVEL, 0);
            glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTextureStorage2D(texture_, 1, format_->internalFormat, w, h);
            // Direct3D leaves new surfaces undefined; zeros keep every run's pixels the same.
            if (!cpuHoldsPixels_ && !(format_->flags & kFormatCompressed))
                glClearTexImage(texture_, 0, format_->transferFormat, format_->transferType, nullptr);
        }
    }
    // A locked surface is left alone, since the caller may still be writing through its pointer;
    // the flag stays set for a later call.
    if (cpuHoldsPixels_ && texture_ && !locked_) {
        upload(bounds());
        cpuHoldsPixels_ = false;
        if (!keepPixels_)
            std::vector<BYTE>().swap(cpu_);
    }
}

void Surface::upload(const RECT& rect)
{
    // A copy of any other size does not match the current description, and reading from it could
    // run past its end.
    if (cpu_.size() != byteSize())
        return;
    // With a buffer bound here, OpenGL would take the data pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    const GLsizei w = static_cast<GLsizei>(desc_.Width), h = static_cast<GLsizei>(desc_.Height);
    // Compressed data is sent as a whole image, whatever rectangle was asked for.
    if (format_->flags & kFormatCompressed) {
        if (layered_)
            glCompressedTextureSubImage3D(texture_, level_, 0, 0, layer_, w, h, 1, format_->internalFormat,
                                          static_cast<GLsizei>(cpu_.size()), cpu_.data());
        else
            glCompressedTextureSubImage2D(texture_, level_, 0, 0, w, h, format_->internalFormat,
                                          static_cast<GLsizei>(cpu_.size()), cpu_.data());
        return;
    }
    // With the row length set to the width, OpenGL's 4-byte row alignment gives exactly our pitch.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(desc_.Width));
    // The source starts at the rectangle's first pixel, and the row length set above steps over
    // the rest of each row. With a pitch of 256 and 4 bytes per pixel, left 8 and top 2 start at 2
    // * 256 + 32 = 544.
    const BYTE* first = cpu_.data() + static_cast<size_t>(rect.top) * pitch() +
                        static_cast<size_t>(rect.left) * format_->bytesPerPixel;
    if (layered_)
        glTextureSubImage3D(texture_, level_, rect.left, rect.top, layer_, rect.right - rect.left,
                            rect.bottom - rect.top, 1, format_->transferFormat, format_->transferType, first);
    else
        glTextureSubImage2D(texture_, level_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            format_->transferFormat, format_->transferType, first);
    // Back to the default, where each transfer's own width gives its row length.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Surface::readPixels(const RECT& rect, BYTE* out, size_t outSize)
{
    if (!texture_)
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The driver may still be rasterising into this texture on its own threads once the framebuffer it was drawn
    // through is unbound (Present binds the window's): a read must wait for that drawing to end.
    glFinish();
    if (format_->flags & kFormatCompressed) {
        // The whole face or level: compressed locks only read back whole images.
        glGetCompressedTextureSubImage(texture_, level_, 0, 0, layer_, static_cast<GLsizei>(desc_.Width),
                                       static_cast<GLsizei>(desc_.Height), 1, static_cast<GLsizei>(outSize), out);
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(desc_.Width));
    // layer_ is 0 for anything but a cube face, so one call serves 2D images and faces. outSize
    // bounds what OpenGL may write.
    glGetTextureSubImage(texture_, level_, rect.left, rect.top, layer_, rect.right - rect.left,
                         rect.bottom - rect.top, 1, format_->transferFormat, format_->transferType,
                         static_cast<GLsizei>(outSize), out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

GLenum Surface::depthAttachment() const
{
    return (format_->flags & kFormatStencil) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

void Surface::attach(GLuint framebuffer, GLenum colorAttachment)
{
    // Depth surfaces ignore the colour attachment passed in and use the point their format needs.
    const GLenum point = isDepthStencil() ? depthAttachment() : colorAttachment;
    if (renderbuffer_)
        glNamedFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, renderbuffer_);
    else if (layered_)
        glNamedFramebufferTextureLayer(framebuffer, point, texture_, level_, layer_);
    else
        glNamedFramebufferTexture(framebuffer, point, texture_, level_);
}

void Surface::releaseStorage()
{
    if (owner_) { // the texture deletes its own storage
        texture_ = 0;
        return;
    }
    // Deletion is handed to the device, so this method makes no OpenGL calls itself.
    if (texture_)
        device()->deleteTextureLater(texture_);
    if (renderbuffer_)
        device()->deleteRenderbufferLater(renderbuffer_);
    texture_ = 0;
    renderbuffer_ = 0;
}

void Surface::redefine(const D3DSURFACE_DESC& desc, const FormatInfo& format, int samples, bool lockable)
{
    // Zeroing the names here makes the next ensureStorage build storage from the new description.
    releaseStorage();
    desc_ = desc;
    format_ = &format;
    samples_ = samples;
    lockable_ = lockable;
    cpuHoldsPixels_ = false;
    // A pointer from a lock still open keeps pointing at valid memory until the next lock.
    if (!locked_)
        std::vector<BYTE>().swap(cpu_);
    // The old lock is forgotten, so an UnlockRect for it now fails. A copy kept for it may have
    // the old size, which LockRect and upload detect by comparing with byteSize().
    locked_ = false;
}

} // namespace d3d9
