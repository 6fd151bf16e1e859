// IDirect3DDevice9 over an OpenGL context on the device window: state block, bindings, frame and surfaces.
#pragma once

#include "d3d9/adapter.h"
#include "d3d9/buffer.h"
#include "d3d9/declaration.h"
#include "d3d9/fixedfunction.h"
#include "d3d9/shader.h"
#include "d3d9/gl.h"
#include "d3d9/lock.h"
#include "d3d9/pacing.h"
#include "d3d9/state.h"
#include "d3d9/surface.h"
#include "d3d9/texture.h"

#include <array>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace d3d9 {

// Every method takes the device's lock, so the device behaves as if made with D3DCREATE_MULTITHREADED.
// OpenGL is only used on the thread that created the device (the context's thread); other threads
// may create, lock and release resources, whose OpenGL side is made, filled or deleted there later.
class Device final : public IDirect3DDevice9 {
public:
    static HRESULT Create(Direct3D* d3d, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice9** device);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;

    // ---- For the layer's resources ----
    DeviceMutex& mutex() { return mutex_; }
    const AdapterInfo& adapter() const { return d3d_->adapter(); }
    // On the context's thread with the device window alive: makes the context current and deletes
    // what other threads released. False elsewhere, and the caller must not touch OpenGL.
    bool enterGL();
    void deleteTextureLater(GLuint texture);
    void deleteRenderbufferLater(GLuint renderbuffer);
    void deleteBufferLater(GLuint buffer);
    void deleteVertexArrayLater(GLuint vertexArray);
    // How many fixed-function programs have been built (one per state combination drawn with).
    size_t fixedProgramCount() const { return fixedPrograms_.size(); }
    // Fills new multisampled storage with zeros (textures are cleared by the surface itself).
    void clearNewStorage(Surface* surface);

    // Device state that OpenGL does not have yet. Clear, ColorFill, StretchRect and Present change
    // OpenGL state behind the device's back and mark it too; the next draw re-applies it.
    enum DirtyFlags : uint32_t {
        kDirtyFramebuffer = 1u << 0, // draw framebuffer attachments differ from the bound surfaces
        kDirtyClearState = 1u << 1,  // scissor test and rectangle, colour/depth/stencil write masks
        kDirtyRenderState = 1u << 2, // depth, stencil, blending, culling, fill, bias, scissor, masks
        kDirtyViewport = 1u << 3,
        kDirtyProgram = 1u << 4,    // the fixed-function key may differ
        kDirtyUniforms = 1u << 5,   // material, colours, fog and alpha values, viewport sizes
        kDirtyTransforms = 1u << 6, // world, view or projection
        kDirtySamplers = 1u << 7,
        kDirtyStreams = 1u << 8, // vertex layout, stream or index bindings
        kDirtyAll = ~0u,
    };

private:
    Device(Direct3D* d3d, HWND focusWindow, DWORD behaviorFlags, HWND deviceWindow, SDL_Window* window,
           SDL_GLContext context);
    ~Device();

