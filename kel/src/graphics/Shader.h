// The engine's abstract shader program: a pixel and vertex pair with named constants that materials set.
#pragma once

#include <cstdint>

namespace kel {

class Texture;

class Shader {
public:
    virtual void loadPixelShader(const char* name, uint32_t reserved, const char* entryName) = 0;
    virtual void loadVertexShader(const char* name, uint32_t reserved, const char* entryName) = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual void setFloat2(const char* name, const float* values) = 0;
    virtual void setFloat3(const char* name, const float* values) = 0;
    virtual void setFloat4(const char* name, const float* values) = 0;
    virtual void setFloat2Array(const char* name, const float* vectors, uint32_t count) = 0;
    virtual void setFloat3Array(const char* name, const float* vectors, uint32_t count) = 0;
    virtual void setFloat4Array(const char* name, const float* vectors, uint32_t count) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual void setInt(const char* name, int32_t value) = 0;
    // The sampler stage the texture went to, or -1 for a name the program lacks.
    virtual int32_t setTexture(const char* name, Texture* texture) = 0;
    virtual void setMatrix3(const char* name, const float* values) = 0;
    virtual void setMatrix4(const char* name, const float* values) = 0;
    virtual void setFloatArray(const char* name, const float* values, int32_t count) = 0;
    virtual bool addDefine(const char* name, const char* value) = 0;
    virtual bool removeDefine(const char* name) = 0;
    virtual ~Shader() = default;
};

} // namespace kel
