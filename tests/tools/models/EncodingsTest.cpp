// The model tool's encodings read back by an independent reader: binary, compact and XML models, animations and tags.
#include "ModelFixture.h"
#include "ModelReader.h"

#include "half.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace model_test;

namespace {

// Copies the four bytes with memcpy, which keeps the exact bit pattern and avoids the undefined
// behaviour of a pointer cast. The half table uses it for 0x3F7FF000, which is 1 - 2^-12.
float Bits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The engine's row-vector rotation block of a quaternion.
V3 RowRotate(const Q4& q, const V3& v)
{
    // Dividing by the squared length makes the matrix a pure rotation even when q is not quite
    // unit length. The products are taken in double so that only the final narrowing rounds.
    double s = 2.0 / (double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    double x = q.x, y = q.y, z = q.z, w = q.w;
    // The vector multiplies this matrix from the left, so the sense is the reverse of q v q*: (0,
    // 0, 0.7071, 0.7071) takes x to -y, and the same quaternion with w = -0.7071 takes x to +y.
    // The expected values in the tests depend on this.
    double m[3][3] = {{1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y)},
                      {s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x)},
                      {s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y)}};
    return {float(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0]), float(v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1]),
            float(v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2])};
}

// The product does not commute. Under RowRotate the left factor acts first: RowRotate(Hamilton(a,
// b), v) equals RowRotate(b, RowRotate(a, v)).
Q4 Hamilton(const Q4& a, const Q4& b)
{
    return {a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y, a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
            a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rebuilds w from the other three components, assuming a unit quaternion and taking the negative
// root. Zeros give -1, and (0.6, 0, 0) gives about -0.8. If rounding pushes the squares above 1,
// the result is 0 instead of a NaN.
float XmlW(float x, float y, float z)
{
    double t = 1.0 - double(x) * x - double(y) * y - double(z) * z;
    return t >= 0 ? float(-std::sqrt(t)) : 0.0f;
}

// The tolerance is absolute and applies to each component separately. Callers pass 0 to demand
// equal values.
void ExpectNear(const V3& a, const V3& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Compares exactly, so the text must carry enough digits to restore each float. The size assertion
// guards the indexing below it, but it leaves only this helper, and the calling test goes on.
void ExpectVec(const char* text, const V3& v, const std::string& what)
{
    std::vector<float> n = Numbers(text);
    ASSERT_EQ(n.size(), 3u) << what;
    EXPECT_EQ(n[0], v.x) << what;
    EXPECT_EQ(n[1], v.y) << what;
    EXPECT_EQ(n[2], v.z) << what;
}

// A geometry block's XML twin must read back to exactly the same numbers.
void ExpectSameGeometry(const TiXmlElement* mesh, const RGeometry& g)
{
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Attribute("name"), g.name);
    const TiXmlElement* oobb = mesh->FirstChildElement("oobb");
    // The box array holds the three minimum coordinates first and then the three maximum ones.
    ExpectVec(oobb->Attribute("min"), {g.box[0], g.box[1], g.box[2]}, "oobb min");
    ExpectVec(oobb->Attribute("max"), {g.box[3], g.box[4], g.box[5]}, "oobb max");
    const TiXmlElement* verts = mesh->FirstChildElement("verts");
    EXPECT_EQ(Attr(verts, "vertsCount"), float(g.vertices.size()));
    EXPECT_EQ(Attr(verts, "weightsCount"), float(g.weights.size()));
    // Both counters run over the whole mesh. w is not reset for each vertex, because the weights
    // of all vertices form one flat list.
    size_t v = 0, w = 0;
    for (const TiXmlElement* vert = verts->FirstChildElement("vert"); vert; vert = vert->NextSiblingElement("vert"), ++v) {
        // Stops before reading past the binary vertices when the XML has too many; the totals
        // after the loop catch an XML that has too few.
        ASSERT_LT(v, g.vertices.size());
        const RVertex& x = g.vertices[v];
        ExpectVec(vert->Attribute("coord"), x.pos, "coord");
        ExpectVec(vert->Attribute("normal"), x.normal, "normal");
        // The engine's two-number reader needs the closing parenthesis.
        std::string tex = vert->Attribute("texCoord");
        EXPECT_EQ(tex.front(), '(');
        EXPECT_EQ(tex.back(), ')');
        EXPECT_EQ(Numbers(tex.c_str()), (std::vector<float>{x.u, x.v}));
        EXPECT_EQ(Attr(vert, "weights"), float(x.weightCount));
        int loaded = 0;
        // The weights element may be absent, in which case the loop does not run and loaded stays
        // 0, which must then equal the vertex's weight count.
        const TiXmlElement* weights = vert->FirstChildElement("weights");
        for (const TiXmlElement* e = weights ? weights->FirstChildElement("weight") : nullptr; e;
             e = e->NextSiblingElement("weight"), ++w, ++loaded) {
            ASSERT_LT(w, g.weights.size());
            // A vertex with firstWeight 4 and two weights must meet the running index at 4 and
            // then at 5, so a gap or an overlap between vertices fails here.
            EXPECT_EQ(x.firstWeight + loaded, int32_t(w)) << "weights are consecutive, in vertex order";
            EXPECT_EQ(Attr(e, "bone"), float(g.weights[w].joint));
            EXPECT_EQ(Attr(e, "value"), g.weights[w].value);
            ExpectVec(e->Attribute("offset"), g.weights[w].offset, "offset");
        }
        // The count is checked twice, as the attribute above and as the number of elements here,
        // because a reader could rely on either.
        EXPECT_EQ(loaded, x.weightCount);
    }
    EXPECT_EQ(v, g.vertices.size());
    EXPECT_EQ(w, g.weights.size());
    const TiXmlElement* faces = mesh->FirstChildElement("faces");
    // The XML counts triangles while the binary list holds three indices for each, so 12 in the
    // attribute stands against 36 entries.
    EXPECT_EQ(Attr(faces, "count") * 3, float(g.faces.size()));
    size_t f = 0;
    for (const TiXmlElement* e = faces->FirstChildElement("face"); e; e = e->NextSiblingElement("face"), f += 3) {
        std::vector<float> n = Numbers(e->Attribute("verts"));
        ASSERT_EQ(n.size(), 3u);
        EXPECT_EQ(n, (std::vector<float>{float(g.faces[f]), float(g.faces[f + 1]), float(g.faces[f + 2])}));
    }
    EXPECT_EQ(f, g.faces.size());
}

// All numbers are compared exactly, because both encodings start from the same floats. A null
// element ends the helper at its first line, so callers may pass the result of a failed lookup.
void ExpectSameTag(const TiXmlElement* e, const RTag& t)
{
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Attribute("name"), t.name);
    ExpectVec(e->Attribute("position"), t.pos, t.name + " position");
    // A tag writes all four rotation numbers, so w is compared directly and is not recomputed
    // through XmlW as it is for a joint.
    EXPECT_EQ(Numbers(e->Attribute("rotation")), (std::vector<float>{t.rot.x, t.rot.y, t.rot.z, t.rot.w}));
    ExpectVec(e->Attribute("scale"), t.scale, t.name + " scale");
    // The XML holds the same number as the binary tag: the joint index counted from 1, or 255 for
    // a tag without a joint.
    EXPECT_EQ(Attr(e, "parent_bone"), float(t.parentBone));
    EXPECT_STREQ(e->Attribute("enabled"), t.enabled ? "true" : "false");
    EXPECT_EQ(Attr(e, "visibility"), t.visibility);
}

// The returned element belongs to doc, so the caller has to keep the document alive for as long as
// it uses the tree. A parse error is only recorded here and does not stop the test.
TiXmlElement* Root(TiXmlDocument& doc, const std::string& text)
{
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
    return doc.RootElement();
}

} // namespace