    // Checks and completes presentation parameters as Direct3D does (zero sizes from the window,
    // unknown format, back-buffer count), writing the completed values back.
    HRESULT Validate(D3DPRESENT_PARAMETERS& pp, SDL_Window* window) const;
    // Sizes the implicit surfaces for the parameters, returns the state to its defaults and applies
    // the presentation interval and the windowed or fullscreen state.
    void ApplyPresentation(const D3DPRESENT_PARAMETERS& pp);
    // Present's work under the device lock; *swapStart is set when the window was swapped.
    HRESULT PresentFrame(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, int64_t* swapStart);
    void RestoreDefaults();
    Surface* SurfaceOf(IDirect3DSurface9* surface) const;
    void Rebind(Surface*& slot, Surface* surface);
    void UnbindAll();
    bool WindowAlive() const;
    // Makes bound surfaces' storage, attaches them and binds the draw framebuffer; false when incomplete.
    bool UpdateFramebuffer();
    void FlushDeletions();
    // Copies between surfaces with OpenGL's blit; rectangles are already checked. Multisampled sources
    // that cannot be resolved in one step go through a single-sampled copy.
    void Blit(Surface* source, const RECT& sourceRect, Surface* dest, const RECT& destRect, GLenum filter);
    GLuint ResolvedTexture(Surface* source);
    HRESULT CreateSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE type,
                          DWORD quality, D3DPOOL pool, bool lockable, IDirect3DSurface9** out);

    // ---- Drawing (draw.cpp) ----
    struct StreamBinding {
        VertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    // Where a draw's vertices and indices come from in OpenGL.
    struct DrawSource {
        GLuint buffers[kMaxStreams] = {};
        GLintptr offsets[kMaxStreams] = {};
        GLsizei strides[kMaxStreams] = {};
        GLuint indexBuffer = 0;
        GLintptr indexOffset = 0;  // where the indices start in indexBuffer
        uint32_t ringQuarters = 0; // the streaming ring's quarters the draw reads
    };
    // Brings OpenGL up to the device state for a draw from the given source; false when nothing may be
    // drawn (another thread, incomplete framebuffer, no layout, a program that failed).
    bool PrepareDraw(const DrawSource& source);
    // Stream and index bindings of the device as a draw source; false when a stream the layout reads is unset.
    // The vertices a draw reads, [first, first + count) counted from each stream's offset; count 0: unknown.
    bool BoundSource(DrawSource& source, bool indexed, int64_t firstVertex = 0, int64_t vertexCount = 0);
    void ApplyRenderStates();
    void ApplyViewport();
    bool ApplyProgram();
    // The shader pair's program with its epilogue, when both shaders are set (else fixed function).
    bool ApplyShaderProgram();
    void UploadShaderConstants();
    void ApplyTextures();
    void UpdateUniforms();
    GLuint SamplerFor(DWORD stage);
    VertexDeclaration* FvfDeclaration(DWORD fvf);
    void UnbindDrawing();
    // Copies user-memory vertices or indices into the streaming ring for a draw from source; their offset
    // in the ring, or -1 when too big.
    GLintptr Stream(const void* data, size_t bytes, DrawSource& source);
    // After each draw: the ring's quarters it reads must be fenced before the ring comes round.
    void Drawn(const DrawSource& source);

    DeviceMutex mutex_;
    std::atomic<ULONG> refs_{1};
    Direct3D* const d3d_;
    const HWND focusWindow_;
    const DWORD behaviorFlags_;
    HWND deviceWindow_;
    SDL_Window* window_;
    SDL_GLContext context_;
    const std::thread::id contextThread_;
    bool tearingDown_ = false;
    bool madeFullscreen_ = false;

    D3DPRESENT_PARAMETERS pp_{};
    // Paces presents with an interval to the display's refresh where the swap does not wait for it.
    FramePacer pacer_;
    DeviceState state_{};
    bool inScene_ = false;

    Surface* backBuffer_ = nullptr;
    Surface* autoDepthStencil_ = nullptr;
    Surface* renderTargets_[kMaxRenderTargets] = {};
    Surface* depthStencil_ = nullptr;

    GLuint drawFramebuffer_ = 0;
    GLuint scratchRead_ = 0;
    GLuint scratchDraw_ = 0;
    GLuint resolveTexture_ = 0;
    UINT resolveWidth_ = 0, resolveHeight_ = 0;
    GLenum resolveFormat_ = 0;
    uint32_t dirty_ = kDirtyAll;
    bool framebufferComplete_ = false;

    std::vector<GLuint> deadTextures_;
    std::vector<GLuint> deadRenderbuffers_;
    std::vector<GLuint> deadBuffers_;
    std::vector<GLuint> deadVertexArrays_;

    // Drawing bindings; each holds a binding on its object.
    TextureBase* textures_[kSamplerCount] = {};
    // What the application passed for each bound texture: a repeat needs no cast.
    IDirect3DBaseTexture9* textureInterfaces_[kSamplerCount] = {};
    std::vector<float> packedFloats_;
    std::vector<int> packedInts_;
    StreamBinding streams_[kMaxStreams];
    IndexBuffer* indices_ = nullptr;
    VertexDeclaration* declaration_ = nullptr; // the set declaration, or the one made for fvf_
    DWORD fvf_ = 0;
    std::unordered_map<DWORD, VertexDeclaration*> fvfDeclarations_; // implicit, device-owned

    // What OpenGL has, so that unchanged state is not sent again.
    FixedFunctionCache fixedPrograms_;
    FixedProgram* program_ = nullptr;
    GLuint boundProgram_ = 0;
    BYTE programTextureDims_[kFixedStages] = {};
    float uniforms_[kUniformCount][4] = {};
    uint64_t uniformVersion_ = 1;
    uint64_t fragmentUniformVersion_ = 1; // of the slots from kUniformFragmentFirst on
    GLuint boundTextures_[kPixelSamplerCount] = {};
    GLuint boundSamplers_[kPixelSamplerCount] = {};
    uint32_t staleSamplers_ = ~0u; // bit per stage whose sampler states changed since its sampler was chosen

    // Shaders and their constant registers; a pixel shader with no vertex shader draws with the
    // fixed-function pipeline, a vertex shader with no pixel shader feeds the fixed-function texture stages.
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    float vsFloat_[kVertexFloatConstants][4] = {};
    int vsInt_[kIntConstants][4] = {};
    BOOL vsBool_[kBoolConstants] = {};
    float psFloat_[kPixelFloatConstants][4] = {};
    int psInt_[kIntConstants][4] = {};
    BOOL psBool_[kBoolConstants] = {};
    uint64_t vsConstantsVersion_ = 1, psConstantsVersion_ = 1;
    std::map<std::tuple<uint64_t, uint64_t, ShaderEpilogue>, ShaderProgram> shaderPrograms_;
    // Vertex shaders with the texture stages, by shader, epilogue and the stages' key bytes.
    struct StageProgramLess {
        bool operator()(const std::tuple<uint64_t, ShaderEpilogue, FixedFunctionKey>& a,
                        const std::tuple<uint64_t, ShaderEpilogue, FixedFunctionKey>& b) const
        {
            if (std::get<0>(a) != std::get<0>(b))
                return std::get<0>(a) < std::get<0>(b);
            if (std::get<1>(a).bits() != std::get<1>(b).bits())
                return std::get<1>(a) < std::get<1>(b);
            return std::memcmp(&std::get<2>(a), &std::get<2>(b), sizeof(FixedFunctionKey)) < 0;
        }
    };
    // Keyed by the stages' key itself: a lookup on every draw allocates nothing.
    std::map<std::tuple<uint64_t, ShaderEpilogue, FixedFunctionKey>, ShaderProgram, StageProgramLess> stageShaderPrograms_;
    ShaderProgram* shaderProgram_ = nullptr; // the program of the draw being prepared, null for fixed function
    std::map<std::array<DWORD, 10>, GLuint> samplers_;
    GLuint boundVertexArray_ = 0;
    DrawSource boundSource_;

    // Fresh regions for user-memory draws and for buffers rewritten between draws.
    StreamRing ring_;
};

} // namespace d3d9
