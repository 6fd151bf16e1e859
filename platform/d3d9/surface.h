// IDirect3DSurface9: back buffers, render targets, depth-stencil and off-screen plain surfaces.
#pragma once

#include "d3d9/format.h"
#include "d3d9/gl.h"
#include "d3d9/resource.h"

#include <vector>

namespace d3d9 {

enum class SurfaceKind { BackBuffer, AutoDepthStencil, RenderTarget, DepthStencil, OffscreenPlain, TextureLevel };

class TextureBase;

// A surface lives in OpenGL (a texture, or a renderbuffer when multisampled) unless it is in the
// system-memory or scratch pool, where its pixels are only the CPU copy. OpenGL storage is made on
// the device's thread at first use, so a surface may be created and locked on any thread before
// then; the CPU copy holds its pixels until the storage exists. Rows are stored top to bottom in
// OpenGL as in memory, so no transfer ever flips. A texture's level is a surface whose storage is one
// level (and, for a cube face, one layer) of its texture's OpenGL texture and whose references and
// bindings are its texture's.
class Surface final : public Resource<IDirect3DSurface9> {
public:
    Surface(Device* device, SurfaceKind kind, const D3DSURFACE_DESC& desc, const FormatInfo& format, int samples,
            bool lockable);
    // A level of a texture (layer: the cube face); keepPixels keeps the memory copy after upload
    // (managed and dynamic textures).
    Surface(TextureBase* owner, UINT level, UINT layer, const D3DSURFACE_DESC& desc, const FormatInfo& format,
            bool lockable, bool keepPixels);
    ~Surface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    void bind() override;
    void unbind() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    SurfaceKind kind() const { return kind_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    const FormatInfo& format() const { return *format_; }
    int samples() const { return samples_; }
    bool locked() const { return locked_; }
    // The memory copy has pixels that OpenGL has not had yet.
    bool holdsPixels() const { return cpuHoldsPixels_; }
    bool isRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool isDepthStencil() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
    bool inSystemMemory() const { return pool() == D3DPOOL_SYSTEMMEM || pool() == D3DPOOL_SCRATCH; }
    size_t pitch() const { return RowPitch(*format_, desc_.Width); }
    size_t byteSize() const { return pitch() * RowCount(*format_, desc_.Height); }
    RECT bounds() const { return {0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)}; }

    // Allocates the CPU copy (zeroed) of a system-memory surface; false when memory is short.
    bool allocateCpu();
    std::vector<BYTE>& cpu() { return cpu_; }

    // On the device's thread: make the OpenGL storage, filled from the CPU copy when that holds the pixels.
    void ensureStorage();
    // Attaches the storage to a framebuffer attachment point (the one matching the format for depth).
    void attach(GLuint framebuffer, GLenum colorAttachment);
    GLenum depthAttachment() const;
    // On the device's thread, single-sampled storage: copies a rectangle into memory laid out with this
    // surface's pitch (out points at the rectangle's first byte).
    void readPixels(const RECT& rect, BYTE* out, size_t outSize);
    // An implicit surface takes a new size and format on Reset; its old storage is dropped.
    void redefine(const D3DSURFACE_DESC& desc, const FormatInfo& format, int samples, bool lockable);
    // For a texture level: the texture's OpenGL storage, made by the texture.
    void adoptStorage(GLuint texture) { texture_ = texture; }
    TextureBase* owner() const { return owner_; }

private:
    bool canLock() const;
    void releaseStorage();
    void upload(const RECT& rect);

    const SurfaceKind kind_;
    TextureBase* const owner_ = nullptr;
    IDirect3DBaseTexture9* const ownerInterface_ = nullptr;
    const GLint level_ = 0;
    const GLint layer_ = 0;
    const bool layered_ = false; // a cube face: transfers address it as a layer of a 3D image
    const bool keepPixels_ = false;
    D3DSURFACE_DESC desc_;
    const FormatInfo* format_;
    int samples_;
    bool lockable_;
    GLuint texture_ = 0;
    GLuint renderbuffer_ = 0;
    std::vector<BYTE> cpu_;
    bool cpuHoldsPixels_ = false; // the CPU copy, not OpenGL, has the current pixels
    bool locked_ = false;
    DWORD lockFlags_ = 0;
    RECT lockedRect_{};
};

} // namespace d3d9
