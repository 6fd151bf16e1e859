// A scene's named lights: at most nine, kept in name order; the first one feeds the shaders.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kel {

// Four floats: a position (x, y, z, w) or a colour (r, g, b, a).
struct LightValue {
    float x, y, z, w;
};

struct Light {
    Light();
    Light(LightValue position, LightValue diffuse, LightValue specular);

    LightValue position;
    LightValue diffuse;
    LightValue specular;
    // Zero after construction and read by nothing.
    uint32_t flags;
    float direction[3];
    LightValue ambient;
};

class Lights : public std::map<std::string, Light> {
public:
    static constexpr size_t kMaxLights = 9;

    Lights();
    virtual ~Lights();

    // Ignores the light, with a log error, once nine are stored; an existing name keeps its light.
    virtual void AddLight(std::string name, const Light& light);
    // The stored light, to read or change in place; null when there is none.
    virtual Light* GetLight(std::string name);
};

} // namespace kel
