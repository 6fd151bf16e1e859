// libFuzzer target: the planet's .cloud shape reader over any text.
#include "FuzzSupport.h"
#include "story/PlanetClouds.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vdr::CloudShape shape = vdr::ParseCloudShape("fuzz.cloud", text.c_str(), 12.0f, 30.0f);
    // Every puff is a "part" element, and a finite one: the depth sort and the morph rely on it.
    fuzz::Require(shape.size() <= size / 7);
    for (const vdr::CloudPart& part : shape)
        fuzz::Require(std::isfinite(part.position.x) && std::isfinite(part.position.y) &&
                      std::isfinite(part.position.z) && std::isfinite(part.radius));
    return 0;
}
