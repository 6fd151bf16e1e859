// The .moss reader: header, default font, skins with their elements and states, then the embedded atlas images.
#include "gui/Skin.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Texture.h"
#include "gui/Font.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace kel {
namespace GUI {

namespace {

constexpr uint32_t kMaxName = 64;
// The fewest bytes each record can take, to refuse counts the rest of the file cannot hold.
constexpr uint64_t kMinSkin = 12, kMinElement = 8, kMinState = 4 + 4 + 1 + 128 + 16, kMinAtlas = 12;

// The subtraction is signed, so a position past the end yields 0 instead of wrapping to a huge
// unsigned count.
uint64_t Remaining(ResourceData* resource)
{
    const int64_t left = static_cast<int64_t>(resource->GetSize()) - resource->Tell();
    return left > 0 ? static_cast<uint64_t>(left) : 0;
}

// A name's length; false when it is longer than a name may be. A short read gives the empty name and
// clears `complete`.
bool ReadName(ResourceData* resource, std::string& name, bool* complete = nullptr)
{
    uint32_t length = 0;
    bool whole = resource->ReadUInt32(length);
    // Tested before the string is sized, so a damaged length cannot cause a large allocation.
    // Exactly 64 is still accepted.
    if (length > kMaxName)
        return false;
    name.assign(length, '\0');
    if (length && !resource->ReadBytes(&name[0], static_cast<int>(length))) {
        name.clear();
        whole = false;
    }
    if (complete)
        *complete = whole;
    return true;
}

// The product is taken in 64 bits, so a large count cannot wrap round and pass. Ten states, for
// instance, need at least 10 * 153 = 1530 bytes; a count of 0 fits even at the end of the file.
bool CountFits(ResourceData* resource, uint32_t count, uint64_t recordSize, const char* what)
{
    if (static_cast<uint64_t>(count) * recordSize <= Remaining(resource))
        return true;
    Log::instance().error("SkinContainer::LoadFromFile() %s count %u is more than the file holds in '%s'\n", what,
                          count, resource->GetName());
    return false;
}

bool Loaded(Texture* texture) { return texture->type != TEXTURE_NONE && texture->getHandle() != nullptr; }

} // namespace

// Only fonts read for a state are deleted here. A state without its own font borrows the
// container's default font, which the container deletes.
SkinElement::~SkinElement()
{
    for (SkinState& state : states)
        if (state.ownsFont)
            delete state.font;
}

SkinState* SkinElement::GetState(int index) { return index >= 0 && index < STATE_COUNT ? &states[index] : nullptr; }

Skin::~Skin()
{
    for (auto& entry : elements)
        delete entry.second;
}

SkinElement* Skin::FindElement(const std::string& elementName) const
{
    auto it = elements.find(elementName);
    return it == elements.end() ? nullptr : it->second;
}

// Ownership passes to the skin in either case, so the caller must not use the pointer afterwards:
// it may already be deleted.
void Skin::AddElement(const std::string& elementName, SkinElement* element)
{
    if (!elements.emplace(elementName, element).second)
        delete element;
}

// The default font may go before the skins because states that borrow it have ownsFont false and
// do not touch it. Atlas textures are only forgotten, not deleted, as they belong to the content
// manager.
SkinContainer::~SkinContainer()
{
    delete defaultFont;
    for (Skin* skin : skins)
        delete skin;
    atlases.clear();
}

Skin* SkinContainer::FindSkin(uint32_t kind, const std::string& skinName) const
{
    for (Skin* skin : skins)
        if (skin->kind == kind && skin->name == skinName)
            return skin;
    return nullptr;
}

// A failure leaves the stream wherever reading stopped; nothing is rewound to the start of the
// record.
Font* SkinContainer::LoadFontFromResource(ResourceData* resource)
{
    uint32_t length = 0;
    if (!resource->ReadUInt32(length))
        return nullptr;
    if (length > kMaxName) {
        Log::instance().error(
            "SkinContainer::LoadFontFromResource() Font name contain more then 64 characters. File '%s'\n",
            resource->GetName());
        return nullptr;
    }
    std::string fileName(length, '\0');
    uint8_t pixelSize = 0;
    uint32_t colour = 0, shadowColour = 0, outlineColour = 0, shadowBits = 0, outlineBits = 0;
    // The order of these reads is the order of the fields in the record, and the first one that
    // fails stops the rest. No font has been allocated at this point.
    if ((length && !resource->ReadBytes(&fileName[0], static_cast<int>(length))) || !resource->ReadUInt8(pixelSize) ||
        !resource->ReadUInt32(colour) || !resource->ReadUInt32(shadowBits) || !resource->ReadUInt32(shadowColour) ||
        !resource->ReadUInt32(outlineBits) || !resource->ReadUInt32(outlineColour))
        return nullptr;
    Glyphs* glyphs = ContentManager::instance().LoadFont("store/fonts/" + fileName, pixelSize);
    Font* font = new Font(glyphs, fileName.c_str());
    font->textColour = colour;
    // Sizes are designed for a 1.77 screen; the glyphs stay rendered at the stored size.
    const double scaled = DeviceManager::instance().getAspectRatio() / static_cast<double>(1.77f) * pixelSize;
    // Converting a NaN, infinite or out-of-range double to an integer is undefined, so such values
    // become 0. A stored size of 20 at an aspect ratio of 1.333 scales to about 15.06 and is
    // truncated to 15.
    const uint32_t size = std::isfinite(scaled) && scaled > 0.0 && scaled < 4294967296.0 ? static_cast<uint32_t>(scaled) : 0;
    font->SetSize(size & 0xFFu);
    // The four bytes are copied as they stand, with no numeric conversion from the integer they
    // were read into.
    std::memcpy(&font->shadowOffset, &shadowBits, sizeof shadowBits);
    font->shadowColour = shadowColour;
    std::memcpy(&font->outlineWidth, &outlineBits, sizeof outlineBits);
    font->outlineColour = outlineColour;
    return font;
}

// Only an atlas name that is too long makes this return false. A short read of the later fields is
// tolerated here, and LoadFromFile refuses the cut file when it reaches the atlas count.
bool SkinContainer::readState(ResourceData* resource, SkinState& state, bool keep)
{
    std::string atlasName;
    if (!ReadName(resource, atlasName)) {
        Log::instance().error("SkinContainer::LoadFromFile() State atlas name too big. Maximum 64 chars. File '%s'\n",
                              resource->GetName());
        return false;
    }
    uint8_t hasFont = 0;
    resource->ReadUInt8(hasFont);
    if (state.ownsFont)
        delete state.font; // a second record for the same state replaces the first
    state.present = true;
    if (hasFont) {
        state.font = LoadFontFromResource(resource);
        // Set even when the font record failed and the pointer is null, since deleting null does
        // nothing.
        state.ownsFont = true;
    } else {
        // The default font is lent, and is null when its own record could not be read.
        state.font = defaultFont;
        state.ownsFont = false;
    }
    // The 128 bytes are 16 grid points of two 4-byte floats. Reading into a local buffer first
    // means a short read gives an all-zero grid, not a half-filled one.
    uint8_t grid[128];
    if (!resource->ReadBytes(grid, sizeof grid))
        std::memset(grid, 0, sizeof grid);
    std::memcpy(state.uv, grid, sizeof grid);
    uint8_t borders[16];
    if (!resource->ReadBytes(borders, sizeof borders))
        std::memset(borders, 0, sizeof borders);
    std::memcpy(state.borders, borders, sizeof borders);
    // By now the whole record has been consumed, so a dropped one leaves the stream at the next
    // record without creating a texture.
    if (!keep)
        return true;

    // States naming the same atlas share one texture. It is created here without an image, which
    // LoadFromFile supplies from the atlas records at the end of the file.
    auto it = atlases.find(atlasName);
    if (it == atlases.end()) {
        ContentManager& content = ContentManager::instance();
        Texture* texture = content.CreateTexture(atlasName, TEXTURE_2D);
        if (texture) {
            texture->mipmaps = false;
            texture->addressMode = TEXTURE_ADDRESS_CLAMP;
        } else {
            // When no new texture is made, one already held under this name is looked up. The
            // result is stored even if null, so the atlas loop has to test for that.
            texture = static_cast<Texture*>(content.getObject(CONTENT_TEXTURE_2D, atlasName));
        }
        it = atlases.emplace(atlasName, texture).first;
    }
    state.atlas = it->second;
    return true;
}

// The stream is read strictly forwards and each record must be consumed in full, or the next would
// be read from the wrong place. On failure the skins already completed stay in the container and
// loaded is not set.
bool SkinContainer::LoadFromFile(ResourceData* resource)
{
    if (!resource || !resource->IsOpen())
        return false;
    Log& log = Log::instance();
    char magic[3];
    if (!resource->ReadBytes(magic, 3) || std::memcmp(magic, "mos", 3) != 0) {
        log.error("SkinContainer::LoadFromFile() Invalud GUI skin header in '%s'\n", resource->GetName());
        return false;
    }
    // Both bytes are read before either result is tested, so the message can report the whole
    // version. Only 0.3 is accepted.
    const bool haveMajor = resource->ReadUInt8(major);
    const bool haveMinor = resource->ReadUInt8(minor);
    if (!haveMajor || !haveMinor || major != 0 || minor != 3) {
        log.error("SkinContainer::LoadFromFile() Unknown skin version %d.%d in '%s'\n", static_cast<int>(major),
                  static_cast<int>(minor), resource->GetName());
        return false;
    }
    // This has to come before the skins, because readState lends this font to states without their
    // own. A null result does not stop the load.
    defaultFont = LoadFontFromResource(resource);

    uint32_t count = 0;
    if (!resource->ReadUInt32(count) || !CountFits(resource, count, kMinSkin, "Skin"))
        return false;
    // This is the count the file declares; after a refused load the skins vector can hold fewer.
    skinCount = static_cast<int32_t>(count);
    for (uint32_t s = 0; s < count; ++s) {
        // Until it is released into the container, the unique_ptr deletes a partly read skin, with
        // its elements, on every early return.
        std::unique_ptr<Skin> skin(new Skin);
        if (!ReadName(resource, skin->name)) {
            log.error("SkinContainer::LoadFromFile() Control name too big. Maximum 64 chars. File '%s'\n",
                      resource->GetName());
            return false;
        }
        uint32_t elementCount = 0;
        // These results are not tested: if the file ends here, the checked read of the atlas count
        // still refuses it.
        resource->ReadUInt32(skin->kind);
        resource->ReadUInt32(elementCount);
        if (!CountFits(resource, elementCount, kMinElement, "Element"))
            return false;
        for (uint32_t e = 0; e < elementCount; ++e) {
            std::unique_ptr<SkinElement> element(new SkinElement);
            std::string elementName;
            if (!ReadName(resource, elementName)) {
                log.error("SkinContainer::LoadFromFile() Control name too big. Maximum 64 chars. File '%s'\n",
                          resource->GetName());
                return false;
            }
            uint32_t stateCount = 0;
            resource->ReadUInt32(stateCount);
            if (!CountFits(resource, stateCount, kMinState, "State"))
                return false;
            for (uint32_t t = 0; t < stateCount; ++t) {
                uint32_t index = 0;
                resource->ReadUInt32(index);
                // The index is unsigned, so this one comparison keeps it within the states array.
                if (index < STATE_COUNT) {
                    if (!readState(resource, element->states[index], true))
                        return false;
                    continue;
                }
                // Not a state: its fields are read and dropped.
                log.error("SkinContainer::LoadFromFile() State index %u out of range in element '%s' of '%s'\n", index,
                          elementName.c_str(), resource->GetName());
                SkinState scratch;
                // The record still has to be read in full to reach the next one.
                const bool read = readState(resource, scratch, false);
                // SkinState has no destructor that frees its font, so this is done by hand, before
                // the possible return below.
                if (scratch.ownsFont)
                    delete scratch.font;
                if (!read)
                    return false;
            }
            // An element without its normal state is reported but kept, with that record's present
            // flag still false.
            if (!element->states[STATE_NORMAL].present)
                log.error("SkinContainer::LoadFromFile() Idle state not described for element '%s' of '%s'\n",
                          elementName.c_str(), resource->GetName());
            skin->AddElement(elementName, element.release());
        }
        skins.push_back(skin.release());
    }

    // The atlases close the file: a file cut anywhere before their end is refused.
    uint32_t atlasCount = 0;
    if (!resource->ReadUInt32(atlasCount)) {
        log.error("SkinContainer::LoadFromFile() File ends before the atlas records in '%s'\n", resource->GetName());
        return false;
    }
    if (!CountFits(resource, atlasCount, kMinAtlas, "Atlas"))
        return false;
    for (uint32_t a = 0; a < atlasCount; ++a) {
        std::string atlasName;
        bool complete = false;
        if (!ReadName(resource, atlasName, &complete)) {
            log.error("SkinContainer::LoadFromFile() Atlas name size is too big. 64 characters max in '%s'\n",
                      resource->GetName());
            return false;
        }
        uint32_t type = 0, size = 0;
        // The complete flag catches a name cut short, which ReadName itself reports as an empty
        // name and not as a failure.
        if (!complete || !resource->ReadUInt32(type) || !resource->ReadUInt32(size)) {
            log.error("SkinContainer::LoadFromFile() File ends inside an atlas record in '%s'\n", resource->GetName());
            return false;
        }
        // An image that takes exactly the remaining bytes is accepted.
        if (size > Remaining(resource)) {
            log.error(
                "SkinContainer::LoadFromFile() Atlas '%s' image of %u bytes is more than the file holds in '%s'\n",
                atlasName.c_str(), size, resource->GetName());
            return false;
        }
        std::unique_ptr<ResourceData> image(
            resource->CreateSubData(resource->Tell(), static_cast<int>(size), static_cast<int>(type)));
        // The main stream steps over the image before the checks below, so skipping an atlas by
        // continue still leaves it at the next record.
        resource->Seek(static_cast<int>(size), 1);
        auto it = atlases.find(atlasName);
        if (it == atlases.end()) {
            log.warning("SkinContainer::LoadFromFile() Atlas '%s' packed but not used by elements in '%s'\n",
                        atlasName.c_str(), resource->GetName());
            continue;
        }
        Texture* texture = it->second;
        if (!texture)
            continue;
        // A texture that already has an image keeps it, whether it came from elsewhere through the
        // content manager or from an earlier record of the same name.
        if (Loaded(texture)) {
            log.warning("SkinContainer::LoadFromFile() Skin texture '%s' already exist\n", atlasName.c_str());
            continue;
        }
        // Repeated from readState because a texture found by lookup there did not have this set.
        texture->mipmaps = false;
        // A failed image is only logged, and the load as a whole can still succeed.
        if (!texture->LoadTexture2D(*image))
            log.error("SkinContainer::LoadFromFile() GUI Skin texture loading failed in '%s'\n", resource->GetName());
    }
    // Reached only after every atlas record has been read, so the flag marks a file read through
    // to its last record.
    loaded = true;
    return true;
}

} // namespace GUI
} // namespace kel
