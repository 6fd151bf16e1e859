// A 3D model: mesh records, skeleton, tags and attached animations, loaded from .mob or .mox files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Math.h"
#include "resource/Content.h"

namespace kel {

class MOAnimation;
class MOTag;
class ResourceData;
class Skeleton;
class WrappedMesh;

class MOModel : public IContent {
public:
    MOModel();
    // An instance sharing the source's skeleton, mesh records and tag objects; the source must outlive it.
    explicit MOModel(MOModel* source);
    ~MOModel() override;

    MOModel* CreateInstance();

    bool loadFromResource(ResourceData& res);
    bool loadBIN(ResourceData& res);
    bool loadXML(ResourceData& res);

    bool AddAnimation(MOAnimation* animation);
    bool HasAnimation(const std::string& name) const;
    // In name order; null for an index outside the attached animations.
    MOAnimation* GetAnimationAt(int32_t index) const;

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
    Skeleton* skeleton = nullptr;
    Skeleton* pose = nullptr;
    bool sharesData = false;

private:
    void FreeOwned();
    // Every weight of every mesh names a joint of the skeleton.
    bool CheckJointIndices(ResourceData& res) const;
};

} // namespace kel