// Checks the binary model against numbers written out by hand. The XML, animation and skinning
// tests then use this encoding as their reference.
TEST(ModelEncodings, MobHoldsTheDescribedModel)
{
    RModel m = ReadMob(Output(Small(), "mob"));

    // The bind pose is the identity in the form the XML reader recomputes (w = -1); parents precede children.
    ASSERT_EQ(m.skeleton.size(), 3u);
    EXPECT_EQ(m.skeleton[0].parent, -1);
    EXPECT_EQ(m.skeleton[1].parent, 0);
    EXPECT_EQ(m.skeleton[2].parent, 1);
    for (const RJoint& j : m.skeleton) {
        // Compares bytes, not values, so a -0.0 in the position would fail here although it equals
        // 0.0.
        EXPECT_EQ(std::memcmp(&j.pos, "\0\0\0\0\0\0\0\0\0\0\0\0", 12), 0);
        EXPECT_EQ(j.rot.x, 0.0f);
        // This is what XmlW gives for a zero x, y and z. A w of +1 would mean the same rotation
        // but would differ from the XML twin field by field.
        EXPECT_EQ(j.rot.w, -1.0f);
    }

    ASSERT_EQ(m.meshes.size(), 2u);
    EXPECT_EQ(m.meshes[0].name, "block");
    EXPECT_EQ(m.meshes[0].material, "block.mom");
    EXPECT_EQ(m.meshes[1].material, ""); // the default material
    const RGeometry& box = m.meshes[0].geometry;
    EXPECT_EQ(box.name, "block");
    // Each of the six sides has four vertices of its own, since neighbouring sides need different
    // normals. Two triangles a side give 6 x 2 x 3 = 36 indices, and one joint for the whole box
    // gives one weight a vertex.
    EXPECT_EQ(box.vertices.size(), 24u);
    EXPECT_EQ(box.faces.size(), 36u);
    EXPECT_EQ(box.weights.size(), 24u);
    EXPECT_EQ((std::vector<float>(box.box, box.box + 6)), (std::vector<float>{-1, -1, 0, 1, 1, 4}));
    for (const RVertex& v : box.vertices)
        for (float r : v.reserved)
            EXPECT_EQ(r, 0.0f);
    for (const RWeight& w : box.weights)
        EXPECT_EQ(w.joint, 0);

    // The blended sphere: weights move from the root to the arm between z 5 and 7; the offset is from each joint's pivot.
    const RGeometry& ball = m.meshes[1].geometry;
    const RVertex& bottom = ball.vertices.back(); // the last ring is the pole at z = 5
    const RVertex& top = ball.vertices.front();   // the first ring is the pole at z = 7
    EXPECT_EQ(bottom.pos.z, 5.0f);
    // At the pole the other joint's share is 0, and such a weight is left out instead of being
    // stored as a zero.
    ASSERT_EQ(bottom.weightCount, 1);
    EXPECT_EQ(ball.weights[bottom.firstWeight].joint, 0);
    ASSERT_EQ(top.weightCount, 1);
    EXPECT_EQ(ball.weights[top.firstWeight].joint, 1);
    // The arm's pivot is at z = 4 and the vertex is at z = 7, which leaves an offset of 3.
    EXPECT_EQ(ball.weights[top.firstWeight].offset.z, 3.0f);
    // A ring has seven vertices, so index 14 starts the third one. Its height is halfway through
    // the blend: (6 - 5) / (7 - 5) = 0.5, shared by both joints.
    const RVertex& middle = ball.vertices[2 * 7]; // the equator ring, z = 6
    ASSERT_EQ(middle.weightCount, 2);
    EXPECT_FLOAT_EQ(ball.weights[middle.firstWeight].value, 0.5f);

    ASSERT_EQ(m.tags.size(), 2u);
    EXPECT_EQ(m.tags[0].name, "tag_tip");
    EXPECT_EQ(m.tags[0].parentBone, 3); // joint 2, counted from 1
    EXPECT_EQ(m.tags[0].scale.x, 1.0f); // written explicitly: an engine tag's default scale is 0
    EXPECT_EQ(m.tags[0].enabled, 1);
    // The value 255 marks a tag that is attached to no joint.
    EXPECT_EQ(m.tags[1].parentBone, 255);
    EXPECT_EQ(m.tags[1].enabled, 0);
    EXPECT_EQ(m.tags[1].visibility, 0.5f);
    // The sine of 45 degrees, which belongs to a quarter turn about z.
    EXPECT_EQ(m.tags[1].rot.z, 0.70710678f);
}

