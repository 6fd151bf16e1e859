// The device: creation, reset, frame, clears, presentation, surfaces, bindings and stored state.
#include "d3d9/device.h"

#include "win32/native_window.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {
namespace {

// Runs a Direct3D 9 device on one OpenGL context in an SDL window. Create and Reset validate their
// parameters and then share ApplyPresentation, which sets up the implicit surfaces and default
// state. Setters store values under mutex_ and mark bits in dirty_ or staleSamplers_, leaving the
// OpenGL work for later. Entry points that need OpenGL, such as Clear, StretchRect and Present,
// first pass enterGL, which works only on the context's thread and also deletes queued names.
// Blits, fills and resolves use scratch framebuffers and mark kDirtyClearState because they change
// the scissor test or write masks.
bool Intersect(RECT& a, const RECT& b)
{
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    // Right and bottom edges are exclusive, so rectangles that merely touch do not intersect:
    // 0..10 and 10..20 give left 10 and right 10, hence false. The first argument has been
    // overwritten even then, so it is of no use after a false result.
    return a.left < a.right && a.top < a.bottom;
}

// A non-empty rectangle wholly inside the bounds.
bool Inside(const RECT& r, const RECT& bounds)
{
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom &&
           r.left < r.right && r.top < r.bottom;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A D3DCOLOR holds alpha in the top byte, then red, green and blue, while OpenGL wants red first.
// 0x80FF0000 becomes (1, 0, 0, 0.502).
void ColorToFloats(D3DCOLOR color, GLfloat out[4])
{
    out[0] = static_cast<GLfloat>((color >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(color & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((color >> 24) & 0xFF) / 255.0f;
}

// Clears both attachment points, so one call serves after colour and depth work alike. An
// attachment left on a scratch framebuffer could clash with the next surface's size or sample
// count and would keep a deleted texture's storage alive.
void Detach(GLuint framebuffer)
{
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
}

// The product is built in a local matrix because MultiplyTransform passes the current transform as
// both b and out. Writing straight into out would feed finished elements into later sums.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    out = r;
}

// Checks and completes presentation parameters as Direct3D does.
HRESULT ValidateParameters(const AdapterInfo& adapter, D3DPRESENT_PARAMETERS& pp, SDL_Window* window)
{
    // Defaults are filled into pp as the checks go on, so a failure can leave it half completed.
    // Create and Reset therefore pass a copy and write it back to the application only on success.
    if (pp.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX)
        return D3DERR_INVALIDCALL;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pp.SwapEffect == D3DSWAPEFFECT_COPY && pp.BackBufferCount > 1)
        return D3DERR_INVALIDCALL;
    const UINT interval = pp.PresentationInterval;
    if (pp.Windowed) {
        if (pp.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
        // Zero sizes take the window's client area, an unknown format the display's.
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
            int w = 0, h = 0;
            // Each side is filled in separately: a request of 800 by 0 in a window of 1024 by 768
            // pixels gives 800 by 768. A drawable size of 0 becomes 1, since storage needs at
            // least one pixel each way.
            SDL_GL_GetDrawableSize(window, &w, &h);
            if (pp.BackBufferWidth == 0)
                pp.BackBufferWidth = static_cast<UINT>(std::max(1, w));
            if (pp.BackBufferHeight == 0)
                pp.BackBufferHeight = static_cast<UINT>(std::max(1, h));
        }
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else {
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0 || pp.BackBufferFormat == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != D3DPRESENT_INTERVAL_TWO && interval != D3DPRESENT_INTERVAL_THREE &&
            interval != D3DPRESENT_INTERVAL_FOUR && interval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
    }
    const FormatInfo* format = FindFormat(pp.BackBufferFormat);
    if (!format || !(format->flags & kFormatBackBuffer))
        return D3DERR_INVALIDCALL;
    const UINT maxSize = static_cast<UINT>(MaxSurfaceSize(adapter));
    if (pp.BackBufferWidth > maxSize || pp.BackBufferHeight > maxSize)
        return D3DERR_INVALIDCALL;
    int samples = 0;
    if (FAILED(SampleCount(adapter, *format, pp.MultiSampleType, pp.MultiSampleQuality, &samples)))
        return D3DERR_INVALIDCALL;
    // A multisampled back buffer has several values per pixel and must be resolved before it can
    // be read as plain pixels, so it goes only with the discard effect and without locking.
    if (samples && (pp.SwapEffect != D3DSWAPEFFECT_DISCARD || (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return D3DERR_INVALIDCALL;
    if (pp.EnableAutoDepthStencil) {
        const FormatInfo* depth = FindFormat(pp.AutoDepthStencilFormat);
        if (!depth || !(depth->flags & kFormatDepth))
            return D3DERR_INVALIDCALL;
        // The depth buffer is checked with the back buffer's sample type and quality because both
        // are attached to the same framebuffer.
        if (FAILED(SampleCount(adapter, *depth, pp.MultiSampleType, pp.MultiSampleQuality, &samples)))
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

} // namespace

// ---- Life cycle ---------------------------------------------------------------------------------

HRESULT Device::Create(Direct3D* d3d, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                       IDirect3DDevice9** device)
{
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Comparing the masked bits with each single flag refuses both a call with no processing flag
    // and one that combines several.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (!parameters)
        return D3DERR_INVALIDCALL;
    HWND deviceWindow = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* window = platform::NativeWindow(deviceWindow);
    if (!window)
        return D3DERR_INVALIDCALL;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS pp = *parameters;
    HRESULT hr = ValidateParameters(d3d->adapter(), pp, window);
    if (FAILED(hr))
        return hr;

    // SDL reads the attributes when it creates a context, so they come first. It also makes the
    // new context current, which the version queries and the constructor's OpenGL calls rely on.
    SetContextAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // OpenGL 4.5 brings glClipControl and the named-object calls used throughout. Version 4.5
    // gives 45 and passes, 4.4 gives 44 and does not. No Device owns the context yet, so it has to
    // be deleted here.
    if (major * 10 + minor < 45) {
        SDL_GL_DeleteContext(context);
        return D3DERR_NOTAVAILABLE;
    }
    // From here on the device owns the context and deletes it in its destructor.
    Device* created = new Device(d3d, focusWindow, behaviorFlags, deviceWindow, window, context);
    {
        std::lock_guard<DeviceMutex> guard(created->mutex_);
        created->ApplyPresentation(pp);
    }
    *parameters = pp;
    *device = created;
    return D3D_OK;
}

// Must run with the context current. The calling thread becomes contextThread_, and enterGL
// refuses other threads from then on. The reference taken on the Direct3D object is given back as
// the destructor's last step.
Device::Device(Direct3D* d3d, HWND focusWindow, DWORD behaviorFlags, HWND deviceWindow, SDL_Window* window,
               SDL_GLContext context)
    : d3d_(d3d), focusWindow_(focusWindow), behaviorFlags_(behaviorFlags), deviceWindow_(deviceWindow),
      window_(window), context_(context), contextThread_(std::this_thread::get_id())
{
    d3d_->AddRef();
    // Direct3D's conventions for all drawing: clip-space y up maps to the first row in memory
    // (the top), and depth runs from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glCreateFramebuffers(1, &drawFramebuffer_);
    glCreateFramebuffers(1, &scratchRead_);
    glCreateFramebuffers(1, &scratchDraw_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    // Flat shading takes the first vertex's colour, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    ring_.create();
}

// tearingDown_ is set first: it makes enterGL and the delete-later methods return at once, so
// destructors that run from here neither use OpenGL nor queue names. The slots are emptied before
// the implicit surfaces are deleted because they still point to them.
Device::~Device()
{
    tearingDown_ = true;
    UnbindAll();
    UnbindDrawing();
    for (auto& entry : fvfDeclarations_)
        delete entry.second;
    delete backBuffer_;
    delete autoDepthStencil_;
    if (madeFullscreen_ && WindowAlive())
        SDL_SetWindowFullscreen(window_, 0);
    // The context is not shared, so deleting it frees every OpenGL object of the device.
    SDL_GL_DeleteContext(context_);
    d3d_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
        AddRef();
        *object = static_cast<IDirect3DDevice9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

// The compare-and-swap loop keeps the count from going below zero, so a surplus call returns 0 and
// changes nothing. Only the thread that takes it from 1 to 0 deletes the device. The result comes
// from the local copy, because members are gone by then.
ULONG Device::Release()
{
    ULONG current = refs_.load();
    do {
        if (current == 0)
            return 0;
    } while (!refs_.compare_exchange_weak(current, current - 1));
    if (current == 1)
        delete this;
    return current - 1;
}

// Expects the lock to be held and parameters that ValidateParameters has accepted, which is why
// the format lookups are dereferenced without a check. The slots are emptied first and
// RestoreDefaults fills them again, so no implicit surface is redefined while it is bound as a
// target.
void Device::ApplyPresentation(const D3DPRESENT_PARAMETERS& pp)
{
    pp_ = pp;
    UnbindAll();
    inScene_ = false;

    const FormatInfo& color = *FindFormat(pp.BackBufferFormat);
    int samples = 0;
    SampleCount(adapter(), color, pp.MultiSampleType, pp.MultiSampleQuality, &samples);
    const D3DSURFACE_DESC back = {pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                  pp.MultiSampleType, pp.MultiSampleQuality, pp.BackBufferWidth, pp.BackBufferHeight};
    const bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // The implicit surfaces keep their identity across resets, so pointers the application holds stay valid.
    if (backBuffer_)
        backBuffer_->redefine(back, color, samples, lockable);
    else
        backBuffer_ = new Surface(this, SurfaceKind::BackBuffer, back, color, samples, lockable);

    // A reset without an automatic depth buffer keeps an earlier autoDepthStencil_ but leaves it
    // unbound. A later reset that asks for one redefines the same object.
    if (pp.EnableAutoDepthStencil) {
        const FormatInfo& depth = *FindFormat(pp.AutoDepthStencilFormat);
        SampleCount(adapter(), depth, pp.MultiSampleType, pp.MultiSampleQuality, &samples);
        const D3DSURFACE_DESC desc = {pp.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                                      D3DPOOL_DEFAULT, pp.MultiSampleType, pp.MultiSampleQuality,
                                      pp.BackBufferWidth, pp.BackBufferHeight};
        if (autoDepthStencil_)
            autoDepthStencil_->redefine(desc, depth, samples, false);
        else
            autoDepthStencil_ = new Surface(this, SurfaceKind::AutoDepthStencil, desc, depth, samples, false);
    }
    RestoreDefaults();

    if (enterGL()) // swap-interval control is missing on some drivers; the pacer holds the rate then
        SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // SDL gives a negative index when it cannot tell the window's display, and display 0 then
    // stands in. If the mode cannot be read either, the pacer gets a rate of 0.
    pacer_.setRefreshRate(SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0);
    if (!(behaviorFlags_ & D3DCREATE_NOWINDOWCHANGES) && WindowAlive()) {
        // SDL's desktop full-screen flag contains this bit too, so the test covers both kinds.
        // madeFullscreen_ becomes true only when the device switched the window itself, so a
        // window that was already full screen is not taken out of it by a later windowed reset.
        const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (!pp.Windowed && !fullscreen) {
            // The desktop keeps its mode; Present scales the back buffer to the screen. The window covers its
            // display first: where no window manager carries out the full-screen request, SDL would take the
            // display's size for the window's while the window keeps its old place and size.
            SDL_Rect display{};
            const int index = SDL_GetWindowDisplayIndex(window_);
            if (index >= 0 && SDL_GetDisplayBounds(index, &display) == 0) {
                SDL_SetWindowPosition(window_, display.x, display.y);
                SDL_SetWindowSize(window_, display.w, display.h);
            }
            madeFullscreen_ = SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
        } else if (pp.Windowed && madeFullscreen_) {
            SDL_SetWindowFullscreen(window_, 0);
            madeFullscreen_ = false;
        }
    }
    // Input is read in back-buffer pixels wherever Present puts the picture.
    platform::SetPresentSize(deviceWindow_, static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight));
    dirty_ = kDirtyAll;
}

// Restores the state a new or reset device starts with. It fills only target 0 and the depth slot;
// the further targets have been emptied by UnbindAll in ApplyPresentation.
void Device::RestoreDefaults()
{
    state_.SetDefaults(pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.EnableAutoDepthStencil != FALSE);
    UnbindDrawing();
    dirty_ = kDirtyAll;
    Rebind(renderTargets_[0], backBuffer_);
    Rebind(depthStencil_, pp_.EnableAutoDepthStencil ? autoDepthStencil_ : nullptr);
}

// Gives null for a null pointer, for a foreign implementation of the interface and for a surface
// of another device. Callers test for null once and so refuse all three.
Surface* Device::SurfaceOf(IDirect3DSurface9* surface) const
{
    Surface* ours = dynamic_cast<Surface*>(surface);
    return ours && ours->device() == this ? ours : nullptr;
}

// The new surface is bound before the old one is unbound, and the slot is changed in between, so
// when unbinding gives up the old surface's last use the slot no longer points to it. Setting the
// same surface again changes no count and leaves the framebuffer as it is.
void Device::Rebind(Surface*& slot, Surface* surface)
{
    if (slot == surface)
        return;
    if (surface)
        surface->bind();
    Surface* old = slot;
    slot = surface;
    dirty_ |= kDirtyFramebuffer;
    if (old)
        old->unbind();
}

void Device::UnbindAll()
{
    for (Surface*& target : renderTargets_)
        Rebind(target, nullptr);
    Rebind(depthStencil_, nullptr);
}

// Looks the handle up again and only compares pointers. window_ may point to a window that has
// been destroyed, so it must not be passed to SDL before this test succeeds.
bool Device::WindowAlive() const { return platform::NativeWindow(deviceWindow_) == window_; }

// The gate for OpenGL work after creation. It fails on a foreign thread, after the window is gone,
// during teardown or when SDL cannot make the context current; callers then skip the work or
// return an error. It expects the lock to be held, since it empties the deletion lists.
bool Device::enterGL()
{
    if (tearingDown_ || std::this_thread::get_id() != contextThread_ || !WindowAlive())
        return false;
    // The window is compared as well as the context, because Reset can move the device to another
    // window while keeping its context.
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window_) {
        if (SDL_GL_MakeCurrent(window_, context_) != 0)
            return false;
    }
    FlushDeletions();
    return true;
}

// Needs the context current. Suppose texture 7 is remembered as bound, is deleted, and 7 is given
// to a new texture: the remembered name would match and the bind would be skipped. The records are
// therefore cleared along with the deletion.
void Device::FlushDeletions()
{
    // Deleted names may come back at once for new objects, which are then not bound yet.
    if (!deadTextures_.empty() || !deadBuffers_.empty())
        std::memset(boundTextures_, 0, sizeof boundTextures_);
    if (!deadBuffers_.empty())
        boundSource_ = DrawSource{};
    if (!deadTextures_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(deadTextures_.size()), deadTextures_.data());
        deadTextures_.clear();
    }
    if (!deadRenderbuffers_.empty()) {
        glDeleteRenderbuffers(static_cast<GLsizei>(deadRenderbuffers_.size()), deadRenderbuffers_.data());
        deadRenderbuffers_.clear();
    }
    if (!deadBuffers_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(deadBuffers_.size()), deadBuffers_.data());
        deadBuffers_.clear();
    }
    if (!deadVertexArrays_.empty()) {
        // OpenGL falls back to vertex array 0 when the bound one is deleted, so the remembered
        // name has to follow.
        for (GLuint array : deadVertexArrays_)
            if (array == boundVertexArray_)
                boundVertexArray_ = 0;
        glDeleteVertexArrays(static_cast<GLsizei>(deadVertexArrays_.size()), deadVertexArrays_.data());
        deadVertexArrays_.clear();
    }
}

// May be called from any thread. On the context's thread the enterGL call deletes the name at
// once; elsewhere it fails, its result is ignored, and the name waits for the next enterGL that
// succeeds. During teardown nothing is queued because the whole context is about to go. The three
// methods after it work the same way for their kinds of object.
void Device::deleteBufferLater(GLuint buffer)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (tearingDown_)
        return;
    deadBuffers_.push_back(buffer);
    enterGL();
}

void Device::deleteVertexArrayLater(GLuint vertexArray)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (tearingDown_)
        return;
    deadVertexArrays_.push_back(vertexArray);
    enterGL();
}

void Device::deleteTextureLater(GLuint texture)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (tearingDown_)
        return;
    deadTextures_.push_back(texture);
    enterGL();
}

void Device::deleteRenderbufferLater(GLuint renderbuffer)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (tearingDown_)
        return;
    deadRenderbuffers_.push_back(renderbuffer);
    enterGL();
}

// ---- Small queries ------------------------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() { return D3D_OK; }

UINT Device::GetAvailableTextureMem() { return static_cast<UINT>(adapter().textureMemory); }

HRESULT Device::EvictManagedResources() { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9)
{
    if (!ppD3D9)
        return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *ppD3D9 = d3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    FillCaps(adapter(), pCaps);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    if (iSwapChain != 0 || !pMode)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pMode = d3d_->CurrentMode();
    // Full screen does not change the desktop's mode, so the mode the application asked for is
    // reported instead. With a 640 by 480 back buffer on a 1920 by 1080 desktop the answer is 640
    // by 480. A refresh rate of 0 in the parameters leaves the desktop's rate.
    if (!pp_.Windowed) {
        pMode->Width = pp_.BackBufferWidth;
        pMode->Height = pp_.BackBufferHeight;
        if (pp_.FullScreen_RefreshRateInHz)
            pMode->RefreshRate = pp_.FullScreen_RefreshRateInHz;
    }
    return D3D_OK;
}

// Takes no lock because it reads only values set at construction, which Reset does not change.
HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    if (!pParameters)
        return D3DERR_INVALIDCALL;
    *pParameters = {0, D3DDEVTYPE_HAL, focusWindow_, behaviorFlags_};
    return D3D_OK;
}

UINT Device::GetNumberOfSwapChains() { return 1; }

// ---- Reset and Present ----------------------------------------------------------------------------

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    if (!pPresentationParameters)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    D3DPRESENT_PARAMETERS pp = *pPresentationParameters;
    // Falls back from the window named in the call to the focus window, and to the current device
    // window when neither is given.
    HWND window = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow_ ? focusWindow_ : deviceWindow_;
    SDL_Window* native = platform::NativeWindow(window);
    if (!native)
        return D3DERR_INVALIDCALL;
    // Validation comes before any change, so a refused reset leaves the window, the surfaces and
    // the stored state as they were.
    HRESULT hr = ValidateParameters(adapter(), pp, native);
    if (FAILED(hr))
        return hr;
    // The old window leaves full screen before it is forgotten, since madeFullscreen_ speaks only
    // for the window in window_. The device handle and the SDL window change together, because
    // WindowAlive compares the one with the other.
    if (native != window_) {
        if (madeFullscreen_ && WindowAlive())
            SDL_SetWindowFullscreen(window_, 0);
        madeFullscreen_ = false;
        deviceWindow_ = window;
        window_ = native;
    }
    ApplyPresentation(pp);
    *pPresentationParameters = pp;
    return D3D_OK;
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion)
{
    (void)pDirtyRegion;
    // Stays -1 when PresentFrame returns before the swap, through an error or a minimised window,
    // and the pacer is then not called.
    int64_t swapStart = -1;
    const HRESULT hr = PresentFrame(pSourceRect, pDestRect, hDestWindowOverride, &swapStart);
    // Slept outside the lock, so that the loading thread goes on meanwhile.
    if (swapStart >= 0 && pp_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE && FramePacing())
        pacer_.swapEnded(swapStart);
    return hr;
}

