// The renderer interface every drawing goes through, its render-state codes and the video-memory registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"
#include "d3d9/d3d9.h"

namespace kel {

class Camera;
class Cylinder;
class GeometryQueue;
class Shader;
class Sphere;
class StaticGeometry;
class DeviceManager;
class Lights;
class Texture;
class VertexBatch;
class VertexFormat;

enum RendererType : int32_t {
    RENDERER_OTHER = 1, // an interface this program does not provide: no renderer object exists
    RENDERER_DIRECTX9 = 2,
};

// The engine's render-state codes; a code is on only when its value is exactly 1.
enum RenderState : int32_t {
    RS_PARTICLES = 9,
    RS_ALPHA_BLEND = 10,
    RS_DEPTH_TEST = 11,
    RS_DEPTH_WRITE = 12,
    RS_TEXTURING = 13,
    RS_LIGHTING = 14,
    RS_FOG = 15,
    RS_BLEND_OP = 16,
    RS_DEPTH_BIAS = 17,
    RS_SLOPE_SCALE_DEPTH_BIAS = 18,
    RS_TEXTURE_STAGE0 = 19,
    RS_LIT_MATERIAL_COLOURS = 20,
    RS_ALPHA_TEST = 21,
    RS_ALPHA_REF = 22,
    RS_SCISSOR_TEST = 23,
    RS_ADDRESS_U = 24,
    RS_ADDRESS_V = 25,
    RS_ADDRESS_W = 26,
    RS_CULL_CW = 27,
    RS_CULL_CCW = 28,
    RS_CULL_NONE = 29,
    RS_ADD_TEXTURE_FACTOR = 30,
    RS_COUNT = 31, // stored values exist for codes 0 to 30
};

// First argument of setMatrix, multiplyMatrix and getMatrix.
enum MatrixKind : int32_t {
    MATRIX_PROJECTION = 0,
    MATRIX_VIEW = 1,
    MATRIX_WORLD = 2,
};

// The texture type whose memory a device reset destroys.
constexpr int kTextureTypeRenderTarget = 4;

// One process-wide list of textures; render targets give their memory back before a device reset and
// make it again after it. The registry reaches textures only through the operations the texture
// module installs, so that it needs nothing of the texture class itself.
class VideoMemory {
public:
    struct TextureOperations {
        int (*type)(Texture*);
        void (*releaseVideoMemory)(Texture*);
        void (*restoreVideoMemory)(Texture*);
    };
    static void setTextureOperations(const TextureOperations& operations);
    static TextureOperations textureOperations();

    static void add(Texture* texture);
    // Removes every entry of the texture.
    static void remove(Texture* texture);
    static const std::vector<Texture*>& textures();

    // For each listed render-target texture, in list order; the list may change during a call.
    static void releaseAll();
    static void restoreAll();
};

class SceneGraph : public VideoMemory {};

// The four corners of a width × height rectangle about the centre that faces the camera of the view:
// right-up, left-up, right-down, left-down.
void ComputeBillboardQuad(const Vector3f* centre, const Matrix4f* view, Vector3f out[4], float width, float height);

// The abstract renderer: 73 virtual operations in slot order; DirectX9SceneManager is the only one.
class Renderer : public SceneGraph {
public:
    Renderer(DeviceManager* deviceManager, int32_t type);
    virtual ~Renderer();