// Caps go on the ends whose radius is above 0, and on none of an open cylinder: its side alone, still facing out.
TEST(ModelEncodings, CylinderCapsAndOpenTubes)
{
    struct Case {
        const char* shape;
        size_t vertices, faces;
    };
    // With 6 segments a ring has 7 vertices, as the first and last share a place. The side is two
    // rings, 14 vertices, and 12 triangles. A cap adds 8 vertices and 6 triangles. With a top
    // radius of 0 the side keeps both rings but only 6 triangles, since the others would have no
    // area.
    const Case cases[] = {
        {"cylinder center 0 0 0 radius 2 top 1 height 4 segments 6", 14 + 8 + 8, 12 + 6 + 6},
        {"cylinder center 0 0 0 radius 2 top 0 height 4 segments 6", 14 + 8, 6 + 6}, // no faces round the tip
        {"cylinder center 0 0 0 radius 2 top 1 height 4 segments 6 open", 14, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string text = std::string("joint a\nmesh m\n") + c.shape + " joint a\n";
        RModel m = ReadMob(Output(mdl::ParseDescription(text, "tube.txt"), "mob"));
        ASSERT_EQ(m.meshes.size(), 1u);
        const RGeometry& g = m.meshes[0].geometry;
        EXPECT_EQ(g.vertices.size(), c.vertices);
        // The table counts triangles and the reader counts indices, hence the factor of 3.
        EXPECT_EQ(g.faces.size(), 3 * c.faces);
        for (const RVertex& v : g.vertices) {
            // Cap normals point along z and are left out by the first condition. The second leaves
            // out vertices on the axis, such as the tip of a cone, where x and y give no outward
            // direction.
            if (std::abs(v.normal.z) < 0.99f && v.pos.x * v.pos.x + v.pos.y * v.pos.y > 0.5f) { // the side faces out
                EXPECT_GT(v.pos.x * v.normal.x + v.pos.y * v.normal.y, 0.0f);
            }
        }
    }
    // The word "open" belongs to cylinders, so the parser must reject it on a sphere and not
    // ignore it.
    EXPECT_THROW(mdl::ParseDescription("joint a\nmesh m\nsphere center 0 0 0 radius 1 1 1 open joint a\n", "x.txt"),
                 mdl::Error);
}

TEST(ModelEncodings, MoxReadsBackAsTheMob)
{
    // Both encodings are made from one description, so a difference can only come from the way
    // they are written or read.
    mdl::Description d = Small();
    RModel mob = ReadMob(Output(d, "mob"));
    TiXmlDocument doc;
    TiXmlElement* root = Root(doc, Output(d, "mox"));
    ASSERT_NE(root, nullptr);

    const TiXmlElement* skeleton = root->FirstChildElement("skeleton");
    EXPECT_EQ(Attr(skeleton, "joints"), 3.0f);
    size_t j = 0;
    for (const TiXmlElement* e = skeleton->FirstChildElement("joint"); e; e = e->NextSiblingElement("joint"), ++j) {
        ASSERT_LT(j, mob.skeleton.size());
        EXPECT_EQ(Attr(e, "parent"), float(mob.skeleton[j].parent));
        ExpectVec(e->Attribute("pos"), mob.skeleton[j].pos, "joint pos");
        std::vector<float> o = Numbers(e->Attribute("orient"));
        // The orientation may carry a fourth number, but only the first three are used, and w is
        // computed from them.
        ASSERT_GE(o.size(), 3u);
        const Q4& q = mob.skeleton[j].rot;
        EXPECT_EQ(o[0], q.x);
        // Exact equality holds only if the binary w was itself computed from x, y and z in this
        // way, with the same rounding.
        EXPECT_EQ(XmlW(o[0], o[1], o[2]), q.w) << "the reader's computed w equals the binary w exactly";
    }
    EXPECT_EQ(j, 3u);

    const TiXmlElement* meshes = root->FirstChildElement("meshes");
    EXPECT_EQ(Attr(meshes, "count"), 2.0f);
    const TiXmlElement* mesh = meshes->FirstChildElement("mesh");
    EXPECT_STREQ(mesh->Attribute("material"), "block.mom");
    ExpectSameGeometry(mesh, mob.meshes[0].geometry);
    mesh = mesh->NextSiblingElement("mesh");
    // The second mesh has the default material, which the XML expresses by leaving the attribute
    // out.
    EXPECT_EQ(mesh->Attribute("material"), nullptr);
    ExpectSameGeometry(mesh, mob.meshes[1].geometry);

    const TiXmlElement* tag = root->FirstChildElement("tags")->FirstChildElement("tag");
    // The two lists are walked in step. When the XML runs out, tag stays null and the helper
    // reports it without a crash; a leftover element is caught after the loop.
    for (const RTag& t : mob.tags) {
        ExpectSameTag(tag, t);
        tag = tag ? tag->NextSiblingElement("tag") : nullptr;
    }
    EXPECT_EQ(tag, nullptr);
}

TEST(ModelEncodings, MobsaHoldsEveryFrameInModelSpace)
{
    // A request names the encoding and, after the colon, the clip to write.
    RSkeletal a = ReadMobsa(Output(Small(), "mobsa:swing"));
    EXPECT_EQ(a.name, "swing");
    EXPECT_EQ(a.frameRate, 5);
    // Five frames at 5 a second lie at 0, 0.2, 0.4, 0.6 and 0.8 s. The moment 1.0 s is not stored,
    // because there the loop is back at frame 0.
    EXPECT_EQ(a.frameCount, 5);
    EXPECT_EQ(a.joints, 3);
    EXPECT_EQ(a.stored, 5);
    // The expected values repeat the single-precision arithmetic step by step, so that exact
    // comparison is possible. Writing 1.0f for the duration would assume that the product rounds
    // back to 1.
    EXPECT_EQ(a.frameTime, 1.0f / 5.0f);
    EXPECT_EQ(a.duration, 5.0f * (1.0f / 5.0f));

    // Frame 0 is the rest pose (identity); the arm turns about its pivot (0, 0, 4), so the pivot stays put.
    for (const RJoint& j : a.frames[0]) {
        ExpectNear(j.pos, {0, 0, 0}, 1e-6f, "rest position");
        EXPECT_NEAR(j.rot.w, -1.0f, 1e-6f);
    }
    for (const auto& frame : a.frames) {
        EXPECT_EQ(frame[1].parent, 0);
        // A joint takes a rest position p to p x R + t. Putting the pivot through this shows
        // whether t makes up for the turn about a point away from the origin.
        V3 pivot = RowRotate(frame[1].rot, {0, 0, 4});
        pivot = {pivot.x + frame[1].pos.x, pivot.y + frame[1].pos.y, pivot.z + frame[1].pos.z};
        // Only x and z are checked here, because a key moves the arm along y during the clip. That
        // movement is measured at the end of the test.
        EXPECT_NEAR(pivot.x, 0.0f, 1e-5f);
        EXPECT_NEAR(pivot.z, 4.0f, 1e-5f);
        EXPECT_LE(frame[1].rot.w, 0.0f) << "every orientation is written with w <= 0";
        // The hand turns about its own pivot, which the arm carries: both joints take that pivot to the same place.
        V3 byHand = RowRotate(frame[2].rot, {0, 0, 6}), byArm = RowRotate(frame[1].rot, {0, 0, 6});
        ExpectNear({byHand.x + frame[2].pos.x, byHand.y + frame[2].pos.y, byHand.z + frame[2].pos.z},
                   {byArm.x + frame[1].pos.x, byArm.y + frame[1].pos.y, byArm.z + frame[1].pos.z}, 1e-5f, "hand pivot");
    }

    // The keyed move of 0.5 along y at 0.5 s: frame 2 (0.4 s) is 80% there; frame 3 (0.6 s) is 20% of the way
    // back to the first key, which the loop repeats at 1.0 s.
    for (int f : {2, 3}) {
        V3 p = RowRotate(a.frames[f][1].rot, {0, 0, 4});
        EXPECT_NEAR(p.y + a.frames[f][1].pos.y, 0.4f, 1e-5f) << f;
    }
}

TEST(ModelEncodings, MoxsaComposesToTheMobsaFrames)
{
    mdl::Description d = Small();
    RSkeletal mobsa = ReadMobsa(Output(d, "mobsa:swing"));
    TiXmlDocument doc;
    TiXmlElement* animation = Root(doc, Output(d, "moxsa:swing"))->FirstChildElement("animation");
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->Attribute("name"), "swing");
    EXPECT_EQ(Attr(animation, "frames"), 5.0f);
    EXPECT_EQ(Attr(animation, "frameRate"), 5.0f);

    // The base pose of one joint. In flags, bits 0 to 2 replace the position, bits 3 to 5 the x, y
    // and z of the rotation, and bit 6 its w.
    struct Base {
        int parent, flags;
        std::vector<float> pos, rot;
    };
    std::vector<Base> base;
    const TiXmlElement* baseframe = animation->FirstChildElement("baseframe");
    EXPECT_EQ(Attr(baseframe, "joints"), 3.0f);
    for (const TiXmlElement* e = baseframe->FirstChildElement("joint"); e; e = e->NextSiblingElement("joint"))
        base.push_back({int(Attr(e, "parent")), int(Attr(e, "transFlag")), Numbers(e->Attribute("ipos")),
                        Numbers(e->Attribute("iorient"))});
    ASSERT_EQ(base.size(), 3u);

    // The reader's algorithm: flagged values replace the base, w is computed unless flagged, parents compose.
    size_t f = 0;
    for (const TiXmlElement* e = animation->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame"), ++f) {
        ASSERT_LT(f, mobsa.frames.size());
        std::string text = e->GetText();
        EXPECT_EQ(text.back(), ';') << "every number is ended";
        std::vector<float> values = Numbers(text.c_str());
        // This cursor is not reset between joints: a frame is one run of numbers that the joints
        // consume in order. With flags 2 + 8, a joint takes two of them, first for its y position
        // and then for its rotation's x.
        size_t next = 0;
        std::vector<RJoint> built;
        for (const Base& b : base) {
            float c[7] = {b.pos[0], b.pos[1], b.pos[2], b.rot[0], b.rot[1], b.rot[2], b.rot[3]};
            for (int bit = 0; bit < 7; ++bit)
                if (b.flags & (1 << bit)) {
                    ASSERT_LT(next, values.size());
                    c[bit] = values[next++];
                }
            Q4 q{c[3], c[4], c[5], c[6]};
            // The sign matters here. An unflagged w always comes out as 0 or less, so a joint that
            // needs a positive local w has to store it through bit 6.
            if (!(b.flags & 64))
                q.w = XmlW(q.x, q.y, q.z);
            V3 p{c[0], c[1], c[2]};
            RJoint j{b.parent, p, q};
            if (b.parent >= 0) {
                // A parent is already built when its child needs it, because parents come before
                // their children in the list.
                const RJoint& P = built[b.parent];
                Q4 conj{-P.rot.x, -P.rot.y, -P.rot.z, P.rot.w};
                // The offset is turned as P p P*, with the conjugate as the inverse because built
                // rotations have unit length. This is the opposite sense to RowRotate, so the two
                // cannot be exchanged.
                Q4 r = Hamilton(Hamilton(P.rot, {p.x, p.y, p.z, 0}), conj);
                j.pos = {P.pos.x + r.x, P.pos.y + r.y, P.pos.z + r.z};
                j.rot = Hamilton(P.rot, q);
            }
            // Normalizing removes the small error in length left by the products, before children
            // build on this joint and before the comparison.
            float n = std::sqrt(j.rot.x * j.rot.x + j.rot.y * j.rot.y + j.rot.z * j.rot.z + j.rot.w * j.rot.w);
            j.rot = {j.rot.x / n, j.rot.y / n, j.rot.z / n, j.rot.w / n};
            built.push_back(j);
        }
        EXPECT_EQ(next, values.size()) << "no number is left over";
        // Frame and joint order are the same in both encodings, so index f and index i address the
        // same pose.
        for (size_t i = 0; i < built.size(); ++i) {
            const RJoint& want = mobsa.frames[f][i];
            EXPECT_EQ(built[i].parent, want.parent);
            ExpectNear(built[i].pos, want.pos, 1e-5f, "composed position");
            // Same sign, not only the same rotation: a field-by-field comparison holds.
            EXPECT_NEAR(built[i].rot.x, want.rot.x, 1e-6f);
            EXPECT_NEAR(built[i].rot.y, want.rot.y, 1e-6f);
            EXPECT_NEAR(built[i].rot.z, want.rot.z, 1e-6f);
            EXPECT_NEAR(built[i].rot.w, want.rot.w, 1e-6f);
        }
    }
    EXPECT_EQ(f, 5u);
    EXPECT_EQ(base[0].flags, 0) << "the root never moves";
    // The root's rotation is (0, 0, 0, -1), so multiplying by it negates the arm's local
    // quaternion. For the composed w to be 0 or less, the local w must be 0 or more, which the
    // computed root cannot give, so it has to be stored.
    EXPECT_NE(base[1].flags & 64, 0);
}

