// MOMaterial: how a mesh is drawn, read from a .mom file: textures, render states, shader program and uniforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resource/Content.h"

namespace kel {

class ResourceData;
class ShaderDirectX;
class Texture;

struct MaterialTexture {
    Texture* texture = nullptr; // owned by the content manager
    uint16_t id = 0;
};

// A material's textures by name hash, in the order they were added. The first few live in the material itself,
// so that the small materials made for every queued quad (one diffuse texture) allocate nothing.
class MaterialTextures {
public:
    using Entry = std::pair<uint32_t, MaterialTexture>;
    using iterator = Entry*;
    using const_iterator = const Entry*;

    iterator begin() { return data(); }
    iterator end() { return data() + count_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }

    iterator find(uint32_t hash)
    {
        for (iterator it = begin(); it != end(); ++it)
            if (it->first == hash)
                return it;
        return end();
    }
    const_iterator find(uint32_t hash) const { return const_cast<MaterialTextures*>(this)->find(hash); }
    // Throws std::out_of_range for a name the material does not have.
    const MaterialTexture& at(uint32_t hash) const;
    // As a map: an existing name keeps its entry and false comes back.
    bool emplace(uint32_t hash, const MaterialTexture& texture);
    void erase(iterator it);

private:
    static constexpr size_t kInline = 4;
    Entry* data() { return spilled_ ? more_.data() : inline_; }
    const Entry* data() const { return spilled_ ? more_.data() : inline_; }

    Entry inline_[kInline];
    std::vector<Entry> more_;
    size_t count_ = 0;
    bool spilled_ = false;
};

enum MaterialUniformKind : int32_t {
    UNIFORM_INT = 0,
    UNIFORM_FLOAT = 1,
    UNIFORM_TEXTURE = 2,
    UNIFORM_TIME = 3,
    UNIFORM_EYE_POSITION = 4,
    UNIFORM_HIGHLIGHT = 5,
    UNIFORM_UNKNOWN = 6,
};

struct MaterialUniform {
    std::string name;
    uint32_t hash = 0; // the program's constant key for the name, taken once when the uniform is read
    int32_t kind = UNIFORM_UNKNOWN;
    union {
        int32_t i;
        float f;
        Texture* texture;
    } value{};
};

// Indices of the state block.
enum MaterialState {
    MS_ALPHA_TEST = 0,
    MS_ALPHA_REF = 1,
    MS_ALPHA_BLEND = 2,
    MS_DEPTH_WRITE = 3,
    MS_DEPTH_TEST = 4,
    MS_LIGHTING = 5,
    MS_TEXTURING = 6,
    MS_FOG = 7,
    MS_LIT_MATERIAL_COLOURS = 8,
    MS_TEXTURE_STAGE0 = 9,
    MS_CULL = 10,
    MS_SLOPE_SCALE_DEPTH_BIAS = 11, // float bits
    MS_DEPTH_BIAS = 12,             // float bits
    MS_HIGHLIGHT = 13,              // float bits
    MS_RESERVED = 14,
    MS_MATERIAL_COLOUR = 15,
    MS_COUNT = 16,
};

class MOMaterial : public IContent {
public:
    static constexpr uint32_t kMaxTextures = 32;
    // MurmurHash3 of "diffuse" with seed 0.
    static constexpr uint32_t kDiffuseHash = 0x3cb4c5f6;

    MOMaterial();
    ~MOMaterial() override;

    bool LoadFromResource(ResourceData& stream);
    void Apply();
    void Unapply();
    Texture* GetTexture(const std::string& name) const;
    void SetDiffuseTexture(Texture* texture);
    void pushState();
    // Without a pushed block nothing changes.
    void popState();

    // The float states, read and written through their bits.
    float getFloatState(int index) const;
    void setFloatState(int index, float value);
    float getHighlight() const { return getFloatState(MS_HIGHLIGHT); }
    void setHighlight(float value) { setFloatState(MS_HIGHLIGHT, value); }

    static uint32_t NameHash(const std::string& name);

    std::string sourceName = "default";
    MaterialTextures textures;
    uint32_t textureCount = 0;
    ShaderDirectX* program = nullptr;
    std::vector<MaterialUniform> uniforms;
    uint32_t state[MS_COUNT];
    std::vector<std::vector<uint32_t>> savedStates;
    float time = 0.0f;

private:
    void resetToDefaults();
};

} // namespace kel
