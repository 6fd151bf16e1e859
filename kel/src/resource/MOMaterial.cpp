// Reading .mom materials and applying them: render states, textures, and the shader program's uniforms.
#include "resource/MOMaterial.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Math.h"
#include "core/MurmurHash3.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/win32/directx9/ShaderDirectX.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"
#include "resource/XmlText.h"

namespace kel {

namespace {

// May be null when no renderer has been set up; every caller here tests the result, so a material
// can be built and loaded without a device.
Renderer* CurrentRenderer() { return DeviceManager::instance().renderer; }

// Float settings share the uint32_t state array with flags and enums, so they are stored as raw
// bits. Going through memcpy keeps 0.5f intact as 0x3F000000, where a plain cast would turn it
// into 0 and a pointer cast would break aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// "true"/"1" and "false"/"0"; anything else leaves ok false.
bool ParseBool(const char* text, bool& ok)
{
    ok = true;
    if (!std::strcmp(text, "true") || !std::strcmp(text, "1"))
        return true;
    if (!std::strcmp(text, "false") || !std::strcmp(text, "0"))
        return false;
    // An unreadable word yields true as well as clearing ok, so a caller that ignores ok ends up
    // with the feature switched on.
    ok = false;
    return true;
}

// Parses leading digits only: "12px" gives 12 and text without a number gives 0, with no error
// reported.
int ParseInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

float ParseFloat(const char* text) { return std::strtof(text, nullptr); }

const char* Attribute(const TiXmlElement* element, const char* name) { return element->Attribute(name); }

} // namespace

// For keys that must be present: a missing hash throws, whereas find hands back end() for the
// caller to test.
const MaterialTexture& MaterialTextures::at(uint32_t hash) const
{
    const_iterator it = find(hash);
    if (it == end())
        throw std::out_of_range("MaterialTextures::at");
    return it->second;
}

// The first entry for a hash wins: a second one is refused with false and the stored texture stays
// as it was.
bool MaterialTextures::emplace(uint32_t hash, const MaterialTexture& texture)
{
    if (find(hash) != end())
        return false;
    // Entries live in the inline array until it is full. The next insertion copies them all to the
    // vector, in order, and from then on new entries go only there. Iterators taken before an
    // insertion must not be used after it.
    if (!spilled_ && count_ == kInline) {
        more_.assign(inline_, inline_ + kInline);
        spilled_ = true;
    }
    if (spilled_) {
        // erase lowers count_ without shrinking the vector, so leftovers are cut off before
        // appending. With 10 entries and one erased, the vector still holds 10 while count_ is 9;
        // the resize makes the new entry land at index 9, the slot count_ is about to cover.
        more_.resize(count_);
        more_.emplace_back(hash, texture);
    } else {
        inline_[count_] = Entry(hash, texture);
    }
    ++count_;
    return true;
}

void MaterialTextures::erase(iterator it)
{
    // Passing the end() of a failed find is harmless and leaves the container unchanged.
    if (it < begin() || it >= end())
        return;
    // Later entries move down one place, which keeps their order and leaves no gap below count_.
    // Iterators at or after the erased place then refer to a different entry or to the old end.
    for (iterator next = it + 1; next != end(); ++it, ++next)
        *it = *next;
    --count_;
}

// The key for the textures map, case-sensitive and with a fixed seed of 0. Only the hash is
// stored, so two names that collided would count as the same texture. Uniform names use
// ShaderDirectX::nameHash instead, and the two kinds of hash must not be mixed.
uint32_t MOMaterial::NameHash(const std::string& name)
{
    uint32_t hash = 0;
    MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &hash);
    return hash;
}

MOMaterial::MOMaterial() { resetToDefaults(); }

MOMaterial::~MOMaterial() = default;

// Run by the constructor and at the start of each load, so a reused material carries nothing over
// from its previous file. Saved states are dropped too, which makes a popState after a reload do
// nothing.
void MOMaterial::resetToDefaults()
{
    sourceName = "default";
    textures.clear();
    textureCount = 0;
    program = nullptr;
    uniforms.clear();
    savedStates.clear();
    time = 0.0f;
    // Values are matched to the MS_ constants by position, so inserting or reordering a constant
    // means changing this list in step. Float entries have to go in as bits.
    const uint32_t defaults[MS_COUNT] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, RS_CULL_NONE, FloatBits(0.0f), FloatBits(0.0f),
                                         0, 0, 0xFFFFFFFFu};
    std::memcpy(state, defaults, sizeof state);
    Renderer* renderer = CurrentRenderer();
    // The neutral highlight depends on the path Apply takes: 1 as a shader uniform, 0 as a
    // fixed-function factor that adds nothing. It is read from the renderer at reset time, so
    // enabling shaders later does not update it.
    state[MS_HIGHLIGHT] = FloatBits(renderer && renderer->shadersEnabled() ? 1.0f : 0.0f);
}