// Three outputs of one description are tied together: the rest model is skinned here with the
// skeletal frames, and the result must match the stored vertices.
TEST(ModelEncodings, PervertexFramesAreTheSkeletalFramesSkinned)
{
    mdl::Description d = Small();
    RModel mob = ReadMob(Output(d, "mob"));
    RSkeletal skeletal = ReadMobsa(Output(d, "mobsa:swing"));
    // Without a version in the request this encoding writes version 1. The last argument tells the
    // reader whether the blocks are compact.
    RVertexAnimation a = ReadPervertex(Output(d, "mobva:swing"), false);
    EXPECT_EQ(a.version, 1);
    EXPECT_EQ(a.name, "swing");
    EXPECT_EQ(a.frameRate, 5u);
    ASSERT_EQ(a.frames.size(), 5u);
    for (size_t f = 0; f < a.frames.size(); ++f) {
        const auto& pose = skeletal.frames[f];
        ASSERT_EQ(a.frames[f].buffers.size(), mob.meshes.size());
        for (size_t m = 0; m < mob.meshes.size(); ++m) {
            const RGeometry& rest = mob.meshes[m].geometry;
            const RGeometry& g = a.frames[f].buffers[m];
            EXPECT_EQ(g.name, rest.name) << "buffers find their mesh by name";
            ASSERT_EQ(g.vertices.size(), rest.vertices.size());
            EXPECT_EQ(g.faces, rest.faces);
            for (size_t v = 0; v < g.vertices.size(); ++v) {
                // The engine's processor skinning: sum of weight x (position x R(q) + t).
                const RVertex& r = rest.vertices[v];
                // The bind pose is the identity, so the joint's rotation and position apply
                // directly to the vertex's rest position, and no inverse bind transform is needed.
                V3 want{0, 0, 0};
                for (int k = 0; k < r.weightCount; ++k) {
                    const RWeight& w = rest.weights[r.firstWeight + k];
                    V3 p = RowRotate(pose[w.joint].rot, r.pos);
                    want = {want.x + w.value * (p.x + pose[w.joint].pos.x), want.y + w.value * (p.y + pose[w.joint].pos.y),
                            want.z + w.value * (p.z + pose[w.joint].pos.z)};
                }
                ExpectNear(g.vertices[v].pos, want, 1e-5f, "skinned vertex");
                EXPECT_EQ(g.vertices[v].u, r.u);
                const V3& p = g.vertices[v].pos;
                // The box is that of this frame, not of the rest pose: a swinging arm may leave
                // the rest box.
                EXPECT_TRUE(p.x >= g.box[0] && p.y >= g.box[1] && p.z >= g.box[2] && p.x <= g.box[3] &&
                            p.y <= g.box[4] && p.z <= g.box[5]);
            }
        }
        // Tags follow their joint like the skeletal runtime moves them; keyed visibility blends, enabled switches.
        ASSERT_EQ(a.frames[f].tags.size(), 2u);
        const RTag& tip = a.frames[f].tags[0];
        // The tag's parent number 3 counts from 1, so its joint is at index 2.
        const RJoint& hand = pose[2];
        V3 moved = RowRotate(hand.rot, mob.tags[0].pos);
        ExpectNear(tip.pos, {moved.x + hand.pos.x, moved.y + hand.pos.y, moved.z + hand.pos.z}, 1e-5f, "tag");
        // R(rest) x R(joint): the rest rotation applies first.
        V3 axis{1, 2, 3};
        // Comparing turned vectors makes the sign of the quaternion irrelevant. The three
        // components of the axis differ, so swapped axes or a wrong order of the rotations would
        // show.
        V3 viaTag = RowRotate(tip.rot, axis), viaBoth = RowRotate(hand.rot, RowRotate(mob.tags[0].rot, axis));
        ExpectNear(viaTag, viaBoth, 1e-5f, "tag rotation");
        EXPECT_EQ(tip.parentBone, 3);
        // The visibility falls from 1 at 0 s to 0 at 0.6 s and rises to 1 again at 1.0 s. The five
        // frames give about 1, 0.667, 0.333, 0 and 0.5.
        EXPECT_NEAR(tip.visibility, f * 0.2f <= 0.6f ? 1 - f * 0.2f / 0.6f : (f * 0.2f - 0.6f) / 0.4f, 1e-5f);
        // The switch does not blend: frames 0 to 2 are enabled, and frame 3 at 0.6 s already has
        // the new state.
        EXPECT_EQ(tip.enabled, f * 0.2f < 0.6f ? 1 : 0);
        const RTag& foot = a.frames[f].tags[1];
        // The bytes must match, so this position has to be carried over unchanged and not passed
        // through a transform that might round it.
        EXPECT_EQ(std::memcmp(&foot.pos, &mob.tags[1].pos, sizeof foot.pos), 0) << "a tag without joint stays";
        EXPECT_EQ(foot.visibility, 0.5f);
    }
}

