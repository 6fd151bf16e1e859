// The joint hierarchy of a model, its pose and each skeletal animation frame.
#include "resource/Skeleton.h"

#include <tinyxml.h>

#include <cmath>

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "core/StringConvert.h"
#include "resource/ModelRead.h"
#include "resource/ResourceData.h"

namespace kel {

using namespace modelread;

// Loads a joint hierarchy from binary or XML data, copies it, and draws it as debug lines. Both
// loaders size the joint array with Reset and fill it from index 0 through Append, so appendCount
// tracks how far filling has got. A negative parent marks a joint without one, while a parent at
// or past the joint count rejects the whole skeleton and leaves it empty. Binary records store all
// four quaternion components; XML supplies three, and ComputeW derives the last: x = 0.6, y = z =
// 0 leaves 0.64, hence w = -0.8.
float ComputeW(float x, float y, float z)
{
    const double t = 1.0 - double(x) * x - double(y) * y - double(z) * z;
    return t < 0.0 ? 0.0f : static_cast<float>(-std::sqrt(t));
}

void Skeleton::Reset(uint32_t n)
{
    joints.assign(n, Joint());
    appendCount = 0;
}

bool Skeleton::Append(const Joint& joint)
{
    if (appendCount >= joints.size())
        return false;
    joints[appendCount++] = joint;
    return true;
}

Skeleton* Skeleton::Copy() const
{
    Skeleton* copy = new Skeleton();
    copy->joints = joints;
    return copy;
}

bool Skeleton::LoadBinary(ResourceData& res)
{
    int32_t count = 0;
    // A record takes 32 bytes: a 4-byte parent, three position floats and four orientation floats.
    // Checking the count against the data first keeps a bad count from driving a huge allocation
    // in Reset.
    if (!ReadI32(res, count) || count < 0 || !Fits(res, static_cast<uint64_t>(count), 32)) {
        Log::instance().error("Skeleton in '%s' has a joint count of %d that the file cannot hold\n", res.GetName(),
                              count);
        Reset(0);
        return false;
    }
    Reset(static_cast<uint32_t>(count));
    for (int32_t j = 0; j < count; ++j) {
        Joint joint;
        ReadI32(res, joint.parent);
        ReadF32s(res, &joint.position.x, 3);
        ReadF32s(res, &joint.orientation.x, 4);
        if (joint.parent >= count) {
            Log::instance().error("Skeleton in '%s': joint %d has parent %d outside the skeleton\n", res.GetName(),
                                  j, joint.parent);
            Reset(0);
            return false;
        }
        Append(joint);
    }
    return true;
}

bool Skeleton::LoadXML(const TiXmlElement* element, const char* file)
{
    // Clearing first means every early return, including the failed parent check, leaves no joints
    // from an earlier load.
    Reset(0);
    if (!element)
        return true;
    int32_t count = 0;
    StringToInt(element->Attribute("joints"), count);
    if (count <= 0)
        return true;
    // Joints gather here first, so the member array stays empty until every parent has passed.
    // Elements beyond the declared count are ignored.
    std::vector<Joint> read;
    for (const TiXmlElement* e = element->FirstChildElement("joint"); e && read.size() < static_cast<size_t>(count);
         e = e->NextSiblingElement()) {
        Joint joint;
        StringToInt(e->Attribute("parent"), joint.parent);
        if (const char* pos = e->Attribute("pos"))
            StringToVector3f(pos, joint.position);
        if (const char* orient = e->Attribute("orient"))
            StringToQuaternionf(orient, joint.orientation);
        // Runs even without an `orient` attribute: the default x, y and z of 0 then give w = -1,
        // the same rotation as w = 1.
        joint.orientation.w = ComputeW(joint.orientation.x, joint.orientation.y, joint.orientation.z);
        if (joint.parent >= count) {
            Log::instance().error("Skeleton in '%s': joint %d has parent %d outside the skeleton\n", file ? file : "",
                                  static_cast<int>(read.size()), joint.parent);
            return false;
        }
        read.push_back(joint);
    }
    // Joints the file declares but does not hold stay fresh.
    Reset(static_cast<uint32_t>(count));
    for (const Joint& joint : read)
        Append(joint);
    return true;
}

void Skeleton::DrawBones() const
{
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer)
        return;
    constexpr float kBoneScale = 4.0f;
    constexpr uint32_t kPositionFvf = 0x002;
    std::vector<Vector3f> lines;
    for (const Joint& joint : joints) {
        // Skips joints without a parent, and guards the index below because `joints` is public and
        // Append does not check parents.
        if (joint.parent < 0 || size_t(joint.parent) >= joints.size())
            continue;
        // Each bone adds two consecutive vertices, parent then child, so 10 bones give 20
        // vertices.
        lines.push_back(Vector3Scale(joints[size_t(joint.parent)].position, kBoneScale));
        lines.push_back(Vector3Scale(joint.position, kBoneScale));
    }
    if (lines.empty())
        return;
    StaticGeometry* geometry = renderer->createStaticGeometry();
    if (!geometry)
        return;
    if (geometry->setVertexData(reinterpret_cast<const uint8_t*>(lines.data()), kPositionFvf, sizeof(Vector3f),
                                static_cast<uint32_t>(lines.size())))
        geometry->draw(GEOMETRY_LINES, 0);
    delete geometry;
}

} // namespace kel
