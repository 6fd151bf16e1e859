// Helpers of the model loading tests: resources from bytes or files, byte builders, field comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ResourceTestSupport.h"
#include "resource/MOMesh.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"
#include "resource/Skeleton.h"

namespace model_test {

// Supplies the model tests with resources made from bytes or files, with builders for
// little-endian test data, and with comparisons of tags, geometry and skeletons. Bytes are joined
// as strings, copied into a block and wrapped as a resource whose name decides how it is read. The
// comparisons take a tolerance: 0 asks for equal bits, a larger value allows for the rounding of
// compact encodings.
inline std::string ModelsDir() { return resource_test::GameDir() + "/store/models/"; }

// A memory resource holding the bytes, typed by the name's extension.
inline std::unique_ptr<kel::ResourceData> FromBytes(const std::string& name, const std::string& bytes)
{
    // One byte more than needed, so that empty input still gets a block: malloc(0) may return
    // null. The size passed on leaves the extra byte out. The raw block goes to the resource and
    // is not freed here.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<kel::ResourceData>(name.c_str(), block, static_cast<int>(bytes.size()), 0);
}

// Reads the whole file first and then serves it from memory under its full path, so the extension
// still picks the reader. An empty read marks the test as failed but returns an empty resource,
// and the caller goes on.
inline std::unique_ptr<kel::ResourceData> FromModels(const std::string& relative)
{
    const std::string path = ModelsDir() + relative;
    const std::string bytes = resource_test::Slurp(path);
    EXPECT_FALSE(bytes.empty()) << "missing " << path;
    return FromBytes(path, bytes);
}

inline std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
// Low byte first: 0x01ff becomes ff 01.
inline std::string U16(uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string U32(uint32_t v) { return resource_test::Le32(v); }
inline std::string F32(float f)
{
    uint32_t bits;
    // Copying the bits keeps -0 and NaN exactly as given, and avoids reading a float through an
    // integer pointer.
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
// The length counts the characters only and no terminator follows: the name n gives 1 as four
// bytes, then the letter.
inline std::string Str32(const std::string& s) { return U32(static_cast<uint32_t>(s.size())) + s; }
// The length is cut to 16 bits, so the text must be shorter than 65536 bytes.
inline std::string Str16(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }

// Same bits, so that -0 and NaN compare as written.
inline bool Same(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Compares the stored values, parent and enabled, but not matrixDirty, which tells about use and
// not about content.
inline void ExpectSameTag(const kel::MOTag& a, const kel::MOTag& b, float tolerance = 0)
{
    SCOPED_TRACE("tag " + a.name);
    EXPECT_EQ(a.name, b.name);
    const float av[] = {a.position.x, a.position.y, a.position.z, a.rotation.x, a.rotation.y, a.rotation.z,
                        a.rotation.w, a.scale.x,    a.scale.y,    a.scale.z,    a.visibility};
    const float bv[] = {b.position.x, b.position.y, b.position.z, b.rotation.x, b.rotation.y, b.rotation.z,
                        b.rotation.w, b.scale.x,    b.scale.y,    b.scale.z,    b.visibility};
    for (int i = 0; i < 11; ++i) {
        if (tolerance == 0)
            EXPECT_TRUE(Same(av[i], bv[i])) << "value " << i << ": " << av[i] << " vs " << bv[i];
        else
            EXPECT_NEAR(av[i], bv[i], tolerance * (1 + std::fabs(av[i]))) << "value " << i;
    }
    // Parent and enabled are whole values and must match whatever the tolerance.
    EXPECT_EQ(a.parentBone, b.parentBone);
    EXPECT_EQ(a.enabled, b.enabled);
}

// tolerance 0: bit for bit. Otherwise relative, for the half-float encodings.
inline void ExpectSameGeometry(const kel::MOGeometryBuffer& a, const kel::MOGeometryBuffer& b, float tolerance = 0)
{
    SCOPED_TRACE("geometry " + a.name);
    auto near = [tolerance](float x, float y) {
        return tolerance == 0 ? Same(x, y) : std::fabs(x - y) <= tolerance * (1 + std::fabs(x));
    };
    EXPECT_EQ(a.name, b.name);
    // The loops below index both buffers by the counts of the first, so unequal counts must end
    // the comparison. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.weightCount, b.weightCount);
    ASSERT_EQ(a.faceCount, b.faceCount);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(a.box[i], b.box[i])) << "box " << i << ": " << a.box[i] << " vs " << b.box[i];
    for (uint32_t v = 0; v < a.vertexCount; ++v) {
        const kel::MOVertex& x = a.vertices[v];
        const kel::MOVertex& y = b.vertices[v];
        const float xv[] = {x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z,
                            x.texCoord.x, x.texCoord.y};
        const float yv[] = {y.position.x, y.position.y, y.position.z, y.normal.x, y.normal.y, y.normal.z,
                            y.texCoord.x, y.texCoord.y};
        // The first differing vertex ends the helper, so a shifted buffer gives one message
        // instead of thousands.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(near(xv[i], yv[i])) << "vertex " << v << " value " << i << ": " << xv[i] << " vs " << yv[i];
        ASSERT_EQ(x.weightCount, y.weightCount) << "vertex " << v;
        // The first weight is a position in the shared weight list. Equal weights in another order
        // would still tie vertices to the wrong joints.
        ASSERT_EQ(x.firstWeight, y.firstWeight) << "vertex " << v;
    }
    for (uint32_t w = 0; w < a.weightCount; ++w) {
        const kel::MOWeight& x = a.weights[w];
        const kel::MOWeight& y = b.weights[w];
        ASSERT_EQ(x.joint, y.joint) << "weight " << w;
        ASSERT_TRUE(near(x.value, y.value)) << "weight " << w;
        ASSERT_TRUE(near(x.offset.x, y.offset.x) && near(x.offset.y, y.offset.y) && near(x.offset.z, y.offset.z))
            << "weight " << w;
    }
    for (uint32_t f = 0; f < a.faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(a.faces[f].v[k], b.faces[f].v[k]) << "face " << f;
}

// Here the tolerance is absolute and does not grow with the value, unlike in the tag and geometry
// comparisons.
inline void ExpectSameJoints(const kel::Skeleton& a, const kel::Skeleton& b, float tolerance = 0)
{
    // Equal joint counts are needed before the second skeleton is indexed by the first one's
    // count.
    ASSERT_EQ(a.JointCount(), b.JointCount());
    for (uint32_t j = 0; j < a.JointCount(); ++j) {
        const kel::Joint& x = a.joints[j];
        const kel::Joint& y = b.joints[j];
        EXPECT_EQ(x.parent, y.parent) << "joint " << j;
        const float xv[] = {x.position.x, x.position.y, x.position.z, x.orientation.x, x.orientation.y,
                            x.orientation.z, x.orientation.w};
        const float yv[] = {y.position.x, y.position.y, y.position.z, y.orientation.x, y.orientation.y,
                            y.orientation.z, y.orientation.w};
        for (int i = 0; i < 7; ++i) {
            if (tolerance == 0)
                EXPECT_TRUE(Same(xv[i], yv[i])) << "joint " << j << " value " << i << ": " << xv[i] << " vs " << yv[i];
            else
                EXPECT_NEAR(xv[i], yv[i], tolerance) << "joint " << j << " value " << i;
        }
    }
}

} // namespace model_test
