// The Direct3D 9 shader program: a precompiled .psb/.vsb pair, its constant table and the process-wide cache.
#pragma once

#include "d3d9/d3d9.h"
#include "graphics/Shader.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kel {

class ResourceData;

// One named constant of a shader file.
struct ShaderConstant {
    std::string name;
    uint32_t startRegister = 0; // the sampler stage for a sampler
    uint32_t registerCount = 0;
    uint32_t hash = 0;
    std::vector<float> values; // registerCount x 4 floats
    int32_t reserved = 0;
    int32_t stage = 0; // 0 pixel, 1 vertex; any other stage is never uploaded
};

class ShaderDirectX : public Shader {
public:
    static constexpr uint32_t kHashSeed = 0x13e7725b;
    // Registers a constant may reach: the float register file of the largest shader stage.
    static constexpr uint32_t kMaxRegisters = 256;
    static constexpr int32_t kPixelStage = 0;
    static constexpr int32_t kVertexStage = 1;

    explicit ShaderDirectX(IDirect3DDevice9* device);
    ~ShaderDirectX() override;

    void loadPixelShader(const char* name, uint32_t reserved, const char* entryName) override;
    void loadVertexShader(const char* name, uint32_t reserved, const char* entryName) override;
    void bind() override;
    void unbind() override;
    void setFloat2(const char* name, const float* values) override;
    void setFloat3(const char* name, const float* values) override;
    void setFloat4(const char* name, const float* values) override;
    void setFloat2Array(const char* name, const float* vectors, uint32_t count) override;
    void setFloat3Array(const char* name, const float* vectors, uint32_t count) override;
    void setFloat4Array(const char* name, const float* vectors, uint32_t count) override;
    void setFloat(const char* name, float value) override;
    void setInt(const char* name, int32_t value) override;
    int32_t setTexture(const char* name, Texture* texture) override;
    void setMatrix3(const char* name, const float* values) override;
    void setMatrix4(const char* name, const float* values) override;
    void setFloatArray(const char* name, const float* values, int32_t count) override;
    bool addDefine(const char* name, const char* value) override;
    bool removeDefine(const char* name) override;

    void setName(const char* name) { name_ = name ? name : ""; }
    const std::string& name() const { return name_; }

    // The file of one half: the name cut at its first ".hlsl" with the extension appended
    // (a name without ".hlsl" gets the extension appended whole).
    static std::string shaderFileName(const std::string& programName, const char* extension);

    // Reads the file of one half into the constant table (first record of a hash wins) and code.
    // A file that cannot be opened reads as no constants and no code; a malformed one is refused
    // with a log line, adds nothing and answers false.
    bool readShaderBinary(const char* extension, std::vector<uint8_t>& code);
    // The same on a file's bytes; source names the file in the log line.
    bool parseShaderBinary(const uint8_t* data, size_t size, const char* source, std::vector<uint8_t>& code);

    // Both halves read and created (the steps a material's load runs); false after its warning.
    bool loadPair();

    const ShaderConstant* findConstant(const char* name) const;
    // The table's hash of a constant name; setters given it skip hashing the name on every set.
    static uint32_t nameHash(const char* name);
    // As the named setters, for the constant of a name's hash: count vectors of width floats.
    void writeVectors(uint32_t hash, const float* vectors, uint32_t count, uint32_t width);
    // setInt and setTexture for the constant of a name's hash.
    void writeInt(uint32_t hash, int32_t value);
    int32_t bindTexture(uint32_t hash, Texture* texture);
    // As writeVectors with one float a register, but only the registers written go to the device: for a
    // constant whose later registers the draw never reads (the bones of a skeleton shorter than the array).
    void writeLeadingScalars(uint32_t hash, const float* values, uint32_t count);
    const std::map<uint32_t, ShaderConstant>& constants() const { return constants_; }
    const std::vector<std::pair<std::string, std::string>>& defines() const { return defines_; }
    IDirect3DPixelShader9* pixelShader() const { return pixelShader_; }
    IDirect3DVertexShader9* vertexShader() const { return vertexShader_; }

    // The process-wide cache by program name. A name seen before answers its program as it is, also one
    // whose loading failed ("no program": null every time). Otherwise create makes a program (the
    // renderer owns it), which is entered under the name and loaded.
    typedef ShaderDirectX* (*Factory)(void* context);
    static ShaderDirectX* loadProgram(const char* name, Factory create, void* context);
    // The cached program of a name whatever its state, or null when the name was never requested.
    static ShaderDirectX* cachedProgram(const char* name);
    // The factory loadShaderProgram makes programs with: the renderer's createShaderProgram.
    static void installFactory(Factory create, void* context);

private:
    ShaderConstant* lookup(const char* name);
    ShaderConstant* lookup(uint32_t hash);
    // Uploads a constant's whole values buffer to its stage.
    void upload(const ShaderConstant& constant);
    // Writes up to count vectors of width floats into consecutive registers, bounded by registerCount.
    void writeVectors(const char* name, const float* vectors, uint32_t count, uint32_t width);
    bool createHalf(bool pixel, const char* entryName);

    IDirect3DDevice9* device_;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    std::vector<std::pair<std::string, std::string>> defines_;
    std::string name_;
    std::map<uint32_t, ShaderConstant> constants_;
    // The "mWorld", "mView" and "mProjection" constants (null when absent), found again after a table changes.
    ShaderConstant* matrices_[3] = {nullptr, nullptr, nullptr};
    bool matricesFound_ = false;
    // Constants looked up lately by hash (also the absent ones), emptied when the table changes.
    struct RecentConstant {
        uint32_t hash = 0;
        ShaderConstant* constant = nullptr;
        bool known = false;
    };
    static constexpr uint32_t kRecentSlots = 16;
    RecentConstant recent_[kRecentSlots];
    bool cached_ = false; // in the cache under name_, which the destructor leaves
    bool failed_ = false; // loading failed: the cache answers null for it

    ShaderDirectX(const ShaderDirectX&) = delete;
    ShaderDirectX& operator=(const ShaderDirectX&) = delete;
};

// The entry used by materials: the program of the resource's name through the renderer's factory.
ShaderDirectX* loadShaderProgram(ResourceData& resource);

} // namespace kel
