// Reading the .psb/.vsb pair, the constant table and its setters, and the process-wide program cache.
#include "graphics/win32/directx9/ShaderDirectX.h"

#include "core/Log.h"
#include "core/MurmurHash3.h"
#include "resource/ResourceData.h"
#include "win32/files.h"

#include "graphics/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kel {

namespace {

// The device walks byte code up to its end token, as Direct3D does, for it is given no size: code whose end
// token is missing, or is jumped over by a comment or an instruction whose length runs past the end, would be
// read beyond the file. The walk is the device's: comments carry their length, and from shader model 2 on
// every instruction does too.
bool EndsInsideCode(const std::vector<DWORD>& tokens)
{
    if (tokens.empty())
        return false;
    // The first token is the version, with the major number in its second byte: 0xFFFF0300 gives
    // 3.
    const DWORD major = (tokens[0] >> 8) & 0xFF;
    for (size_t i = 1; i < tokens.size();) {
        const DWORD token = tokens[i];
        if (token == 0x0000FFFF)
            return true;
        // A comment keeps its length in bits 16 to 30, not counting its own token: 0x0002FFFE
        // moves on by 3. Skipping the body matters because its data could look like an end token.
        if ((token & 0xFFFF) == 0xFFFE)
            i += 1 + ((token >> 16) & 0x7FFF);
        else if (major >= 2)
            i += 1 + ((token >> 24) & 0x0F);
        else
            ++i;
    }
    // The walk left the code without meeting an end token, either step by step or by a length that
    // jumped past the end.
    return false;
}

// start and count are in registers of four floats, so data must hold count * 4 values. A stage
// that is neither pixel nor vertex uploads nothing.
void uploadFloats(IDirect3DDevice9* device, int32_t stage, UINT start, const float* data, UINT count)
{
    if (stage == ShaderDirectX::kPixelStage)
        device->SetPixelShaderConstantF(start, data, count);
    else if (stage == ShaderDirectX::kVertexStage)
        device->SetVertexShaderConstantF(start, data, count);
}

// Integer constants have a register file of their own, apart from the float one; count is again in
// registers of four values.
void uploadInts(IDirect3DDevice9* device, int32_t stage, UINT start, const int* data, UINT count)
{
    if (stage == ShaderDirectX::kPixelStage)
        device->SetPixelShaderConstantI(start, data, count);
    else if (stage == ShaderDirectX::kVertexStage)
        device->SetVertexShaderConstantI(start, data, count);
}

// Constants are found by this hash alone, so names are case-sensitive and the seed must be the
// same for table and lookups. The name must not be null; the public methods pass an empty string
// instead.
uint32_t hashName(const char* name)
{
    uint32_t hash = 0;
    MurmurHash3_x86_32(name, static_cast<int>(std::strlen(name)), ShaderDirectX::kHashSeed, &hash);
    return hash;
}

// Reads the little-endian 32-bit signed number at offset; false when fewer than four bytes remain.
bool readInt(const uint8_t* data, size_t size, size_t& offset, int32_t& out)
{
    // The unsigned subtraction cannot wrap, as offset only advances after a check that the bytes
    // are there.
    if (size - offset < 4)
        return false;
    // Built byte by byte, since names of arbitrary length leave the numbers after them unaligned.
    out = static_cast<int32_t>(static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
                               static_cast<uint32_t>(data[offset + 2]) << 16 |
                               static_cast<uint32_t>(data[offset + 3]) << 24);
    offset += 4;
    return true;
}

// The map holds plain pointers and deletes nothing; a program's destructor removes its own entry.
struct CacheState {
    std::map<std::string, ShaderDirectX*> programs;
    ShaderDirectX::Factory factory = nullptr;
    void* context = nullptr;
};

// A function-local static is constructed on first use, so the cache is ready even for calls made
// during static initialisation.
CacheState& cache()
{
    static CacheState state;
    return state;
}

} // namespace

ShaderDirectX::ShaderDirectX(IDirect3DDevice9* device) : device_(device) {}

ShaderDirectX::~ShaderDirectX()
{
    if (pixelShader_)
        pixelShader_->Release();
    if (vertexShader_)
        vertexShader_->Release();
    // The cache must not answer a program that no longer exists (a later renderer loads it anew).
    if (cached_) {
        auto& programs = cache().programs;
        auto it = programs.find(name_);
        // Removes the entry only if it still refers to this object. The search goes by name_, so a
        // cached program has to keep the name it was stored under.
        if (it != programs.end() && it->second == this)
            programs.erase(it);
    }
}