// Does the part of Present that needs the lock: checks the arguments, copies the back buffer to
// the window and swaps. It writes swapStart only just before the swap.
HRESULT Device::PresentFrame(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                             int64_t* swapStart)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Partial presentation is allowed only with the copy effect; the other swap effects show the
    // whole back buffer.
    if ((pSourceRect || pDestRect) && pp_.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (hDestWindowOverride && hDestWindowOverride != deviceWindow_)
        return D3DERR_INVALIDCALL;
    if (!enterGL())
        return D3DERR_INVALIDCALL;
    Surface* back = backBuffer_;
    back->ensureStorage();
    const RECT source = pSourceRect ? *pSourceRect : back->bounds();
    if (!Inside(source, back->bounds()))
        return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (pDestRect && (pDestRect->left >= pDestRect->right || pDestRect->top >= pDestRect->bottom))
        return D3DERR_INVALIDCALL;
    if (width <= 0 || height <= 0)
        return D3D_OK; // a minimised window shows nothing
    RECT dest = pDestRect ? *pDestRect : RECT{0, 0, width, height};
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (!pDestRect) {
        // A window of another size than the back buffer (full screen on a desktop of another mode, a window the
        // window manager resized) shows the whole picture in its shape, centred, as input reads it.
        const platform::PresentArea area = platform::PresentAreaOf(deviceWindow_, width, height);
        // The bars get black because the clear covers the whole window before the picture is drawn
        // into its area. A 640 by 480 picture kept in shape in a 1920 by 1080 window covers 1440
        // by 1080, with 240 pixels left over on each side. The colour mask is opened first since a
        // clear obeys it.
        if (area.width != width || area.height != height) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            dest = RECT{area.left, area.top, area.left + area.width, area.top + area.height};
        }
    }

    // ResolvedTexture attaches to scratchRead_ and detaches again. It runs as an argument, before
    // this attach, so its result is not lost.
    if (back->samples() > 0)
        glNamedFramebufferTexture(scratchRead_, GL_COLOR_ATTACHMENT0, ResolvedTexture(back), 0);
    else
        back->attach(scratchRead_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferReadBuffer(scratchRead_, GL_COLOR_ATTACHMENT0);
    // The window's rows run bottom to top: flip while copying so the first row shows at the top.
    const bool sameSize =
        source.right - source.left == dest.right - dest.left && source.bottom - source.top == dest.bottom - dest.top;
    // Top and bottom are swapped by measuring from the window's height: with a height of 600, a
    // destination from 100 to 500 is written from 500 down to 100. Equal sizes use nearest
    // filtering, so pixels are copied exactly and not blended.
    glBlitNamedFramebuffer(scratchRead_, 0, source.left, source.top, source.right, source.bottom, dest.left,
                           height - dest.top, dest.right, height - dest.bottom, GL_COLOR_BUFFER_BIT,
                           sameSize ? GL_NEAREST : GL_LINEAR);
    Detach(scratchRead_);
    // The picture is read before the swap, because the window's back buffer has no defined
    // contents afterwards.
    if (platform::PaintCaptureOn()) {
        std::vector<uint32_t> rows(static_cast<size_t>(width) * height), picture(rows.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        for (int y = 0; y < height; ++y) // GL rows run bottom-up
            std::memcpy(picture.data() + static_cast<size_t>(y) * width,
                        rows.data() + static_cast<size_t>(height - 1 - y) * width, static_cast<size_t>(width) * 4);
        platform::KeepPresentedPaint(deviceWindow_, width, height, std::move(picture));
    }
    // Another client may destroy the window after the check above: the swap's X error then marks
    // it lost (display_link.cpp) and the next pump destroys it, so nothing here depends on the swap.
    *swapStart = pacer_.swapStarted();
    SDL_GL_SwapWindow(window_);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    // The scissor test was switched off and the colour mask may have been opened, so the stored
    // values must be applied again before the next draw.
    dirty_ |= kDirtyClearState;
    return D3D_OK;
}

// ---- Surfaces -----------------------------------------------------------------------------------

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9** ppBackBuffer)
{
    if (!ppBackBuffer)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppBackBuffer = nullptr;
    // Every index below BackBufferCount gives the one real back buffer: with a count of 3, indices
    // 0, 1 and 2 return the same surface.
    if (iSwapChain != 0 || iBackBuffer >= pp_.BackBufferCount || Type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *ppBackBuffer = backBuffer_;
    return D3D_OK;
}

// Shared by the three public creation methods, which hold the lock and refuse shared handles. The
// output is set to null before the remaining checks, so a failed call leaves no stale pointer
// there.
HRESULT Device::CreateSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE type,
                              DWORD quality, D3DPOOL pool, bool lockable, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (!info || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    DWORD usage = 0;
    switch (kind) {
    case SurfaceKind::RenderTarget:
        if (!(info->flags & kFormatRenderTarget))
            return D3DERR_INVALIDCALL;
        usage = D3DUSAGE_RENDERTARGET;
        break;
    case SurfaceKind::DepthStencil:
        if (!(info->flags & kFormatDepth))
            return D3DERR_INVALIDCALL;
        usage = D3DUSAGE_DEPTHSTENCIL;
        break;
    case SurfaceKind::OffscreenPlain:
        // Plain surfaces need a colour format and may not be managed. Scratch is the highest valid
        // pool, so a larger value is not a pool at all.
        if (!(info->flags & kFormatColor) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH)
            return D3DERR_INVALIDCALL;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    const bool systemMemory = pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
    // Surfaces in system memory are not bound by the adapter's texture limit and get a fixed one
    // instead.
    const UINT maxSize = systemMemory ? 65536u : static_cast<UINT>(MaxSurfaceSize(adapter()));
    if (width > maxSize || height > maxSize)
        return D3DERR_INVALIDCALL;
    int samples = 0;
    // Multisampled pixels cannot be locked and have no system-memory form, so either combination
    // is refused.
    if (FAILED(SampleCount(adapter(), *info, type, quality, &samples)) || (samples && (lockable || systemMemory)))
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, type, quality, width, height};
    Surface* surface = new Surface(this, kind, desc, *info, samples, lockable);
    // System-memory surfaces get their bytes at creation, so running out of memory is reported
    // here and not at a later lock. Release disposes of the half-made surface.
    if (systemMemory && !surface->allocateCpu()) {
        surface->Release();
        return E_OUTOFMEMORY;
    }
    *out = surface;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                   DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                   HANDLE* pSharedHandle)
{
    if (pSharedHandle) // no resource sharing between devices or processes
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    return CreateSurface(SurfaceKind::RenderTarget, Width, Height, Format, MultiSample, MultisampleQuality,
                         D3DPOOL_DEFAULT, Lockable != FALSE, ppSurface);
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                          HANDLE* pSharedHandle)
{
    (void)Discard; // contents are always kept
    if (pSharedHandle)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // This call has no lockable argument as the render target's has: the format decides. An
    // unknown format gives false here and is then refused by CreateSurface.
    const FormatInfo* info = FindFormat(Format);
    const bool lockable = info && (info->flags & kFormatLockableDepth);
    return CreateSurface(SurfaceKind::DepthStencil, Width, Height, Format, MultiSample, MultisampleQuality,
                         D3DPOOL_DEFAULT, lockable, ppSurface);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    if (pSharedHandle)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    return CreateSurface(SurfaceKind::OffscreenPlain, Width, Height, Format, D3DMULTISAMPLE_NONE, 0, Pool, true,
                         ppSurface);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    Surface* source = SurfaceOf(pRenderTarget);
    Surface* dest = SurfaceOf(pDestSurface);
    // The source has to be a single-sampled render target and the destination an unlocked
    // system-memory surface. SurfaceOf has already turned null and foreign surfaces into null.
    if (!source || !dest || !source->isRenderTarget() || source->samples() > 0 ||
        dest->pool() != D3DPOOL_SYSTEMMEM || dest->locked())
        return D3DERR_INVALIDCALL;
    if (source->desc().Format != dest->desc().Format || source->desc().Width != dest->desc().Width ||
        source->desc().Height != dest->desc().Height)
        return D3DERR_INVALIDCALL;
    if (!enterGL())
        return D3DERR_INVALIDCALL;
    source->ensureStorage();
    // readPixels writes straight into the destination's bytes, so the buffer must have its full
    // size beforehand. It is allocated again only if the size does not match.
    if (dest->cpu().size() != dest->byteSize() && !dest->allocateCpu())
        return E_OUTOFMEMORY;
    source->readPixels(source->bounds(), dest->cpu().data(), dest->cpu().size());
    return D3D_OK;
}

// Resolves a multisampled colour surface into a single-sampled texture of the same size and
// format. The texture is kept and reused while size and format match, so the result holds only
// until the next call. The caller must have entered OpenGL and ensured the source's storage. Both
// scratch framebuffers are used and left empty.
GLuint Device::ResolvedTexture(Surface* source)
{
    const D3DSURFACE_DESC& desc = source->desc();
    const GLenum format = source->format().internalFormat;
    if (!resolveTexture_ || resolveWidth_ != desc.Width || resolveHeight_ != desc.Height || resolveFormat_ != format) {
        if (resolveTexture_)
            glDeleteTextures(1, &resolveTexture_);
        glCreateTextures(GL_TEXTURE_2D, 1, &resolveTexture_);
        // This storage cannot be resized, which is why a change of size or format replaces the
        // texture.
        glTextureStorage2D(resolveTexture_, 1, format, static_cast<GLsizei>(desc.Width),
                           static_cast<GLsizei>(desc.Height));
        resolveWidth_ = desc.Width;
        resolveHeight_ = desc.Height;
        resolveFormat_ = format;
    }
    source->attach(scratchRead_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferReadBuffer(scratchRead_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, resolveTexture_, 0);
    glNamedFramebufferDrawBuffer(scratchDraw_, GL_COLOR_ATTACHMENT0);
    // A blit obeys the scissor test, so a leftover rectangle would cut the resolve short.
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kDirtyClearState;
    const GLint w = static_cast<GLint>(desc.Width), h = static_cast<GLint>(desc.Height);
    glBlitNamedFramebuffer(scratchRead_, scratchDraw_, 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Detach(scratchRead_);
    Detach(scratchDraw_);
    return resolveTexture_;
}

// Expects checked rectangles and a current context; StretchRect provides both. Depth surfaces take
// their stencil along when the format has one.
void Device::Blit(Surface* source, const RECT& sourceRect, Surface* dest, const RECT& destRect, GLenum filter)
{
    source->ensureStorage();
    dest->ensureStorage();
    const bool depth = source->isDepthStencil();
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth)
        mask = GL_DEPTH_BUFFER_BIT | ((source->format().flags & kFormatStencil) ? GL_STENCIL_BUFFER_BIT : 0);
    // OpenGL resolves multisampled pixels only into the same rectangle of a single-sampled target.
    if (!depth && source->samples() > 0 && (!SameRect(sourceRect, destRect) || dest->samples() > 0))
        glNamedFramebufferTexture(scratchRead_, GL_COLOR_ATTACHMENT0, ResolvedTexture(source), 0);
    else
        source->attach(scratchRead_, GL_COLOR_ATTACHMENT0);
    // The destination is attached only after a possible resolve, because ResolvedTexture uses
    // scratchDraw_ too and detaches it at the end.
    dest->attach(scratchDraw_, GL_COLOR_ATTACHMENT0);
    // A depth copy has no colour image, so the colour read and draw buffers are switched off.
    glNamedFramebufferReadBuffer(scratchRead_, depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(scratchDraw_, depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kDirtyClearState;
    // OpenGL accepts depth and stencil blits only with nearest filtering, so the caller's filter
    // applies to colour alone.
    glBlitNamedFramebuffer(scratchRead_, scratchDraw_, sourceRect.left, sourceRect.top, sourceRect.right,
                           sourceRect.bottom, destRect.left, destRect.top, destRect.right, destRect.bottom, mask,
                           depth ? GL_NEAREST : filter);
    Detach(scratchRead_);
    Detach(scratchDraw_);
}

HRESULT Device::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                            IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    Surface* source = SurfaceOf(pSourceSurface);
    Surface* dest = SurfaceOf(pDestSurface);
    if (!source || !dest || source->inSystemMemory() || dest->inSystemMemory() || source->locked() || dest->locked())
        return D3DERR_INVALIDCALL;
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT && Filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const RECT sourceRect = pSourceRect ? *pSourceRect : source->bounds();
    const RECT destRect = pDestRect ? *pDestRect : dest->bounds();
    if (!Inside(sourceRect, source->bounds()) || !Inside(destRect, dest->bounds()))
        return D3DERR_INVALIDCALL;
    // A blit between overlapping areas of one image has no defined result. The test works on a
    // copy because Intersect changes its first argument. Side by side areas, such as columns 0..64
    // and 64..128, are allowed.
    if (source == dest) {
        RECT overlap = sourceRect;
        if (Intersect(overlap, destRect))
            return D3DERR_INVALIDCALL;
    }
    // A texture can only be a destination when it is a render target, as Windows drivers answer.
    if (dest->kind() == SurfaceKind::TextureLevel && !dest->isRenderTarget())
        return D3DERR_INVALIDCALL;
    if (source->isDepthStencil() || dest->isDepthStencil()) {
        // Depth-stencil copies are whole-surface, unscaled, between equal formats, outside a scene.
        if (!source->isDepthStencil() || !dest->isDepthStencil() || pSourceRect || pDestRect || inScene_ ||
            source->desc().Format != dest->desc().Format || source->desc().Width != dest->desc().Width ||
            source->desc().Height != dest->desc().Height || source->samples() != dest->samples() ||
            Filter == D3DTEXF_LINEAR)
            return D3DERR_INVALIDCALL;
    } else {
        if (!(source->format().flags & kFormatRenderTarget) || !(dest->format().flags & kFormatRenderTarget))
            return D3DERR_INVALIDCALL;
        // OpenGL cannot scale or convert into a multisampled target, so sample count, rectangle
        // and internal format must all agree. Single-sampled targets are free of this limit.
        if (dest->samples() > 0 && (source->samples() != dest->samples() || !SameRect(sourceRect, destRect) ||
                                    source->format().internalFormat != dest->format().internalFormat))
            return D3DERR_INVALIDCALL;
    }
    if (!enterGL())
        return D3DERR_INVALIDCALL;
    Blit(source, sourceRect, dest, destRect, Filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    return D3D_OK;
}

HRESULT Device::ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    Surface* surface = SurfaceOf(pSurface);
    if (!surface || surface->inSystemMemory() || surface->isDepthStencil() || surface->locked() ||
        !(surface->format().flags & kFormatRenderTarget))
        return D3DERR_INVALIDCALL;
    const RECT r = pRect ? *pRect : surface->bounds();
    if (!Inside(r, surface->bounds()))
        return D3DERR_INVALIDCALL;
    if (!enterGL())
        return D3DERR_INVALIDCALL;
    surface->ensureStorage();
    surface->attach(scratchDraw_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(scratchDraw_, GL_COLOR_ATTACHMENT0);
    // A clear cannot take a rectangle of its own; the scissor limits it to the requested area. The
    // colour mask is opened because a clear obeys it, and a mask left by the application would
    // keep channels from being filled.
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLfloat rgba[4];
    ColorToFloats(color, rgba);
    glClearNamedFramebufferfv(scratchDraw_, GL_COLOR, 0, rgba);
    Detach(scratchDraw_);
    dirty_ |= kDirtyClearState;
    return D3D_OK;
}

// Fills a surface's fresh storage with zeros, as new storage has undefined contents. The context
// must already be current. The scissor is switched off and all write masks are opened, since
// either would leave parts untouched.
void Device::clearNewStorage(Surface* surface)
{
    surface->attach(scratchDraw_, GL_COLOR_ATTACHMENT0);
    const bool depth = surface->isDepthStencil();
    glNamedFramebufferDrawBuffer(scratchDraw_, depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!depth)
        glClearNamedFramebufferfv(scratchDraw_, GL_COLOR, 0, zero);
    else if (surface->format().flags & kFormatStencil)
        glClearNamedFramebufferfi(scratchDraw_, GL_DEPTH_STENCIL, 0, 0.0f, 0);
    else
        glClearNamedFramebufferfv(scratchDraw_, GL_DEPTH, 0, zero);
    Detach(scratchDraw_);
    dirty_ |= kDirtyClearState;
}

// ---- Render targets -----------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    // The adapter may offer fewer draw buffers than kMaxRenderTargets. The std::max keeps index 0
    // usable even if it reports none.
    if (RenderTargetIndex >= kMaxRenderTargets ||
        RenderTargetIndex >= static_cast<DWORD>(std::max(1, adapter().maxDrawBuffers)))
        return D3DERR_INVALIDCALL;
    Surface* surface = nullptr;
    if (pRenderTarget) {
        surface = SurfaceOf(pRenderTarget);
        if (!surface || !surface->isRenderTarget())
            return D3DERR_INVALIDCALL;
    } else if (RenderTargetIndex == 0) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(renderTargets_[RenderTargetIndex], surface);
    // As in Direct3D, a new first target resets the viewport and the scissor rectangle to all of it.
    if (RenderTargetIndex == 0) {
        // This happens even when the same surface is set again and Rebind has done nothing. A 256
        // by 256 target gives a viewport and a scissor rectangle from 0 to 256 both ways, with
        // depth from 0 to 1.
        const D3DSURFACE_DESC& desc = surface->desc();
        state_.viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
        state_.scissorRect = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        dirty_ |= kDirtyViewport | kDirtyUniforms | kDirtyRenderState;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    if (!ppRenderTarget)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppRenderTarget = nullptr;
    if (RenderTargetIndex >= kMaxRenderTargets)
        return D3DERR_INVALIDCALL;
    Surface* target = renderTargets_[RenderTargetIndex];
    // An empty slot is reported as not found, with the output already null. A surface that is
    // found gets a reference the application has to release.
    if (!target)
        return D3DERR_NOTFOUND;
    target->AddRef();
    *ppRenderTarget = target;
    return D3D_OK;
}

// Null is allowed and means drawing without a depth buffer; Clear then refuses its depth and
// stencil flags.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    Surface* surface = nullptr;
    if (pNewZStencil) {
        surface = SurfaceOf(pNewZStencil);
        if (!surface || !surface->isDepthStencil())
            return D3DERR_INVALIDCALL;
    }
    Rebind(depthStencil_, surface);
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    if (!ppZStencilSurface)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *ppZStencilSurface = nullptr;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *ppZStencilSurface = depthStencil_;
    return D3D_OK;
}

bool Device::UpdateFramebuffer()
{
    // Storage comes first on every use: a surface unlocked on another thread may hold new pixels.
    for (Surface* target : renderTargets_)
        if (target)
            target->ensureStorage();
    if (depthStencil_)
        depthStencil_->ensureStorage();
    // Attachments are rebuilt only after a slot has changed. The completeness answer is kept in
    // framebufferComplete_, so later calls return it without asking the driver.
    if (dirty_ & kDirtyFramebuffer) {
        GLenum buffers[kMaxRenderTargets];
        for (DWORD i = 0; i < kMaxRenderTargets; ++i) {
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
            // Output i goes to attachment i, and an empty slot gets GL_NONE and loses its old
            // attachment. Clear depends on this, as it uses the slot number as the draw buffer
            // index.
            if (Surface* target = renderTargets_[i]) {
                target->attach(drawFramebuffer_, attachment);
                buffers[i] = attachment;
            } else {
                glNamedFramebufferTexture(drawFramebuffer_, attachment, 0, 0);
                buffers[i] = GL_NONE;
            }
        }
        glNamedFramebufferDrawBuffers(drawFramebuffer_, kMaxRenderTargets, buffers);
        // The old depth attachment is removed first, so that nothing of it stays when the slot is
        // now empty.
        glNamedFramebufferTexture(drawFramebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        if (depthStencil_)
            depthStencil_->attach(drawFramebuffer_, GL_COLOR_ATTACHMENT0);
        framebufferComplete_ =
            glCheckNamedFramebufferStatus(drawFramebuffer_, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        dirty_ &= ~kDirtyFramebuffer;
    }
    // Bound on every call, even without changes, since other code binds framebuffers too.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    return framebufferComplete_;
}

// ---- Frame --------------------------------------------------------------------------------------

HRESULT Device::BeginScene()
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Scenes do not nest: a second begin fails and leaves the open scene as it is. Besides
    // checking the pairs, the flag makes StretchRect refuse depth copies inside a scene.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        return D3DERR_INVALIDCALL;
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
        return D3DERR_INVALIDCALL;
    // Asking to clear stencil bits the format does not have is an error and not silently ignored,
    // so the whole call fails before anything is cleared.
    const bool hasStencil = depthStencil_ && (depthStencil_->format().flags & kFormatStencil);
    if ((Flags & D3DCLEAR_STENCIL) && !hasStencil)
        return D3DERR_INVALIDCALL;
    if (!enterGL())
        return D3DERR_INVALIDCALL;

    // Direct3D clears only inside the viewport (and the scissor rectangle while that test is on).
    const D3DVIEWPORT9& vp = state_.viewport;
    // The sums are made in 64 bits and then limited to the range of LONG. In 32 bits, X =
    // 0xFFFFFFFF with a width of 2 would wrap round to a right edge of 1.
    const auto clampCoord = [](uint64_t v) { return static_cast<LONG>(std::min<uint64_t>(v, 0x7FFFFFFF)); };
    RECT area = {clampCoord(vp.X), clampCoord(vp.Y), clampCoord(uint64_t{vp.X} + vp.Width),
                 clampCoord(uint64_t{vp.Y} + vp.Height)};
    // An empty area counts as success with nothing cleared. Both tests shrink the same rectangle,
    // so area ends up as the part common to viewport, first target and scissor.
    if (!Intersect(area, renderTargets_[0]->bounds()))
        return D3D_OK;
    if (state_.renderStates[D3DRS_SCISSORTESTENABLE] && !Intersect(area, state_.scissorRect))
        return D3D_OK;

    // Surfaces OpenGL cannot combine (mixed sample counts) are refused as Direct3D refuses them.
    if (!UpdateFramebuffer())
        return D3DERR_INVALIDCALL;
    // OpenGL clears obey the scissor test and the write masks, while a Direct3D clear ignores the
    // masks. They are opened here and marked, so that the stored values come back for the next
    // draw.
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    dirty_ |= kDirtyClearState;
    GLfloat rgba[4];
    ColorToFloats(Color, rgba);
    // Depth is kept within 0 to 1. The order of the arguments also turns a Z that is not a number
    // into 0, because std::max returns its first argument when the comparison fails.
    const GLfloat depth = std::min(1.0f, std::max(0.0f, Z));
    const GLint stencil = static_cast<GLint>(Stencil & 0xFF);
    // As Windows drivers do: without an array the whole area is cleared whatever the count, and an
    // array with a count of 0 clears nothing.
    const bool useRects = pRects != nullptr;
    const DWORD count = useRects ? Count : 1;
    for (DWORD i = 0; i < count; ++i) {
        // Each rectangle starts again from the full area. Intersect shrinks its first argument, so
        // working on area itself would narrow it for the rectangles that follow.
        RECT r = area;
        if (useRects && !Intersect(r, RECT{pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2}))
            continue;
        // Rows in memory run top to bottom, so the rectangle needs no flip.
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (Flags & D3DCLEAR_TARGET) {
            for (DWORD t = 0; t < kMaxRenderTargets; ++t)
                if (renderTargets_[t])
                    glClearNamedFramebufferfv(drawFramebuffer_, GL_COLOR, static_cast<GLint>(t), rgba);
        }
        // Both values go in one call when both are asked for, so the driver can write the combined
        // buffer at once.
        if ((Flags & D3DCLEAR_ZBUFFER) && (Flags & D3DCLEAR_STENCIL))
            glClearNamedFramebufferfi(drawFramebuffer_, GL_DEPTH_STENCIL, 0, depth, stencil);
        else if (Flags & D3DCLEAR_ZBUFFER)
            glClearNamedFramebufferfv(drawFramebuffer_, GL_DEPTH, 0, &depth);
        else if (Flags & D3DCLEAR_STENCIL)
            glClearNamedFramebufferiv(drawFramebuffer_, GL_STENCIL, 0, &stencil);
    }
    return D3D_OK;
}

// ---- Stored state -------------------------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    // Unknown transforms give a negative slot and are refused. This check needs no lock, because
    // it reads nothing of the device.
    const int slot = TransformSlot(State);
    if (slot < 0 || !pMatrix)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    state_.transforms[slot] = *pMatrix;
    dirty_ |= kDirtyTransforms;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    const int slot = TransformSlot(State);
    if (slot < 0 || !pMatrix)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pMatrix = state_.transforms[slot];
    return D3D_OK;
}

// The given matrix multiplies the current one from the left: new = M x current.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    const int slot = TransformSlot(State);
    if (slot < 0 || !pMatrix)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    Multiply(*pMatrix, state_.transforms[slot], state_.transforms[slot]);
    dirty_ |= kDirtyTransforms;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Stored as given, even when it reaches beyond the target; Clear cuts it to the target's
    // bounds itself. The uniforms are marked too, not just the viewport.
    state_.viewport = *pViewport;
    dirty_ |= kDirtyViewport | kDirtyUniforms;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pViewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    state_.material = *pMaterial;
    dirty_ |= kDirtyUniforms;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pMaterial = state_.material;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if (static_cast<DWORD>(State) >= kRenderStateCount)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Setting an unchanged value marks nothing, which spares applications that repeat their states
    // from causing program and state updates.
    if (state_.renderStates[State] == Value)
        return D3D_OK;
    state_.renderStates[State] = Value;
    // Sorts the state by what has to be redone. States that choose a program variant mark the
    // program; values fed to a program, such as the alpha reference, mark only the uniforms, which
    // leaves the program choice alone. The rest are taken for plain OpenGL state.
    switch (State) {
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SPECULARENABLE:
        dirty_ |= kDirtyProgram;
        break;
    case D3DRS_SHADEMODE: // the programs' interpolation and the shade model of translated shaders
        dirty_ |= kDirtyProgram | kDirtyRenderState;
        break;
    case D3DRS_DEPTHBIAS: // the programs add it; the slope-scaled part stays OpenGL's polygon offset
        dirty_ |= kDirtyProgram | kDirtyUniforms;
        break;
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_ALPHAREF:
        dirty_ |= kDirtyUniforms;
        break;
    default:
        dirty_ |= kDirtyRenderState;
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (static_cast<DWORD>(State) >= kRenderStateCount || !pValue)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pValue = state_.renderStates[State];
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (Stage >= kTextureStageCount || static_cast<DWORD>(Type) >= kTextureStageStateCount || !pValue)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pValue = state_.stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= kTextureStageCount || static_cast<DWORD>(Type) >= kTextureStageStateCount)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (state_.stageStates[Stage][Type] == Value)
        return D3D_OK;
    state_.stageStates[Stage][Type] = Value;
    // The stage constant is only a value the program reads, so it needs new uniforms. Other stage
    // states are taken to change the program itself.
    dirty_ |= Type == D3DTSS_CONSTANT ? kDirtyUniforms : kDirtyProgram;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    // Sampler numbers are mapped to slots first, and the slot, not the number, indexes the stored
    // states and the mask.
    const int slot = SamplerSlot(Sampler);
    if (slot < 0 || static_cast<DWORD>(Type) >= kSamplerStateCount || !pValue)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pValue = state_.samplerStates[slot][Type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    const int slot = SamplerSlot(Sampler);
    if (slot < 0 || static_cast<DWORD>(Type) >= kSamplerStateCount)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    if (state_.samplerStates[slot][Type] == Value)
        return D3D_OK;
    state_.samplerStates[slot][Type] = Value;
    // Samplers have their own mask with one bit per slot, so changing slot 3 sets bit 3 and leaves
    // the other samplers and dirty_ alone.
    staleSamplers_ |= 1u << slot;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* pRect)
{
    if (!pRect)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    // Kept even while the scissor test is off. The rectangle takes effect once the test is
    // enabled, and setting a new first render target overwrites it.
    state_.scissorRect = *pRect;
    dirty_ |= kDirtyRenderState;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* pRect)
{
    if (!pRect)
        return D3DERR_INVALIDCALL;
    std::lock_guard<DeviceMutex> guard(mutex_);
    *pRect = state_.scissorRect;
    return D3D_OK;
}

} // namespace d3d9
