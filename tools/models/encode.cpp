// Encoders for every model, animation and tag format the engine reads (FORMATS.md), byte for byte.
#include "encode.h"

#include "description.h"
#include "half.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mdl {

namespace {

// Collects the output in memory. Every integer and float goes through U8 in the end, lowest byte
// first, so the byte order is decided in one place and does not depend on the host: U32 of
// 0x01020304 leaves as 04 03 02 01. Nothing is padded or aligned, so the order of calls in an
// encoder is the file layout itself.
class Bytes {
public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Copies the bit pattern instead of converting the value, so 1.0f goes out as 0x3F800000, in
    // bytes 00 00 80 3F.
    void F32(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        U32(b);
    }
    void Half(float f, HalfRounding rounding = HalfRounding::Nearest) { U16(FloatToHalf(f, rounding)); }
    void Raw(const std::string& s) { out_.append(s); }
    // The length in bytes comes first, then the bytes with no terminator. Name16 differs only in
    // its two-byte length. Neither limits the length, so the encoders run CheckName before they
    // write a name.
    void Name32(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        Raw(s);
    }
    void Name16(const std::string& s)
    {
        U16(static_cast<uint16_t>(s.size()));
        Raw(s);
    }
    void Vec(const Vec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void HalfVec(const Vec3& v)
    {
        Half(v.x);
        Half(v.y);
        Half(v.z);
    }
    // The order is x, y, z, w. CompactTag and the XML helper Q4 keep the same order, so w is last
    // in all of them.
    void Rot(const Quat& q)
    {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    // Moves the buffer out, after which the writer's content is unspecified. Encoders therefore
    // call it once, as their last step.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// The limit counts bytes, not characters, so a name with multi-byte characters reaches it sooner.
// A name of exactly kMaxNameLength bytes passes.
void CheckName(const std::string& name, const char* what)
{
    if (name.size() > kMaxNameLength)
        throw Error(std::string(what) + " '" + name + "' is longer than " + std::to_string(kMaxNameLength) + " bytes");
}

void CheckHalf(float value, const std::string& where)
{
    if (!FitsHalf(value))
        throw Error(where + ": value " + FormatFloat(value) + " does not fit a half float");
}

// 65535 is the largest count that passes. Without this check the later cast to uint16_t would wrap
// silently: 65536 vertices would be stored as 0 while all their data still followed.
void Check16(size_t count, const std::string& where)
{
    if (count > 0xFFFF)
        throw Error(where + ": " + std::to_string(count) + " does not fit 16 bits");
}

// Writes one mesh at full precision. The three counts precede all the arrays, so the size of the
// rest is known once they are read: 64 bytes a vertex (8 floats, 6 reserved floats, 2 integers),
// 20 a weight and 12 a face. EncodeMob and the per-vertex encoder share this block, so a change of
// layout here changes both formats.
void BinaryBlock(Bytes& b, const Geometry& g)
{
    CheckName(g.name, "mesh name");
    b.Name32(g.name);
    b.Vec(g.boxMin);
    b.Vec(g.boxMax);
    b.U32(static_cast<uint32_t>(g.vertices.size()));
    b.U32(static_cast<uint32_t>(g.weights.size()));
    b.U32(static_cast<uint32_t>(g.faces.size()));
    for (const Vertex& v : g.vertices) {
        b.Vec(v.pos);
        b.Vec(v.normal);
        b.F32(v.u);
        b.F32(v.v);
        for (int i = 0; i < 6; ++i)
            b.F32(0); // reserved
        // A vertex owns a run in the weight array: weightCount entries starting at firstWeight.
        // The weights below must therefore be written in their original order.
        b.I32(static_cast<int32_t>(v.weightCount));
        b.I32(static_cast<int32_t>(v.firstWeight));
    }
    for (const Weight& w : g.weights) {
        b.I32(w.joint);
        b.F32(w.value);
        b.Vec(w.offset);
    }
    for (const Face& f : g.faces) {
        b.U32(f.a);
        b.U32(f.b);
        b.U32(f.c);
    }
}

// The same sequence as BinaryBlock in 16-bit fields: 20 bytes a vertex, 10 a weight, 6 a face, and
// no reserved floats. Counts and floats are checked before the first byte is written, so those
// errors name the mesh and never leave half a block in the buffer.
void CompactBlock(Bytes& b, const Geometry& g)
{
    const std::string where = "compact mesh '" + g.name + "'";
    CheckName(g.name, "mesh name");
    Check16(g.vertices.size(), where + " vertex count");
    Check16(g.weights.size(), where + " weight count");
    Check16(g.faces.size(), where + " face count");
    for (const Vertex& v : g.vertices)
        for (float f : {v.pos.x, v.pos.y, v.pos.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v})
            CheckHalf(f, where);
    for (const Weight& w : g.weights)
        for (float f : {w.value, w.offset.x, w.offset.y, w.offset.z})
            CheckHalf(f, where);
    // The box is checked apart from the vertices because it is stored data of its own and nothing
    // here derives it from them.
    for (float f : {g.boxMin.x, g.boxMin.y, g.boxMin.z, g.boxMax.x, g.boxMax.y, g.boxMax.z})
        CheckHalf(f, where);

    b.Name16(g.name);
    // The box is rounded outwards so that it still holds every rounded vertex.
    for (float f : {g.boxMin.x, g.boxMin.y, g.boxMin.z})
        b.Half(f, HalfRounding::Down);
    for (float f : {g.boxMax.x, g.boxMax.y, g.boxMax.z})
        b.Half(f, HalfRounding::Up);
    b.U16(static_cast<uint16_t>(g.vertices.size()));
    b.U16(static_cast<uint16_t>(g.weights.size()));
    b.U16(static_cast<uint16_t>(g.faces.size()));
    for (const Vertex& v : g.vertices) {
        b.HalfVec(v.pos);
        b.HalfVec(v.normal);
        b.Half(v.u);
        b.Half(v.v);
        b.U16(static_cast<uint16_t>(v.weightCount));
        b.U16(static_cast<uint16_t>(v.firstWeight));
    }
    for (const Weight& w : g.weights) {
        b.U16(static_cast<uint16_t>(w.joint));
        b.Half(w.value);
        b.HalfVec(w.offset);
    }
    // An index that lies inside the vertex array fits 16 bits, since the vertex count was held to
    // 65535 above.
    for (const Face& f : g.faces) {
        b.U16(static_cast<uint16_t>(f.a));
        b.U16(static_cast<uint16_t>(f.b));
        b.U16(static_cast<uint16_t>(f.c));
    }
}

// After the name a tag takes 46 bytes: ten floats for position, rotation and scale, one byte each
// for the parent bone and the enabled flag, and a float for visibility.
void BinaryTag(Bytes& b, const Tag& t)
{
    CheckName(t.name, "tag name");
    b.Name32(t.name);
    b.Vec(t.pos);
    b.Rot(t.rot);
    b.Vec(t.scale);
    b.U8(t.parentBone);
    b.U8(t.enabled ? 1 : 0);
    b.F32(t.visibility);
}

// Not simply BinaryTag with halves: the parent bone grows to two bytes here while the enabled flag
// stays at one, which makes 25 bytes after the name. The odd size means that whatever follows a
// tag is not aligned.
void CompactTag(Bytes& b, const Tag& t)
{
    CheckName(t.name, "tag name");
    const std::string where = "compact tag '" + t.name + "'";
    for (float f : {t.pos.x, t.pos.y, t.pos.z, t.rot.x, t.rot.y, t.rot.z, t.rot.w, t.scale.x, t.scale.y, t.scale.z,
                    t.visibility})
        CheckHalf(f, where);
    b.Name16(t.name);
    b.HalfVec(t.pos);
    b.Half(t.rot.x);
    b.Half(t.rot.y);
    b.Half(t.rot.z);
    b.Half(t.rot.w);
    b.HalfVec(t.scale);
    b.U16(t.parentBone);
    b.U8(t.enabled ? 1 : 0);
    b.Half(t.visibility);
}

// --- XML ---

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string V3(const Vec3& v) { return "(" + FormatFloat(v.x) + ";" + FormatFloat(v.y) + ";" + FormatFloat(v.z) + ")"; }
std::string Q4(const Quat& q)
{
    return "(" + FormatFloat(q.x) + ";" + FormatFloat(q.y) + ";" + FormatFloat(q.z) + ";" + FormatFloat(q.w) + ")";
}

const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Appends one mesh element to x, each line starting with indent so that it nests at different
// depths. A null or empty material leaves the attribute out; EncodeMoxva passes null because its
// frames carry geometry only.
void XmlMesh(std::string& x, const Geometry& g, const std::string* material, const std::string& indent)
{
    CheckName(g.name, "mesh name");
    // The reader refuses a mesh with no vertices, and a faces element that says 0.
    if (g.vertices.empty())
        throw Error("mesh '" + g.name + "' has no vertices");
    x += indent + "<mesh name=\"" + Escape(g.name) + "\"";
    if (material && !material->empty())
        x += " material=\"" + Escape(*material) + "\"";
    x += ">\n";
    x += indent + "  <oobb min=\"" + V3(g.boxMin) + "\" max=\"" + V3(g.boxMax) + "\"/>\n";
    x += indent + "  <verts vertsCount=\"" + std::to_string(g.vertices.size()) + "\" weightsCount=\"" +
         std::to_string(g.weights.size()) + "\">\n";
    for (const Vertex& v : g.vertices) {
        x += indent + "    <vert coord=\"" + V3(v.pos) + "\" normal=\"" + V3(v.normal) + "\" texCoord=\"(" +
             FormatFloat(v.u) + ";" + FormatFloat(v.v) + ")\" weights=\"" + std::to_string(v.weightCount) + "\"";
        if (v.weightCount == 0) {
            x += "/>\n";
            continue;
        }
        x += "><weights>";
        // The binary blocks keep the weights in one shared array, but XML nests them under their
        // vertex, so the run is looked up here. With firstWeight 4 and weightCount 2, entries 4
        // and 5 are written. A run past the end makes at() throw instead of reading beyond the
        // array.
        for (uint32_t k = 0; k < v.weightCount; ++k) {
            const Weight& w = g.weights.at(v.firstWeight + k);
            x += "<weight bone=\"" + std::to_string(w.joint) + "\" value=\"" + FormatFloat(w.value) + "\" offset=\"" +
                 V3(w.offset) + "\"/>";
        }
        x += "</weights></vert>\n";
    }
    x += indent + "  </verts>\n";
    if (!g.faces.empty()) {
        x += indent + "  <faces count=\"" + std::to_string(g.faces.size()) + "\">\n";
        for (const Face& f : g.faces)
            x += indent + "    <face verts=\"(" + std::to_string(f.a) + ";" + std::to_string(f.b) + ";" +
                 std::to_string(f.c) + ")\"/>\n";
        x += indent + "  </faces>\n";
    }
    x += indent + "</mesh>\n";
}

void XmlTag(std::string& x, const Tag& t, const std::string& indent)
{
    CheckName(t.name, "tag name");
    x += indent + "<tag name=\"" + Escape(t.name) + "\" position=\"" + V3(t.pos) + "\" rotation=\"" + Q4(t.rot) +
         "\" scale=\"" + V3(t.scale) + "\" parent_bone=\"" + std::to_string(t.parentBone) + "\" enabled=\"" +
         (t.enabled ? "true" : "false") + "\" visibility=\"" + FormatFloat(t.visibility) + "\"/>\n";
}

// Besides refusing an empty animation, this must come before any use of frames.front(), which is
// undefined on an empty vector.
void CheckFrames(size_t frames, const std::string& name)
{
    if (frames == 0)
        throw Error("animation '" + name + "' has no frames");
}

} // namespace

std::string FormatFloat(float value)
{
    // The fewest digits that read back (as the engine reads: atof, then narrowed to float) to the same value,
    // without an exponent where one is not needed.
    char text[32];
    // %g switches to an exponent when the number has more integer digits than were asked for, so
    // 100 gives "1e+02" at one digit, is passed over, and comes out as "100" at three. 0.1f is
    // done at one digit, as "0.1" narrows back to the same float.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value && !std::strchr(text, 'e'))
            return text;
    }
    // Reached when every form needs an exponent, as 1e10 does, or when the value never compares
    // equal, as with NaN. Nine significant digits are enough to identify any finite float.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Layout: a five-byte header, the joint count and joints, then the mesh and tag counts together,
// then all meshes and all tags. Joints are stored as parent, position, rotation; EncodeMobsa
// stores rotation before position, so the two loops cannot be shared.
std::string EncodeMob(const Model& m)
{
    Bytes b;
    b.Raw("MOM");
    b.U8(1);
    b.U8(4);
    b.I32(static_cast<int32_t>(m.skeleton.size()));
    for (const JointPose& j : m.skeleton) {
        b.I32(j.parent);
        b.Vec(j.pos);
        b.Rot(j.rot);
    }
    b.I32(static_cast<int32_t>(m.meshes.size()));
    b.I32(static_cast<int32_t>(m.tags.size()));
    for (const Mesh& mesh : m.meshes) {
        // BinaryBlock checks the mesh name too, but only after the Name16 below has cut its length
        // to 16 bits, so the check is needed here first.
        CheckName(mesh.geometry.name, "mesh name");
        CheckName(mesh.material, "material name");
        // The mesh name is stored twice, here with a 16-bit length beside the material and again
        // with a 32-bit length at the head of the geometry block.
        b.Name16(mesh.geometry.name);
        b.Name16(mesh.material);
        BinaryBlock(b, mesh.geometry);
    }
    for (const Tag& t : m.tags)
        BinaryTag(b, t);
    return b.Take();
}

std::string EncodeMox(const Model& m)
{
    std::string x = kXmlHeader;
    x += "<model>\n";
    x += "  <skeleton joints=\"" + std::to_string(m.skeleton.size()) + "\">\n";
    for (const JointPose& j : m.skeleton)
        x += "    <joint parent=\"" + std::to_string(j.parent) + "\" pos=\"" + V3(j.pos) + "\" orient=\"" + Q4(j.rot) +
             "\"/>\n";
    x += "  </skeleton>\n";
    x += "  <meshes count=\"" + std::to_string(m.meshes.size()) + "\">\n";
    for (const Mesh& mesh : m.meshes)
        XmlMesh(x, mesh.geometry, &mesh.material, "    ");
    x += "  </meshes>\n";
    x += "  <tags>\n";
    for (const Tag& t : m.tags)
        XmlTag(x, t, "    ");
    x += "  </tags>\n";
    x += "</model>\n";
    return x;
}

// There is no signature: the file opens with the name. The joint count is taken from the first
// frame alone, while the loop writes each frame at its own length, so all frames must have the
// same number of joints for the counts to describe the data.
std::string EncodeMobsa(const SkeletalAnimation& a)
{
    CheckName(a.name, "animation name");
    CheckFrames(a.frames.size(), a.name);
    Bytes b;
    b.Name32(a.name);
    b.I32(a.frameRate);
    b.I32(a.frameCount);
    b.I32(static_cast<int32_t>(a.frames.front().size()));
    b.I32(static_cast<int32_t>(a.frames.size()));
    // Stored values match what the XML reader computes: 1 / F and N times that.
    float frameTime = 1.0f / static_cast<float>(a.frameRate);
    b.F32(frameTime);
    b.F32(static_cast<float>(a.frameCount) * frameTime);
    for (const auto& frame : a.frames)
        for (const JointPose& j : frame) {
            b.I32(j.parent);
            b.Rot(j.rot);
            b.Vec(j.pos);
        }
    return b.Take();
}

// Converts the model-space frames to parent-relative poses, works out which components of each
// joint change, then writes a base pose from frame 0 and, for each frame, just the flagged
// numbers.
std::string EncodeMoxsa(const SkeletalAnimation& a)
{
    CheckName(a.name, "animation name");
    CheckFrames(a.frames.size(), a.name);
    size_t joints = a.frames.front().size();
    if (joints == 0)
        throw Error("animation '" + a.name + "' has no joints");
    // Local values that the reader's parent composition turns back into the model-space frames.
    std::vector<std::vector<JointPose>> local(a.frames.size());
    // A negative parent marks a root, whose pose is already in model space. Other parents are
    // looked up in the untouched input frame and not in local, so the result does not depend on
    // parents coming before children.
    for (size_t f = 0; f < a.frames.size(); ++f)
        for (const JointPose& j : a.frames[f])
            local[f].push_back(j.parent < 0 ? j : LocalForXml(a.frames[f][j.parent], j));

    // Numbers the seven components: 0 to 2 are position x, y, z, 3 to 5 rotation x, y, z, and 6 is
    // w. The flag bits and the order of numbers in a frame both follow this numbering.
    auto component = [](const JointPose& j, int bit) {
        const float values[7] = {j.pos.x, j.pos.y, j.pos.z, j.rot.x, j.rot.y, j.rot.z, j.rot.w};
        return values[bit];
    };
    std::vector<int> flags(joints, 0);
    int count = 0;
    for (size_t j = 0; j < joints; ++j) {
        // Comparing with frame 0 is enough, since a component equal to it in every frame is
        // constant. The comparison is exact, so the smallest rounding difference sets a flag.
        for (int bit = 0; bit < 7; ++bit)
            for (size_t f = 1; f < local.size(); ++f)
                if (component(local[f][j], bit) != component(local[0][j], bit))
                    flags[j] |= 1 << bit;
        bool positiveW = false;
        for (const auto& frame : local)
            positiveW = positiveW || frame[j].rot.w > 0;
        // Without its flag w is recomputed as -sqrt(1 - x^2 - y^2 - z^2): give it whenever that would not do.
        if ((flags[j] & (8 | 16 | 32)) || positiveW)
            flags[j] |= 64;
        for (int bit = 0; bit < 7; ++bit)
            count += (flags[j] >> bit) & 1;
    }
    if (count == 0) { // a frame element always holds at least one number
        // Flags the first joint's x although it is constant; its unchanged value is then repeated
        // in each frame.
        flags[0] |= 1;
        count = 1;
    }

    std::string x = kXmlHeader;
    x += "<animations>\n";
    x += "  <animation name=\"" + Escape(a.name) + "\" frames=\"" + std::to_string(a.frameCount) + "\" frameRate=\"" +
         std::to_string(a.frameRate) + "\" animatedComponents=\"" + std::to_string(count) + "\">\n";
    x += "    <baseframe joints=\"" + std::to_string(joints) + "\">\n";
    for (size_t j = 0; j < joints; ++j)
        x += "      <joint parent=\"" + std::to_string(local[0][j].parent) + "\" transFlag=\"" +
             std::to_string(flags[j]) + "\" ipos=\"" + V3(local[0][j].pos) + "\" iorient=\"" + Q4(local[0][j].rot) +
             "\"/>\n";
    x += "    </baseframe>\n";
    for (const auto& frame : local) {
        x += "    <frame>";
        // Joint first, then bit, with a semicolon after each number, the last one included. Each
        // frame holds exactly count numbers, because the flags are the same for all frames.
        for (size_t j = 0; j < joints; ++j)
            for (int bit = 0; bit < 7; ++bit)
                if (flags[j] & (1 << bit))
                    x += FormatFloat(component(frame[j], bit)) + ";";
        x += "</frame>\n";
    }
    x += "  </animation>\n";
    x += "</animations>\n";
    return x;
}

// The version sets the header, the width of the counts and how tags are stored; blocks
// independently sets how the geometry is stored. Versions 0 and 1 use 32-bit counts, version 3
// uses 16-bit ones.
std::string EncodePervertex(const VertexAnimation& a, int version, BlockKind blocks)
{
    CheckName(a.name, "animation name");
    CheckFrames(a.frames.size(), a.name);
    if (version != 0 && version != 1 && version != 3)
        throw Error("per-vertex version " + std::to_string(version) + " is not one of 0, 1, 3");
    Bytes b;
    // Version 0 starts straight with the name length. The others put eight bytes before it: three
    // letters, the version and a 32-bit zero.
    if (version != 0) {
        b.Raw("KVA");
        b.U8(static_cast<uint8_t>(version));
        b.U32(0);
    }
    if (version == 3) {
        Check16(a.frameRate, "frame rate");
        Check16(a.frames.size(), "frame count");
        b.Name16(a.name);
        b.U16(static_cast<uint16_t>(a.frameRate));
        b.U16(static_cast<uint16_t>(a.frames.size()));
    } else {
        b.Name32(a.name);
        b.U32(a.frameRate);
        b.U32(static_cast<uint32_t>(a.frames.size()));
    }
    for (const VertexFrame& frame : a.frames) {
        if (version == 3) {
            Check16(frame.buffers.size(), "buffer count");
            Check16(frame.tags.size(), "tag count");
            b.U16(static_cast<uint16_t>(frame.buffers.size()));
            b.U16(static_cast<uint16_t>(frame.tags.size()));
        } else {
            b.U32(static_cast<uint32_t>(frame.buffers.size()));
            // Version 0 has no field for a tag count either, so any tags in the frame are dropped
            // without an error.
            if (version == 1)
                b.U32(static_cast<uint32_t>(frame.tags.size()));
        }
        for (const Geometry& g : frame.buffers)
            blocks == BlockKind::Binary ? BinaryBlock(b, g) : CompactBlock(b, g);
        if (version == 0)
            continue; // version 0 frames hold no tags
        for (const Tag& t : frame.tags)
            version == 1 ? BinaryTag(b, t) : CompactTag(b, t);
    }
    return b.Take();
}

// Every frame repeats its meshes in full, faces included, and an empty mesh in any frame makes
// XmlMesh throw. The tags element is left out of a frame that has none.
std::string EncodeMoxva(const VertexAnimation& a)
{
    CheckName(a.name, "animation name");
    CheckFrames(a.frames.size(), a.name);
    std::string x = kXmlHeader;
    x += "<animations>\n";
    x += "  <animation name=\"" + Escape(a.name) + "\" frames=\"" + std::to_string(a.frames.size()) +
         "\" frameRate=\"" + std::to_string(a.frameRate) + "\">\n";
    for (const VertexFrame& frame : a.frames) {
        x += "    <frame>\n";
        x += "      <meshes count=\"" + std::to_string(frame.buffers.size()) + "\">\n";
        for (const Geometry& g : frame.buffers)
            XmlMesh(x, g, nullptr, "        ");
        x += "      </meshes>\n";
        if (!frame.tags.empty()) {
            x += "      <tags count=\"" + std::to_string(frame.tags.size()) + "\">\n";
            for (const Tag& t : frame.tags)
                XmlTag(x, t, "        ");
            x += "      </tags>\n";
        }
        x += "    </frame>\n";
    }
    x += "  </animation>\n";
    x += "</animations>\n";
    return x;
}

} // namespace mdl