TEST(ModelEncodings, PervertexVersionsAndBlockEncodings)
{
    mdl::Description d = Small();
    // Version 1 with full-precision blocks is the reference for the other combinations.
    RVertexAnimation binary = ReadPervertex(Output(d, "mobva@1:swing"), false);
    struct Case {
        const char* request;
        int version;
        // Says whether the vertex blocks are compact. It is independent of the version, and the
        // last request shows that the compact encoding writes version 3 when none is given.
        bool compact;
    } cases[] = {{"mobva@0:swing", 0, false}, {"mobva@3:swing", 3, false}, {"vobva@0:swing", 0, true},
                 {"vobva@1:swing", 1, true},  {"vobva:swing", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        std::string bytes = Output(d, c.request);
        // Version 0 files do not begin with these three letters, while the later versions do.
        EXPECT_EQ(bytes.compare(0, 3, "KVA") == 0, c.version != 0);
        RVertexAnimation a = ReadPervertex(bytes, c.compact);
        EXPECT_EQ(a.version, c.version);
        EXPECT_EQ(a.name, "swing");
        EXPECT_EQ(a.frameRate, 5u);
        ASSERT_EQ(a.frames.size(), binary.frames.size());
        for (size_t f = 0; f < a.frames.size(); ++f) {
            EXPECT_EQ(a.frames[f].tags.size(), c.version == 0 ? 0u : 2u) << "version 0 carries no tags";
            for (size_t t = 0; t < a.frames[f].tags.size(); ++t) {
                const RTag &got = a.frames[f].tags[t], &want = binary.frames[f].tags[t];
                EXPECT_EQ(got.name, want.name);
                // The tag tolerance follows the version and not the block encoding: mobva@3 has
                // exact vertices but tags of lower precision, while vobva@1 is the other way
                // round.
                float tol = c.version == 3 ? 8e-3f : 0;
                ExpectNear(got.pos, want.pos, tol, "tag position");
                EXPECT_NEAR(got.rot.w, want.rot.w, tol);
                EXPECT_NEAR(got.visibility, want.visibility, tol);
                EXPECT_EQ(got.parentBone, want.parentBone);
                EXPECT_EQ(got.enabled, want.enabled);
            }
            for (size_t b = 0; b < a.frames[f].buffers.size(); ++b) {
                const RGeometry &got = a.frames[f].buffers[b], &want = binary.frames[f].buffers[b];
                EXPECT_EQ(got.name, want.name);
                EXPECT_EQ(got.faces, want.faces);
                ASSERT_EQ(got.vertices.size(), want.vertices.size());
                ASSERT_EQ(got.weights.size(), want.weights.size());
                for (size_t v = 0; v < got.vertices.size(); ++v) {
                    // Between 4 and 8 neighbouring halves are 1/256 = 0.0039 apart, so rounding to
                    // the nearest moves a coordinate by at most about 0.002, well inside the
                    // tolerance.
                    const V3& p = got.vertices[v].pos;
                    // Halves keep 11 significant bits.
                    ExpectNear(p, want.vertices[v].pos, c.compact ? 8e-3f : 0, "vertex");
                    EXPECT_EQ(got.vertices[v].weightCount, want.vertices[v].weightCount);
                    EXPECT_EQ(got.vertices[v].firstWeight, want.vertices[v].firstWeight);
                    // The box holds the full-precision vertices too: compact boxes are rounded outwards.
                    const V3& q = want.vertices[v].pos;
                    EXPECT_TRUE(p.x >= got.box[0] && p.y >= got.box[1] && p.z >= got.box[2] && p.x <= got.box[3] &&
                                p.y <= got.box[4] && p.z <= got.box[5]);
                    EXPECT_TRUE(q.x >= got.box[0] && q.y >= got.box[1] && q.z >= got.box[2] && q.x <= got.box[3] &&
                                q.y <= got.box[4] && q.z <= got.box[5]);
                }
                for (size_t w = 0; w < got.weights.size(); ++w) {
                    EXPECT_EQ(got.weights[w].joint, want.weights[w].joint);
                    // Just below 1 halves are about 0.0005 apart, so a weight can shift slightly.
                    // The joint numbers above are integers and must match exactly.
                    EXPECT_NEAR(got.weights[w].value, want.weights[w].value, c.compact ? 1e-3f : 0);
                }
            }
        }
    }
}

// The XML frames use the same geometry and tag blocks as the XML model, so the same two helpers
// can compare them exactly with the binary animation.
TEST(ModelEncodings, MoxvaReadsBackAsTheBinaryFrames)
{
    mdl::Description d = Small();
    RVertexAnimation binary = ReadPervertex(Output(d, "mobva:swing"), false);
    TiXmlDocument doc;
    TiXmlElement* animation = Root(doc, Output(d, "moxva:swing"))->FirstChildElement("animation");
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->Attribute("name"), "swing");
    EXPECT_EQ(Attr(animation, "frames"), 5.0f);
    EXPECT_EQ(Attr(animation, "frameRate"), 5.0f);
    size_t f = 0;
    for (const TiXmlElement* frame = animation->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame"), ++f) {
        ASSERT_LT(f, binary.frames.size());
        const TiXmlElement* meshes = frame->FirstChildElement("meshes");
        EXPECT_EQ(Attr(meshes, "count"), 2.0f);
        const TiXmlElement* mesh = meshes->FirstChildElement("mesh");
        for (const RGeometry& g : binary.frames[f].buffers) {
            ExpectSameGeometry(mesh, g);
            // A frame holds only geometry; the material is not repeated in it.
            EXPECT_EQ(mesh->Attribute("material"), nullptr);
            mesh = mesh->NextSiblingElement("mesh");
        }
        // The loop stops at the last binary mesh, so an extra one in the XML shows up as a
        // non-null element here.
        EXPECT_EQ(mesh, nullptr);
        const TiXmlElement* tags = frame->FirstChildElement("tags");
        EXPECT_EQ(Attr(tags, "count"), 2.0f);
        const TiXmlElement* tag = tags->FirstChildElement("tag");
        for (const RTag& t : binary.frames[f].tags) {
            ExpectSameTag(tag, t);
            tag = tag->NextSiblingElement("tag");
        }
    }
    EXPECT_EQ(f, 5u);
}

