// The planet's clouds: the .cloud shape reader, the morphing and drifting puff clusters and their layer.
#pragma once

#include "core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel {
class Texture;
class VertexBatch;
}

namespace vdr {

// One puff: its centre in the cloud's own frame and half its square's edge.
struct CloudPart {
    kel::Vector3f position = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    // From the camera to the centre in world space, refreshed by every draw.
    float cameraDistance = 0.0f;
};

using CloudShape = std::vector<CloudPart>;

// Reads the "part" children of a shape file's root: position (x, z, y) × positionScale, radius × radiusScale.
// Unreadable or malformed files give an empty shape and a log line; a part without a finite x, y, z and
// radius is skipped with a log line.
CloudShape LoadCloudShape(const std::string& path, float positionScale, float radiusScale);
// The same over a file's text already in memory (null reads as empty); path only names it in the log.
CloudShape ParseCloudShape(const std::string& path, const char* text, float positionScale, float radiusScale);

// Every cloud orbits the planet's origin at this distance.
constexpr float kCloudOrbit = 500.0f;

class Cloud {
public:
    Cloud();
    ~Cloud();

    // A copy of a shape drawn at random; only the first eight of nine can come out.
    CloudShape pickShape() const;
    void startMorph(const CloudShape& shape, float duration);
    void finishMorph();
    void advanceMorph();
    // The whole per-frame step: scheduling, drift, puffs, drawing.
    void draw();

    float azimuth = 0.0f;
    float polar = 0.0f;
    const std::vector<CloudShape>* shapes = nullptr; // not owned
    kel::Texture* texture = nullptr; // the content manager's
    kel::VertexBatch* batch = nullptr; // owned
    std::vector<CloudPart> parts;
    std::vector<CloudPart> fromParts;
    std::vector<CloudPart> toParts;
    bool morphing = false;
    float morphDuration = 0.0f;
    float morphProgress = 0.0f;
    float waitTimer = 0.0f;
    int32_t liveCount = 0;
    // The opacity the last draw gave the cloud (255 when it has no puffs).
    uint32_t drawnAlpha = 255;

private:
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;
};

// Farthest first by the first puff's distance; clouds without puffs go last, so the order is total.
bool CompareCloudDepth(const Cloud* a, const Cloud* b);

class CloudLayer {
public:
    CloudLayer() = default;
    ~CloudLayer();
    // Render states, depth sort, every cloud's draw, states back.
    void draw();

    std::vector<Cloud*> clouds; // owned

private:
    CloudLayer(const CloudLayer&) = delete;
    CloudLayer& operator=(const CloudLayer&) = delete;
};

} // namespace vdr
