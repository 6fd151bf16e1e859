// The loaded form of a .moss skin file: skins by control kind, their elements' state records, fonts and atlases.
#pragma once

#include "resource/Content.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kel {

class ResourceData;
class Texture;

namespace GUI {

class Font;

enum ControlKind : uint32_t {
    CONTROL_WINDOW = 0,
    CONTROL_BUTTON = 1,
    CONTROL_LABEL = 2,
    CONTROL_PROGRESSBAR = 3,
    CONTROL_IMAGE = 4,
    CONTROL_TRACKBAR = 5,
    CONTROL_CHECKBOX = 6,
    CONTROL_PANEL = 7,
    CONTROL_LIST = 8,
    CONTROL_CHECKBUTTON = 9,
    CONTROL_SCROLLBAR = 10,
    CONTROL_EDIT = 11,
};

enum ControlState : int32_t {
    STATE_NORMAL = 0,
    STATE_HOVER = 1,
    STATE_PRESSED = 2,
    STATE_FOCUSED = 3,
    STATE_DISABLED = 4,
    STATE_CHECKED = 5,
    STATE_COUNT = 6,
};

// One visual state of an element: a nine-slice cut from an atlas, and the font its text uses.
struct SkinState {
    bool present = false;
    int32_t borders[4] = {0, 0, 0, 0}; // left, top, right, bottom
    float uv[16][2] = {};               // 4 by 4 grid, row by row from the top
    Texture* atlas = nullptr;           // the content manager's
    Font* font = nullptr;
    bool ownsFont = false;
};

class SkinElement {
public:
    SkinElement() = default;
    ~SkinElement();
    SkinElement(const SkinElement&) = delete;
    SkinElement& operator=(const SkinElement&) = delete;

    // The record of a state 0..5, present or not; null for any other index.
    SkinState* GetState(int index);

    SkinState states[STATE_COUNT];
};

class Skin {
public:
    Skin() = default;
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    SkinElement* FindElement(const std::string& name) const;
    // Keeps the first element of a name; a later one of the same name is deleted.
    void AddElement(const std::string& name, SkinElement* element);
    void SetName(const std::string& text) { name = text; }

    std::string name;
    uint32_t kind = 0;
    std::map<std::string, SkinElement*> elements;
};

class SkinContainer : public IContent {
public:
    SkinContainer() = default;
    ~SkinContainer() override;

    // Reads a whole .moss stream; false on a refused or truncated file, keeping what was read before.
    bool LoadFromFile(ResourceData* resource);
    // One font record at the stream position, as a new font owned by the caller; null on failure.
    Font* LoadFontFromResource(ResourceData* resource);

    // The first skin in file order serving the kind under exactly that name.
    Skin* FindSkin(uint32_t kind, const std::string& name) const;

    uint8_t major = 0;
    uint8_t minor = 0;
    bool loaded = false;
    int32_t skinCount = 0;
    std::vector<Skin*> skins;
    Font* defaultFont = nullptr;
    std::map<std::string, Texture*> atlases;

private:
    // Reads one state record after its index; only a kept record looks up its atlas.
    bool readState(ResourceData* resource, SkinState& state, bool keep);
};

} // namespace GUI
} // namespace kel
