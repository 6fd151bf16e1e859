// The .ptc effect file of our particle kit in memory, its checked reader and its writer (see PTC_FORMAT.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pkit {

// Limits the reader enforces; they keep a hostile file from costing unbounded memory or time.
constexpr uint32_t kPtcVersion = 1;
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxDescriptionBytes = 4096;
constexpr uint32_t kMaxImages = 64;
constexpr uint32_t kMaxImageSide = 8192;
constexpr uint32_t kMaxFramesPerImage = 4096;
constexpr uint32_t kMaxNodes = 4096;
constexpr uint32_t kMaxLayers = 8;
constexpr uint32_t kMaxParticlesPerLayer = 16384;
constexpr uint32_t kMaxParticlesPerEmitter = 65536;
constexpr float kMaxDurationMs = 3600000.0f;
constexpr float kMaxLifeMs = 60000.0f;
constexpr float kMaxRate = 100000.0f;
constexpr float kMaxMagnitude = 10000.0f; // distances, speeds, accelerations, sizes
constexpr float kMaxSpin = 100.0f; // radians per second
constexpr float kMaxFps = 1000.0f;
constexpr float kMinLoopMs = 1.0f;

// Emitter flags.
constexpr uint32_t kEmitterLoop = 1u << 0;
constexpr uint32_t kEmitterRealTime = 1u << 1;
constexpr uint32_t kEmitterFixedStep = 1u << 2;
constexpr uint32_t kEmitterPositionJump = 1u << 3;
constexpr uint32_t kEmitterDirectionJump = 1u << 4;
constexpr uint32_t kEmitterWorldMode = 1u << 5;
constexpr uint32_t kEmitterFlagsKnown = 0x3F;

// Layer flags.
constexpr uint32_t kLayerIntense = 1u << 0;
constexpr uint32_t kLayerRandomFrame = 1u << 1;
constexpr uint32_t kLayerRandomAngle = 1u << 2;
constexpr uint32_t kLayerFlagsKnown = 0x7;

struct PtcFrame {
    uint32_t x = 0, y = 0, width = 0, height = 0; // pixels in the image, top-left origin
};

// A prepared atlas image under store/textures/particles/ and the frames cut from it.
struct PtcImage {
    std::string file; // plain file name: letters, digits, '_', '-', '.'; no leading '.'
    uint32_t width = 0, height = 0;
    std::vector<PtcFrame> frames;
};

// One particle type of an emitter; it becomes one render group.
struct PtcLayer {
    uint32_t flags = 0;
    uint32_t maxParticles = 256;
    uint32_t burst = 0; // particles born at once when the emission window opens
    float rate = 0.0f; // particles per second inside the emission window
    float emitStartMs = 0.0f, emitEndMs = 0.0f;
    float lifeMinMs = 1000.0f, lifeMaxMs = 1000.0f;
    float offset[3] = {0, 0, 0}; // spawn box centre relative to the emitter
    float area[3] = {0, 0, 0}; // spawn box half extents
    float direction[3] = {0, 1, 0}; // not normalised in the file; never zero
    float spread = 0.0f; // cone half angle, radians
    float speedMin = 0.0f, speedMax = 0.0f; // units per second
    float gravity[3] = {0, 0, 0}; // units per second squared
    float size[3] = {1, 1, 1}; // at birth, half life and death
    uint32_t colour[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}; // ARGB at birth, half life, death
    float spinMin = 0.0f, spinMax = 0.0f; // radians per second
    uint32_t frameFirst = 0, frameCount = 0; // frames of the emitter's image; 0 frames when untextured
    float frameRate = 0.0f; // frames per second; 0 spreads the frames over the life
};

struct PtcEmitter {
    float durationMs = 1000.0f;
    float intervalStartPct = 0.0f, intervalEndPct = 100.0f;
    float fps = 60.0f;
    uint32_t flags = kEmitterRealTime | kEmitterFixedStep;
    uint32_t seed = 1;
    int32_t image = -1; // index into PtcFile::images, -1 untextured
    std::vector<PtcLayer> layers;
};

constexpr uint32_t kNoParent = 0xFFFFFFFFu;

// A node of the folder tree; parents come before their children, siblings keep file order.
struct PtcNode {
    bool isEmitter = false;
    uint32_t parent = kNoParent;
    std::string name;
    PtcEmitter emitter; // meaningful when isEmitter
};

struct PtcFile {
    uint32_t flags = 0;
    std::string description;
    std::vector<PtcImage> images;
    std::vector<PtcNode> nodes;
};

// Parses a whole file. Every count, length and offset is checked against what remains and every
// value against its range; on any fault it answers false with a reason and leaves `out` unspecified.
bool ReadPtc(const uint8_t* data, size_t size, PtcFile& out, std::string& error);

// Reads what can be trusted of a damaged file. The header and the images must read and keep the rules
// (false with a reason otherwise, as ReadPtc). Nodes are read one by one: a node that breaks a rule is
// left out with everything in it, and the nodes after a record that cannot be read at all (cut short,
// impossible lengths) are lost. `dropped` says, one entry each, what was left out and why; it is empty
// for a whole file.
bool ReadPtcSalvaging(const uint8_t* data, size_t size, PtcFile& out, std::string& error,
                      std::vector<std::string>& dropped);

// Checks a file in memory against the same rules the reader applies.
bool ValidatePtc(const PtcFile& file, std::string& error);

// Serialises a valid file; answers false (with a reason) for one the reader would refuse.
bool WritePtc(const PtcFile& file, std::vector<uint8_t>& out, std::string& error);

// Serialises without any check: for tests and fuzzing seeds that need files the reader must refuse.
void SerialisePtc(const PtcFile& file, std::vector<uint8_t>& out);

} // namespace pkit