TEST(HalfFloats, ConversionEdgeCases)
{
    // A half has one sign bit, five exponent bits and ten fraction bits. The rows cover the points
    // where rounding changes between zero, subnormal, normal and infinite results.
    struct Case {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},
        {-0.0f, 0x8000},
        {0.0f, 0x0000},
        {std::ldexp(1.0f, -24), 0x0001},         // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},         // half of it: a tie, to even
        {std::ldexp(1.5f, -25), 0x0001},         // above the tie
        {std::ldexp(1.0f, -14), 0x0400},         // smallest normal
        {std::ldexp(1023.0f, -24), 0x03FF},      // largest subnormal
        {65504.0f, 0x7BFF},                      // largest finite
        {65520.0f, 0x7C00},                      // rounds up to infinity
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // tie between 1 and the next: to even
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {-2.5f, 0xC100},
        {Bits(0x3F7FF000), 0x3C00},              // rounding carries into the exponent
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mdl::FloatToHalf(c.value), c.half) << c.value;
        // The tool's conversion is compared with the reader's own, and exactly, because every half
        // has an exact float value.
        EXPECT_EQ(mdl::HalfToFloat(c.half), Half(c.half)) << std::hex << c.half;
    }
    // NaN stays out of the table because it compares unequal to itself. All exponent bits must be
    // set and the fraction must not be 0, which would mean infinity; the fraction's exact value is
    // left open.
    uint16_t nan = mdl::FloatToHalf(NAN);
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
    // 65520 lies midway between 65504, the largest finite half, and 65536. Since it rounds to
    // infinity, it does not count as fitting.
    EXPECT_FALSE(mdl::FitsHalf(65520.0f));
    EXPECT_TRUE(mdl::FitsHalf(65504.0f));

    // Every finite half survives the round trip, and the directed roundings bracket the value.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        // An exponent of all ones means infinity or NaN, which this loop leaves out.
        if ((h & 0x7C00) == 0x7C00)
            continue;
        float f = Half(static_cast<uint16_t>(h));
        ASSERT_EQ(mdl::HalfToFloat(static_cast<uint16_t>(h)), f);
        uint16_t back = mdl::FloatToHalf(f);
        // Both zeros compare equal as floats, so for them either sign is accepted. Any other half
        // must come back bit for bit.
        ASSERT_TRUE(back == h || (f == 0 && (back & 0x7FFF) == 0)) << std::hex << h;
        // The next float above f lies strictly between two halves. For 0x3C00 it is 1 + 2^-23,
        // which must round to no more than itself downwards and to no less upwards.
        float between = std::nextafter(f, INFINITY);
        // The next higher half is h + 1 for positive values but h - 1 for negative ones, whose
        // magnitude shrinks on the way up. The check skips 0x7BFF, above which there is only
        // infinity.
        if (std::isfinite(Half(static_cast<uint16_t>(h + (f >= 0 ? 1 : -1))))) {
            ASSERT_LE(Half(mdl::FloatToHalf(between, mdl::HalfRounding::Down)), between) << std::hex << h;
            ASSERT_GE(Half(mdl::FloatToHalf(between, mdl::HalfRounding::Up)), between) << std::hex << h;
        }
    }
}

