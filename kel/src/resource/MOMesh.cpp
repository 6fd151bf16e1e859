// Geometry buffers (vertices, weights, faces) in three encodings, and the meshes and mesh records of models.
#include "resource/MOMesh.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "graphics/VertexFormat.h"
#include "graphics/win32/directx9/ShaderDirectX.h"
#include "resource/Skeleton.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/ModelRead.h"
#include "resource/ResourceData.h"

namespace kel {

using namespace modelread;

// LoadFromBinary copies whole blocks of count * 64 and count * 20 bytes straight into the vectors,
// so added padding or a new field would shift every record after the first.
static_assert(sizeof(MOVertex) == 64, "vertex records are read byte for byte");
static_assert(sizeof(MOWeight) == 20, "weight records are read byte for byte");

// 16-bit indices; 0xffff is kept free to mark an index that names no vertex.
constexpr uint32_t kMaxVertices = 65535;

// The three getters give null for an index past the count. The pointer goes straight into the
// vector, so it holds only until the buffer is cleared or loaded again.
MOVertex* MOGeometryBuffer::GetVertex(uint32_t index) { return index < vertexCount ? &vertices[index] : nullptr; }
MOFace* MOGeometryBuffer::GetFace(uint32_t index) { return index < faceCount ? &faces[index] : nullptr; }
MOWeight* MOGeometryBuffer::GetWeight(uint32_t index) { return index < weightCount ? &weights[index] : nullptr; }

// Counts and vectors are emptied together because the getters and CheckIndices trust the counts
// alone. The name and the box are left as they were.
void MOGeometryBuffer::Clear()
{
    vertexCount = faceCount = weightCount = 0;
    vertices.clear();
    faces.clear();
    weights.clear();
}

// Mirrors V, so 0.25 becomes 0.75, and a second call undoes the first. Only these vertices change:
// the render vertices a MOMesh copied in its constructor keep the old V.
void MOGeometryBuffer::FlipTexCoordV()
{
    for (MOVertex& v : vertices)
        v.texCoord.y = 1.0f - v.texCoord.y;
}

bool MOGeometryBuffer::LoadFromResource(ResourceData& res)
{
    switch (res.type) {
    case RESOURCE_MOB:
    case RESOURCE_MOBVA:
        return LoadFromBinary(res);
    case RESOURCE_VOBVA:
        return LoadFromCompact(res);
    case RESOURCE_MOX:
    case RESOURCE_MOXVA:
        return LoadFromText(res);
    default:
        Log::instance().error("MOVertexBuffer::LoadFromResource() Unknown resource '%s' format\n", res.GetName());
        return false;
    }
}

// Run by the three loaders as their last step, once counts and vectors agree. The skinning code
// indexes weights without a range check of its own and relies on this one. Joint numbers are not
// examined here, as the buffer does not know the skeleton.
bool MOGeometryBuffer::CheckIndices(ResourceData& res)
{
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const MOVertex& vertex = vertices[v];
        // With weights 10 to 12, firstWeight 10 and weightCount 3, the buffer must hold at least
        // 13. The sum is taken in 64 bits so that two large values cannot wrap past the test. A
        // vertex without weights may carry any firstWeight that is not negative.
        if (vertex.weightCount < 0 || vertex.firstWeight < 0 ||
            (vertex.weightCount > 0 && uint64_t(vertex.firstWeight) + uint64_t(vertex.weightCount) > weightCount)) {
            Log::instance().error("MOGeometryBuffer: vertex %u of '%s' in '%s' has weights outside the buffer\n", v,
                                  name.c_str(), res.GetName());
            return false;
        }
    }
    for (uint32_t f = 0; f < faceCount; ++f)
        for (uint16_t index : faces[f].v)
            if (index >= vertexCount) {
                Log::instance().error("MOGeometryBuffer: face %u of '%s' in '%s' names vertex %u of %u\n", f,
                                      name.c_str(), res.GetName(), index, vertexCount);
                return false;
            }
    return true;
}

