// Skeletal and per-vertex animations loaded from their binary and XML files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource/Content.h"
#include "resource/MOMesh.h"
#include "resource/MOTag.h"
#include "resource/Skeleton.h"

namespace kel {

class ResourceData;

enum AnimationKind { ANIMATION_NONE = 0, ANIMATION_SKELETAL = 1, ANIMATION_PERVERTEX = 2 };

class MOAnimation : public IContent {
public:
    ~MOAnimation() override;
    // Every loader refuses an animation that ends up without frames, so playback never divides by zero.
    virtual bool LoadFromResource(ResourceData& res) = 0;
    // Writes the binary form (.mobsa, or a version-1 "KVA" .mobva) through a temporary file renamed over
    // the target. Refuses names longer than the readers keep whole, so what is written reads back unchanged.
    virtual bool SaveToFile(const char* fileName) const = 0;
    virtual void FlipTexCoordV() = 0;

    std::string GetName() const { return name; }

    std::string name;
    int32_t kind = ANIMATION_NONE;
    bool interpolate = true;
    int32_t frameCount = 0;
    int32_t frameRate = 0;
    float frameTime = 0;
    float duration = 0;

protected:
    // 1 / F and N x frame time; a frame rate of 0 or less gives 0 for both.
    void SetTiming();
};

class MOSkeletalAnimation : public MOAnimation {
public:
    MOSkeletalAnimation() { kind = ANIMATION_SKELETAL; }
    ~MOSkeletalAnimation() override;
    bool LoadFromResource(ResourceData& res) override;
    bool SaveToFile(const char* fileName) const override;
    void FlipTexCoordV() override {}

    bool LoadBinary(ResourceData& res);
    bool LoadXML(ResourceData& res);
    // Blend of two held frames into target (its joint count); out-of-range frames do nothing.
    void Interpolate(int a, int b, float t, Skeleton& target) const;

    std::vector<Skeleton*> frames;

private:
    void Clear();
};

struct PervertexFrame {
    std::vector<MOGeometryBuffer*> buffers;
    std::vector<MOTag> tags;
};

class MOPervertexAnimation : public MOAnimation {
public:
    MOPervertexAnimation() { kind = ANIMATION_PERVERTEX; }
    ~MOPervertexAnimation() override;
    bool LoadFromResource(ResourceData& res) override;
    bool SaveToFile(const char* fileName) const override;
    void FlipTexCoordV() override;

    bool LoadBinary(ResourceData& res);
    bool LoadFromXML(ResourceData& res);

    // Blends frames a and b of the mesh's buffer into target (one record per mesh vertex). Vertices
    // beyond what either frame buffer holds are left as they are.
    void Transform(MORenderVertex* target, MOMesh* mesh, int a, int b, float t);
    // Blends the frames' tag of the target's name into the target.
    void InterpolateTag(MOTag* target, int a, int b, float t) const;

    std::vector<PervertexFrame> frames;

private:
    void Clear();
};

} // namespace kel
