// The .moss skin writer and reader of our skin tool, with its text description and procedural atlas images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skins {

struct FontRecord {
    std::string file; // under store/fonts
    uint32_t size = 16;
    uint32_t colour = 0xFFFFFFFFu;
    float shadowOffset = 0.0f;
    uint32_t shadowColour = 0xFF000000u;
    float outlineWidth = 0.0f;
    uint32_t outlineColour = 0xFF000000u;
};

struct StateRecord {
    uint32_t index = 0;
    std::string atlas;
    bool hasFont = false;
    FontRecord font;
    float uv[32] = {}; // 16 (u, v) pairs of the 4 by 4 grid, row by row from the top
    int32_t borders[4] = {0, 0, 0, 0};
};

struct ElementRecord {
    std::string name;
    std::vector<StateRecord> states;
};

struct SkinRecord {
    std::string name;
    uint32_t kind = 0;
    std::vector<ElementRecord> elements;
};

struct AtlasRecord {
    std::string name;
    uint32_t type = 20; // the content layer's PNG type code
    std::vector<uint8_t> image;
};

struct MossFile {
    FontRecord font;
    std::vector<SkinRecord> skins;
    std::vector<AtlasRecord> atlases;
};

// The grid of a state cut from an atlas of the given size: columns at x, x + left, x + w - right, x + w,
// rows likewise, as fractions of the atlas.
void GridFromRect(StateRecord& state, int x, int y, int w, int h, int atlasWidth, int atlasHeight);

std::vector<uint8_t> WriteMoss(const MossFile& file);
// Reads a whole .moss file; false with a message for anything it cannot take.
bool ReadMoss(const std::vector<uint8_t>& bytes, MossFile& file, std::string& error);

// Parses a description; image files it names are read relative to baseFolder.
bool ParseDescription(const std::string& text, const std::string& baseFolder, MossFile& file, std::string& error);
// The description of a file; its atlas images are named "<atlas>.png" and written by the caller.
std::string Describe(const MossFile& file);

// Width and height of a PNG image; false when the bytes are not one.
bool PngSize(const std::vector<uint8_t>& png, int& width, int& height);

// Control kinds and states by name or number; -1 when unknown.
int KindFromName(const std::string& name);
int StateFromName(const std::string& name);

} // namespace skins
