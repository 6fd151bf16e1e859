// Skeletal and per-vertex animations loaded from their binary and XML files.
#include "resource/MOAnimation.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "resource/ModelRead.h"
#include "resource/ResourceData.h"
#include "win32/files.h"

namespace kel {

using namespace modelread;

MOAnimation::~MOAnimation() = default;

// Derives both times from frameRate and frameCount, so it must run after they are set. 50 frames
// at 25 a second give a frameTime of 0.04 and a duration of 2 seconds; a rate of zero or less
// gives 0 for both instead of dividing by it.
void MOAnimation::SetTiming()
{
    frameTime = frameRate > 0 ? 1.0f / static_cast<float>(frameRate) : 0.0f;
    duration = static_cast<float>(frameCount) * frameTime;
}

namespace {

// Little-endian bytes of the binary animation files, collected before anything is written.
class ByteWriter {
public:
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Shifting makes the order independent of the host: 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void F32(float f)
    {
        // Copies the bit pattern, so the stored float is bit for bit the one in memory.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // Callers pass the address of a vector's first component, which relies on the components lying
    // next to each other in declaration order.
    void F32s(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            F32(values[i]);
    }
    void Raw(const char* data, size_t size) { bytes.append(data, size); }
    // int32 length and the bytes; false for a name the readers would cut.
    bool Name(const std::string& name, const char* what, const char* fileName)
    {
        if (name.size() > size_t(kNameLimit)) {
            Log::instance().error("Can't save animation to file '%s': %s name '%s' is longer than %d bytes\n",
                                  fileName, what, name.c_str(), kNameLimit);
            return false;
        }
        I32(static_cast<int32_t>(name.size()));
        Raw(name.data(), name.size());
        return true;
    }

    std::string bytes;
};

// Called last by both SaveToFile methods, so a save refused earlier, for a long name or uneven
// joints, never touches the file.
bool Store(const ByteWriter& out, const char* fileName)
{
    if (!platform::WriteFileAtomically(fileName, out.bytes.data(), out.bytes.size())) {
        Log::instance().error("Can't save animation to file '%s'\n", fileName);
        return false;
    }
    return true;
}

// A binary geometry block: name, box, the three counts, 64-byte vertices, 20-byte weights, 32-bit face indices.
bool WriteGeometry(ByteWriter& out, const MOGeometryBuffer& buffer, const char* fileName)
{
    if (!out.Name(buffer.name, "buffer", fileName))
        return false;
    // Name length, box and three counts take 4 + 24 + 12 = 40 bytes, the least a block can occupy.
    // The per-vertex LoadBinary checks block counts against that figure, so the two must change
    // together.
    out.F32s(buffer.box, 6);
    out.U32(buffer.vertexCount);
    out.U32(buffer.weightCount);
    out.U32(buffer.faceCount);
    for (uint32_t v = 0; v < buffer.vertexCount; ++v) {
        const MOVertex& vertex = buffer.vertices[v];
        // Fourteen floats and two integers make the 64 bytes of a vertex.
        out.F32s(&vertex.position.x, 3);
        out.F32s(&vertex.normal.x, 3);
        out.F32s(&vertex.texCoord.x, 2);
        out.F32s(vertex.reserved, 6);
        out.I32(vertex.weightCount);
        out.I32(vertex.firstWeight);
    }
    for (uint32_t w = 0; w < buffer.weightCount; ++w) {
        const MOWeight& weight = buffer.weights[w];
        out.I32(weight.joint);
        out.F32(weight.value);
        out.F32s(&weight.offset.x, 3);
    }
    // Faces hold 16-bit indices in memory; each is widened to 32 bits for the file.
    for (uint32_t f = 0; f < buffer.faceCount; ++f)
        for (uint16_t index : buffer.faces[f].v)
            out.U32(index);
    return true;
}

// A binary tag record: name, position, rotation, scale, parent bone, enabled, visibility.
bool WriteTag(ByteWriter& out, const MOTag& tag, const char* fileName)
{
    if (!out.Name(tag.name, "tag", fileName))
        return false;
    // With an empty name a tag takes 4 + 12 + 16 + 12 + 1 + 1 + 4 = 50 bytes, the minimum
    // LoadBinary uses to check tag counts.
    out.F32s(&tag.position.x, 3);
    out.F32s(&tag.rotation.x, 4);
    out.F32s(&tag.scale.x, 3);
    out.U8(tag.parentBone);
    out.U8(tag.enabled ? 1 : 0);
    out.F32(tag.visibility);
    return true;
}

} // namespace

// The result starts at 0, so an attribute from which no number is stored reads as 0.
static int32_t AttributeInt(const TiXmlElement* e, const char* attribute)
{
    int32_t value = 0;
    StringToInt(e->Attribute(attribute), value);
    return value;
}

// --- skeletal ---

MOSkeletalAnimation::~MOSkeletalAnimation() { Clear(); }

// The animation owns its frames through raw pointers. The destructor and both loaders come through
// here, so pointers to frames do not survive a reload.
void MOSkeletalAnimation::Clear()
{
    for (Skeleton* frame : frames)
        delete frame;
    frames.clear();
}

// Picks the reader by resource type, then checks what the readers leave open. On success there is
// at least one frame and frameCount lies between 1 and the number of frames held.
bool MOSkeletalAnimation::LoadFromResource(ResourceData& res)
{
    if (!res.IsOpen()) {
        Log::instance().error("Can't load skeletal animation from file '%s'", res.GetName());
        return false;
    }
    bool ok;
    if (res.type == RESOURCE_MOBSA)
        ok = LoadBinary(res);
    else if (res.type == RESOURCE_MOXSA)
        ok = LoadXML(res);
    else {
        Log::instance().error("Can't load animation from file '%s'. Animation have unknown format", res.GetName());
        return false;
    }
    if (!ok)
        return false;
    // The frame count and the frames come from separate values in the file, so either may be
    // missing. An XML file without an animation element also ends here, since LoadXML accepts it.
    if (frames.empty() || frameCount <= 0) {
        Log::instance().error("Skeletal animation '%s' in '%s' has no frames\n", name.c_str(), res.GetName());
        Clear();
        return false;
    }
    // Playback picks frames by the frame count; it must not reach beyond the frames held.
    if (static_cast<size_t>(frameCount) > frames.size()) {
        Log::instance().warning("Skeletal animation '%s' in '%s' holds %d of %d frames\n", name.c_str(), res.GetName(),
                                static_cast<int>(frames.size()), frameCount);
        frameCount = static_cast<int32_t>(frames.size());
    }
    return true;
}

// Reads the header, proves that all the joints fit in the rest of the file, then reads them frame
// by frame. Frame time and duration are taken from the file, so SetTiming is not called. The
// stored frame count is separate from frameCount; LoadFromResource reconciles them.
bool MOSkeletalAnimation::LoadBinary(ResourceData& res)
{
    Clear();
    res.data();
    int32_t length = 0, joints = 0, stored = 0;
    bool tooLong = false;
    if (!ReadI32(res, length) || !ReadName(res, length, name, tooLong) || !ReadI32(res, frameRate) ||
        !ReadI32(res, frameCount) || !ReadI32(res, joints) || !ReadI32(res, stored) || !ReadF32(res, frameTime) ||
        !ReadF32(res, duration)) {
        Log::instance().error("Skeletal animation header in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("Animation name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    // Frames without joints take no bytes of the file, so their count alone could exhaust memory.
    if (joints < 0 || stored < 0 || (stored > 0 && joints == 0) || !Fits(res, uint64_t(joints) * uint64_t(stored), 32)) {
        Log::instance().error("Skeletal animation '%s': %d frames of %d joints do not fit '%s'\n", name.c_str(), stored,
                              joints, res.GetName());
        return false;
    }
    // The reads below go unchecked because the size test has covered them. A joint is 4 bytes of
    // parent, 16 of orientation and 12 of position, 32 in all, so 10 frames of 20 joints need 6400
    // bytes.
    for (int32_t f = 0; f < stored; ++f) {
        Skeleton* frame = new Skeleton();
        frame->Reset(static_cast<uint32_t>(joints));
        for (int32_t j = 0; j < joints; ++j) {
            Joint joint;
            ReadI32(res, joint.parent);
            ReadF32s(res, &joint.orientation.x, 4);
            ReadF32s(res, &joint.position.x, 3);
            frame->Append(joint);
        }
        frames.push_back(frame);
    }
    return true;
}

// Writes the layout LoadBinary reads, field for field, so a change to one needs the same change in
// the other. Everything is collected in memory before the file is written.
bool MOSkeletalAnimation::SaveToFile(const char* fileName) const
{
    if (!fileName || !*fileName) {
        Log::instance().error("Can't save animation to file '%s'\n", fileName ? fileName : "");
        return false;
    }
    // One joint count serves every frame of the file.
    const uint32_t joints = frames.empty() ? 0 : frames[0]->JointCount();
    for (const Skeleton* frame : frames)
        if (frame->JointCount() != joints) {
            Log::instance().error("Can't save animation to file '%s': its frames hold different joint counts\n",
                                  fileName);
            return false;
        }
    ByteWriter out;
    if (!out.Name(name, "animation", fileName))
        return false;
    out.I32(frameRate);
    out.I32(frameCount);
    out.U32(joints);
    // The number of frames held follows frameCount and the joint count as a value of its own; the
    // reader loops on this one.
    out.U32(static_cast<uint32_t>(frames.size()));
    out.F32(frameTime);
    out.F32(duration);
    for (const Skeleton* frame : frames)
        for (const Joint& joint : frame->joints) {
            out.I32(joint.parent);
            out.F32s(&joint.orientation.x, 4);
            out.F32s(&joint.position.x, 3);
        }
    return Store(out, fileName);
}

namespace {

// A joint's rest pose from the base frame. Each animated frame starts from these values and
// replaces only the components its flags name.
struct BaseJoint {
    int32_t parent = -1;
    // Bits 0 to 2 stand for position x, y, z and bits 3 to 6 for orientation x, y, z, w. A set bit
    // means that every frame carries a number for that component.
    uint8_t flags = 0;
    Vector3f position{0, 0, 0};
    Quaternion orientation{0, 0, 0, 1};
};

// Product of two quaternions with w as the scalar part. Order matters: as a rotation, the result
// applies b first and then a.
Quaternion Hamilton(const Quaternion& a, const Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// q v q^-1, with q^-1 = conjugate / |q|^2.
Vector3f Rotate(const Quaternion& q, const Vector3f& v)
{
    const Quaternion p{v.x, v.y, v.z, 0};
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The conjugate stands in for the inverse, and dividing by the squared length below makes up
    // for it, so q need not be a unit quaternion. A zero quaternion has no inverse and yields a
    // zero vector.
    const Quaternion r = Hamilton(Hamilton(q, p), Quaternion{-q.x, -q.y, -q.z, q.w});
    if (norm == 0.0f)
        return {0, 0, 0};
    return {r.x / norm, r.y / norm, r.z / norm};
}

} // namespace

// Builds whole skeletons from a base frame and the numbers that differ from it. The base joints
// are read first; each frame then overlays its flagged components and combines every joint with
// its parent, so the stored poses are no longer relative to the parent, the form Interpolate
// blends.
bool MOSkeletalAnimation::LoadXML(ResourceData& res)
{
    Clear();
    Log& log = Log::instance();
    const TiXmlElement* root = res.GetXML();
    if (!root) {
        log.error("Can't load Skeletal animation from XML resource '%s'\n", res.GetName());
        return false;
    }
    if (const TiXmlElement* animation = root->FirstChildElement("animation")) {
        const char* text = animation->Attribute("name");
        name = text ? text : "";
        frameCount = AttributeInt(animation, "frames");
        frameRate = AttributeInt(animation, "frameRate");
        const TiXmlElement* base = animation->FirstChildElement("baseframe");
        if (!base)
            return false;
        const int32_t joints = AttributeInt(base, "joints");
        std::vector<BaseJoint> records;
        // Reads at most the announced number of joints; when there are fewer elements, the records
        // actually read set the size of every frame.
        for (const TiXmlElement* e = base->FirstChildElement("joint"); e && int32_t(records.size()) < joints;
             e = e->NextSiblingElement("joint")) {
            BaseJoint b;
            b.parent = AttributeInt(e, "parent");
            b.flags = static_cast<uint8_t>(AttributeInt(e, "transFlag"));
            if (const char* pos = e->Attribute("ipos"))
                StringToVector3f(pos, b.position);
            if (const char* orient = e->Attribute("iorient"))
                StringToQuaternionf(orient, b.orientation);
            // A parent is built before its child; anything else would read a joint not yet made.
            if (b.parent >= int32_t(records.size())) {
                log.error("Skeletal animation '%s' in '%s': joint %d has parent %d that does not precede it\n",
                          name.c_str(), res.GetName(), int(records.size()), b.parent);
                return false;
            }
            records.push_back(b);
        }
        int frameIndex = 0;
        for (const TiXmlElement* e = animation->FirstChildElement("frame"); e;
             e = e->NextSiblingElement("frame"), ++frameIndex) {
            const std::vector<float> numbers = StringToFloatList(e->GetText() ? e->GetText() : "");
            // One cursor runs through the frame's numbers across all joints, so the order of
            // joints and channels decides which number belongs where. Numbers left over at the end
            // are ignored.
            size_t next = 0;
            Skeleton* frame = new Skeleton();
            frame->Reset(static_cast<uint32_t>(records.size()));
            for (const BaseJoint& b : records) {
                Vector3f p = b.position;
                Quaternion q = b.orientation;
                // The order must match the flag bits. Flags of 9 (1 + 8) take two numbers,
                // position x and orientation x, and leave the rest at the base values.
                float* channels[7] = {&p.x, &p.y, &p.z, &q.x, &q.y, &q.z, &q.w};
                for (int c = 0; c < 7; ++c) {
                    if (!(b.flags & (1 << c)))
                        continue;
                    if (next >= numbers.size()) {
                        log.error("Skeletal animation '%s' in '%s': frame %d holds fewer numbers than flagged\n",
                                  name.c_str(), res.GetName(), frameIndex);
                        // This frame is not in the list yet, so Clear would not free it.
                        delete frame;
                        Clear();
                        return false;
                    }
                    *channels[c] = numbers[next++];
                }
                // Bit 6 says the file supplies w. Without it w is derived from x, y and z, even
                // when the base orientation had one, since those three may just have changed.
                if (!(b.flags & 64))
                    q.w = ComputeW(q.x, q.y, q.z);
                Joint joint;
                joint.parent = b.parent;
                // A negative parent marks a root, whose values need no combining.
                if (b.parent < 0) {
                    joint.position = p;
                    joint.orientation = QuaternionNormalize(q);
                } else {
                    // The parent precedes its child, so it is already in this frame with its own
                    // ancestors applied; one step per joint is enough for any depth.
                    const Joint& parent = frame->joints[static_cast<size_t>(b.parent)];
                    // The offset is turned by the parent's orientation before it is added. An
                    // unrotated parent at (1, 0, 0) and an offset of (0, 2, 0) give (1, 2, 0).
                    joint.position = Vector3Add(parent.position, Rotate(parent.orientation, p));
                    joint.orientation = QuaternionNormalize(Hamilton(parent.orientation, q));
                }
                frame->Append(joint);
            }
            frames.push_back(frame);
        }
    }
    // Uses the frame count and rate given by the attributes, so it comes after they are read.
    SetTiming();
    return true;
}

// Blends frames a and b into a skeleton supplied by the caller, with t = 0 giving a and t = 1
// giving b. An index out of range leaves the target as it was.
void MOSkeletalAnimation::Interpolate(int a, int b, float t, Skeleton& target) const
{
    if (a < 0 || b < 0 || size_t(a) >= frames.size() || size_t(b) >= frames.size())
        return;
    const Skeleton& from = *frames[size_t(a)];
    const Skeleton& to = *frames[size_t(b)];
    // The target is never resized; joints beyond the shortest of the three lists keep their
    // values. A target without joints therefore receives nothing.
    const size_t count = std::min({target.joints.size(), from.joints.size(), to.joints.size()});
    for (size_t j = 0; j < count; ++j) {
        Joint& out = target.joints[j];
        // The hierarchy is taken from frame a and is not blended.
        out.parent = from.joints[j].parent;
        // The end values are copied rather than computed, so a pose exactly on a frame carries no
        // rounding error.
        if (t == 0.0f)
            out.position = from.joints[j].position;
        else if (t == 1.0f)
            out.position = to.joints[j].position;
        else
            out.position = Vector3Lerp(from.joints[j].position, to.joints[j].position, t);
        out.orientation = QuaternionSlerp(from.joints[j].orientation, to.joints[j].orientation, t);
    }
}

// --- per-vertex ---

MOPervertexAnimation::~MOPervertexAnimation() { Clear(); }

// Frames hold raw pointers to buffers owned by this animation, so these must be deleted before the
// list is dropped.
void MOPervertexAnimation::Clear()
{
    for (PervertexFrame& frame : frames)
        for (MOGeometryBuffer* buffer : frame.buffers)
            delete buffer;
    frames.clear();
}

// Each frame has its own copy of the texture coordinates, so all of them are flipped, keeping
// Transform's blends consistent.
void MOPervertexAnimation::FlipTexCoordV()
{
    for (PervertexFrame& frame : frames)
        for (MOGeometryBuffer* buffer : frame.buffers)
            buffer->FlipTexCoordV();
}

// Chooses the reader by resource type; LoadBinary tells the two binary types apart itself. The
// readers clear the old frames before they parse, so a failed load does not bring the previous
// animation back.
bool MOPervertexAnimation::LoadFromResource(ResourceData& res)
{
    if (!res.IsOpen()) {
        Log::instance().error("Can't load animation from file '%s'", res.GetName());
        return false;
    }
    bool ok;
    if (res.type == RESOURCE_VOBVA || res.type == RESOURCE_MOBVA)
        ok = LoadBinary(res);
    else if (res.type == RESOURCE_MOXVA)
        ok = LoadFromXML(res);
    else {
        Log::instance().error("Can't load animation from file '%s'. Animation have unknown format", res.GetName());
        return false;
    }
    // A file announcing no frames gets through the readers, so it is refused here.
    if (ok && frames.empty()) {
        Log::instance().error("Per-vertex animation '%s' in '%s' has no frames\n", name.c_str(), res.GetName());
        ok = false;
    }
    return ok;
}

// Writes the version 1 layout with full-size buffers and tags. A buffer or tag name over the limit
// abandons the save before the file is touched.
bool MOPervertexAnimation::SaveToFile(const char* fileName) const
{
    if (!fileName || !*fileName) {
        Log::instance().error("Can't save animation to file '%s'\n", fileName ? fileName : "");
        return false;
    }
    ByteWriter out;
    // The length is given because the text contains zero bytes, at which a plain string copy would
    // stop. The fourth byte is the version LoadBinary looks at.
    out.Raw("KVA\x01\0\0\0\0", 8);
    if (!out.Name(name, "animation", fileName))
        return false;
    out.U32(static_cast<uint32_t>(frameRate));
    // The frames held, which is what the reader will find.
    out.U32(static_cast<uint32_t>(frames.size()));
    for (const PervertexFrame& frame : frames) {
        out.U32(static_cast<uint32_t>(frame.buffers.size()));
        out.U32(static_cast<uint32_t>(frame.tags.size()));
        for (const MOGeometryBuffer* buffer : frame.buffers)
            if (!WriteGeometry(out, *buffer, fileName))
                return false;
        for (const MOTag& tag : frame.tags)
            if (!WriteTag(out, tag, fileName))
                return false;
    }
    return Store(out, fileName);
}

// One reader for three layouts. Version 0 has no tags, version 1 adds them, and version 3 uses
// 16-bit counts and compact tags. The resource type, not the version, decides whether buffers are
// compact. Counts are checked against the remaining bytes before memory is reserved, and a failure
// inside a frame clears everything read so far.
bool MOPervertexAnimation::LoadBinary(ResourceData& res)
{
    Clear();
    Log& log = Log::instance();
    res.data();
    char header[8] = {0};
    int version = 0;
    // A file without either mark is read as version 0 from its first byte, which then belongs to
    // the name length; hence the return to the start.
    if (res.Read(header, 8) == 8 && (std::string(header, 3) == "KVA" || std::string(header, 3) == "OVA"))
        version = static_cast<uint8_t>(header[3]);
    else
        res.Seek(0, 0);
    if (version != 0 && version != 1 && version != 3) {
        log.error("Per-vertex animation '%s' has version %d, which carries no frames\n", res.GetName(), version);
        return false;
    }
    bool tooLong = false, ok;
    uint32_t count = 0;
    // Here the name length, rate and frame count take 2 bytes each instead of 4.
    if (version == 3) {
        int16_t length = 0;
        uint16_t rate = 0, n = 0;
        ok = ReadI16(res, length) && ReadName(res, length, name, tooLong) && ReadU16(res, rate) && ReadU16(res, n);
        frameRate = rate;
        count = n;
    } else {
        int32_t length = 0;
        uint32_t rate = 0;
        ok = ReadI32(res, length) && ReadName(res, length, name, tooLong) && res.ReadUInt32(rate) &&
             res.ReadUInt32(count);
        frameRate = static_cast<int32_t>(rate);
    }
    if (!ok) {
        log.error("Per-vertex animation header in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        log.warning("Animation name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    const bool compact = res.type == RESOURCE_VOBVA;
    // The least a frame can take is its counts: two of 4 bytes in version 1, two of 2 bytes in
    // version 3, a single one of 4 bytes in version 0.
    const uint64_t frameBytes = version == 1 ? 8 : (version == 3 ? 4 : 4);
    // The rate is read unsigned, so a value above 2147483647 shows up as negative here. The count
    // must pass before the resize below, or a few damaged bytes could ask for a huge list.
    if (frameRate < 0 || !Fits(res, count, frameBytes)) {
        log.error("Per-vertex animation '%s': %u frames do not fit '%s'\n", name.c_str(), count, res.GetName());
        return false;
    }
    frames.resize(count);
    const uint64_t blockBytes = compact ? 20 : 40;
    const uint64_t tagBytes = version == 3 ? 27 : 50;
    for (uint32_t f = 0; f < count; ++f) {
        PervertexFrame& frame = frames[f];
        uint32_t buffers = 0, tags = 0;
        if (version == 3) {
            uint16_t b = 0, t = 0;
            ok = res.ReadUInt16(b) && res.ReadUInt16(t);
            buffers = b;
            tags = t;
        } else {
            // Version 0 stops after the buffer count, and tags keeps its 0.
            ok = res.ReadUInt32(buffers) && (version == 0 || res.ReadUInt32(tags));
        }
        // The sum is formed in 64 bits, so large 32-bit counts cannot wrap round to a small total.
        // It is a lower bound only; the buffers and tags must still read their variable parts.
        if (!ok || !Fits(res, uint64_t(buffers) * blockBytes + uint64_t(tags) * tagBytes, 1)) {
            log.error("Per-vertex animation '%s': frame %u of '%s' does not fit the file\n", name.c_str(), f,
                      res.GetName());
            Clear();
            return false;
        }
        for (uint32_t b = 0; b < buffers; ++b) {
            MOGeometryBuffer* buffer = new MOGeometryBuffer();
            // Added to the frame before it is read, so that Clear also frees a buffer that fails
            // halfway.
            frame.buffers.push_back(buffer);
            if (!(compact ? buffer->LoadFromCompact(res) : buffer->LoadFromBinary(res))) {
                Clear();
                return false;
            }
        }
        frame.tags.resize(tags);
        for (MOTag& tag : frame.tags)
            if (!(version == 3 ? tag.fromCompactBinary(res) : tag.fromBinary(res))) {
                Clear();
                return false;
            }
    }
    // The resize made exactly count frames, so frameCount and the list agree; SetTiming needs it
    // set first.
    frameCount = static_cast<int32_t>(count);
    SetTiming();
    return true;
}

// Reads the frames into a list sized by the "frames" attribute, with meshes and tags under each
// frame element. More frame or mesh elements than announced fail the load and clear it. Like the
// skeletal reader it accepts a file without an animation element; LoadFromResource then finds no
// frames.
bool MOPervertexAnimation::LoadFromXML(ResourceData& res)
{
    Clear();
    Log& log = Log::instance();
    TiXmlElement* root = res.GetXML();
    if (!root) {
        log.error("MOPervertexAnimation::LoadFromXML() Can't get XML data in '%s'\n", res.GetName());
        return false;
    }
    if (TiXmlElement* animation = root->FirstChildElement("animation")) {
        const char* text = animation->Attribute("name");
        name = text ? text : "";
        const int32_t n = AttributeInt(animation, "frames");
        frameRate = AttributeInt(animation, "frameRate");
        // Every frame element takes more than one byte of text, so a count above the file size
        // cannot be true. This bounds the resize below.
        if (n < 0 || n > res.GetSize()) {
            log.error("MOPervertexAnimation::LoadFromXML() Frame count %d cannot be held by '%s'\n", n, res.GetName());
            return false;
        }
        frames.resize(static_cast<size_t>(n));
        size_t f = 0;
        for (TiXmlElement* e = animation->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame"), ++f) {
            if (f >= frames.size()) {
                log.error("MOPervertexAnimation::LoadFromXML() Frames buffer overflow in '%s'\n", res.GetName());
                Clear();
                return false;
            }
            PervertexFrame& frame = frames[f];
            if (TiXmlElement* meshes = e->FirstChildElement("meshes")) {
                const int32_t count = AttributeInt(meshes, "count");
                int32_t m = 0;
                for (TiXmlElement* me = meshes->FirstChildElement("mesh"); me;
                     me = me->NextSiblingElement("mesh"), ++m) {
                    if (m >= count) {
                        log.error("MOPervertexAnimation::LoadFromXML() Frames vertex buffer overflow in '%s'\n",
                                  res.GetName());
                        Clear();
                        return false;
                    }
                    // LoadFromText gets only the resource, so the mesh element is made current for
                    // the call. It is popped before the result is tested, which keeps the stack
                    // balanced on failure too.
                    res.PushXMLElement(me);
                    MOGeometryBuffer* buffer = new MOGeometryBuffer();
                    const bool read = buffer->LoadFromText(res);
                    res.PopXMLElement();
                    frame.buffers.push_back(buffer);
                    if (!read) {
                        Clear();
                        return false;
                    }
                }
            }
            if (TiXmlElement* tags = e->FirstChildElement("tags")) {
                const int32_t count = AttributeInt(tags, "count");
                int32_t k = 0;
                // A count of zero or less skips the tags altogether, while further tags beyond a
                // positive count fail the load.
                for (TiXmlElement* te = tags->FirstChildElement("tag"); te && count > 0;
                     te = te->NextSiblingElement("tag"), ++k) {
                    if (k >= count) {
                        log.error("MOPervertexAnimation::LoadFromXML() Frames tag buffer overflow in '%s'\n",
                                  res.GetName());
                        Clear();
                        return false;
                    }
                    // Only tags that were read are kept, so a frame never holds unread defaults.
                    frame.tags.emplace_back();
                    if (!frame.tags.back().fromXMLElement(te, res.GetName()))
                        log.error("MOPervertexAnimation::LoadFromXML() Load tag from XML failed in '%s'\n",
                                  res.GetName());
                }
            }
        }
        // When the file has fewer frame elements than announced, the remaining frames stay empty;
        // Transform and InterpolateTag leave their targets alone for those.
        frameCount = n;
    }
    SetTiming();
    return true;
}

namespace {

// At 0 and 1 the inputs come back exactly, because a + (b - a) can differ from b by rounding.
// Other values are not clamped, so a t outside 0 to 1 extrapolates.
float Blend(float a, float b, float t)
{
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    return a + (b - a) * t;
}

Vector3f Blend(const Vector3f& a, const Vector3f& b, float t)
{
    return {Blend(a.x, b.x, t), Blend(a.y, b.y, t), Blend(a.z, b.z, t)};
}

} // namespace

// Blends the mesh's vertices between frames a and b, keeps the result in the mesh's own render
// vertices and copies each one to target. The target needs room for as many vertices as the mesh
// has. Bad indexes or a frame a without buffers leave it untouched.
void MOPervertexAnimation::Transform(MORenderVertex* target, MOMesh* mesh, int a, int b, float t)
{
    if (!target || !mesh || frames.empty() || a < 0 || b < 0 || size_t(a) >= frames.size() ||
        size_t(b) >= frames.size() || frames[size_t(a)].buffers.empty())
        return;
    const PervertexFrame& from = frames[size_t(a)];
    size_t index = 0;
    // A lone buffer is used whatever its name; names are compared only when there are several to
    // choose from.
    if (from.buffers.size() > 1) {
        index = from.buffers.size();
        for (size_t i = 0; i < from.buffers.size(); ++i)
            if (from.buffers[i]->name == mesh->name) {
                index = i;
                break;
            }
        if (index == from.buffers.size()) {
            Log::instance().error("MOPervertexAnimation::Transform() Mesh '%s' not found in object\n",
                                  mesh->name.c_str());
            return;
        }
    }
    const PervertexFrame& to = frames[size_t(b)];
    // The position found in frame a is used for frame b without comparing names again, so buffers
    // must keep the same order in every frame.
    if (index >= to.buffers.size())
        return;
    MOGeometryBuffer& bufferA = *from.buffers[index];
    MOGeometryBuffer& bufferB = *to.buffers[index];
    for (uint32_t v = 0; v < mesh->vertexCount && v < mesh->renderVertices.size(); ++v) {
        const MOVertex* va = bufferA.GetVertex(v);
        const MOVertex* vb = bufferB.GetVertex(v);
        // Ends the loop at the first vertex either frame lacks; the target's later vertices are
        // not written.
        if (!va || !vb)
            break;
        MORenderVertex& render = mesh->renderVertices[v];
        const Vector3f position = Blend(va->position, vb->position, t);
        if (position.x != render.position.x || position.y != render.position.y || position.z != render.position.z) {
            render.position = position;
            render.normal = Blend(va->normal, vb->normal, t);
        }
        render.texCoord = {Blend(va->texCoord.x, vb->texCoord.x, t), Blend(va->texCoord.y, vb->texCoord.y, t)};
        // The whole render vertex is copied, so any fields not blended here come from the mesh.
        target[v] = render;
    }
}

// Fills target from the tag of the same name, which the caller must have set beforehand. Name and
// parent bone are not changed.
void MOPervertexAnimation::InterpolateTag(MOTag* target, int a, int b, float t) const
{
    if (!target || frames.empty() || a < 0 || b < 0 || size_t(a) >= frames.size() || size_t(b) >= frames.size())
        return;
    const std::vector<MOTag>& tagsA = frames[size_t(a)].tags;
    const std::vector<MOTag>& tagsB = frames[size_t(b)].tags;
    size_t k = 0;
    while (k < tagsA.size() && tagsA[k].name != target->name)
        ++k;
    // The index found in frame a also picks frame b's tag; a frame b without it leaves the target alone.
    if (k >= tagsA.size() || k >= tagsB.size())
        return;
    const MOTag& ta = tagsA[k];
    const MOTag& tb = tagsB[k];
    // With interpolation on, everything but the enabled state is blended, and that state comes
    // from frame a throughout.
    if (interpolate) {
        target->position = Blend(ta.position, tb.position, t);
        target->scale = Blend(ta.scale, tb.scale, t);
        target->rotation = QuaternionSlerp(ta.rotation, tb.rotation, t);
        // Visibility is held at the end values for a t outside 0 to 1, whereas position and scale
        // go on extrapolating.
        target->visibility = t <= 0.0f ? ta.visibility : (t >= 1.0f ? tb.visibility : Blend(ta.visibility, tb.visibility, t));
        target->enabled = ta.enabled;
    } else {
        target->position = ta.position;
        target->rotation = ta.rotation;
        target->scale = ta.scale;
        target->visibility = ta.visibility;
        // Without blending the tag stays at frame a's pose, but its enabled state switches
        // halfway: t = 0.4 takes it from a, t = 0.5 from b.
        target->enabled = t >= 0.5f ? tb.enabled : ta.enabled;
    }
    // Set only once the transform has been rewritten; the early returns above leave the flag as it
    // was.
    target->matrixDirty = true;
}

} // namespace kel