float MOMaterial::getFloatState(int index) const { return BitsFloat(state[index]); }

void MOMaterial::setFloatState(int index, float value) { state[index] = FloatBits(value); }

// Sections are read in dependency order: textures first, then states, then the program, and
// uniforms last, because they need both a program and the named textures. A failure before the
// root element is found returns false with the material at its defaults.
bool MOMaterial::LoadFromResource(ResourceData& stream)
{
    resetToDefaults();
    Log& log = Log::instance();
    if (!stream.IsOpen()) {
        log.error("MOMaterial::LoadFromResource() Can't load material '%s'. File can not be opened\n",
                  stream.GetName());
        return false;
    }
    TiXmlDocument document;
    // This is a TinyXML-wide static setting, so it has to be made before the parse and also holds
    // for documents parsed later.
    TiXmlBase::SetCondenseWhiteSpace(true);
    // Two separate failures are told apart: a false return means the nesting limit was exceeded,
    // while malformed XML is reported through document.Error() below.
    if (!ParseXmlText(document, stream.data(), TIXML_ENCODING_UTF8)) {
        log.error("MOMaterial::LoadFromResource() Can't load material from file %s. It is nested deeper than %d "
                  "elements\n",
                  stream.GetName(), kMaxXmlDepth);
        return false;
    }
    if (document.Error()) {
        log.error("MOMaterial::LoadFromResource() Can't load material from file %s. XML parsing error(%d): %s\n",
                  stream.GetName(), document.ErrorRow(), document.ErrorDesc());
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        log.error("Can't load material from file %s. Root node not found", stream.GetName());
        return false;
    }
    sourceName = stream.GetName();
    ContentManager& content = ContentManager::instance();

    uint32_t taken = 0;
    for (const TiXmlElement* e = root->FirstChildElement("texture"); e; e = e->NextSiblingElement("texture")) {
        if (taken >= kMaxTextures) {
            log.error("Up to 32 textures per material");
            continue;
        }
        // Counted before src is checked, so an element skipped for lacking src still uses up one
        // of the kMaxTextures places and one textureCount number.
        ++taken;
        ++textureCount;
        const char* src = Attribute(e, "src");
        if (!src) {
            log.warning("MOMaterial::LoadFromResource() Texture without src skipped\n");
            continue;
        }
        const char* typeText = Attribute(e, "type");
        int kind = TEXTURE_2D;
        if (typeText) {
            if (!std::strcmp(typeText, "2D"))
                kind = TEXTURE_2D;
            else if (!std::strcmp(typeText, "3D"))
                kind = TEXTURE_VOLUME;
            else if (!std::strcmp(typeText, "cubemap"))
                kind = TEXTURE_CUBE;
            else
                kind = TEXTURE_NONE;
        }
        const std::string key = ContentManager::MakeKey(src);
        // 2D textures are cached apart from the other kinds, so the same path requested as "2D"
        // and as "cubemap" gives two distinct objects.
        const int map = kind == TEXTURE_2D ? CONTENT_TEXTURE_2D : CONTENT_TEXTURE_OTHER;
        Texture* texture = static_cast<Texture*>(content.getObject(map, key));
        // Only a texture missing from the cache is created and filled. When it is already cached,
        // the mipmap attribute of this element has no effect.
        if (!texture) {
            texture = content.CreateTexture(key, kind);
            if (!texture)
                return true;
            if (kind == TEXTURE_2D) {
                bool ok = true;
                const char* mipmap = Attribute(e, "mipmap");
                // The ok flag is not consulted here: an unrecognised mipmap value silently means
                // true, the same as a missing attribute.
                texture->mipmaps = mipmap ? ParseBool(mipmap, ok) : true;
                std::unique_ptr<ResourceData> file(content.FindResource(key));
                texture->LoadTexture2D(*file);
            } else if (kind == TEXTURE_VOLUME) {
                texture->mipmaps = false;
                std::unique_ptr<ResourceData> file(content.FindResource(key));
                texture->LoadTexture3D(*file);
            } else if (kind == TEXTURE_CUBE) {
                texture->mipmaps = true;
            } else {
                log.error("MOMaterial::LoadFromResource() Unknown texture type\n");
            }
        }
        int id = 0;
        if (const char* idText = Attribute(e, "id"))
            id = ParseInt(idText);
        if (id < 0 || id > static_cast<int>(kMaxTextures)) {
            log.warning("Material texture id must be between 0 and 32");
            id = 0;
        }
        // Applied to cached textures as well. The object is shared through the content manager, so
        // a wrap attribute here changes the addressing for every material that uses the texture.
        if (const char* wrap = Attribute(e, "wrap")) {
            if (!std::strcmp(wrap, "clamp") || !std::strcmp(wrap, "clamp_to_edge"))
                texture->addressMode = TEXTURE_ADDRESS_CLAMP;
            else if (!std::strcmp(wrap, "repeat"))
                texture->addressMode = TEXTURE_ADDRESS_WRAP;
            else
                log.warning("Unknown texture wrap mode '%s'\n", wrap);
        }
        const char* name = Attribute(e, "name");
        // Without a name there is no key to store it under, so the texture stays loaded in the
        // cache but this material cannot find or bind it.
        if (!name) {
            log.warning("Material() Empty name texture skiped\n");
            continue;
        }
        MaterialTexture entry;
        entry.texture = texture;
        entry.id = static_cast<uint16_t>(id);
        // The result is ignored: of two elements with the same name, the first one stays in the
        // material.
        textures.emplace(NameHash(name), entry);
    }

    // The colour elements are read and not applied: the material colour stays the default.
    if (root->FirstChildElement("blend"))
        state[MS_ALPHA_BLEND] = 1;
    if (const TiXmlElement* e = root->FirstChildElement("alphatest")) {
        state[MS_ALPHA_TEST] = 1;
        if (const char* ref = Attribute(e, "ref")) {
            // The reference is a byte in the device.
            const int value = ParseInt(ref);
            // Clamped before the unsigned cast: "300" becomes 255 and "-5" becomes 0 instead of a
            // huge unsigned number.
            state[MS_ALPHA_REF] = static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    if (const TiXmlElement* e = root->FirstChildElement("depth")) {
        bool ok = true;
        if (const char* write = Attribute(e, "write")) {
            // An unrecognised word such as "yes" logs a warning and still stores 1, since
            // ParseBool falls back to true.
            state[MS_DEPTH_WRITE] = ParseBool(write, ok) ? 1 : 0;
            if (!ok)
                log.warning("MOMaterial::LoadFromResource() Can not convert depth write '%s' to bool\n", write);
        }
        if (const char* test = Attribute(e, "test")) {
            state[MS_DEPTH_TEST] = ParseBool(test, ok) ? 1 : 0;
            if (!ok)
                log.warning("MOMaterial::LoadFromResource() Can not convert depth test '%s' to bool\n", test);
        }
        if (const char* bias = Attribute(e, "bias"))
            setFloatState(MS_DEPTH_BIAS, ParseFloat(bias));
        if (const char* slope = Attribute(e, "slopescale"))
            setFloatState(MS_SLOPE_SCALE_DEPTH_BIAS, ParseFloat(slope));
    }

    if (const TiXmlElement* e = root->FirstChildElement("program")) {
        program = nullptr;
        Renderer* renderer = CurrentRenderer();
        const char* fileName = Attribute(e, "filename");
        // With shaders disabled the program element is passed over, program stays null and Apply
        // uses the fixed-function path.
        if (fileName && renderer && renderer->shadersEnabled()) {
            std::unique_ptr<ResourceData> file(content.FindResource(fileName));
            program = loadShaderProgram(*file);
            if (!program)
                log.error("Material() Failed to load shader. loadShader from file '%s' failed\n", fileName);
        }
        if (program)
            for (const TiXmlElement* d = e->FirstChildElement("define"); d; d = d->NextSiblingElement("define")) {
                const char* name = Attribute(d, "name");
                const char* value = Attribute(d, "value");
                if (name)
                    program->addDefine(name, value ? value : "");
            }
    }

    // Uniforms mean nothing without a program, so their elements are not even read when none was
    // loaded.
    if (program) {
        for (const TiXmlElement* e = root->FirstChildElement("uniform"); e; e = e->NextSiblingElement("uniform")) {
            const char* name = Attribute(e, "name");
            if (!name)
                continue;
            const char* typeText = Attribute(e, "type");
            const char* value = Attribute(e, "value");
            MaterialUniform uniform;
            uniform.name = name;
            uniform.hash = ShaderDirectX::nameHash(name);
            // These three names are recognised before the type is looked at, so they need neither
            // type nor value; Apply supplies their numbers at draw time.
            if (!std::strcmp(name, "time")) {
                uniform.kind = UNIFORM_TIME;
            } else if (!std::strcmp(name, "eyePos")) {
                uniform.kind = UNIFORM_EYE_POSITION;
            } else if (!std::strcmp(name, "highlight")) {
                uniform.kind = UNIFORM_HIGHLIGHT;
            } else if (!typeText) {
                continue;
            } else if (!std::strcmp(typeText, "float")) {
                if (!value)
                    continue;
                uniform.kind = UNIFORM_FLOAT;
                uniform.value.f = ParseFloat(value);
            } else if (!std::strcmp(typeText, "int")) {
                if (!value)
                    continue;
                uniform.kind = UNIFORM_INT;
                uniform.value.i = ParseInt(value);
            } else if (!std::strcmp(typeText, "texture")) {
                auto it = value ? textures.find(NameHash(value)) : textures.end();
                if (it == textures.end()) {
                    log.warning("Material() Texture '%s' did not exist. Uniform not created\n", value ? value : "");
                    continue;
                }
                uniform.kind = UNIFORM_TEXTURE;
                // The pointer is resolved once, here. A later SetDiffuseTexture changes the
                // textures map but not the texture this uniform binds.
                uniform.value.texture = it->second.texture;
            } else {
                // An unknown type is kept in the list, but Apply's switch falls to its default
                // case and writes nothing for it.
                uniform.kind = UNIFORM_UNKNOWN;
                uniform.value.i = 0;
            }
            uniforms.push_back(uniform);
        }
    }
    return true;
}

// Pushes the render states first, for both paths. Without a program it then sets the highlight
// factor, binds the diffuse texture and returns; with one it binds the program and writes the
// built-in and material uniforms.
void MOMaterial::Apply()
{
    Renderer* renderer = CurrentRenderer();
    if (!renderer)
        return;
    static const struct {
        int code;
        int index;
    } order[] = {{RS_DEPTH_WRITE, MS_DEPTH_WRITE},
                 {RS_DEPTH_TEST, MS_DEPTH_TEST},
                 {RS_SLOPE_SCALE_DEPTH_BIAS, MS_SLOPE_SCALE_DEPTH_BIAS},
                 {RS_DEPTH_BIAS, MS_DEPTH_BIAS},
                 {RS_ALPHA_BLEND, MS_ALPHA_BLEND},
                 {RS_TEXTURING, MS_TEXTURING},
                 {RS_LIGHTING, MS_LIGHTING},
                 {RS_FOG, MS_FOG},
                 {RS_LIT_MATERIAL_COLOURS, MS_LIT_MATERIAL_COLOURS},
                 {RS_TEXTURE_STAGE0, MS_TEXTURE_STAGE0},
                 {RS_ALPHA_TEST, MS_ALPHA_TEST},
                 {RS_ALPHA_REF, MS_ALPHA_REF}};
    // Values go out as raw 32-bit words, so the two depth biases arrive as float bits, the form in
    // which Direct3D 9 takes float render states.
    for (const auto& entry : order)
        renderer->setRenderState(entry.code, state[entry.index]);
    renderer->setMaterialColor(state[MS_MATERIAL_COLOUR]);

    const float highlight = getHighlight();
    if (!program) {
        // Truncated toward zero; a NaN or out-of-range value gives no factor.
        const int whole = std::isfinite(highlight) && highlight > 0.0f && highlight < 8.0f ? static_cast<int>(highlight) : 0;
        // The multiplication repeats the factor in all eight hex digits: 1 gives 0x22222222 and 7
        // gives 0xEEEEEEEE. The limit below 8 matters because 8 would need a 33rd bit and wrap
        // round.
        renderer->setRenderState(RS_ADD_TEXTURE_FACTOR, static_cast<uint32_t>(whole) * 0x22222222u);
        if (state[MS_TEXTURING] == 1 && !textures.empty()) {
            auto it = textures.find(kDiffuseHash);
            if (it != textures.end() && it->second.texture) {
                it->second.texture->bind(0);
                // The id follows the stage the texture was just bound to, replacing the one read
                // from the file.
                it->second.id = 0;
            }
        }
        return;
    }

    // Hashed once: these names are set on every draw.
    static const uint32_t kLightsPosition = ShaderDirectX::nameHash("lightsPosition");
    static const uint32_t kLightsDiffuse = ShaderDirectX::nameHash("lightsDiffuse");
    static const uint32_t kLightsSpecular = ShaderDirectX::nameHash("lightsSpecular");
    static const uint32_t kViewDirection = ShaderDirectX::nameHash("viewDirection");
    static const uint32_t kHighlight = ShaderDirectX::nameHash("highlight");
    static const uint32_t kTime = ShaderDirectX::nameHash("time");
    static const uint32_t kEyePos = ShaderDirectX::nameHash("eyePos");
    // The program has to be current before any of the uniform writes below.
    program->bind();
    // Only the first light in the container reaches the shader. With no lights the three light
    // uniforms are not written at all.
    if (Lights* lights = renderer->lights(); lights && !lights->empty()) {
        const Light& light = lights->begin()->second;
        const float position[3] = {light.position.x, light.position.y, light.position.z};
        const float diffuse[4] = {light.diffuse.x, light.diffuse.y, light.diffuse.z, light.diffuse.w};
        const float specular[4] = {light.specular.x, light.specular.y, light.specular.z, light.specular.w};
        program->writeVectors(kLightsPosition, position, 1, 3);
        program->writeVectors(kLightsDiffuse, diffuse, 1, 4);
        program->writeVectors(kLightsSpecular, specular, 1, 4);
    }
    Camera* camera = renderer->camera();
    if (camera) {
        const Vector3f from = camera->getPosition(), to = camera->getTarget();
        // A unit vector from the eye towards the target: a camera at (0, 0, -5) looking at the
        // origin gives (0, 0, 1).
        const Vector3f direction = Vector3Normalize(Vector3f{to.x - from.x, to.y - from.y, to.z - from.z});
        const float values[3] = {direction.x, direction.y, direction.z};
        program->writeVectors(kViewDirection, values, 1, 3);
    }
    float h = highlight;
    // NaN and negative values fall back to the neutral 1, not to 0, while large ones are cut to 2:
    // -3 gives 1 and 2.5 gives 2. NaN needs its own test because it fails both comparisons.
    if (std::isnan(h) || h < 0.0f)
        h = 1.0f;
    else if (h > 2.0f)
        h = 2.0f;
    // Written for every program, whether or not the material lists it, which is why the loop below
    // has no case for UNIFORM_HIGHLIGHT.
    program->writeVectors(kHighlight, &h, 1, 1);
    for (const MaterialUniform& uniform : uniforms) {
        switch (uniform.kind) {
        case UNIFORM_INT:
            program->writeInt(uniform.hash, uniform.value.i);
            break;
        case UNIFORM_FLOAT:
            program->writeVectors(uniform.hash, &uniform.value.f, 1, 1);
            break;
        case UNIFORM_TEXTURE:
            if (state[MS_TEXTURING] == 1)
                program->bindTexture(uniform.hash, uniform.value.texture);
            break;
        case UNIFORM_TIME:
            program->writeVectors(kTime, &time, 1, 1);
            // Advanced after the write, so the first Apply after a load sends 0. The clock moves
            // once per Apply, and only in materials that declare a "time" uniform.
            time += static_cast<float>(Timer::instance().clocks[Timer::CLOCK_GAME].delta);
            break;
        case UNIFORM_EYE_POSITION:
            if (camera) {
                const Vector3f eye = camera->getPosition();
                const float values[3] = {eye.x, eye.y, eye.z};
                program->writeVectors(kEyePos, values, 1, 3);
            }
            break;
        default:
            break;
        }
    }
}

void MOMaterial::Unapply()
{
    // Only the program is released. Render states and the fixed-function texture stay as Apply
    // left them until something else sets them.
    if (program)
        program->unbind();
}

Texture* MOMaterial::GetTexture(const std::string& name) const
{
    auto it = textures.find(NameHash(name));
    return it == textures.end() ? nullptr : it->second.texture;
}

// Null removes the diffuse entry. Otherwise the entry is repointed and keeps its id, or a new one
// is added; the texture it replaces is not deleted here.
void MOMaterial::SetDiffuseTexture(Texture* texture)
{
    auto it = textures.find(kDiffuseHash);
    if (!texture) {
        if (it != textures.end())
            textures.erase(it);
        return;
    }
    if (it != textures.end()) {
        it->second.texture = texture;
        return;
    }
    MaterialTexture entry;
    entry.texture = texture;
    // Takes the next number after those handed out so far: with two texture elements in the file,
    // a diffuse texture added later gets id 2.
    entry.id = static_cast<uint16_t>(textureCount);
    textures.emplace(kDiffuseHash, entry);
    ++textureCount;
}

// Copies the state array only; textures, program, uniforms and time are not part of a saved state.
// Pushes and pops nest, last in first out.
void MOMaterial::pushState() { savedStates.emplace_back(state, state + MS_COUNT); }

void MOMaterial::popState()
{
    // A pop without a matching push leaves the current state alone.
    if (savedStates.empty())
        return;
    std::memcpy(state, savedStates.back().data(), sizeof state);
    savedStates.pop_back();
}

} // namespace kel
