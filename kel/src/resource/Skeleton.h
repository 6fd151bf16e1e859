// The joint hierarchy of a model, its pose and each skeletal animation frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Math.h"

class TiXmlElement;

namespace kel {

class ResourceData;

struct Joint {
    int32_t parent = -1;
    Vector3f position{0, 0, 0};
    Quaternion orientation{0, 0, 0, 1};
};

// w of a unit quaternion from x, y and z, taken non-positive; 0 when x, y and z are too long.
float ComputeW(float x, float y, float z);

class Skeleton {
public:
    // Frees the old joints and holds n fresh ones; nothing appended yet.
    void Reset(uint32_t n);
    // Writes the joint at the append position; false once every joint has been appended.
    bool Append(const Joint& joint);
    // Same joints, append count 0; the caller owns the copy.
    Skeleton* Copy() const;

    // Joint count and joint records of a binary model. Refuses counts the data cannot hold and parents
    // outside the array.
    bool LoadBinary(ResourceData& res);
    // The `skeleton` element of an XML model (null: no joints).
    bool LoadXML(const TiXmlElement* element, const char* file);

    // Debug lines from each joint's parent to the joint, positions times 4, as one line list.
    void DrawBones() const;

    uint32_t JointCount() const { return static_cast<uint32_t>(joints.size()); }

    uint32_t appendCount = 0;
    std::vector<Joint> joints;
};

} // namespace kel
