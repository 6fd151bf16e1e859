// Reads a model description (DESCRIPTION.md) and builds the model and its animations from it.
#pragma once

#include "model.h"

#include <map>
#include <string>
#include <vector>

namespace mdl {

struct JointSpec {
    std::string name;
    int parent = -1;
    Vec3 pivot;
};

// Skin of a shape: fixed weights, or a blend from joint a to joint b along an axis.
struct SkinSpec {
    std::vector<std::pair<int, float>> weights;
    bool blend = false;
    int axis = 2;
    float from = 0, to = 0;
    int jointA = 0, jointB = 0;
};

struct ShapeSpec {
    enum Kind { Box, Sphere, Cylinder } kind = Box;
    Vec3 center;
    Vec3 size;       // box edge lengths, sphere radii
    float radius = 0, top = 0, height = 0;
    int axis = 2;    // cylinder axis: 0 x, 1 y, 2 z
    bool open = false; // a cylinder without its end caps
    int rings = 8, segments = 12;
    Vec3 turn;       // degrees about x, then y, then z, about the centre
    // The part of the image the shape's texture coordinates (0..1) are laid over: left, top, right, bottom.
    float area[4] = {0, 0, 1, 1};
    SkinSpec skin;
    int line = 0;
};

struct MeshSpec {
    std::string name, material;
    std::vector<ShapeSpec> shapes;
    int line = 0;
};

struct TagSpec {
    Tag tag;
};

struct JointKey {
    float time = 0;
    Vec3 rotate; // degrees about x, then y, then z
    Vec3 move;
};

struct TagKey {
    float time = 0;
    bool hasVisibility = false, hasEnabled = false, hasScale = false;
    float visibility = 1;
    Vec3 scale{1, 1, 1};
    bool enabled = true;
};

struct ClipSpec {
    std::string name;
    int fps = 0, frames = 0;
    bool loop = false;
    std::map<int, std::vector<JointKey>> jointKeys;      // by joint index, sorted by time
    std::map<std::string, std::vector<TagKey>> tagKeys;  // by tag name, sorted by time
};

struct Description {
    std::string source;
    std::vector<JointSpec> joints;
    std::vector<MeshSpec> meshes;
    std::vector<TagSpec> tags;
    std::vector<ClipSpec> clips;

    const ClipSpec& Clip(const std::string& name) const; // throws Error when absent
};

// Throws Error with "source:line: message" for the first fault.
Description ParseDescription(const std::string& text, const std::string& source);

Model BuildModel(const Description& description);
SkeletalAnimation SampleClip(const Description& description, const std::string& clip);
// The clip's frames as per-vertex frames: every mesh skinned by the frame's joints, every tag moved with its joint.
VertexAnimation BakeClip(const Description& description, const Model& model, const std::string& clip);

// Joint transforms in the engine's convention: a point p goes to p x R(rot) + pos (row vector).
Vec3 Rotate(const Quat& q, const Vec3& v);
Vec3 Transform(const JointPose& joint, const Vec3& p);
Quat Multiply(const Quat& a, const Quat& b); // Hamilton product; R(a) x R(b) = R(a * b)
// The local values the XML skeletal reader turns back into `child` when composing with `parent`.
JointPose LocalForXml(const JointPose& parent, const JointPose& child);

} // namespace mdl