// Every vertex of our content is weighted within the limits the skinning reads, and every face winds outwards.
TEST(ModelGeometry, WeightsAndWindingOfEveryModel)
{
    for (const char* name : {"chicken.txt", "env_vane.txt", "small"}) {
        SCOPED_TRACE(name);
        // The name "small" selects the built-in description of the tests; the other names are
        // loaded as content.
        mdl::Description d = std::string(name) == "small" ? Small() : Content(name);
        RModel m = ReadMob(Output(d, "mob"));
        EXPECT_LE(m.skeleton.size(), 30u) << "small enough for skinning on the graphics card";
        for (const RMesh& mesh : m.meshes) {
            const RGeometry& g = mesh.geometry;
            ASSERT_FALSE(g.vertices.empty());
            // With this limit every vertex index fits in 16 bits.
            ASSERT_LE(g.vertices.size(), 65535u);
            int32_t expectedFirst = 0;
            for (const RVertex& v : g.vertices) {
                ASSERT_GE(v.weightCount, 1);
                ASSERT_LE(v.weightCount, 4);
                // Weights are packed without gaps: vertices with 1, 2 and 1 weights start at 0, 1
                // and 3. After the last one the running sum, here 4, must equal the length of the
                // list.
                EXPECT_EQ(v.firstWeight, expectedFirst);
                expectedFirst += v.weightCount;
                float sum = 0;
                for (int k = 0; k < v.weightCount; ++k) {
                    // The at() call turns a bad index into an exception that fails the test, where
                    // operator[] would read outside the list.
                    const RWeight& w = g.weights.at(v.firstWeight + k);
                    EXPECT_LT(w.joint, int32_t(m.skeleton.size()));
                    // A weight of 0 would use up one of the four places without any effect, so
                    // none may be stored.
                    EXPECT_GT(w.value, 0.0f);
                    sum += w.value;
                }
                EXPECT_NEAR(sum, 1.0f, 1e-6f);
                EXPECT_NEAR(std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z),
                            1.0f, 1e-5f);
            }
            EXPECT_EQ(size_t(expectedFirst), g.weights.size());
            for (size_t f = 0; f < g.faces.size(); f += 3) {
                const RVertex &a = g.vertices.at(g.faces[f]), &b = g.vertices.at(g.faces[f + 1]),
                              &c = g.vertices.at(g.faces[f + 2]);
                V3 e1{b.pos.x - a.pos.x, b.pos.y - a.pos.y, b.pos.z - a.pos.z};
                V3 e2{c.pos.x - a.pos.x, c.pos.y - a.pos.y, c.pos.z - a.pos.z};
                // The cross product of two edges points to the side from which the vertices run
                // counter-clockwise in right-handed axes. Only its sign against the summed normals
                // counts, so neither is normalized. A triangle without area gives 0 and fails too.
                V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                V3 avg{a.normal.x + b.normal.x + c.normal.x, a.normal.y + b.normal.y + c.normal.y,
                       a.normal.z + b.normal.z + c.normal.z};
                EXPECT_GT(n.x * avg.x + n.y * avg.y + n.z * avg.z, 0.0f) << mesh.name << " face " << f / 3;
            }
        }
    }
}

