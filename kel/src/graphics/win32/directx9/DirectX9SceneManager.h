// The Direct3D 9 renderer: device life cycle, frame, render states, matrices, drawing and the benchmarks.
#pragma once

#include "graphics/MatrixStack.h"
#include "graphics/Renderer.h"

namespace kel {

class DirectX9SceneManager : public Renderer {
public:
    explicit DirectX9SceneManager(DeviceManager* deviceManager);
    ~DirectX9SceneManager() override;

    IDirect3DDevice9* getDevice() override;
    void beginFrame(int unused) override;
    void endOffscreenPass() override;
    void beginScene() override;
    void clear() override;
    void clearTarget() override;
    void clearDepth() override;
    void present() override;
    void renderParticles() override;
    void drawFullscreenQuad(float width, float height) override;
    void begin2DYUp(int width, int height, float nearZ, float farZ) override;
    void begin2D(int width, int height, float nearZ, float farZ) override;
    void end2D() override;
    void drawUserTriangleList(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                              uint32_t stride) override;
    void drawUserTriangleStrip(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                               uint32_t stride) override;
    bool createVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, uint32_t pool, void** buffer,
                            uint32_t unused) override;
    bool createIndexBuffer(uint32_t length, uint32_t usage, uint32_t indexFormat, uint32_t pool, void** buffer,
                           uint32_t unused) override;
    bool isD3D9Ex() override;
    bool shadersEnabled() override;
    VertexFormat* newVertexFormat() override;
    VertexBatch* newVertexBatch() override;
    bool createDirect3D() override;
    bool onApplicationInit() override;
    void releaseDevice() override;
    void drawFrame() override;
    void resetDevice() override;
    void setFog(float start, float end, uint32_t argb) override;
    void getViewport(uint32_t out[4]) override;
    void setViewport(uint32_t y, uint32_t x, uint32_t width, uint32_t height) override;
    void getMatrix(int kind, Matrix4f* out) override;
    Texture* getOffscreenTarget() override;
    void pushMatrix() override;
    void popMatrix() override;
    void translate(Vector3f offset) override;
    void translate(float x, float y, float z) override;
    void loadIdentity() override;
    void scale(float x, float y, float z) override;
    void rotate(float degrees, float axisX, float axisY, float axisZ) override;
    void setMatrix(int kind, const Matrix4f* matrix) override;
    void multiplyMatrix(int kind, const Matrix4f* matrix) override;
    void setRenderState(int code, uint32_t value) override;
    void setSamplerAddress(int code, uint32_t addressMode, uint32_t stage) override;
    uint32_t getRenderState(int code) override;
    void setMaterialColor(uint32_t colour) override;
    void readBackBufferPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out) override;
    void unproject(const Vector3f* screenPoint, Vector3f* out) override;
    void project(const Vector3f* point, Vector3f* out, const Matrix4f* world, const Matrix4f* view,
                 const Matrix4f* projection) override;
    void drawBillboard(const Vector3f* centre, const Matrix4f* view, float size) override;
    void drawQuad(float halfWidth, float halfHeight) override;
    void drawBox(float halfX, float halfY, float halfZ, uint32_t unused) override;
    const char* getAdapterDescription() override;
    void saveScreenshot(const char* fileName) override;
    void reserved2(uint32_t, uint32_t) override;
    uint32_t getEmitterCount() override;
    uint32_t getActiveEmitterCount() override;
    void setRenderTarget(Texture* texture) override;
    void resetRenderTarget() override;
    void setScissor(float left, float top, float right, float bottom) override;
    void getScissor(float out[4]) override;
    void applyCamera(Camera* camera) override;
    float gpuTest(void (*progress)()) override;
    float cpuTest() override;
    float ramTest() override;
    uint32_t getMultiSampleType() override;
    uint32_t getMultiSampleQuality() override;
    void applyLights(Lights* lights) override;

    // The multisample type to ask the device for: four samples where the device rasterises in hardware; none on a
    // software rasteriser, where it costs about half of every frame, unless the player asked for it.
    static D3DMULTISAMPLE_TYPE multiSampleTypeFor(const D3DCAPS9& caps, bool playerAsked);
    // What gpuTest answers when it cannot run: no benchmark threshold lies above it, so the GPU scores 0.
    static constexpr float kBenchmarkFailed = 3.402823466e+38f;
    // Frames of each of gpuTest's five passes; tests shorten it.
    int gpuTestFrames = 300;
    // Wall-time limit of one pass of each benchmark, in milliseconds of the performance counter: a pass that
    // reaches it stops and counts as its whole work at the pace it had, so that a software renderer does not hold
    // the first start for a minute (the five passes of the three tests take about 3.5 s, a frame or a piece more at each pass's end).
    uint32_t cpuTestPassMs = 40;
    uint32_t ramTestPassMs = 80;
    uint32_t gpuTestPassMs = 560;

    const D3DPRESENT_PARAMETERS& presentParameters() const { return presentParameters_; }
    bool inScene() const { return inScene_; }

protected:
    // The multisample type asked for at device creation (multiSampleTypeFor with the player's choice).
    virtual D3DMULTISAMPLE_TYPE multiSampleTypeWanted(const D3DCAPS9& caps);
    // The device's Present and TestCooperativeLevel, apart so that tests can script a lost device.
    virtual HRESULT presentDevice();
    virtual HRESULT testCooperativeLevel();

    void placeWindow(HWND window, int width, int height);
    void applyDefaultRenderStates();
    bool createResolvedTarget();
    void recoverLostDevice();
    void drainMessages();
    // Seams of the geometry queue, which arrives with its own class; until then nothing is queued.
    void clearGeometryQueueFlushing();
    void flushGeometryQueue();
    // Logs that an operation's Direct3D side is not available in this build.
    void notAvailable(const char* operation);
    // The device's world := the stack's top; an empty stack leaves the device alone.
    void applyWorld();
    Viewport deviceViewport();
    Matrix4f deviceMatrix(D3DTRANSFORMSTATETYPE type);

    MatrixStack matrixStack_;

    bool extended_ = false;
    IDirect3D9Ex* direct3DEx_ = nullptr;
    IDirect3D9* direct3D_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DDevice9Ex* deviceEx_ = nullptr;
    uint32_t multiSampleType_ = 0;
    DWORD multiSampleQuality_ = 0;
    bool inScene_ = false;
    // drawFrame calls under way: above 0, a further call is a frame nested inside the caller's.
    int frameDepth_ = 0;
    bool shaderSupport_ = false;
    D3DPRESENT_PARAMETERS presentParameters_;
    uint32_t renderStates_[RS_COUNT] = {};
    IDirect3DSurface9* savedColourSurface_ = nullptr;
    IDirect3DSurface9* savedDepthSurface_ = nullptr;
    IDirect3DSurface9* targetColourSurface_ = nullptr;
    IDirect3DSurface9* targetDepthSurface_ = nullptr;
    IDirect3DSurface9* resolvedTarget_ = nullptr;
    IDirect3DSurface9* readBackSurface_ = nullptr;
};

} // namespace kel
