// Geometry buffers (vertices, weights, faces) in three encodings, and the meshes and mesh records of models.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"

namespace kel {

class ResourceData;
class MOMaterial;
class Skeleton;
class StaticGeometry;
class VertexFormat;

struct MOVertex {
    Vector3f position;
    Vector3f normal;
    Vector2f texCoord;
    float reserved[6];
    int32_t weightCount;
    int32_t firstWeight;
};

struct MOFace {
    uint16_t v[3];
};

struct MOWeight {
    int32_t joint;
    float value;
    Vector3f offset;
};

// The drawing copy of a vertex.
struct MORenderVertex {
    Vector3f position;
    Vector3f normal;
    Vector2f texCoord;
};

class MOGeometryBuffer {
public:
    MOGeometryBuffer() = default;
    virtual ~MOGeometryBuffer() = default;
    MOGeometryBuffer(const MOGeometryBuffer&) = delete;
    MOGeometryBuffer& operator=(const MOGeometryBuffer&) = delete;

    virtual MOVertex* GetVertex(uint32_t index);
    virtual MOFace* GetFace(uint32_t index);
    virtual MOWeight* GetWeight(uint32_t index);

    // By type code: binary (.mob, .mobva), compact (vobva) or XML (.mox, .moxva).
    bool LoadFromResource(ResourceData& res);
    bool LoadFromBinary(ResourceData& res);
    bool LoadFromCompact(ResourceData& res);
    // The resource's current XML element is the `mesh` element.
    bool LoadFromText(ResourceData& res);

    void FlipTexCoordV();
    std::string GetName() const { return name; }
    void Clear();

    std::string name;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t weightCount = 0;
    float box[6] = {0, 0, 0, 0, 0, 0};
    std::vector<MOVertex> vertices;
    std::vector<MOFace> faces;
    std::vector<MOWeight> weights;

private:
    // Every vertex's weight range lies in the weight array and every face index below the vertex count.
    bool CheckIndices(ResourceData& res);
};

// Skeletons of at most this many joints are skinned on the graphics card (the "bones" constant).
constexpr uint32_t kMaxGpuJoints = 30;
// Size of a device vertex for skinning on the graphics card: position, 4 index bytes, 4 weights, normal, uv.
constexpr uint32_t kSkinnedVertexSize = 52;
constexpr uint32_t kPlainVertexSize = 32;

class MOMesh : public MOGeometryBuffer {
public:
    // Loads the geometry from the resource (binary block, or the current XML `mesh` element) and builds
    // the drawing copies; with a renderer also the device geometry and the plain vertex format.
    explicit MOMesh(ResourceData& res);
    ~MOMesh() override;

    // The device vertices for skinning on the graphics card: kSkinnedVertexSize bytes per vertex.
    void WriteSkinnedVertices(uint8_t* out) const;
    // Processor skinning: each position is the weighted sum of the render position moved by its joints;
    // a vertex without weights keeps its rest position. Weights on joints the skeleton lacks count for nothing.
    void WriteSkinnedPositions(const Skeleton& skeleton, MORenderVertex* out) const;
    // Writes skinned vertices to the device; on the card when the skeleton fits and shaders run.
    void Skin(Skeleton* skeleton);
    void Draw(MOMaterial* material);

    std::vector<MORenderVertex> renderVertices;
    std::vector<uint16_t> indices;
    VertexFormat* vertexFormat = nullptr;
    StaticGeometry* geometry = nullptr;
    Skeleton* skinSkeleton = nullptr;
    float boneConstants[kMaxGpuJoints * 7] = {};
    // The leading "bones" registers a draw sends: those of the skeleton's joints and of every joint a
    // vertex names (all of them until the first skinning on the card has counted).
    uint32_t boneRegisters = kMaxGpuJoints * 7;
    bool hasPickColour = false;
    uint32_t pickColour = 0;
    bool visible = true;
    bool dirty = true;
    // The device vertices hold a pose (skinned on either path): a draw must not replace them with the rest pose.
    bool animatedVertices = false;
    // The geometry reader succeeded (a model refuses a mesh whose reading stopped).
    bool geometryLoaded = false;

private:
    // Replaces the vertex format when its vertex size is not the wanted one; true when it changed.
    bool ChooseFormat(bool skinned);
    uint32_t FormatVertexSize() const;
    // One past the highest joint the card's four weights of any vertex name, at most kMaxGpuJoints.
    uint32_t NamedJointSpan() const;
    uint32_t namedJoints_ = 0;
    bool namedJointsCounted_ = false;
};

// One mesh of a model with the material chosen by file name.
class WrappedMesh {
public:
    explicit WrappedMesh(ResourceData& res);
    ~WrappedMesh();
    WrappedMesh(const WrappedMesh&) = delete;
    WrappedMesh& operator=(const WrappedMesh&) = delete;

    // Empty name: the default material. False without a renderer or when the material is not found.
    bool SetMaterial(const char* fileName);
    void Draw();

    MOMesh* mesh = nullptr;
    MOMaterial* material = nullptr;
    std::string materialName;
    // False when the record or its geometry could not be read.
    bool loaded = false;
};

} // namespace kel