// Header first, then all vertices, all weights and all faces, in that order with nothing between
// them. A failure leaves the buffer without geometry, though the name and the box may already have
// been overwritten.
bool MOGeometryBuffer::LoadFromBinary(ResourceData& res)
{
    Clear();
    int32_t length = 0;
    bool tooLong = false;
    uint32_t counts[3] = {0, 0, 0};
    if (!ReadI32(res, length) || !ReadName(res, length, name, tooLong) || !ReadF32s(res, box, 6) ||
        !res.ReadUInt32(counts[0]) || !res.ReadUInt32(counts[1]) || !res.ReadUInt32(counts[2])) {
        Log::instance().error("MOGeometryBuffer::LoadFromBinary() Buffer header in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("MOGeometryBuffer::LoadFromBinary() Buffer name in '%s' too long. Max size is %d",
                                res.GetName(), kNameLimit);
    // Sizes in the file: 64 bytes a vertex, 20 a weight, 12 a face (three 32-bit indices). Counts
    // of 100/200/150 need 6400 + 4000 + 1800 = 12200 bytes. In 32 bits, 400000000 faces would wrap
    // from 4800000000 to 505032704 and could seem to fit.
    const uint64_t bytes = uint64_t(counts[0]) * 64 + uint64_t(counts[1]) * 20 + uint64_t(counts[2]) * 12;
    // Tested before the resizes, so a damaged count ends in an error message and not in a huge
    // allocation. It also means the reads below have their bytes, which is why their results are
    // not looked at.
    if (counts[0] > kMaxVertices || bytes > uint64_t(Remaining(res))) {
        Log::instance().error("MOGeometryBuffer::LoadFromBinary() Counts %u/%u/%u of '%s' do not fit '%s'\n", counts[0],
                              counts[1], counts[2], name.c_str(), res.GetName());
        return false;
    }
    vertices.resize(counts[0]);
    weights.resize(counts[1]);
    faces.resize(counts[2]);
    if (counts[0])
        res.ReadBytes(vertices.data(), int(counts[0] * 64));
    if (counts[1])
        res.ReadBytes(weights.data(), int(counts[1] * 20));
    // Faces cannot be read as one block like the vertices and weights: the file holds 32-bit
    // indices and memory holds 16-bit ones.
    for (MOFace& face : faces) {
        for (uint16_t& index : face.v) {
            uint32_t wide = 0;
            res.ReadUInt32(wide);
            // An index beyond the vertices would wrap when cut to 16 bits: mark it for the check below.
            index = wide < counts[0] ? static_cast<uint16_t>(wide) : 0xffff;
        }
    }
    // The counts must be set before CheckIndices, which loops by them; with zeros it would pass
    // everything unseen.
    vertexCount = counts[0];
    weightCount = counts[1];
    faceCount = counts[2];
    if (!CheckIndices(res)) {
        Clear();
        return false;
    }
    return true;
}

// The same data as the binary form, in 16-bit fields: floats are stored as halves and widened
// while reading. Each record is therefore read field by field, and the order of the reads is the
// file layout.
bool MOGeometryBuffer::LoadFromCompact(ResourceData& res)
{
    Clear();
    int16_t length = 0;
    bool tooLong = false;
    uint16_t counts[3] = {0, 0, 0};
    if (!ReadI16(res, length) || !ReadName(res, length, name, tooLong) || !ReadHalves(res, box, 6) ||
        !res.ReadUInt16(counts[0]) || !res.ReadUInt16(counts[1]) || !res.ReadUInt16(counts[2])) {
        Log::instance().error("MOGeometryBuffer::LoadFromCompact() Buffer header in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("MOGeometryBuffer::LoadFromCompact() Buffer name in '%s' too long. Max size is %d",
                                res.GetName(), kNameLimit);
    // A vertex is eight halves and two 16-bit integers, 20 bytes; a weight is a joint and four
    // halves, 10 bytes; a face is three indices, 6 bytes. No test against kMaxVertices is needed,
    // since a 16-bit count cannot exceed 65535.
    const uint64_t bytes = uint64_t(counts[0]) * 20 + uint64_t(counts[1]) * 10 + uint64_t(counts[2]) * 6;
    if (bytes > uint64_t(Remaining(res))) {
        Log::instance().error("MOGeometryBuffer::LoadFromCompact() Counts %u/%u/%u of '%s' do not fit '%s'\n",
                              counts[0], counts[1], counts[2], name.c_str(), res.GetName());
        return false;
    }
    vertices.resize(counts[0]);
    weights.resize(counts[1]);
    faces.resize(counts[2]);
    for (MOVertex& v : vertices) {
        float values[8];
        uint16_t wc = 0, fw = 0;
        ReadHalves(res, values, 8);
        res.ReadUInt16(wc);
        res.ReadUInt16(fw);
        v.position = {values[0], values[1], values[2]};
        v.normal = {values[3], values[4], values[5]};
        v.texCoord = {values[6], values[7]};
        // The file has no bytes for this part of the vertex, so it is zeroed here.
        std::memset(v.reserved, 0, sizeof v.reserved);
        v.weightCount = wc;
        v.firstWeight = fw;
    }
    for (MOWeight& w : weights) {
        uint16_t joint = 0;
        res.ReadUInt16(joint);
        w.joint = joint;
        ReadHalf(res, w.value);
        ReadHalves(res, &w.offset.x, 3);
    }
    // Indices are 16 bits wide in the file too, so nothing can wrap and no marking is needed. Even
    // 65535 fails CheckIndices, because the vertex count is at most 65535 and the highest valid
    // index is one less.
    for (MOFace& face : faces)
        for (uint16_t& index : face.v)
            res.ReadUInt16(index);
    vertexCount = counts[0];
    weightCount = counts[1];
    faceCount = counts[2];
    if (!CheckIndices(res)) {
        Clear();
        return false;
    }
    return true;
}

// The outcome of the conversion is not reported. Callers test the number itself: a vertex or face
// count of zero is refused, and a stated weight number is compared with the weights found.
static uint32_t AttributeUInt(const TiXmlElement* e, const char* attribute)
{
    uint32_t value = 0;
    StringToUInt32(e->Attribute(attribute), value);
    return value;
}

// The arrays are sized from the counts stated in the attributes, then filled by walking the
// elements. An element too many is an error. Too few is accepted: the vertices left over keep
// their initial values and the faces left over stay 0, 0, 0.
bool MOGeometryBuffer::LoadFromText(ResourceData& res)
{
    Clear();
    Log& log = Log::instance();
    const TiXmlElement* mesh = res.GetXML();
    if (!mesh) {
        log.error("Loading XML data from resource '%s' failed\n", res.GetName());
        return false;
    }
    const char* text = mesh->Attribute("name");
    // Building a std::string from a null pointer is undefined, so a missing attribute becomes an
    // empty name.
    name = text ? text : "";
    // The element is optional, and without it the box keeps its former values. Both corners are
    // parsed into locals first, so a bad max does not leave a half-written box. The order is min
    // x, y, z, then max x, y, z.
    if (const TiXmlElement* oobb = mesh->FirstChildElement("oobb")) {
        Vector3f lo{0, 0, 0}, hi{0, 0, 0};
        if (!StringToVector3f(oobb->Attribute("min"), lo)) {
            log.error("MOVertexBuffer::LoadFromText() String to Vector3f (OBB min) conversation error in '%s'\n",
                      res.GetName());
            return false;
        }
        if (!StringToVector3f(oobb->Attribute("max"), hi)) {
            log.error("MOVertexBuffer::LoadFromText() String to Vector3f (OBB max) conversation error in '%s'\n",
                      res.GetName());
            return false;
        }
        const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(box, values, sizeof box);
    }
    const TiXmlElement* verts = mesh->FirstChildElement("verts");
    if (!verts) {
        log.error("Can't load vertex buffer from file '%s'\n", res.GetName());
        return false;
    }
    const uint32_t vCount = AttributeUInt(verts, "vertsCount");
    const uint32_t wCount = AttributeUInt(verts, "weightsCount");
    if (vCount == 0) {
        log.error("Vertex count can't be null in '%s'\n", res.GetName());
        return false;
    }
    if (vCount > kMaxVertices) {
        log.error("MOVertexBuffer::LoadFromText() Vertex count %u above %u in '%s'\n", vCount, kMaxVertices,
                  res.GetName());
        return false;
    }
    // Each weight needs an element of its own, so a weight count beyond the text's size is a fault.
    if (wCount > static_cast<uint32_t>(res.GetSize())) {
        log.error("MOVertexBuffer::LoadFromText() Weight count %u cannot be held by '%s'\n", wCount, res.GetName());
        return false;
    }
    vertices.assign(vCount, MOVertex{});
    weights.assign(wCount, MOWeight{});
    vertexCount = vCount;
    weightCount = wCount;
    // w runs on across all vertices and is not reset for each one, so a vertex's weights lie side
    // by side. If the first vertex has two weights, the second one's firstWeight is 2.
    uint32_t v = 0, w = 0;
    for (const TiXmlElement* e = verts->FirstChildElement("vert"); e; e = e->NextSiblingElement("vert"), ++v) {
        if (v >= vCount) {
            log.error("MOVertexBuffer::LoadFromText() Vertex buffer overflow (%d/%d) in '%s'\n", int(v), int(vCount),
                      res.GetName());
            Clear();
            return false;
        }
        MOVertex& vertex = vertices[v];
        if (!StringToVector3f(e->Attribute("coord"), vertex.position)) {
            log.error("MOVertexBuffer::LoadFromText() String to Vector3f (Coordinates) conversation error in '%s'\n",
                      res.GetName());
            Clear();
            return false;
        }
        if (!StringToVector3f(e->Attribute("normal"), vertex.normal)) {
            log.error("MOVertexBuffer::LoadFromText() String to Vector3f (Normal) conversation error in '%s'\n",
                      res.GetName());
            Clear();
            return false;
        }
        const char* uv = e->Attribute("texCoord");
        if (!uv || !StringToVector2f(uv, vertex.texCoord)) {
            log.error("MOVertexBuffer::LoadFromText() String to Vector2f (TexCoord) conversation error in '%s'\n",
                      res.GetName());
            Clear();
            return false;
        }
        const int32_t stated = static_cast<int32_t>(AttributeUInt(e, "weights"));
        int32_t loaded = 0;
        if (const TiXmlElement* list = e->FirstChildElement("weights")) {
            for (const TiXmlElement* we = list->FirstChildElement("weight"); we;
                 we = we->NextSiblingElement("weight")) {
                if (w >= wCount) {
                    log.error("MOVertexBuffer::LoadFromText() Weights buffer overflow (%d/%d) at vertex %d in '%s'\n",
                              int(w), int(wCount), int(v), res.GetName());
                    Clear();
                    return false;
                }
                if (loaded == 0)
                    vertex.firstWeight = static_cast<int32_t>(w);
                MOWeight& weight = weights[w];
                StringToInt(we->Attribute("bone"), weight.joint);
                // A weight without a value attribute counts in full, which suits a vertex tied to
                // a single bone.
                weight.value = 1.0f;
                if (const char* value = we->Attribute("value"))
                    StringToFloat(value, weight.value);
                if (!StringToVector3f(we->Attribute("offset"), weight.offset)) {
                    log.error("MOVertexBuffer::LoadFromText() String to Vector3f (Weight offset) conversation error in "
                              "'%s'\n",
                              res.GetName());
                    Clear();
                    return false;
                }
                ++w;
                ++loaded;
            }
        }
        // The number of elements found is stored, not the stated one, so the range starting at
        // firstWeight covers just the weights read for this vertex.
        vertex.weightCount = loaded;
        if (stated != loaded) {
            log.error("MOVertexBuffer::LoadFromText() %d weights stated, but %d loaded in '%s'\n", stated, loaded,
                      res.GetName());
            return false;
        }
    }
    // A mesh without this element loads as vertices only, but an element that is present must
    // state at least one face.
    if (const TiXmlElement* list = mesh->FirstChildElement("faces")) {
        const uint32_t fCount = AttributeUInt(list, "count");
        if (fCount == 0) {
            log.error("Faces count can not be null in '%s'\n", res.GetName());
            Clear();
            return false;
        }
        // As with the weights, each face needs an element of its own, so a count above the text's
        // size is refused before memory is taken for it.
        if (fCount > static_cast<uint32_t>(res.GetSize())) {
            log.error("MOVertexBuffer::LoadFromText() Face count %u cannot be held by '%s'\n", fCount, res.GetName());
            Clear();
            return false;
        }
        faces.assign(fCount, MOFace{{0, 0, 0}});
        faceCount = fCount;
        uint32_t f = 0;
        for (const TiXmlElement* e = list->FirstChildElement("face"); e; e = e->NextSiblingElement("face"), ++f) {
            Vector3i index{0, 0, 0};
            const char* corners = e->Attribute("verts");
            if (f >= fCount || !corners || !StringToVector3i(corners, index)) {
                log.error("MOVertexBuffer::LoadFromText() Can't create face in '%s'\n", res.GetName());
                Clear();
                return false;
            }
            const int32_t values[3] = {index.x, index.y, index.z};
            // A plain cast would turn 65537 into 1, a vertex that exists, and the error would go
            // unnoticed. Negative and too large indices become 0xffff instead, which CheckIndices
            // rejects for any vertex count allowed here.
            for (int k = 0; k < 3; ++k)
                faces[f].v[k] = values[k] >= 0 && uint32_t(values[k]) < vCount ? uint16_t(values[k]) : 0xffff;
        }
    }
    if (!CheckIndices(res)) {
        Clear();
        return false;
    }
    return true;
}

// Element codes of the device vertices.
enum { ELEMENT_POSITION = 0, ELEMENT_NORMAL = 1, ELEMENT_BLEND_WEIGHTS = 5, ELEMENT_BLEND_INDICES = 6, ELEMENT_TEX0 = 7 };

// The order of the codes is the order of the fields in memory: the skinned list must match the
// offsets in WriteSkinnedVertices, the plain one MORenderVertex. The caller owns the result, which
// is null when the renderer gives no format.
static VertexFormat* NewFormat(Renderer* renderer, bool skinned)
{
    VertexFormat* format = renderer->newVertexFormat();
    if (!format)
        return nullptr;
    if (skinned) {
        for (int code : {ELEMENT_POSITION, ELEMENT_BLEND_INDICES, ELEMENT_BLEND_WEIGHTS, ELEMENT_NORMAL, ELEMENT_TEX0})
            format->addElement(code);
    } else {
        for (int code : {ELEMENT_POSITION, ELEMENT_NORMAL, ELEMENT_TEX0})
            format->addElement(code);
    }
    format->build();
    return format;
}

MOMesh::MOMesh(ResourceData& res)
{
    // Without a renderer the mesh still loads its data, but creates no geometry here; Skin and
    // Draw return early when geometry is null.
    if (Renderer* renderer = DeviceManager::instance().renderer) {
        geometry = renderer->createStaticGeometry();
        vertexFormat = NewFormat(renderer, false);
    }
    bool ok = false;
    if (res.type == RESOURCE_MOX) {
        if (res.GetXML())
            ok = LoadFromResource(res);
    } else if (res.type == RESOURCE_MOB) {
        ok = LoadFromResource(res);
    } else {
        ok = true; // other types carry no geometry
    }
    if (!ok && (res.type == RESOURCE_MOX || res.type == RESOURCE_MOB))
        Log::instance().error("MOMesh::MOMesh() Mesh loading error in '%s'\n", res.GetName());
    geometryLoaded = ok;
    // Faces are flattened to three indices each, and vertices are reduced to position, normal and
    // texture coordinates, the layout of the plain format. Render vertex n must stay the partner
    // of vertex n, because skinning reads both by the same index. Nothing goes to the device until
    // Skin or Draw.
    indices.reserve(faceCount * 3);
    for (const MOFace& face : faces)
        indices.insert(indices.end(), face.v, face.v + 3);
    renderVertices.reserve(vertexCount);
    for (const MOVertex& v : vertices)
        renderVertices.push_back({v.position, v.normal, v.texCoord});
}

// The mesh owns its geometry and format. The skeleton passed to Skin is only borrowed and is not
// deleted here.
MOMesh::~MOMesh()
{
    delete geometry;
    delete vertexFormat;
}

// Tells the two formats apart by the blend indices, which only the skinned one has. Zero for a
// missing format matches neither size, so ChooseFormat will then try to make one.
uint32_t MOMesh::FormatVertexSize() const
{
    if (!vertexFormat)
        return 0;
    for (int32_t code : vertexFormat->elements())
        if (code == ELEMENT_BLEND_INDICES)
            return kSkinnedVertexSize;
    return kPlainVertexSize;
}

// True means the format was replaced, so vertices already on the device no longer fit it and must
// be written again. False means it already fitted, or that there is no renderer to make another.
bool MOMesh::ChooseFormat(bool skinned)
{
    const uint32_t wanted = skinned ? kSkinnedVertexSize : kPlainVertexSize;
    if (FormatVertexSize() == wanted)
        return false;
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer)
        return false;
    delete vertexFormat;
    vertexFormat = NewFormat(renderer, skinned);
    return true;
}

// Fills vertexCount records: position at byte 0, four joint bytes at 12, four weights at 16,
// normal at 32, texture coordinates at 44, ending at 52. Positions stay in the rest pose, since
// the card moves them with the bone constants. Unused slots keep joint 0 with weight 0 and add
// nothing.
void MOMesh::WriteSkinnedVertices(uint8_t* out) const
{
    for (uint32_t v = 0; v < vertexCount; ++v, out += kSkinnedVertexSize) {
        const MORenderVertex& render = renderVertices[v];
        const MOVertex& vertex = vertices[v];
        uint8_t joints[4] = {0, 0, 0, 0};
        float values[4] = {0, 0, 0, 0};
        // The card takes four weights; further ones are ignored.
        for (int32_t k = 0; k < vertex.weightCount && k < 4; ++k) {
            const MOWeight& weight = weights[size_t(vertex.firstWeight + k)];
            joints[k] = static_cast<uint8_t>(weight.joint);
            values[k] = weight.value;
        }
        std::memcpy(out, &render.position, 12);
        std::memcpy(out + 12, joints, 4);
        std::memcpy(out + 16, values, 16);
        std::memcpy(out + 32, &render.normal, 12);
        std::memcpy(out + 44, &render.texCoord, 8);
    }
}

// Skinning on the processor, for when the card cannot do it. Joint transforms are applied directly
// to the rest position, and the weights' offsets play no part. Unlike the card's path it uses all
// of a vertex's weights. Weights 0.75 and 0.25 whose joints move the vertex to x = 4 and x = 8
// give 3 + 2 = 5.
void MOMesh::WriteSkinnedPositions(const Skeleton& skeleton, MORenderVertex* out) const
{
    std::vector<Matrix4f> matrices(skeleton.JointCount());
    for (size_t j = 0; j < matrices.size(); ++j)
        MatrixFromRotationTranslation(matrices[j], skeleton.joints[j].orientation, skeleton.joints[j].position);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const MORenderVertex& render = renderVertices[v];
        const MOVertex& vertex = vertices[v];
        out[v] = render;
        // A vertex without weights keeps its rest position; going on would store the zero sum and
        // pull it to the origin.
        if (vertex.weightCount <= 0)
            continue;
        Vector3f sum{0, 0, 0};
        for (int32_t k = 0; k < vertex.weightCount; ++k) {
            const MOWeight& weight = weights[size_t(vertex.firstWeight + k)];
            // Joint numbers come unchecked from the file, and the skeleton may have fewer joints
            // than the mesh names. Such a weight is left out of the sum.
            if (weight.joint < 0 || size_t(weight.joint) >= matrices.size())
                continue;
            const Vector3f moved = Vector3TransformCoord(render.position, matrices[size_t(weight.joint)]);
            sum = Vector3Add(sum, Vector3Scale(moved, weight.value));
        }
        out[v].position = sum;
    }
}

