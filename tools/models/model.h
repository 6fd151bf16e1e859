// The model tool's in-memory model: geometry, skeleton, tags and sampled animations, as the encoders write them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mdl {

// Every fault of a description or of an output request; the message is shown to the user as is.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// A joint as the files hold it: parent index (-1 root), position and orientation in model space.
struct JointPose {
    int32_t parent = -1;
    Vec3 pos;
    Quat rot;
};

struct Weight {
    int32_t joint = 0;
    float value = 1;
    Vec3 offset; // vertex position relative to the joint's pivot
};

struct Vertex {
    Vec3 pos, normal;
    float u = 0, v = 0;
    uint32_t weightCount = 0, firstWeight = 0;
};

struct Face {
    uint32_t a = 0, b = 0, c = 0;
};

struct Geometry {
    std::string name;
    Vec3 boxMin, boxMax;
    std::vector<Vertex> vertices;
    std::vector<Weight> weights;
    std::vector<Face> faces;
};

struct Mesh {
    Geometry geometry;
    std::string material; // file name under store/models/materials/; empty means the default material
};

struct Tag {
    std::string name;
    Vec3 pos;
    Quat rot;
    Vec3 scale{1, 1, 1};
    uint8_t parentBone = 255; // joint index + 1; 255 none
    bool enabled = true;
    float visibility = 1;
};

// A skeletal clip sampled at its frame rate: one model-space pose per frame.
struct SkeletalAnimation {
    std::string name;
    int32_t frameRate = 0;
    int32_t frameCount = 0;
    std::vector<std::vector<JointPose>> frames;
};

struct VertexFrame {
    std::vector<Geometry> buffers;
    std::vector<Tag> tags;
};

struct VertexAnimation {
    std::string name;
    uint32_t frameRate = 0;
    std::vector<VertexFrame> frames;
};

struct Model {
    std::vector<JointPose> skeleton; // bind pose
    std::vector<Mesh> meshes;
    std::vector<Tag> tags;
};

// Limits every output format accepts.
constexpr size_t kMaxNameLength = 128;
constexpr size_t kMaxWeightsPerVertex = 4;
constexpr size_t kMaxJoints = 254;
constexpr size_t kMaxVertices = 65535;

// The orientation's w as the XML readers compute it from x, y and z.
float ComputedW(float x, float y, float z);
// q or -q, whichever has w <= 0, with w replaced by ComputedW: the form every reader gives back unchanged.
Quat CanonicalJointRotation(Quat q);

} // namespace mdl
