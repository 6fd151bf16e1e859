// A 3D model: mesh records, skeleton, tags and attached animations, loaded from .mob or .mox files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Math.h"
#include "resource/Content.h"

namespace kel {

class MOAnimation;
class MOMesh;
class MOSkeletalAnimation;
class MOPervertexAnimation;
class MOTag;
class ResourceData;
class Skeleton;
class WrappedMesh;

// The loaded data a model and its instances draw from: freed with the last of them, so a model that
// is unloaded or deleted leaves its instances whole.
struct MOModelData {
    MOModelData() = default;
    MOModelData(const MOModelData&) = delete;
    MOModelData& operator=(const MOModelData&) = delete;
    ~MOModelData();

    Skeleton* skeleton = nullptr;
    std::vector<WrappedMesh*> meshes;
    std::set<MOTag*> tags;
};

class MOModel : public IContent {
public:
    MOModel();
    // An instance sharing the source's skeleton, mesh records and tag objects, which the two (and every
    // other instance of them) then own together.
    explicit MOModel(MOModel* source);
    ~MOModel() override;

    MOModel* CreateInstance();

    // Calls visit with every model alive now (cached, uncached and instances), under a lock that keeps
    // models from being made or deleted meanwhile.
    static void ForEachLiveModel(const std::function<void(const MOModel&)>& visit);

    bool loadFromResource(ResourceData& res);
    bool loadBIN(ResourceData& res);
    bool loadXML(ResourceData& res);

    bool AddAnimation(MOAnimation* animation);
    bool HasAnimation(const std::string& name) const;
    // In name order; null for an index outside the attached animations.
    MOAnimation* GetAnimationAt(int32_t index) const;

    // Selection: false (and no current animation) when no animation of that name is attached.
    bool SetAnimation(const std::string& name);
    // Plays the animation once from its start; takes effect at once (an update of zero seconds).
    void PlayAnimation(const char* name);
    void SetLastFrame();
    void RestartAnimation();

    // Advances and applies the current animation by dt seconds (not a number counts as 0.001 s).
    void Update(double dt);
    // Inside the 3D pass: the meshes under transform and scale, then the debug bones.
    void Draw();

    MOTag* GetTag(const std::string& name) const;
    // Ascending name order; an empty prefix gives every tag.
    std::vector<MOTag*> GetTagsByPrefix(const std::string& prefix) const;
    // A new empty tag under the name; a name already held gives the existing tag.
    MOTag* AddTag(const std::string& name);
    MOMesh* GetMesh(const std::string& name) const;
    WrappedMesh* GetWrappedMesh(const std::string& name) const;
    MOMesh* GetFirstMesh() const;
    WrappedMesh* GetWrappedMeshAt(int32_t index) const;
    // Extents over the meshes' boxes, unscaled; z is the height axis.
    float GetSize() const;
    float GetWidth() const;
    float GetHeight() const;
    float GetLength() const;

    bool isInstance = false;
    Matrix4f transform;
    Vector3f scale{1, 1, 1};
    MOModel* sourceModel = nullptr;
    int32_t meshCount = 0;
    int32_t tagCount = 0;
    bool reverse = false;
    std::vector<WrappedMesh*> meshes;
    std::map<std::string, MOTag*> currentTags;
    std::map<std::string, MOTag*> addedTags;
    std::map<std::string, MOTag*> bindTags;
    std::map<std::string, MOAnimation*> animations;
    MOAnimation* currentAnimation = nullptr;
    MOAnimation* previousAnimation = nullptr;
    int32_t blendFromFrame = 0;
    float blendClock = 0;
    float animationClock = 0;
    int32_t currentFrame = 0;
    int32_t nextFrame = 0;
    bool playing = false;
    int32_t looping = 0;
    bool drawSkeleton = false;
    Skeleton* skeleton = nullptr;
    Skeleton* pose = nullptr;
    bool sharesData = false;

private:
    std::shared_ptr<MOModelData> sharedData;

    void FreeOwned();
    // Hands the skeleton, mesh records and tags (the added ones too, which instances copy) to the
    // shared data, made on the first call.
    const std::shared_ptr<MOModelData>& ShareData();
    // Every weight of every mesh names a joint of the skeleton.
    bool CheckJointIndices(ResourceData& res) const;
    // Moves the clock by dt in the play direction; true when a one-shot reached its end in this step.
    bool AdvanceClock(const MOAnimation& animation, float dt);
    // Current and next frames from the clock in the play direction; the weight between them.
    float ChooseFrames(const MOAnimation& animation, int32_t& unwrapped);
    void UpdateSkeletal(MOSkeletalAnimation& animation, float dt);
    void UpdatePervertex(MOPervertexAnimation& animation, float dt);
    // Cross-fade from the previous animation into frame 0; false when there is nothing to fade from.
    bool CrossFade(const MOSkeletalAnimation& animation, float dt);
    void SkinAndMoveTags();
    void ApplyPervertex(MOPervertexAnimation& animation, int a, int b, float t);
    // Extent along one axis over every mesh's box.
    float Extent(int axis) const;
};

// Back to the start of the model's current animation, or to its end when the model plays backwards
// (MOModel::RestartAnimation); a null model is left alone.
void RewindAnimation(MOModel* model);

} // namespace kel