// One more than the highest joint the card is told to read, so joints 3 and 17 give 18, and a mesh
// without weights gives 0. The cap keeps the span within the joints the card path allows.
uint32_t MOMesh::NamedJointSpan() const
{
    uint32_t span = 0;
    for (const MOVertex& vertex : vertices)
        for (int32_t k = 0; k < vertex.weightCount && k < 4; ++k) {
            // The byte the card gets (see WriteSkinnedVertices).
            const uint32_t joint = static_cast<uint8_t>(weights[size_t(vertex.firstWeight + k)].joint);
            span = std::max(span, joint + 1);
        }
    return std::min(span, kMaxGpuJoints);
}

// Call before Draw whenever the pose changes. With few enough joints and shaders on, the vertices
// are sent once and later calls only refresh the bone constants, which Draw passes to the program.
// Otherwise the moved positions are computed and sent again on each call.
void MOMesh::Skin(Skeleton* skeleton)
{
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!skeleton || !renderer || !geometry || vertexCount == 0)
        return;
    const uint32_t joints = skeleton->JointCount();
    if (joints <= kMaxGpuJoints && renderer->shadersEnabled()) {
        skinSkeleton = skeleton;
        // Counting walks over every vertex, so it is done once and kept. Later changes to the
        // weights would not be noticed.
        if (!namedJointsCounted_) {
            namedJoints_ = NamedJointSpan();
            namedJointsCounted_ = true;
        }
        // Seven floats a joint. A skeleton of 20 joints under a mesh that names joint 23 gives
        // max(20, 24) * 7 = 168, so the constants sent cover every joint the vertices can address.
        boneRegisters = std::max(joints, namedJoints_) * 7;
        // Orientation as x, y, z, w, then position; joint 2 starts at float 14.
        for (uint32_t j = 0; j < joints; ++j) {
            const Joint& joint = skeleton->joints[j];
            const float values[7] = {joint.orientation.x, joint.orientation.y, joint.orientation.z, joint.orientation.w,
                                     joint.position.x,    joint.position.y,    joint.position.z};
            std::memcpy(boneConstants + j * 7, values, sizeof values);
        }
        // ChooseFormat stands first because it must run on every call. The early return needs both
        // a format that was already skinned and a mesh that has been drawn since it became dirty,
        // as only Draw clears that flag here.
        if (!ChooseFormat(true) && !dirty)
            return; // only the bone constants changed
        if (void* locked = geometry->lockVertexData(vertexFormat, kSkinnedVertexSize, vertexCount)) {
            WriteSkinnedVertices(static_cast<uint8_t*>(locked));
            geometry->unlock();
            animatedVertices = true;
        }
        return;
    }
    // The result is not needed: positions depend on the pose, so the vertices are rewritten
    // whether or not the format changed.
    ChooseFormat(false);
    if (void* locked = geometry->lockVertexData(vertexFormat, kPlainVertexSize, vertexCount)) {
        WriteSkinnedPositions(*skeleton, static_cast<MORenderVertex*>(locked));
        geometry->unlock();
        // Tells Draw that the device holds posed vertices, which it must not replace with the rest
        // pose.
        animatedVertices = true;
    }
}

