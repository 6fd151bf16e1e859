// A 3D model: mesh records, skeleton, tags and attached animations, loaded from .mob or .mox files.
#include "resource/MOModel.h"

#include <tinyxml.h>

#include <mutex>
#include <set>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOTag.h"
#include "resource/ModelRead.h"
#include "resource/ResourceData.h"
#include "resource/Skeleton.h"

namespace kel {

using namespace modelread;

namespace {

// Models are made on the preload thread too; the registry lives to the end of the process.
std::mutex& LiveLock()
{
    // The first call creates the mutex and C++ makes that creation safe between threads. It is
    // never deleted, so a model destroyed during program exit can still lock it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::set<MOModel*>& LiveModels()
{
    static std::set<MOModel*>* models = new std::set<MOModel*>;
    return *models;
}

} // namespace

// Runs when the last shared_ptr holder lets go. A tag standing in several maps of several models
// is in the set once, so it is deleted once.
MOModelData::~MOModelData()
{
    delete skeleton;
    for (WrappedMesh* mesh : meshes)
        delete mesh;
    for (MOTag* tag : tags)
        delete tag;
}

// The lock is held through the whole walk and the mutex is not recursive, so visit must not create
// or delete a model, or call this again: the same thread would wait for itself.
void MOModel::ForEachLiveModel(const std::function<void(const MOModel&)>& visit)
{
    std::lock_guard<std::mutex> guard(LiveLock());
    for (const MOModel* model : LiveModels())
        visit(*model);
}

MOModel::MOModel()
{
    MatrixIdentity4x4(transform);
    std::lock_guard<std::mutex> guard(LiveLock());
    LiveModels().insert(this);
}

// The maps are copied but the tag objects are shared, so a tag moved through one model is moved in
// all that hold it. Animations attached to the source later do not reach this instance.
// ShareData() also changes the source, which from then on is one holder among several. The
// instance gets its own copy of the skeleton as its pose, so each can stand in a different frame.
MOModel::MOModel(MOModel* source)
    : isInstance(true), sourceModel(source), meshCount(source->meshCount), tagCount(source->tagCount),
      meshes(source->meshes), currentTags(source->currentTags), bindTags(source->bindTags),
      animations(source->animations), skeleton(source->skeleton), sharesData(true),
      sharedData(source->ShareData())
{
    MatrixIdentity4x4(transform);
    setName(source->getName());
    if (source->skeleton)
        pose = source->skeleton->Copy();
    std::lock_guard<std::mutex> guard(LiveLock());
    LiveModels().insert(this);
}

MOModel::~MOModel()
{
    {
        // Leaving the registry comes before freeing, so a visitor in ForEachLiveModel never meets
        // a model whose meshes or skeleton are already gone.
        std::lock_guard<std::mutex> guard(LiveLock());
        LiveModels().erase(this);
    }
    FreeOwned();
}

// The first call hands over everything in both tag maps, which covers added tags because they
// stand in the current tags too. Later calls only bring tags added since: with A and B shared by
// the first instance, a C added afterwards joins the set when the second instance is made.
const std::shared_ptr<MOModelData>& MOModel::ShareData()
{
    if (!sharedData) {
        sharedData = std::make_shared<MOModelData>();
        sharedData->skeleton = skeleton;
        sharedData->meshes = meshes;
        for (auto& entry : currentTags)
            sharedData->tags.insert(entry.second);
        for (auto& entry : bindTags)
            sharedData->tags.insert(entry.second);
        sharesData = true;
    } else {
        for (auto& entry : addedTags)
            sharedData->tags.insert(entry.second);
    }
    sharedData->tags.erase(nullptr);
    // Ownership has passed to the shared set. An entry left here would be deleted by FreeOwned()
    // while other holders still use it.
    addedTags.clear();
    return sharedData;
}

// Deletes what this model owns alone: its pose, tags added since the last sharing and, if nothing
// was ever shared, all the loaded data. Animations are not deleted here, as the model only keeps
// pointers to them.
void MOModel::FreeOwned()
{
    delete pose;
    pose = nullptr;
    for (auto& entry : addedTags) {
        // An added tag also stands in the current tags; forget it there so it is deleted once.
        auto current = currentTags.find(entry.first);
        if (current != currentTags.end() && current->second == entry.second)
            currentTags.erase(current);
        delete entry.second;
    }
    addedTags.clear();
    if (!sharesData) {
        delete skeleton;
        for (WrappedMesh* mesh : meshes)
            delete mesh;
        // The set keeps a tag object found in both maps from being deleted twice.
        std::set<MOTag*> owned;
        for (auto& entry : currentTags)
            owned.insert(entry.second);
        for (auto& entry : bindTags)
            owned.insert(entry.second);
        for (MOTag* tag : owned)
            delete tag;
    }
    // The last holder of shared data frees it.
    sharedData.reset();
    skeleton = nullptr;
    meshes.clear();
    currentTags.clear();
    bindTags.clear();
    meshCount = tagCount = 0;
}

MOModel* MOModel::CreateInstance() { return new MOModel(this); }

bool MOModel::loadFromResource(ResourceData& res)
{
    if (!res.IsOpen()) {
        Log::instance().error("MOModel::loadFromResource() Can't load model from file '%s'\n", res.GetName());
        return false;
    }
    bool ok;
    if (res.type == RESOURCE_MOB)
        ok = loadBIN(res);
    else if (res.type == RESOURCE_MOX)
        ok = loadXML(res);
    else {
        Log::instance().error("MOModel::loadFromResource() Can't load model from file '%s'. Model have unknown format\n",
                              res.GetName());
        return false;
    }
    // The joint check needs the loaded skeleton and meshes, so it runs only after a successful
    // read. The pose is made last, so a failed load creates none; whatever was read by then stays
    // in the members until FreeOwned().
    ok = ok && CheckJointIndices(res);
    if (ok)
        pose = skeleton->Copy();
    return ok;
}

// Valid joints run from 0 to the joint count less one: with 30 joints, 29 passes and 30 is
// refused. Without a skeleton the count is 0, so a single weight fails the model, while unweighted
// meshes pass.
bool MOModel::CheckJointIndices(ResourceData& res) const
{
    const uint32_t joints = skeleton ? skeleton->JointCount() : 0;
    for (const WrappedMesh* record : meshes) {
        if (!record || !record->mesh)
            continue;
        for (const MOWeight& weight : record->mesh->weights)
            if (weight.joint < 0 || uint32_t(weight.joint) >= joints) {
                Log::instance().error("MOModel: mesh '%s' in '%s' weights joint %d of a skeleton of %u\n",
                                      record->mesh->name.c_str(), res.GetName(), weight.joint, joints);
                return false;
            }
    }
    return true;
}

// Reads the stream strictly in order: five header bytes, skeleton, the two counts, mesh records,
// tag records. Each reader must stop exactly where the next begins.
bool MOModel::loadBIN(ResourceData& res)
{
    Log& log = Log::instance();
    res.data();
    uint8_t header[5] = {0};
    if (res.Read(header, 5) != 5 || header[0] != 'M' || header[1] != 'O') {
        log.error("MOModel::loadBIN() Wrong header in '%s'\n", res.GetName());
        return false;
    }
    if (header[2] != 'M') {
        log.error("MOModel::loadBIN() Wrong header. This is not model file in '%s'\n", res.GetName());
        return false;
    }
    if (header[3] != 1 || header[4] != 4) {
        log.error("MOModel::loadBIN() Wrong version in '%s'\n", res.GetName());
        return false;
    }
    delete skeleton;
    // Stored in the member before reading, so a skeleton that fails to load is still freed with
    // the model.
    skeleton = new Skeleton();
    if (!skeleton->LoadBinary(res))
        return false;
    // The size is summed in 64 bits: 100,000,000 meshes of 44 bytes make 4,400,000,000, which in
    // 32 bits would wrap to 105,032,704 and might seem to fit. Negative counts are refused before
    // the cast, which would turn them into huge ones.
    int32_t meshes32 = 0, tags32 = 0;
    // A mesh record takes at least 44 bytes and a tag record 50, so larger counts cannot be in the file.
    if (!ReadI32(res, meshes32) || !ReadI32(res, tags32) || meshes32 < 0 || tags32 < 0 ||
        !Fits(res, uint64_t(meshes32) * 44 + uint64_t(tags32) * 50, 1)) {
        log.error("MOModel::loadBIN() Mesh count %d and tag count %d do not fit '%s'\n", meshes32, tags32,
                  res.GetName());
        return false;
    }
    meshCount = meshes32;
    tagCount = tags32;
    for (int32_t m = 0; m < meshCount; ++m) {
        WrappedMesh* record = new WrappedMesh(res);
        // The record is stored before its result is checked, so a failed one is also freed with
        // the model.
        meshes.push_back(record);
        // A record that failed leaves the stream at an unknown place: nothing after it can be trusted.
        if (!record->loaded) {
            log.error("MOModel::loadBIN() Mesh %d of '%s' failed to load\n", m, res.GetName());
            meshCount = static_cast<int32_t>(meshes.size());
            return false;
        }
    }
    for (int32_t t = 0; t < tagCount; ++t) {
        std::string name;
        int32_t length = 0;
        bool tooLong = false;
        if (!ReadI32(res, length) || !ReadName(res, length, name, tooLong)) {
            log.error("MOModel::loadBIN() Tag %d of '%s' is cut short\n", t, res.GetName());
            return false;
        }
        if (tooLong)
            log.warning("Tag name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
        if (currentTags.count(name)) {
            log.error("MOModel::loadBIN() Duplicated tag name '%s'\n", name.c_str());
            // The name has been read already; the 46 bytes of values are the 50-byte minimum less
            // the 4-byte length. Skipping them puts the stream at the next tag, and the first tag
            // of the name stays.
            res.Seek(46, 1);
            continue;
        }
        MOTag* tag = new MOTag();
        tag->name = name;
        // The tag is in neither map yet, so on failure nobody else would delete it.
        if (!tag->readBinaryValues(res)) {
            delete tag;
            return false;
        }
        // Two separate objects are needed: SkinAndMoveTags() reads the rest values from the bind
        // tag and writes the moved ones to the current tag. With one object, each update would
        // start from the last result.
        MOTag* bind = new MOTag();
        bind->copyValuesFrom(*tag);
        bindTags[name] = bind;
        currentTags[name] = tag;
    }
    return true;
}

bool MOModel::loadXML(ResourceData& res)
{
    Log& log = Log::instance();
    TiXmlElement* root = res.GetXML();
    if (!root) {
        log.error("Can't parse model xml data from file %s", res.GetName());
        return false;
    }
    delete skeleton;
    skeleton = new Skeleton();
    if (!skeleton->LoadXML(root->FirstChildElement("skeleton"), res.GetName()))
        return false;
    if (TiXmlElement* list = root->FirstChildElement("meshes")) {
        const char* count = list->Attribute("count");
        if (!count) {
            log.error("MOModel::loadXML() Mesh count not set in '%s'\n", res.GetName());
            return false;
        }
        StringToInt(count, meshCount);
        if (meshCount < 0)
            meshCount = 0;
        int32_t i = 0;
        for (TiXmlElement* e = list->FirstChildElement("mesh"); e; e = e->NextSiblingElement("mesh"), ++i) {
            // More elements than announced fail the load, fewer only give a warning. With a count
            // of 2, the third element arrives with i at 2 and is refused before it is built.
            if (i >= meshCount) {
                log.error("MOModel::loadXML() Wrong mesh count. Described %d but %d is loaded in '%s'\n", meshCount, i,
                          res.GetName());
                meshCount = static_cast<int32_t>(meshes.size());
                return false;
            }
            // WrappedMesh reads the resource's current element, so e is current only while the
            // record is built. Popping before the result is checked keeps the element stack
            // balanced on the failure path too.
            res.PushXMLElement(e);
            WrappedMesh* record = new WrappedMesh(res);
            res.PopXMLElement();
            meshes.push_back(record);
            if (!record->loaded) {
                log.error("MOModel::loadXML() Mesh %d of '%s' failed to load\n", i, res.GetName());
                meshCount = static_cast<int32_t>(meshes.size());
                return false;
            }
        }
        // Fewer elements than announced: keep only the records that were read, never empty ones.
        if (i < meshCount) {
            log.warning("MOModel::loadXML() Mesh count %d but %d in '%s'\n", meshCount, i, res.GetName());
            meshCount = i;
        }
    }
    if (TiXmlElement* list = root->FirstChildElement("tags")) {
        for (TiXmlElement* e = list->FirstChildElement("tag"); e; e = e->NextSiblingElement("tag")) {
            MOTag* tag = new MOTag();
            tag->fromXMLElement(e, res.GetName());
            if (currentTags.count(tag->name)) {
                delete tag;
                continue;
            }
            MOTag* copy = new MOTag();
            copy->copyValuesFrom(*tag);
            currentTags[tag->name] = copy;
            bindTags[tag->name] = tag;
        }
    }
    // Counted from the map, so duplicates dropped above are left out.
    tagCount = static_cast<int32_t>(currentTags.size());
    return true;
}

// On false the model keeps no pointer, and an animation already attached under the name stays. A
// skeletal animation needs the skeleton loaded first, since its joint count is compared; a
// per-vertex one is attached without comparison.
bool MOModel::AddAnimation(MOAnimation* animation)
{
    if (!animation) {
        Log::instance().error("MOModel::AddAnimation() Animation is empty\n");
        return false;
    }
    if (animations.count(animation->name))
        return false;
    if (animation->kind == ANIMATION_SKELETAL) {
        const auto* skeletal = static_cast<MOSkeletalAnimation*>(animation);
        if (!skeleton || skeletal->frames.empty() || skeletal->frames[0]->JointCount() != skeleton->JointCount()) {
            Log::instance().error("Can't apply animation '%s' to model. Wrong joints count.\n", animation->name.c_str());
            return false;
        }
    } else if (animation->kind != ANIMATION_PERVERTEX) {
        Log::instance().error("MOModel::AddAnimation() Unknown animation type\n");
        return false;
    }
    animations[animation->name] = animation;
    return true;
}

bool MOModel::HasAnimation(const std::string& name) const { return animations.count(name) != 0; }

// The index is a position in name order, so it shifts as animations are added: with "run" and
// "walk", index 0 is "run" until "idle" is attached. The map is walked step by step to reach it.
MOAnimation* MOModel::GetAnimationAt(int32_t index) const
{
    if (index < 0 || size_t(index) >= animations.size())
        return nullptr;
    auto it = animations.begin();
    std::advance(it, index);
    return it->second;
}

} // namespace kel
