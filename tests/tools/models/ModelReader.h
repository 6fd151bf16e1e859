// A small reader of the model tool's binary output, written from the format tables rather than from the tool's code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace model_test {

struct V3 {
    float x, y, z;
};
struct Q4 {
    float x, y, z, w;
};

struct RJoint {
    int32_t parent;
    V3 pos;
    Q4 rot;
};
struct RVertex {
    V3 pos, normal;
    float u, v;
    float reserved[6];
    int32_t weightCount, firstWeight;
};
struct RWeight {
    int32_t joint;
    float value;
    V3 offset;
};
struct RGeometry {
    std::string name;
    float box[6];
    std::vector<RVertex> vertices;
    std::vector<RWeight> weights;
    std::vector<uint32_t> faces; // three per triangle
};
struct RMesh {
    std::string name, material;
    RGeometry geometry;
};
struct RTag {
    std::string name;
    V3 pos;
    Q4 rot;
    V3 scale;
    uint8_t parentBone;
    uint8_t enabled;
    float visibility;
};
struct RModel {
    std::vector<RJoint> skeleton;
    std::vector<RMesh> meshes;
    std::vector<RTag> tags;
};
struct RSkeletal {
    std::string name;
    int32_t frameRate, frameCount, joints, stored;
    float frameTime, duration;
    std::vector<std::vector<RJoint>> frames;
};
struct RFrame {
    std::vector<RGeometry> buffers;
    std::vector<RTag> tags;
};
struct RVertexAnimation {
    int version;
    std::string name;
    uint32_t frameRate;
    std::vector<RFrame> frames;
};

// binary16 to float by the definition: (-1)^s x 2^(e-15) x 1.f, subnormals 2^-14 x 0.f.
inline float Half(uint16_t h)
{
    // 0xC100 splits into sign 1, e 16 and f 256, giving (1 + 256/1024) x 2^1 = 2.5 and so -2.5. A
    // subnormal takes f as a whole number, hence the exponent -24, which is -14 less the ten
    // fraction bits: 0x0001 is 2^-24. An e of 31 gives infinity, or NaN when f is not zero.
    int sign = h >> 15, e = (h >> 10) & 31, f = h & 1023;
    float magnitude;
    if (e == 31)
        magnitude = f ? NAN : INFINITY;
    else if (e == 0)
        magnitude = std::ldexp(float(f), -24);
    else
        magnitude = std::ldexp(1.0f + f / 1024.0f, e - 15);
    return sign ? -magnitude : magnitude;
}

// Walks the bytes once, front to back. Every read goes through U8 or Bytes, which call Need before
// they touch the data, so a truncated file ends in an exception. The string is held by reference
// and must outlive the cursor.
class Cursor {
public:
    explicit Cursor(const std::string& bytes) : b_(bytes) {}