// Cuts at the first ".hlsl" and appends the extension, so "glow.hlsl" gives "glow.psb". Without
// ".hlsl" the find returns npos and the whole name is kept.
std::string ShaderDirectX::shaderFileName(const std::string& programName, const char* extension)
{
    size_t cut = programName.find(".hlsl");
    return programName.substr(0, cut) + extension;
}

// The layout is a constant count, the records (five integers and a name each), a code size and the
// code. Records gather in a local list and reach constants_ only when the whole file has passed,
// so a refused file leaves the table as it was.
bool ShaderDirectX::parseShaderBinary(const uint8_t* data, size_t size, const char* source, std::vector<uint8_t>& code)
{
    size_t offset = 0;
    int32_t count = 0;
    std::vector<ShaderConstant> records;
    const char* fault = nullptr;
    if (!readInt(data, size, offset, count))
        fault = "no constant count";
    // A zero or negative count runs no iterations, and the code size is then read straight after
    // it.
    for (int32_t i = 0; !fault && i < count; ++i) {
        int32_t stage, reserved, registers, start, length;
        if (!readInt(data, size, offset, stage) || !readInt(data, size, offset, reserved) ||
            !readInt(data, size, offset, registers) || !readInt(data, size, offset, start) ||
            !readInt(data, size, offset, length)) {
            fault = "a constant record is cut short";
            break;
        }
        // The negative test comes first, because the cast would turn a negative length into a huge
        // one.
        if (length < 0 || static_cast<uint64_t>(length) > size - offset) {
            fault = "a constant name runs past the end";
            break;
        }
        // Added in 64 bits so that two large values cannot overflow and slip under the limit. The
        // limit also bounds the storage allocated below.
        if (registers < 0 || start < 0 ||
            static_cast<uint64_t>(start) + static_cast<uint64_t>(registers) > kMaxRegisters) {
            fault = "a constant's registers lie outside the register file";
            break;
        }
        ShaderConstant constant;
        const char* name = reinterpret_cast<const char*>(data + offset);
        // The name ends at its first zero byte, if it has one, while offset advances by the full
        // stored length.
        constant.name.assign(name, strnlen(name, static_cast<size_t>(length)));
        offset += static_cast<size_t>(length);
        constant.stage = stage;
        constant.reserved = reserved;
        constant.registerCount = static_cast<uint32_t>(registers);
        constant.startRegister = static_cast<uint32_t>(start);
        constant.hash = hashName(constant.name.c_str());
        // Four floats a register, zero until a setter writes them; the upload and write methods
        // rely on this size.
        constant.values.assign(static_cast<size_t>(registers) * 4, 0.0f);
        records.push_back(std::move(constant));
    }
    int32_t codeSize = 0;
    if (!fault && !readInt(data, size, offset, codeSize))
        fault = "no code size";
    if (!fault && (codeSize < 0 || static_cast<uint64_t>(codeSize) > size - offset))
        fault = "the code runs past the end";
    // createHalf copies the bytes into 32-bit tokens and depends on this being exact.
    if (!fault && codeSize % 4 != 0)
        fault = "the code is not a whole number of tokens";
    if (fault) {
        Log::instance().error("ShaderDirectX: shader file %s refused: %s\n", source, fault);
        return false;
    }
    for (ShaderConstant& constant : records)
        constants_.emplace(constant.hash, std::move(constant)); // emplace keeps the first record of a hash
    // Remembered lookups may include misses for names this file has just added, so both the matrix
    // pointers and the recent slots are dropped.
    matricesFound_ = false;
    for (RecentConstant& slot : recent_)
        slot = RecentConstant{};
    code.assign(data + offset, data + offset + codeSize);
    return true;
}

bool ShaderDirectX::readShaderBinary(const char* extension, std::vector<uint8_t>& code)
{
    code.clear();
    std::string path = shaderFileName(name_, extension);
    FILE* file = platform::OpenFile(path.c_str(), "rb");
    if (!file)
        return true; // no constants and no code: creating the shader fails with its own message
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // The error flag has to be read before the file is closed. Without it, a read that broke off
    // would pass for a shorter file.
    bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) {
        Log::instance().error("ShaderDirectX: shader file %s could not be read\n", path.c_str());
        return false;
    }
    return parseShaderBinary(bytes.data(), bytes.size(), path.c_str(), code);
}

