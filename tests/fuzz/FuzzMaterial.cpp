// libFuzzer target: the .mom material parser on arbitrary bytes, with no renderer (textures are not created).
#include "FuzzSupport.h"
#include "resource/MOMaterial.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("fuzz.mom", data, size);
    kel::MOMaterial material;
    const bool loaded = material.LoadFromResource(*stream);
    fuzz::Require(material.textureCount <= kel::MOMaterial::kMaxTextures);
    fuzz::Require(material.textures.size() <= material.textureCount);
    // Without shader support no program and so no uniform exists.
    fuzz::Require(!material.program && material.uniforms.empty());
    if (!loaded)
        fuzz::Require(material.sourceName == "default" && material.textures.empty());
    material.pushState();
    material.popState();
    return 0;
}
