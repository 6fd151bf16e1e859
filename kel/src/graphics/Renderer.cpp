// The renderer's base operations and the process-wide video-memory registry.
#include "graphics/Renderer.h"

#include "core/Log.h"
#include "graphics/GeometryQueue.h"
#include "graphics/win32/directx9/DirectX9Texture.h"
#include "graphics/win32/directx9/DirectXGeometry.h"
#include "graphics/win32/directx9/ShaderDirectX.h"

#include <algorithm>
#include <mutex>

namespace kel {

namespace {

// Keeps one process-wide list of textures with the operations to call on them, and supplies the
// shared base of a renderer: factories, simple state and billboard corners. The Texture
// constructor installs the operations and its destructor takes the texture off the list. Release
// and restore requests both go through broadcast, which holds the registry lock and calls only
// render targets. The factories pick a concrete class from the renderer type given at
// construction.
struct Registry {
    // Recursive: a texture's release or restore may add or remove registry entries.
    std::recursive_mutex mutex;
    std::vector<Texture*> textures;
    VideoMemory::TextureOperations operations = {nullptr, nullptr, nullptr};
};

Registry& registry()
{
    // Allocated once and not deleted, so a texture destroyed during program exit can still take
    // itself off the list.
    static Registry* instance = new Registry;
    return *instance;
}

void broadcast(void (*VideoMemory::TextureOperations::*member)(Texture*))
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    // The type query is needed as well as the chosen operation, because it decides which entries
    // get the call.
    if (!r.operations.type || !(r.operations.*member))
        return;
    // The length is read again after each call: a call may change the list.
    for (size_t i = 0; i < r.textures.size(); ++i) {
        Texture* texture = r.textures[i];
        // With listed types 1, 4 and 4, the second and third textures are called; null entries are
        // passed over.
        if (texture && r.operations.type(texture) == kTextureTypeRenderTarget)
            (r.operations.*member)(texture);
    }
}

} // namespace

void VideoMemory::setTextureOperations(const TextureOperations& operations)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    r.operations = operations;
}

VideoMemory::TextureOperations VideoMemory::textureOperations()
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    return r.operations;
}

void VideoMemory::add(Texture* texture)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    // Duplicates are not filtered: a render target added twice gets each broadcast twice.
    r.textures.push_back(texture);
}

void VideoMemory::remove(Texture* texture)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    // Only pointer values are compared, so this works from the texture's own destructor.
    r.textures.erase(std::remove(r.textures.begin(), r.textures.end(), texture), r.textures.end());
}

const std::vector<Texture*>& VideoMemory::textures() { return registry().textures; }

void VideoMemory::releaseAll() { broadcast(&TextureOperations::releaseVideoMemory); }

void VideoMemory::restoreAll() { broadcast(&TextureOperations::restoreVideoMemory); }

// The queue receives a renderer still under construction: deviceManager_ is declared after
// geometryQueue_ and is not set yet, and the derived class's operations cannot be called.
Renderer::Renderer(DeviceManager* deviceManager, int32_t type)
    : rendererType_(type), geometryQueue_(new GeometryQueue(this)), deviceManager_(deviceManager)
{
}

Renderer::~Renderer()
{
    // The derived renderer is already destroyed here, so the shader and queue destructors must not
    // call its pure virtual operations.
    for (Shader* program : shaderPrograms_)
        delete program;
    delete geometryQueue_;
}

StaticGeometry* Renderer::createStaticGeometry()
{
    if (rendererType_ == RENDERER_DIRECTX9)
        return new DirectXGeometry(this);
    // Type 1 yields null silently, while another unsupported type, such as 3, is also logged.
    // Callers must expect null either way.
    if (rendererType_ != 1)
        Log::instance().error("Renderer::createStaticGeometry() Unknown render\n");
    return nullptr;
}