// Reads the file, then replaces one of the two shaders. A refused file returns before the old
// shader is released, so that one stays; any later failure leaves the half null. entryName appears
// only in the log.
bool ShaderDirectX::createHalf(bool pixel, const char* entryName)
{
    std::vector<uint8_t> code;
    if (!readShaderBinary(pixel ? ".psb" : ".vsb", code)) {
        Log::instance().warning("Compiling of %s failed:\n %s\n", entryName ? entryName : "", "");
        return false;
    }
    if (pixel && pixelShader_) {
        pixelShader_->Release();
        pixelShader_ = nullptr;
    }
    if (!pixel && vertexShader_) {
        vertexShader_->Release();
        vertexShader_ = nullptr;
    }
    // Byte code as tokens, aligned for the device; an empty file has none and makes no shader.
    std::vector<DWORD> tokens(code.size() / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for no
    // bytes.
    if (!code.empty())
        std::memcpy(tokens.data(), code.data(), code.size());
    if (!tokens.empty() && !EndsInsideCode(tokens)) {
        Log::instance().error("ShaderDirectX: shader file %s refused: its code has no end token\n",
                              shaderFileName(name_, pixel ? ".psb" : ".vsb").c_str());
        // Emptying the tokens sends refused code down the same failure path as a file without
        // code.
        tokens.clear();
    }
    // Starts as a failure, so having no tokens or no device needs no separate branch.
    HRESULT hr = D3DERR_INVALIDCALL;
    if (!tokens.empty() && device_)
        hr = pixel ? device_->CreatePixelShader(tokens.data(), &pixelShader_)
                   : device_->CreateVertexShader(tokens.data(), &vertexShader_);
    if (FAILED(hr) || !(pixel ? static_cast<void*>(pixelShader_) : static_cast<void*>(vertexShader_))) {
        if (pixel)
            pixelShader_ = nullptr;
        else
            vertexShader_ = nullptr;
        Log::instance().warning(pixel ? "Could not create a pixel shader object.\n"
                                      : "Could not create a vertex shader object.\n");
        return false;
    }
    return true;
}

// The name selects the file to read. The outcome shows only in the log and in whether pixelShader_
// is set.
void ShaderDirectX::loadPixelShader(const char* name, uint32_t, const char* entryName)
{
    setName(name);
    createHalf(true, entryName);
}

void ShaderDirectX::loadVertexShader(const char* name, uint32_t, const char* entryName)
{
    setName(name);
    createHalf(false, entryName);
}

// The vertex half is not tried when the pixel half fails.
bool ShaderDirectX::loadPair()
{
    return createHalf(true, "main_ps") && createHalf(false, "main_vs");
}

// Kept for loadShaderProgram, which hands context back to the factory unchanged; context must stay
// valid for as long as programs may be loaded.
void ShaderDirectX::installFactory(Factory create, void* context)
{
    cache().factory = create;
    cache().context = context;
}

// Never loads anything, and unlike loadProgram it also returns a program whose load failed.
ShaderDirectX* ShaderDirectX::cachedProgram(const char* name)
{
    auto& programs = cache().programs;
    auto it = programs.find(name ? name : "");
    return it == programs.end() ? nullptr : it->second;
}

ShaderDirectX* ShaderDirectX::loadProgram(const char* name, Factory create, void* context)
{
    std::string key = name ? name : "";
    auto& programs = cache().programs;
    auto it = programs.find(key);
    // A failed program stays in the map, so asking for it again gives null without reading the
    // files or logging once more.
    if (it != programs.end())
        return it->second->failed_ ? nullptr : it->second;
    ShaderDirectX* program = create ? create(context) : nullptr;
    if (!program)
        return nullptr;
    programs[key] = program;
    program->cached_ = true;
    // loadPair derives its file names from name_, so the name has to be set first.
    program->setName(key.c_str());
    if (!program->loadPair()) {
        program->failed_ = true;
        return nullptr;
    }
    return program;
}

ShaderDirectX* loadShaderProgram(ResourceData& resource)
{
    return ShaderDirectX::loadProgram(resource.GetName(), cache().factory, cache().context);
}

// Searches the table directly, because a const method cannot fill the recent slots that lookup
// uses.
const ShaderConstant* ShaderDirectX::findConstant(const char* name) const
{
    auto it = constants_.find(hashName(name ? name : ""));
    return it == constants_.end() ? nullptr : &it->second;
}

ShaderConstant* ShaderDirectX::lookup(const char* name)
{
    return lookup(hashName(name ? name : ""));
}

ShaderConstant* ShaderDirectX::lookup(uint32_t hash)
{
    // A material sets the same few constants on every draw: they are answered without walking the table.
    RecentConstant& slot = recent_[hash % kRecentSlots];
    // Each hash has one possible slot, and a newcomer replaces its occupant. The known flag keeps
    // an unused slot from matching a hash of 0.
    if (slot.known && slot.hash == hash)
        return slot.constant;
    auto it = constants_.find(hash);
    ShaderConstant* found = it == constants_.end() ? nullptr : &it->second;
    // Misses are stored too, as a null constant, so setting a name the shader lacks is also cheap.
    slot = RecentConstant{hash, found, true};
    return found;
}

// Lets a caller hash a name once and then use the methods that take a hash.
uint32_t ShaderDirectX::nameHash(const char* name)
{
    return hashName(name ? name : "");
}

// Sends all registers of the constant from its stored values, including those the latest write did
// not touch.
void ShaderDirectX::upload(const ShaderConstant& constant)
{
    if (device_ && constant.registerCount)
        uploadFloats(device_, constant.stage, constant.startRegister, constant.values.data(), constant.registerCount);
}

void ShaderDirectX::writeVectors(const char* name, const float* vectors, uint32_t count, uint32_t width)
{
    writeVectors(hashName(name ? name : ""), vectors, count, width);
}

void ShaderDirectX::writeVectors(uint32_t hash, const float* vectors, uint32_t count, uint32_t width)
{
    ShaderConstant* constant = lookup(hash);
    if (!constant)
        return;
    // Surplus input is dropped: 60 vectors for a 50-register constant write 50. With fewer, the
    // remaining registers keep their earlier values.
    uint32_t registers = std::min(count, constant->registerCount);
    float* out = constant->values.data();
    // Whole registers go in one copy; narrower values land in each register's first lanes (bones: one a register).
    // memcpy wants real pointers even for no bytes: a constant with no registers has no storage.
    if (width == 4 && registers > 0)
        std::memcpy(out, vectors, registers * 4 * sizeof(float));
    else if (width == 1)
        for (uint32_t i = 0; i < registers; ++i)
            out[i * 4] = vectors[i];
    else
        for (uint32_t i = 0; i < registers; ++i)
            for (uint32_t lane = 0; lane < width; ++lane)
                out[i * 4 + lane] = vectors[i * width + lane];
    upload(*constant);
}

// Unlike writeVectors, this uploads only the registers it wrote. With 3 values for a 10-register
// constant, values[2] lands in out[8] and three registers are sent.
void ShaderDirectX::writeLeadingScalars(uint32_t hash, const float* values, uint32_t count)
{
    ShaderConstant* constant = lookup(hash);
    if (!constant)
        return;
    const uint32_t registers = std::min(count, constant->registerCount);
    float* out = constant->values.data();
    for (uint32_t i = 0; i < registers; ++i)
        out[i * 4] = values[i];
    if (device_ && registers)
        uploadFloats(device_, constant->stage, constant->startRegister, out, registers);
}

void ShaderDirectX::setFloat2(const char* name, const float* values) { writeVectors(name, values, 1, 2); }
void ShaderDirectX::setFloat3(const char* name, const float* values) { writeVectors(name, values, 1, 3); }
void ShaderDirectX::setFloat4(const char* name, const float* values) { writeVectors(name, values, 1, 4); }
void ShaderDirectX::setFloat2Array(const char* name, const float* vectors, uint32_t count)
{
    writeVectors(name, vectors, count, 2);
}
void ShaderDirectX::setFloat3Array(const char* name, const float* vectors, uint32_t count)
{
    writeVectors(name, vectors, count, 3);
}
void ShaderDirectX::setFloat4Array(const char* name, const float* vectors, uint32_t count)
{
    writeVectors(name, vectors, count, 4);
}
void ShaderDirectX::setFloat(const char* name, float value) { writeVectors(name, &value, 1, 1); }
void ShaderDirectX::setFloatArray(const char* name, const float* values, int32_t count)
{
    // A negative count becomes 0 rather than a huge unsigned number; the stored values are then
    // sent again unchanged.
    writeVectors(name, values, count > 0 ? static_cast<uint32_t>(count) : 0, 1);
}
// Three values go to each of three registers, leaving the fourth lane alone: values[3] to
// values[5] fill register 1. Nothing is transposed here or in setMatrix4, unlike in bind.
void ShaderDirectX::setMatrix3(const char* name, const float* values) { writeVectors(name, values, 3, 3); }
void ShaderDirectX::setMatrix4(const char* name, const float* values) { writeVectors(name, values, 4, 4); }

void ShaderDirectX::setInt(const char* name, int32_t value) { writeInt(hashName(name ? name : ""), value); }

void ShaderDirectX::writeInt(uint32_t hash, int32_t value)
{
    ShaderConstant* constant = lookup(hash);
    if (!constant || !device_ || !constant->registerCount)
        return;
    // One register of integers: the rest of a longer constant is zero.
    std::vector<int> ints(static_cast<size_t>(constant->registerCount) * 4, 0);
    // Only this upload carries the integer; the float values stored for the constant stay as they
    // are.
    ints[0] = value;
    uploadInts(device_, constant->stage, constant->startRegister, ints.data(), constant->registerCount);
}

int32_t ShaderDirectX::setTexture(const char* name, Texture* texture)
{
    return bindTexture(hashName(name ? name : ""), texture);
}

// A sampler's start register doubles as its texture stage. A null texture leaves the present
// binding in place and still returns the stage; -1 means the shader has no such constant.
int32_t ShaderDirectX::bindTexture(uint32_t hash, Texture* texture)
{
    ShaderConstant* constant = lookup(hash);
    if (!constant)
        return -1;
    int32_t stage = static_cast<int32_t>(constant->startRegister);
    if (texture)
        texture->bind(static_cast<uint32_t>(stage));
    return stage;
}

void ShaderDirectX::bind()
{
    static const D3DTRANSFORMSTATETYPE kinds[3] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    // Hashed once for the whole process, as the names do not depend on the program.
    static const uint32_t names[3] = {hashName("mWorld"), hashName("mView"), hashName("mProjection")};
    if (!device_)
        return;
    // Every draw binds: the three constants are looked up once per constant table.
    if (!matricesFound_) {
        // A matrix the shader does not declare stays null here and is skipped below.
        for (int i = 0; i < 3; ++i)
            matrices_[i] = lookup(names[i]);
        matricesFound_ = true;
    }
    for (int i = 0; i < 3; ++i) {
        ShaderConstant* constant = matrices_[i];
        D3DMATRIX matrix;
        if (!constant || FAILED(device_->GetTransform(kinds[i], &matrix)))
            continue;
        // Transposed into the constant's registers; a shorter constant takes its leading rows.
        const uint32_t rows = std::min<uint32_t>(4, constant->registerCount);
        float* out = constant->values.data();
        // Register r receives column r of the matrix. The x translation, m[3][0], lands in out[3],
        // the last lane of register 0, and a three-register constant leaves out the fourth column.
        for (uint32_t r = 0; r < rows; ++r)
            for (int c = 0; c < 4; ++c)
                out[4 * r + c] = matrix.m[c][r];
        upload(*constant);
    }
    // A half that was not created is null, which selects fixed-function processing for that stage.
    device_->SetPixelShader(pixelShader_);
    device_->SetVertexShader(vertexShader_);
}

void ShaderDirectX::unbind()
{
    if (!device_)
        return;
    device_->SetPixelShader(nullptr);
    device_->SetVertexShader(nullptr);
}

// A null value is stored as "1". Repeated names are appended, not merged.
bool ShaderDirectX::addDefine(const char* name, const char* value)
{
    defines_.emplace_back(name ? name : "", value ? value : "1");
    return true;
}

// Removes the earliest entry of that name only, so a name added twice needs two calls; false means
// there was none.
bool ShaderDirectX::removeDefine(const char* name)
{
    std::string key = name ? name : "";
    for (auto it = defines_.begin(); it != defines_.end(); ++it)
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must return here.
            defines_.erase(it);
            return true;
        }
    return false;
}

} // namespace kel
