// Light records and the bounded, name-ordered light set.
#include "graphics/Light.h"

#include "core/Log.h"

namespace kel {

Light::Light() : Light(LightValue{0, 0, 0, 0}, LightValue{0, 0, 0, 0}, LightValue{0, 0, 0, 0}) {}

Light::Light(LightValue at, LightValue diffuseColour, LightValue specularColour)
    : position(at), diffuse(diffuseColour), specular(specularColour), flags(0), direction{0.0f, 0.0f, 0.0f},
      ambient{0.0f, 0.0f, 0.0f, 0.0f}
{
}

Lights::Lights() = default;

Lights::~Lights() = default;

void Lights::AddLight(std::string name, const Light& light)
{
    // The limit is checked before the name, so a known name also logs once the set is full.
    if (size() >= kMaxLights) {
        Log::instance().error("LightsManager::AddLight() Max lights limit reached. New light ignored\n");
        return;
    }
    emplace(std::move(name), light);
}

Light* Lights::GetLight(std::string name)
{
    auto found = find(name);
    return found == end() ? nullptr : &found->second;
}

} // namespace kel