Sphere* Renderer::createSphere()
{
    if (rendererType_ == RENDERER_DIRECTX9)
        return new DirectXSphere(this);
    if (rendererType_ != 1)
        Log::instance().error("Renderer::createSphere() Unknown render\n");
    return nullptr;
}

Cylinder* Renderer::createCylinder()
{
    if (rendererType_ == RENDERER_DIRECTX9)
        return new DirectXCylinder(this);
    if (rendererType_ != 1)
        Log::instance().error("Renderer::createCylinder() Unknown render\n");
    return nullptr;
}

Shader* Renderer::createShaderProgram()
{
    if (rendererType_ == RENDERER_DIRECTX9) {
        auto* program = new ShaderDirectX(getDevice());
        // The destructor deletes what is listed here, so a caller must not delete the program it
        // gets.
        shaderPrograms_.push_back(program);
        return program;
    }
    if (rendererType_ != 1)
        Log::instance().error("Renderer::createShaderProgram() Unknown render\n");
    return nullptr;
}

Texture* Renderer::createTexture()
{
    if (rendererType_ == RENDERER_DIRECTX9)
        return new DirectX9Texture;
    if (rendererType_ != 1)
        Log::instance().error("Renderer::createTexture() Unknown render\n");
    return nullptr;
}

void Renderer::setState(int code, float value)
{
    // Any non-zero value turns particles on, so 0.5f does too; this base version ignores other
    // codes.
    if (code == RS_PARTICLES)
        particlesEnabled_ = value != 0.0f;
}

void Renderer::setState(int code, uint32_t value)
{
    if (code == RS_PARTICLES)
        particlesEnabled_ = value != 0;
}

void Renderer::setClearColor(uint32_t argb) { clearColor_ = argb; }

void Renderer::setCamera(Camera* camera) { camera_ = camera; }

void Renderer::setLights(Lights* lights) { lights_ = lights; }

void Renderer::reserved1(uint32_t, uint32_t) {}

void ComputeBillboardQuad(const Vector3f* centre, const Matrix4f* view, Vector3f out[4], float width, float height)
{
    // The view's first two columns are the camera's right and up axes in world space.
    const Vector3f right = {view->at(0, 0), view->at(1, 0), view->at(2, 0)};
    const Vector3f up = {view->at(0, 1), view->at(1, 1), view->at(2, 1)};
    // Half extents, because the corners lie on both sides of the centre.
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    const Vector3f r = {right.x * hw, right.y * hw, right.z * hw};
    const Vector3f u = {up.x * hh, up.y * hh, up.z * hh};
    const Vector3f& c = *centre;
    // With an identity view, centre (0, 0, 0), width 4 and height 2, the corners are (2, 1, 0),
    // (-2, 1, 0), (2, -1, 0) and (-2, -1, 0). This order suits a triangle strip.
    out[0] = {c.x + r.x + u.x, c.y + r.y + u.y, c.z + r.z + u.z};
    out[1] = {c.x - r.x + u.x, c.y - r.y + u.y, c.z - r.z + u.z};
    out[2] = {c.x + r.x - u.x, c.y + r.y - u.y, c.z + r.z - u.z};
    out[3] = {c.x - r.x - u.x, c.y - r.y - u.y, c.z - r.z - u.z};
}

void Renderer::drawBillboard(const Vector3f*, const Matrix4f*, float) {}

void Renderer::drawQuad(float, float) {}

void Renderer::drawBox(float, float, float, uint32_t) {}

void Renderer::saveScreenshot(const char*) {}

void Renderer::reserved2(uint32_t, uint32_t) {}

void Renderer::setScissor(float left, float top, float right, float bottom)
{
    // The four edges are only stored for getScissor; nothing reaches the device from here.
    scissor_[0] = left;
    scissor_[1] = top;
    scissor_[2] = right;
    scissor_[3] = bottom;
}

void Renderer::getScissor(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = scissor_[i];
}

} // namespace kel