    virtual IDirect3DDevice9* getDevice() = 0;
    virtual void beginFrame(int unused) = 0;
    virtual void endOffscreenPass() = 0;
    virtual void beginScene() = 0;
    virtual void clear() = 0;
    virtual void clearTarget() = 0;
    virtual void clearDepth() = 0;
    virtual void present() = 0;
    virtual void renderParticles() = 0;
    virtual void drawFullscreenQuad(float width, float height) = 0;
    virtual void begin2DYUp(int width, int height, float nearZ, float farZ) = 0;
    virtual void begin2D(int width, int height, float nearZ, float farZ) = 0;
    virtual void end2D() = 0;
    virtual void drawUserTriangleList(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                                      uint32_t stride) = 0;
    virtual void drawUserTriangleStrip(uint32_t vertexFormat, const void* vertices, uint32_t triangleCount,
                                       uint32_t stride) = 0;
    virtual void setState(int code, float value);
    virtual void setState(int code, uint32_t value);
    virtual void setClearColor(uint32_t argb);
    virtual void setCamera(Camera* camera);
    virtual void setLights(Lights* lights);
    // The buffer comes back as the renderer's own buffer object (IDirect3DVertexBuffer9* for Direct3D 9).
    virtual bool createVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, uint32_t pool,
                                    void** buffer, uint32_t unused) = 0;
    virtual bool createIndexBuffer(uint32_t length, uint32_t usage, uint32_t indexFormat, uint32_t pool,
                                   void** buffer, uint32_t unused) = 0;
    virtual bool isD3D9Ex() = 0;
    virtual bool shadersEnabled() = 0;
    virtual VertexFormat* newVertexFormat() = 0;
    virtual VertexBatch* newVertexBatch() = 0;
    virtual bool createDirect3D() = 0;
    virtual bool onApplicationInit() = 0;
    virtual void releaseDevice() = 0;
    virtual void drawFrame() = 0;
    virtual void reserved1(uint32_t, uint32_t);
    virtual void resetDevice() = 0;
    virtual void setFog(float start, float end, uint32_t argb) = 0;
    virtual void getViewport(uint32_t out[4]) = 0;
    // Note the order: the top edge comes first.
    virtual void setViewport(uint32_t y, uint32_t x, uint32_t width, uint32_t height) = 0;
    virtual void getMatrix(int kind, Matrix4f* out) = 0;
    virtual Texture* getOffscreenTarget() = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void translate(Vector3f offset) = 0;
    virtual void translate(float x, float y, float z) = 0;
    virtual void loadIdentity() = 0;
    virtual void scale(float x, float y, float z) = 0;
    virtual void rotate(float degrees, float axisX, float axisY, float axisZ) = 0;
    virtual void setMatrix(int kind, const Matrix4f* matrix) = 0;
    virtual void multiplyMatrix(int kind, const Matrix4f* matrix) = 0;
    virtual void setRenderState(int code, uint32_t value) = 0;
    virtual void setSamplerAddress(int code, uint32_t addressMode, uint32_t stage) = 0;
    virtual uint32_t getRenderState(int code) = 0;
    virtual void setMaterialColor(uint32_t colour) = 0;
    virtual void readBackBufferPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out) = 0;
    virtual void unproject(const Vector3f* screenPoint, Vector3f* out) = 0;
    virtual void project(const Vector3f* point, Vector3f* out, const Matrix4f* world, const Matrix4f* view,
                         const Matrix4f* projection) = 0;
    virtual void drawBillboard(const Vector3f* centre, const Matrix4f* view, float size);
    virtual void drawQuad(float halfWidth, float halfHeight);
    virtual void drawBox(float halfX, float halfY, float halfZ, uint32_t unused);
    virtual const char* getAdapterDescription() = 0;
    virtual void saveScreenshot(const char* fileName);
    virtual void reserved2(uint32_t, uint32_t);
    virtual uint32_t getEmitterCount() = 0;
    virtual uint32_t getActiveEmitterCount() = 0;
    virtual void setRenderTarget(Texture* texture) = 0;
    virtual void resetRenderTarget() = 0;
    virtual void setScissor(float left, float top, float right, float bottom);
    virtual void getScissor(float out[4]);
    virtual void applyCamera(Camera* camera) = 0;
    virtual float gpuTest(void (*progress)()) = 0;
    virtual float cpuTest() = 0;
    virtual float ramTest() = 0;
    virtual uint32_t getMultiSampleType() = 0;
    virtual uint32_t getMultiSampleQuality() = 0;
    virtual void applyLights(Lights* lights) = 0;

    int32_t rendererType() const { return rendererType_; }

    // Factories of renderer-specific objects, owned by the caller except the shader programs,
    // which the renderer keeps and deletes.
    StaticGeometry* createStaticGeometry();
    Sphere* createSphere();
    Cylinder* createCylinder();
    Shader* createShaderProgram();
    Texture* createTexture();

    // The per-frame queue of textured geometry chunks.
    GeometryQueue& geometryQueue() { return *geometryQueue_; }
    DeviceManager* deviceManager() const { return deviceManager_; }
    Camera* camera() const { return camera_; }
    Lights* lights() const { return lights_; }
    uint32_t clearColor() const { return clearColor_; }
    // The up vector the view matrix is built with.
    const Vector3f& upVector() const { return up_; }
    void setUpVector(const Vector3f& up) { up_ = up; }
    bool particlesEnabled() const { return particlesEnabled_; }

protected:
    int32_t rendererType_;
    GeometryQueue* geometryQueue_;
    std::vector<Shader*> shaderPrograms_;
    DeviceManager* deviceManager_;
    Camera* camera_ = nullptr;
    Lights* lights_ = nullptr;
    uint32_t clearColor_ = 0;
    bool particlesEnabled_ = true;
    float scissor_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f up_ = {0.0f, 1.0f, 0.0f};
    std::string adapterDescription_;

private:
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
};

} // namespace kel