// Apply comes first, as the material's program must be in place before its bone constants are
// written and the triangles drawn. Unapply closes the pair, so nothing may return between the two.
void MOMesh::Draw(MOMaterial* material)
{
    if (!geometry || !visible || !material)
        return;
    material->Apply();
    if (dirty) {
        // Skinned device vertices stay: sending the render vertices would show the rest pose for a frame.
        if (!skinSkeleton && !animatedVertices)
            geometry->setVertexData(reinterpret_cast<const uint8_t*>(renderVertices.data()), vertexFormat,
                                    kPlainVertexSize, vertexCount);
        // Indices are sent here even for a skinned mesh, because Skin writes only vertices. Posing
        // does not change them, so once per dirty mark is enough.
        geometry->setIndiciesData(reinterpret_cast<const uint8_t*>(indices.data()), false, faceCount * 3);
        dirty = false;
    }
    // Registers past the skeleton's joints are never read by this mesh's vertices.
    static const uint32_t kBones = ShaderDirectX::nameHash("bones");
    // boneConstants keeps the pose from the last Skin call and is written on each draw, since a
    // program may be shared with other meshes that write their own bones. A material without a
    // program draws without them.
    if (skinSkeleton && material->program)
        material->program->writeLeadingScalars(kBones, boneConstants, boneRegisters);
    geometry->draw(GEOMETRY_TRIANGLES, 0);
    material->Unapply();
}