    void Need(size_t n) const
    {
        // p_ never passes b_.size(), so the subtraction cannot wrap; testing p_ + n instead could
        // overflow for a huge n.
        if (n > b_.size() - p_)
            throw std::runtime_error("read past the end at " + std::to_string(p_));
    }
    uint8_t U8()
    {
        Need(1);
        return static_cast<uint8_t>(b_[p_++]);
    }
    uint16_t U16()
    {
        // The low byte is taken in a statement of its own because the operands of | may be
        // evaluated in either order. Bytes 34 12 give 0x1234.
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32()
    {
        // Low half first, as in U16. The high half is widened before the shift, since a uint16_t
        // promotes to int and 0x8000 or more would run into the sign bit.
        uint32_t lo = U16();
        return lo | static_cast<uint32_t>(U16()) << 16;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    float H() { return Half(U16()); }
    std::string Bytes(size_t n)
    {
        Need(n);
        std::string s = b_.substr(p_, n);
        p_ += n;
        return s;
    }
    // A negative length turns into a huge size_t, which Need then refuses.
    std::string Str32() { return Bytes(static_cast<size_t>(I32())); }
    std::string Str16() { return Bytes(U16()); }
    // Braces evaluate their items left to right, so x, y and z come off the cursor in file order;
    // function arguments give no such promise. HVec, Rot and the weights in ReadBinaryBlock rely
    // on this too.
    V3 Vec() { return {F32(), F32(), F32()}; }
    V3 HVec() { return {H(), H(), H()}; }
    Q4 Rot() { return {F32(), F32(), F32(), F32()}; }
    size_t Left() const { return b_.size() - p_; }
    size_t Pos() const { return p_; }

private:
    const std::string& b_;
    size_t p_ = 0;
};

inline RGeometry ReadBinaryBlock(Cursor& c)
{
    RGeometry g;
    g.name = c.Str32();
    for (float& f : g.box)
        f = c.F32();
    uint32_t v = c.U32(), w = c.U32(), f = c.U32();
    for (uint32_t i = 0; i < v; ++i) {
        RVertex x;
        x.pos = c.Vec();
        x.normal = c.Vec();
        x.u = c.F32();
        x.v = c.F32();
        for (float& r : x.reserved)
            r = c.F32();
        x.weightCount = c.I32();
        x.firstWeight = c.I32();
        g.vertices.push_back(x);
    }
    for (uint32_t i = 0; i < w; ++i)
        g.weights.push_back({c.I32(), c.F32(), c.Vec()});
    for (uint32_t i = 0; i < 3 * f; ++i)
        g.faces.push_back(c.U32());
    return g;
}

// The layout of ReadBinaryBlock with each number narrowed to 16 bits and the reserved floats
// dropped: a vertex takes 20 bytes instead of 64, a weight 10 instead of 20. The counts are 16-bit
// too, at most 65535 each.
inline RGeometry ReadCompactBlock(Cursor& c)
{
    RGeometry g;
    g.name = c.Str16();
    for (float& f : g.box)
        f = c.H();
    uint32_t v = c.U16(), w = c.U16(), f = c.U16();
    for (uint32_t i = 0; i < v; ++i) {
        // Zeroed because this encoding has no reserved floats to fill the array from.
        RVertex x{};
        x.pos = c.HVec();
        x.normal = c.HVec();
        x.u = c.H();
        x.v = c.H();
        x.weightCount = c.U16();
        x.firstWeight = c.U16();
        g.vertices.push_back(x);
    }
    for (uint32_t i = 0; i < w; ++i) {
        RWeight x;
        x.joint = c.U16();
        x.value = c.H();
        x.offset = c.HVec();
        g.weights.push_back(x);
    }
    for (uint32_t i = 0; i < 3 * f; ++i)
        g.faces.push_back(c.U16());
    return g;
}

inline RTag ReadBinaryTagValues(Cursor& c, std::string name)
{
    RTag t;
    t.name = std::move(name);
    t.pos = c.Vec();
    t.rot = c.Rot();
    t.scale = c.Vec();
    t.parentBone = c.U8();
    t.enabled = c.U8();
    t.visibility = c.F32();
    return t;
}

inline RTag ReadCompactTag(Cursor& c)
{
    RTag t;
    t.name = c.Str16();
    t.pos = c.HVec();
    t.rot = {c.H(), c.H(), c.H(), c.H()};
    t.scale = c.HVec();
    // Stored in 16 bits here; keeping the low byte turns 0xFFFF into the 255 that the one-byte
    // field of the other encoding would hold.
    t.parentBone = static_cast<uint8_t>(c.U16() & 0xFF);
    t.enabled = c.U8();
    t.visibility = c.H();
    return t;
}

inline RModel ReadMob(const std::string& bytes)
{
    Cursor c(bytes);
    if (c.Bytes(3) != "MOM" || c.U8() != 1 || c.U8() != 4)
        throw std::runtime_error("bad header");
    RModel m;
    int32_t joints = c.I32();
    for (int32_t i = 0; i < joints; ++i) {
        RJoint j;
        j.parent = c.I32();
        j.pos = c.Vec();
        j.rot = c.Rot();
        m.skeleton.push_back(j);
    }
    int32_t meshes = c.I32(), tags = c.I32();
    for (int32_t i = 0; i < meshes; ++i) {
        RMesh mesh;
        mesh.name = c.Str16();
        mesh.material = c.Str16();
        mesh.geometry = ReadBinaryBlock(c);
        m.meshes.push_back(mesh);
    }
    for (int32_t i = 0; i < tags; ++i) {
        std::string name = c.Str32();
        // Taken after the name, whose length varies. The rest is 12 + 16 + 12 + 1 + 1 + 4 = 46
        // bytes.
        size_t before = c.Pos();
        m.tags.push_back(ReadBinaryTagValues(c, name));
        if (c.Pos() - before != 46)
            throw std::runtime_error("tag record is not 46 bytes");
    }
    // Bytes left over mean that reader and writer disagree on a count or a width, even if the
    // values so far looked plausible.
    if (c.Left())
        throw std::runtime_error("bytes after the last tag");
    return m;
}

inline RSkeletal ReadMobsa(const std::string& bytes)
{
    Cursor c(bytes);
    RSkeletal a;
    a.name = c.Str32();
    a.frameRate = c.I32();
    a.frameCount = c.I32();
    a.joints = c.I32();
    a.stored = c.I32();
    a.frameTime = c.F32();
    a.duration = c.F32();
    // stored, not frameCount, says how many frames follow; frameCount is only kept for the caller.
    for (int32_t f = 0; f < a.stored; ++f) {
        std::vector<RJoint> frame;
        for (int32_t j = 0; j < a.joints; ++j) {
            RJoint x;
            x.parent = c.I32();
            x.rot = c.Rot(); // orientation before position in this file
            x.pos = c.Vec();
            frame.push_back(x);
        }
        a.frames.push_back(frame);
    }
    if (c.Left())
        throw std::runtime_error("bytes after the last frame");
    return a;
}

// compact: the blocks of a "vobva" file.
inline RVertexAnimation ReadPervertex(const std::string& bytes, bool compact)
{
    Cursor c(bytes);
    RVertexAnimation a;
    a.version = 0;
    // Without either magic nothing is consumed and version stays 0: the file then opens directly
    // with its name's length. The letters are hardly mistaken for one, as read that way they come
    // to more than four million.
    if (bytes.size() >= 8 && (bytes.compare(0, 3, "KVA") == 0 || bytes.compare(0, 3, "OVA") == 0)) {
        c.Bytes(3);
        a.version = c.U8();
        if (c.U32() != 0)
            throw std::runtime_error("reserved header bytes are not zero");
    }
    uint32_t frames;
    if (a.version == 3) {
        a.name = c.Str16();
        a.frameRate = c.U16();
        frames = c.U16();
    } else {
        a.name = c.Str32();
        a.frameRate = c.U32();
        frames = c.U32();
    }
    for (uint32_t f = 0; f < frames; ++f) {
        RFrame frame;
        uint32_t buffers = a.version == 3 ? c.U16() : c.U32();
        // Only versions 1 and 3 have a tag count. For others nothing is read here, as taking four
        // bytes would shift all that follows.
        uint32_t tags = a.version == 3 ? c.U16() : a.version == 1 ? c.U32() : 0;
        for (uint32_t b = 0; b < buffers; ++b)
            frame.buffers.push_back(compact ? ReadCompactBlock(c) : ReadBinaryBlock(c));
        for (uint32_t t = 0; t < tags; ++t) {
            if (a.version == 1) {
                std::string name = c.Str32();
                frame.tags.push_back(ReadBinaryTagValues(c, name));
            } else {
                frame.tags.push_back(ReadCompactTag(c));
            }
        }
        a.frames.push_back(frame);
    }
    if (c.Left())
        throw std::runtime_error("bytes after the last frame");
    return a;
}

} // namespace model_test
