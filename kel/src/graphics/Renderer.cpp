// The renderer's base operations and the process-wide video-memory registry.
#include "graphics/Renderer.h"

#include <algorithm>
#include <mutex>

namespace kel {

namespace {

struct Registry {
    // Recursive: a texture's release or restore may add or remove registry entries.
    std::recursive_mutex mutex;
    std::vector<Texture*> textures;
    VideoMemory::TextureOperations operations = {nullptr, nullptr, nullptr};
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

void broadcast(void (*VideoMemory::TextureOperations::*member)(Texture*))
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    if (!r.operations.type || !(r.operations.*member))
        return;
    // The length is read again after each call: a call may change the list.
    for (size_t i = 0; i < r.textures.size(); ++i) {
        Texture* texture = r.textures[i];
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

void VideoMemory::add(Texture* texture)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    r.textures.push_back(texture);
}

void VideoMemory::remove(Texture* texture)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    r.textures.erase(std::remove(r.textures.begin(), r.textures.end(), texture), r.textures.end());
}

const std::vector<Texture*>& VideoMemory::textures() { return registry().textures; }

void VideoMemory::releaseAll() { broadcast(&TextureOperations::releaseVideoMemory); }

void VideoMemory::restoreAll() { broadcast(&TextureOperations::restoreVideoMemory); }

Renderer::Renderer(DeviceManager* deviceManager, int32_t type) : rendererType_(type), deviceManager_(deviceManager) {}

Renderer::~Renderer() = default;

void Renderer::setState(int code, float value)
{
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

void Renderer::drawBillboard(const Vector3f*, const Matrix4f*, float) {}

void Renderer::drawQuad(float, float) {}

void Renderer::drawBox(float, float, float, uint32_t) {}

void Renderer::saveScreenshot(const char*) {}

void Renderer::reserved2(uint32_t, uint32_t) {}

void Renderer::setScissor(float left, float top, float right, float bottom)
{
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