// "rotate" angles turn as the engine's row-vector rotation matrices do, x then y then z, about the joint's pivot.
TEST(ModelEncodings, KeyedRotationsFollowTheEngineAxes)
{
    // The vectors from and to are relative to the pivot, which is added to both before they are
    // compared.
    struct Case {
        const char* rotate;
        V3 from, to;
    } cases[] = {
        {"90 0 0", {0, 1, 0}, {0, 0, 1}},
        {"0 90 0", {0, 0, 1}, {1, 0, 0}},
        {"0 0 90", {1, 0, 0}, {0, 1, 0}},
        {"90 90 0", {0, 1, 0}, {1, 0, 0}}, // x first takes y to z, then y takes z to x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        // The pivot lies away from the origin so that a turn about the wrong point shows. For "90
        // 0 0" the point (5, 6, 5) must go to (5, 5, 6); turned about the origin it would land at
        // (5, -5, 6).
        mdl::Description d = mdl::ParseDescription(
            std::string("joint j pivot 5 5 5\nclip c fps 1 frames 1\nkey 0 j rotate ") + c.rotate + "\n", "r.txt");
        RJoint j = ReadMobsa(Output(d, "mobsa:c")).frames.at(0).at(0);
        V3 p = RowRotate(j.rot, {c.from.x + 5, c.from.y + 5, c.from.z + 5});
        ExpectNear({p.x + j.pos.x, p.y + j.pos.y, p.z + j.pos.z}, {c.to.x + 5, c.to.y + 5, c.to.z + 5}, 1e-5f, "turned");
    }
}

// A shape's "turn" turns it about its centre on the same axes as the keys; its normals and winding turn with it.
TEST(ModelGeometry, TurnedShapesFollowTheEngineAxes)
{
    // The cases are the same as for the keyed rotations, which ties the shape's turn to the same
    // axes and order.
    struct Case {
        const char* turn;
        V3 from, to;
    } cases[] = {
        {"90 0 0", {0, 1, 0}, {0, 0, 1}},
        {"0 90 0", {0, 0, 1}, {1, 0, 0}},
        {"0 0 90", {1, 0, 0}, {0, 1, 0}},
        {"90 90 0", {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        // A long thin box along `from`, centred at (5, 5, 5): turned, it lies along `to`.
        const float sx = c.from.x ? 4 : 0.5f, sy = c.from.y ? 4 : 0.5f, sz = c.from.z ? 4 : 0.5f;
        mdl::Description d = mdl::ParseDescription(
            "joint j\nmesh m\nbox center 5 5 5 size " + std::to_string(sx) + " " + std::to_string(sy) + " " +
                std::to_string(sz) + " turn " + c.turn + " joint j\n",
            "t.txt");
        const RModel m = ReadMob(Output(d, "mob"));
        const RGeometry& g = m.meshes.at(0).geometry;
        float low = 1e9f, high = -1e9f;
        for (const RVertex& v : g.vertices) {
            // The distance from the centre measured along the expected direction. The long side of
            // 4 must reach from -2 to 2; an unturned box would only reach from -0.25 to 0.25.
            const float along = (v.pos.x - 5) * c.to.x + (v.pos.y - 5) * c.to.y + (v.pos.z - 5) * c.to.z;
            low = std::min(low, along);
            high = std::max(high, along);
            // Every side's normal still points away from the centre.
            EXPECT_GT((v.pos.x - 5) * v.normal.x + (v.pos.y - 5) * v.normal.y + (v.pos.z - 5) * v.normal.z, 0.0f);
        }
        EXPECT_NEAR(low, -2.0f, 1e-4f);
        EXPECT_NEAR(high, 2.0f, 1e-4f);
        for (size_t f = 0; f < g.faces.size(); f += 3) {
            const RVertex &a = g.vertices.at(g.faces[f]), &b = g.vertices.at(g.faces[f + 1]),
                          &e = g.vertices.at(g.faces[f + 2]);
            V3 e1{b.pos.x - a.pos.x, b.pos.y - a.pos.y, b.pos.z - a.pos.z};
            V3 e2{e.pos.x - a.pos.x, e.pos.y - a.pos.y, e.pos.z - a.pos.z};
            V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            // One vertex normal is enough here, because the corners of a flat box side share the
            // same normal. A turn that mirrored the shape would flip the winding and fail.
            EXPECT_GT(n.x * a.normal.x + n.y * a.normal.y + n.z * a.normal.z, 0.0f) << "face " << f / 3;
        }
    }
}

// A shape's area lays its texture coordinates over that patch of the image; the shape's other vertex data stay.
TEST(ModelEncodings, AreaLaysTexCoordsOverItsPatch)
{
    const std::string head = "joint a\nmesh m\n";
    // The three shapes lay out their texture coordinates differently, and the cylinder with a top
    // radius of 0 includes the case of a tip.
    for (const char* shape : {"box center 0 0 0 size 1 2 3", "sphere center 0 0 0 radius 1 1 1 rings 4 segments 6",
                              "cylinder center 0 0 0 radius 1 top 0 height 2 segments 5"}) {
        SCOPED_TRACE(shape);
        RModel whole = ReadMob(Output(mdl::ParseDescription(head + shape + " joint a\n", "w.txt"), "mob"));
        RModel patch =
            ReadMob(Output(mdl::ParseDescription(head + shape + " area 0.5 0.25 0.75 1 joint a\n", "p.txt"), "mob"));
        const std::vector<RVertex>& w = whole.meshes.at(0).geometry.vertices;
        const std::vector<RVertex>& p = patch.meshes.at(0).geometry.vertices;
        // The comparison below goes index by index, so the area must not add, drop or reorder
        // vertices.
        ASSERT_EQ(w.size(), p.size());
        for (size_t i = 0; i < w.size(); ++i) {
            // The area gives the low corner (0.5, 0.25) and the high corner (0.75, 1), so u is
            // scaled by 0.75 - 0.5 = 0.25 and v by 1 - 0.25 = 0.75. A u of 0.5 becomes 0.625, and
            // a v of 1 stays 1.
            EXPECT_FLOAT_EQ(p[i].u, 0.5f + w[i].u * 0.25f);
            EXPECT_FLOAT_EQ(p[i].v, 0.25f + w[i].v * 0.75f);
            EXPECT_EQ(p[i].pos.x, w[i].pos.x);
            EXPECT_EQ(p[i].normal.z, w[i].normal.z);
        }
        EXPECT_EQ(patch.meshes[0].geometry.faces, whole.meshes[0].geometry.faces);
    }
}
