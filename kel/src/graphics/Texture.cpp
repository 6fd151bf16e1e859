// The abstract texture's defaults and its hook into the renderer's video-memory registry.
#include "graphics/Texture.h"

#include "graphics/Renderer.h"

namespace kel {

void Texture::registerVideoMemoryOperations()
{
    static const bool done = [] {
        VideoMemory::TextureOperations operations;
        operations.type = [](Texture* texture) { return static_cast<int>(texture->type); };
        operations.releaseVideoMemory = [](Texture* texture) { texture->releaseVideoMemory(); };
        operations.restoreVideoMemory = [](Texture* texture) { texture->restoreVideoMemory(); };
        VideoMemory::setTextureOperations(operations);
        return true;
    }();
    (void)done;
}

Texture::Texture()
{
    managed = true;
    registerVideoMemoryOperations();
}

// A texture may die without its subclass having listed it; removing an absent entry is harmless.
Texture::~Texture() { VideoMemory::remove(this); }

void Texture::bind() {}
void Texture::unbind() {}
void Texture::releaseVideoMemory() {}
void Texture::restoreVideoMemory() {}
void Texture::reserved(uint32_t) {}

} // namespace kel