// The name is read only to move the stream past it. A name that is too long gives a warning, while
// one that is cut short stops the load, as the position of what follows would be unknown.
static bool ReadRecordName(ResourceData& res, const char* what)
{
    uint16_t length = 0;
    std::string ignored;
    bool tooLong = false;
    if (!res.ReadUInt16(length) || !ReadName(res, length, ignored, tooLong)) {
        Log::instance().error("WrappedMesh: %s in '%s' is cut short\n", what, res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("Mesh name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    return true;
}

// In the binary form the mesh name, the material name and the geometry follow one another in the
// stream, so both names must be consumed before MOMesh reads the rest. In the text form the
// material is an attribute and order does not matter. Other types return before a mesh is made.
WrappedMesh::WrappedMesh(ResourceData& res)
{
    std::string material;
    if (res.type == RESOURCE_MOX) {
        const TiXmlElement* element = res.GetXML();
        if (!element) {
            Log::instance().error("WrappedMesh::MOMesh() Mesh loading error in '%s'\n", res.GetName());
            return;
        }
        const char* text = element->Attribute("material");
        material = text ? text : "";
    } else if (res.type == RESOURCE_MOB) {
        if (!ReadRecordName(res, "mesh name"))
            return;
        uint16_t length = 0;
        bool tooLong = false;
        if (!res.ReadUInt16(length) || !ReadName(res, length, material, tooLong)) {
            Log::instance().error("WrappedMesh: material name in '%s' is cut short\n", res.GetName());
            return;
        }
        if (tooLong)
            Log::instance().warning("Material name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    } else {
        return;
    }
    mesh = new MOMesh(res);
    // The mesh object is kept even when its geometry failed to load; callers learn of that from
    // this flag.
    loaded = mesh->geometryLoaded;
    SetMaterial(material.c_str());
}

// Only the mesh is owned. The material came from the content manager and is not deleted here.
WrappedMesh::~WrappedMesh() { delete mesh; }

void WrappedMesh::Draw()
{
    if (mesh && material)
        mesh->Draw(material);
}

// A null or empty name means default.mom, and "wood.mom" is looked up as
// store/models/materials/wood.mom. The name is recorded even when false comes back, for want of a
// renderer or because loading failed, while the material in use then stays as it was.
bool WrappedMesh::SetMaterial(const char* fileName)
{
    const bool named = fileName && *fileName;
    materialName = named ? fileName : "default.mom";
    if (!DeviceManager::instance().renderer)
        return false;
    MOMaterial* found = ContentManager::instance().LoadMaterial("store/models/materials/" + materialName);
    if (found)
        material = found;
    return found != nullptr;
}

} // namespace kel
