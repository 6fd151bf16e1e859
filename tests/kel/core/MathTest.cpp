// Vectors, quaternions, matrices, random numbers, the arcball and the 2D helpers.
#include "core/Math.h"
#include "win32/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace kel;

// Pins down the conventions and edge cases of the math functions: argument order, handedness,
// tolerances, and what comes back for zero, singular, reversed or out-of-range input. A Matrix4f
// is a flat array of 16 floats with translation in elements 12 to 14, and points are row vectors,
// so a product applies its left matrix first. The helpers build simple inputs and compare within
// an absolute tolerance, while exact comparison is kept for results that must come back unrounded.
// The random tests share the state of the crt generator, so they reseed it before relying on a
// sequence.
const float kTol = 1e-5f;

// The tolerance is absolute. Around 400, neighbouring floats are about 3e-5 apart, so checks on
// screen coordinates pass a looser one.
void ExpectVec3Near(const Vector3f& v, float x, float y, float z, float tol = kTol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void ExpectMatrixNear(const Matrix4f& a, const Matrix4f& b, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

Matrix4f Identity()
{
    Matrix4f m;
    MatrixIdentity4x4(m);
    return m;
}

Matrix4f Translation(float x, float y, float z)
{
    Matrix4f m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// A zero length cannot be divided out, so vectors come back as zero and the quaternion as the
// identity (0, 0, 0, 1). For (3, 0, 4) the length is 5, giving (0.6, 0, 0.8).
TEST(MathTest, NormalizingZeroGivesZeroOrIdentity)
{
    ExpectVec3Near(Vector3Normalize(Vector3f{0, 0, 0}), 0, 0, 0);
    ExpectVec3Near(Vector3Normalize(Vector3f{3, 0, 4}), 0.6f, 0, 0.8f);
    Vector2f v2 = Vector2Normalize(Vector2f{0, 0});
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(v2.y, 0.0f);
    Quaternion q = QuaternionNormalize(Quaternion{0, 0, 0, 0});
    EXPECT_TRUE(QuaternionIsIdentity(q));
    Vector3f inPlace = {0, 5, 0};
    Vector3Normalize(&inPlace);
    ExpectVec3Near(inPlace, 0, 1, 0);
}

TEST(MathTest, LerpEndsAreExact)
{
    // a + (b - a) * 1 loses b here in float; the ends must be returned as given.
    Vector2f a = {1e8f, -1e8f}, b = {1.0f, 0.1f};
    // Floats near 1e8 are 8 apart, so 1 - 1e8 rounds to -1e8 and the plain formula would give 0
    // instead of 1.
    Vector2f r = Vector2Lerp(a, b, 1.0f);
    EXPECT_TRUE(SameBits(r.x, b.x) && SameBits(r.y, b.y));
    r = Vector2Lerp(a, b, 0.0f);
    EXPECT_TRUE(SameBits(r.x, a.x) && SameBits(r.y, a.y));
    Vector3f r3 = Vector3Lerp(Vector3f{1e8f, 0, 0}, Vector3f{1, 2, 3}, 1.0f);
    EXPECT_TRUE(SameBits(r3.x, 1.0f));

    EXPECT_EQ(LerpClamped(1.5f, 2.0f, 10.0f), 10.0f);
    EXPECT_EQ(LerpClamped(-0.5f, 2.0f, 10.0f), 2.0f);
    // The factor is the first argument and the bounds follow: 2 + 0.25 * 8 = 4.
    EXPECT_FLOAT_EQ(LerpClamped(0.25f, 2.0f, 10.0f), 4.0f);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1.0f, 0.0f, 3.0f), 0.0f);
}

TEST(MathTest, VectorBasics)
{
    ExpectVec3Near(Vector3Cross(Vector3f{1, 0, 0}, Vector3f{0, 1, 0}), 0, 0, 1);
    ExpectVec3Near(Vector3Reflect(Vector3f{1, -1, 0}, Vector3f{0, 1, 0}), 1, 1, 0);
    EXPECT_FLOAT_EQ(Vector3Distance(Vector3f{1, 2, 3}, Vector3f{1, 5, 7}), 5.0f);
    Vector2f v = {2, -3};
    Vector2Scale(&v, 2.0f);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, -6.0f);
    // Both x and w differ by about 0.0009 and pass, while a single difference of 0.0011 fails, so
    // the limit applies to each component and not to their sum or distance.
    EXPECT_TRUE(QuaternionNearlyEqual(Quaternion{0, 0, 0, 1}, Quaternion{0.0009f, 0, 0, 0.9991f}));
    EXPECT_FALSE(QuaternionNearlyEqual(Quaternion{0, 0, 0, 1}, Quaternion{0.0011f, 0, 0, 1}));
}

TEST(MathTest, PowIntAndAtan)
{
    EXPECT_FLOAT_EQ(PowInt(2.0f, 10), 1024.0f);
    EXPECT_FLOAT_EQ(PowInt(2.0f, -2), 0.25f);
    EXPECT_FLOAT_EQ(PowInt(-2.0f, 3), -8.0f);
    EXPECT_FLOAT_EQ(PowInt(7.0f, 0), 1.0f);
    // INT_MIN has no positive counterpart in int, so an exponent that is simply negated would
    // overflow.
    EXPECT_FLOAT_EQ(PowInt(1.0f, INT_MIN), 1.0f);
    EXPECT_FLOAT_EQ(Atan2f(1.0f, 0.0f), kHalfPi);
}

TEST(MathTest, SlerpTakesTheShortArcAndClampsT)
{
    // q and -q are the same rotation but have dot product -1. Slerp must flip one sign first,
    // otherwise the path would lead through other rotations.
    Quaternion q = QuaternionNormalize(Quaternion{0.1f, 0.2f, 0.3f, 0.9f});
    Quaternion minusQ = QuaternionScale(q, -1.0f);
    Quaternion mid = QuaternionSlerp(q, minusQ, 0.5f);
    EXPECT_TRUE(QuaternionNearlyEqual(mid, q));

    Quaternion identity = {0, 0, 0, 1};
    float h = std::sqrt(0.5f);
    Quaternion quarterZ = {0, 0, h, h};
    Quaternion eighth = QuaternionSlerp(identity, quarterZ, 0.5f);
    // A quaternion stores half its angle: halfway to a quarter turn is pi/4, hence the sine and
    // cosine of pi/8.
    EXPECT_NEAR(eighth.z, std::sin(kPi / 8), 1e-5f);
    EXPECT_NEAR(eighth.w, std::cos(kPi / 8), 1e-5f);

    Quaternion before = QuaternionSlerp(identity, quarterZ, -1.0f);
    Quaternion after = QuaternionSlerp(identity, quarterZ, 2.0f);
    EXPECT_TRUE(QuaternionIsIdentity(before));
    EXPECT_EQ(after.z, quarterZ.z);

    // Nlerp does not correct the sign: halfway between q and -q is zero, which normalises to identity.
    EXPECT_TRUE(QuaternionIsIdentity(QuaternionNlerp(q, minusQ, 0.5f)));
}

TEST(MathTest, EulerAnglesTurnAboutYThenZThenX)
{
    float h = std::sqrt(0.5f);
    // The arguments turn about y, z and x in that order, as the three single-turn checks show. h
    // is both the sine and the cosine of 45 degrees, half of the quarter turn.
    Quaternion q = QuaternionFromEuler(0.0f, -kHalfPi, 0.0f);
    EXPECT_TRUE(QuaternionNearlyEqual(q, Quaternion{0, 0, -h, h}));
    EXPECT_TRUE(QuaternionNearlyEqual(QuaternionFromEuler(kHalfPi, 0, 0), Quaternion{0, h, 0, h}));
    EXPECT_TRUE(QuaternionNearlyEqual(QuaternionFromEuler(0, 0, kHalfPi), Quaternion{h, 0, 0, h}));
    // Composite: qZ(b) * qY(a) * qX(c), checked through the matrices of the single turns.
    float a = 0.3f, b = -0.7f, c = 1.1f;
    Matrix4f mx, my, mz, t, expected, actual;
    Vector3f zero = {0, 0, 0};
    MatrixFromRotationTranslation(mx, QuaternionFromEuler(0, 0, c), zero);
    MatrixFromRotationTranslation(my, QuaternionFromEuler(a, 0, 0), zero);
    MatrixFromRotationTranslation(mz, QuaternionFromEuler(0, b, 0), zero);
    // With this quaternion-to-matrix form the product p * q turns by p first: R(p q) = R(p) R(q).
    MatrixMultiply4x4(t, mz, my);
    MatrixMultiply4x4(expected, t, mx);
    MatrixFromRotationTranslation(actual, QuaternionFromEuler(a, b, c), zero);
    ExpectMatrixNear(actual, expected);
}

TEST(MathTest, AxisAngleUsesTheFullFourComponentLength)
{
    struct Case {
        Quaternion q;
        float angle;
    } cases[] = {
        {{0, 0, 0, 1}, 2.0f * std::atan2(1.0f, 1.0f)},
        {{0, 0, 1, 0}, kPi},
        {{0, 0, 0.6f, -0.8f}, 2.0f * std::atan2(-1.0f, 0.8f)},
    };
    for (const Case& c : cases) {
        Vector3f axis;
        float angle;
        QuaternionToAxisAngle(c.q, axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        // The axis is not stretched to unit length: for (0, 0, 0.6, -0.8) it stays (0, 0, 0.6).
        ExpectVec3Near(axis, c.q.x, c.q.y, c.q.z);
    }
    Vector3f axis = {1, 1, 1};
    float angle = 1.0f;
    QuaternionToAxisAngle(Quaternion{0, 0, 0, 0}, axis, angle);
    ExpectVec3Near(axis, 0, 0, 0);
    EXPECT_EQ(angle, 0.0f);
}

TEST(MathTest, VectorAngleHeadings)
{
    struct Case {
        float dx, dy, angle;
    } cases[] = {
        {0, -1, 0.0f},
        {1, 0, kHalfPi},
        {0, 1, kPi},
        {-1, 0, kThreeHalfPi},
        {1, -1, kPi / 4},
        {1, 1, 3 * kPi / 4},
        {-1, 1, 5 * kPi / 4},
        {-1, -1, 7 * kPi / 4},
    };
    Vector3f b = {10, 20, 5};
    for (const Case& c : cases) {
        // The differing z values show that height plays no part, and the factor 3 that distance
        // plays none. The heading is 0 toward -y and grows through +x, so (-1, -1) gives 7/4 pi
        // rather than a negative angle.
        Vector3f a = {b.x + c.dx * 3, b.y + c.dy * 3, -7};
        EXPECT_NEAR(VectorAngle(a, b), c.angle, 1e-5f) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(VectorAngle(b, b), 0.0f);
}

TEST(MathTest, RotationMatricesTurnRowVectors)
{
    Matrix4f m;
    // A positive quarter turn takes x to y about z, y to z about x, and z to x about y.
    MatrixRotationZ(m, kHalfPi);
    ExpectVec3Near(Vector3TransformCoord(Vector3f{1, 0, 0}, m), 0, 1, 0);
    MatrixRotationX(m, kHalfPi);
    ExpectVec3Near(Vector3TransformCoord(Vector3f{0, 1, 0}, m), 0, 0, 1);
    MatrixRotationY(m, kHalfPi);
    ExpectVec3Near(Vector3TransformCoord(Vector3f{0, 0, 1}, m), 1, 0, 0);

    // The axis is normalised first.
    Matrix4f axis, z;
    MatrixRotationAxis(axis, Vector3f{0, 0, 2}, 0.7f);
    MatrixRotationZ(z, 0.7f);
    ExpectMatrixNear(axis, z);
    MatrixRotationAxis(axis, Vector3f{3, 0, 0}, -1.2f);
    MatrixRotationX(z, -1.2f);
    ExpectMatrixNear(axis, z);
}

TEST(MathTest, MultiplyAppliesLeftFirstAndToleratesAliasing)
{
    Matrix4f t = Translation(5, 0, 0), r, tr, rt;
    MatrixRotationZ(r, kHalfPi);
    MatrixMultiply4x4(tr, t, r);
    MatrixMultiply4x4(rt, r, t);
    // tr moves first: (1, 0, 0) becomes (6, 0, 0), then turns to (0, 6, 0). rt turns first to (0,
    // 1, 0) and then moves to (5, 1, 0).
    ExpectVec3Near(Vector3TransformCoord(Vector3f{1, 0, 0}, tr), 0, 6, 0);
    ExpectVec3Near(Vector3TransformCoord(Vector3f{1, 0, 0}, rt), 5, 1, 0);

    Matrix4f a = t;
    // The destination is the left operand here and the right operand below, so the product must
    // not overwrite elements it still has to read.
    MatrixMultiply4x4(a, a, r);
    ExpectMatrixNear(a, tr);
    Matrix4f b = r;
    MatrixBuildAndCopy(b, t, b);
    ExpectMatrixNear(b, tr);

    Matrix4f tp = tr;
    MatrixTranspose4x4(tp);
    EXPECT_EQ(tp.m[3], tr.m[12]);
    EXPECT_EQ(tp.m[12], tr.m[3]);

    // No division by w.
    Matrix4f w = Identity();
    w.m[15] = 2.0f;
    ExpectVec3Near(Vector3TransformCoord(Vector3f{1, 2, 3}, w), 1, 2, 3);
}

TEST(MathTest, QuaternionMatrixRoundTripCoversEveryBranch)
{
    float h = std::sqrt(0.5f);
    const Quaternion cases[] = {
        {0, 0, 0, 1},                                     // trace > 0
        QuaternionNormalize(Quaternion{0.2f, -0.4f, 0.5f, 0.7f}),
        {1, 0, 0, 0},                                     // half turns: m00, m11, m22 largest
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        QuaternionNormalize(Quaternion{0.9f, 0.3f, -0.2f, 0.05f}),
        QuaternionNormalize(Quaternion{-0.1f, 0.8f, 0.4f, -0.1f}),
        QuaternionNormalize(Quaternion{0.2f, 0.1f, -0.95f, 0.1f}),
        {0, 0, h, h},
    };
    for (const Quaternion& q : cases) {
        Matrix4f m;
        MatrixFromRotationTranslation(m, q, Vector3f{1, 2, 3});
        EXPECT_EQ(m.m[12], 1.0f);
        EXPECT_EQ(m.m[14], 3.0f);
        EXPECT_EQ(m.m[3], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
        Quaternion back = MatrixToQuaternion(m);
        // q and -q give the same matrix, so the sign is lost on the way and either answer is
        // accepted.
        Quaternion flipped = QuaternionScale(back, -1.0f);
        EXPECT_TRUE(QuaternionNearlyEqual(back, q) || QuaternionNearlyEqual(flipped, q))
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }

    // Rows of a turn about z: (cos, -sin, 0), (sin, cos, 0).
    float angle = 0.6f;
    Matrix4f m;
    // Element 1 is -sin here, whereas MatrixRotationZ has +sin there, since it takes x to +y. The
    // two forms turn in opposite directions, so one cannot stand in for the other at the same
    // angle.
    MatrixFromRotationTranslation(m, Quaternion{0, 0, std::sin(angle / 2), std::cos(angle / 2)}, Vector3f{0, 0, 0});
    EXPECT_NEAR(m.m[0], std::cos(angle), kTol);
    EXPECT_NEAR(m.m[1], -std::sin(angle), kTol);
    EXPECT_NEAR(m.m[4], std::sin(angle), kTol);

    // The 3x3 form divides out the length, and a zero quaternion gives the identity block.
    Matrix3f unit, scaled, zero;
    Quaternion q = QuaternionNormalize(Quaternion{0.2f, -0.4f, 0.5f, 0.7f});
    QuaternionToMatrix3(unit, q);
    QuaternionToMatrix3(scaled, QuaternionScale(q, 3.0f));
    QuaternionToMatrix3(zero, Quaternion{0, 0, 0, 0});
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(unit.m[i], scaled.m[i], kTol);
        EXPECT_EQ(zero.m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    }
    // Padding leaves the fourth row and column alone.
    Matrix4f padded = Translation(7, 8, 9);
    Matrix3ToPadded(padded, unit);
    EXPECT_EQ(padded.m[12], 7.0f);
    EXPECT_EQ(padded.m[6], unit.m[5]);
    ExpectVec3Near(Vector3TransformNormal3x3(Vector3f{1, 0, 0}, unit), unit.m[0], unit.m[1], unit.m[2]);
}

TEST(MathTest, InverseUsesPivotingAndRefusesSingularMatrices)
{
    // A zero in the first pivot position needs a row swap.
    Matrix4f m = {{0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 4, 0, 3, -1, 2, 1}};
    Matrix4f inv, product;
    ASSERT_TRUE(MatrixInverse(inv, m));
    MatrixMultiply4x4(product, m, inv);
    ExpectMatrixNear(product, Identity());

    Matrix4f r;
    MatrixRotationAxis(r, Vector3f{1, 2, 3}, 0.8f);
    r.m[12] = 4;
    r.m[13] = -5;
    ASSERT_TRUE(MatrixInverse(inv, r));
    // The first matrix was checked as m * inv and this one as inv * r, so both sides of the
    // inverse are covered.
    MatrixMultiply4x4(product, inv, r);
    ExpectMatrixNear(product, Identity());

    Matrix4f singular = Identity();
    // An all-zero row makes the determinant 0. out holds a recognisable matrix beforehand to show
    // that a refused inverse leaves the destination unchanged.
    singular.m[4] = singular.m[5] = singular.m[6] = singular.m[7] = 0.0f;
    Matrix4f out = Translation(1, 2, 3);
    Matrix4f before = out;
    EXPECT_FALSE(MatrixInverse(out, singular));
    EXPECT_EQ(std::memcmp(out.m, before.m, sizeof(out.m)), 0);

    EXPECT_TRUE(MatrixNearlyEqual(Identity(), Identity()));
    Matrix4f off = Identity();
    off.m[7] = 1e-6f;
    EXPECT_FALSE(MatrixNearlyEqual(off, Identity()));
}

TEST(MathTest, ProjectionMatrixElements)
{
    Matrix4f p;
    MatrixPerspectiveFov(p, kHalfPi, 2.0f, 1.0f, 101.0f);
    // The half angle is 45 degrees, with cotangent 1, and aspect 2 halves the x scale. Element 10
    // is far / (near - far) = -1.01, element 14 is that times near, and the -1 in element 11 makes
    // w equal to -z, so the view looks down -z.
    EXPECT_NEAR(p.m[0], 0.5f, kTol);
    EXPECT_NEAR(p.m[5], 1.0f, kTol);
    EXPECT_NEAR(p.m[10], 101.0f / -100.0f, kTol);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_NEAR(p.m[14], 101.0f / -100.0f, kTol);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_EQ(p.m[1], 0.0f);

    MatrixOrtho(p, 800, 600, 0.5f, 10.5f);
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(p.m[5], 2.0f / 600);
    EXPECT_FLOAT_EQ(p.m[10], -0.1f);
    EXPECT_FLOAT_EQ(p.m[14], -0.05f);
    EXPECT_EQ(p.m[15], 1.0f);

    // Left 0, right 800, bottom 600 and top 0 put the origin at the top left with y growing
    // downward, hence the negative y scale and the offsets -1 and 1.
    MatrixOrthoOffCenter(p, 0, 800, 600, 0, 0, 1);
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(p.m[5], -2.0f / 600);
    EXPECT_FLOAT_EQ(p.m[12], -1.0f);
    EXPECT_FLOAT_EQ(p.m[13], 1.0f);
    EXPECT_FLOAT_EQ(p.m[10], -1.0f);
    EXPECT_EQ(p.m[14], 0.0f);
}

TEST(MathTest, LookAtPutsTheTargetOnTheViewAxis)
{
    Vector3f eye = {1, 2, 3}, at = {4, 6, 3}, up = {0, 0, 1};
    Matrix4f lh, rh;
    MatrixLookAtLH(lh, eye, at, up);
    MatrixLookAtRH(rh, eye, at, up);
    // From eye to at is (3, 4, 0), length 5. The left-handed view puts the target at +5 on z, the
    // right-handed one at -5.
    ExpectVec3Near(Vector3TransformCoord(eye, lh), 0, 0, 0);
    ExpectVec3Near(Vector3TransformCoord(at, lh), 0, 0, 5);
    ExpectVec3Near(Vector3TransformCoord(at, rh), 0, 0, -5);
    ExpectVec3Near(Vector3TransformCoord(Vector3f{1, 2, 4}, rh), 0, 1, 0);
}

TEST(MathTest, ProjectAndUnprojectThroughTheViewport)
{
    Viewport vp = {10, 20, 800, 600, 0.0f, 1.0f};
    Matrix4f proj, view = Identity(), world = Translation(0, 0, -5);
    MatrixPerspectiveFov(proj, 1.0f, 800.0f / 600.0f, 1.0f, 100.0f);

    Vector3f centre = Vec3Project(Vector3f{0, 0, 0}, vp, proj, view, world);
    // The centre is 10 + 800 / 2 and 20 + 600 / 2. In view space z is -5, so w is 5 and the depth
    // is (-5 * m[10] + m[14]) / 5.
    ExpectVec3Near(centre, 410, 320, -proj.m[10] + proj.m[14] / 5.0f, 1e-3f);

    Vector3f p = {0.7f, 0.4f, 1.5f};
    Vector3f s = Vec3Project(p, vp, proj, view, world);
    EXPECT_LT(s.y, 320.0f); // +y in the world is up the screen
    Vector3f back = Vec3Unproject(s, vp, proj, view, world);
    ExpectVec3Near(back, p.x, p.y, p.z, 1e-3f);

    // An orthographic projection maps the corners of its box onto the viewport's.
    Matrix4f ortho;
    MatrixOrthoOffCenter(ortho, 0, 800, 600, 0, 0, 1);
    Viewport full = {0, 0, 800, 600, 0.0f, 1.0f};
    ExpectVec3Near(Vec3Project(Vector3f{800, 600, 0}, full, ortho, view, Identity()), 800, 600, 0, 1e-3f);

    Matrix4f singular = {};
    ExpectVec3Near(Vec3Unproject(s, vp, singular, view, world), 0, 0, 0);
}

TEST(MathTest, ArcballMapsThePointerOntoTheBall)
{
    Arcball ball;
    ArcballSetBounds(ball, 641, 481);
    ExpectVec3Near(ArcballMapToSphere(ball, Vector2f{320, 240}), 0, 0, 1);
    EXPECT_NEAR(ball.lastLengthSq, 0.0f, kTol);
    // The corner lies at (-1, 1) with squared length 2, outside the ball, so it is pulled onto the
    // rim with z = 0. lastLengthSq keeps the value from before that.
    Vector3f corner = ArcballMapToSphere(ball, Vector2f{0, 0});
    EXPECT_EQ(corner.z, 0.0f);
    EXPECT_NEAR(Vector3Length(corner), 1.0f, kTol);
    EXPECT_NEAR(corner.x, -corner.y, kTol);
    EXPECT_NEAR(ball.lastLengthSq, 2.0f, kTol);

    ArcballClick(ball, Vector2f{320, 240});
    Quaternion q = {9, 9, 9, 9};
    ArcballDrag(ball, Vector2f{320, 240}, &q);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 0.0f); // no turn at all reads as the zero quaternion
    ArcballDrag(ball, Vector2f{640, 240}, &q);
    ExpectVec3Near(ball.drag, 1, 0, 0);
    ExpectVec3Near(Vector3f{q.x, q.y, q.z}, 0, 1, 0); // (0,0,1) x (1,0,0)
    EXPECT_NEAR(q.w, 0.0f, kTol);
    EXPECT_NEAR(ArcballDragDistance(ball), 1.0f, kTol);
    float elapsed = ArcballTimeElapsed(ball);
    EXPECT_GE(elapsed, 0.0f);
    EXPECT_LT(elapsed, 10000.0f);
}

TEST(MathTest, RandomIntFollowsTheGeneratorsFormula)
{
    crt::srand(12345);
    int first = crt::rand();
    crt::srand(12345);
    EXPECT_EQ(RandomInt(5, 5), 5);
    EXPECT_EQ(crt::rand(), first) << "equal bounds must not draw";

    // Replay the raw draws alongside the results.
    const int draws = 300000;
    // The raw draws and the RandomInt runs below start from the same seed, so raw[i] is the draw
    // behind call i as long as RandomInt takes exactly one draw per call.
    crt::srand(777);
    std::vector<int> raw(draws);
    for (int& r : raw)
        r = crt::rand();

    crt::srand(777);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < draws; ++i) {
        int v = RandomInt(1, 10);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 10);
        sawLow |= v == 1;
        sawHigh |= v == 10;
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // Reversed bounds give the values strictly between, except at the ends of the draw range.
    crt::srand(777);
    int zeros = 0, tops = 0;
    for (int i = 0; i < draws; ++i) {
        int v = RandomInt(3, 0);
        int r = raw[i];
        if (r == 0) {
            ASSERT_EQ(v, 3);
            ++zeros;
        } else if (r >= 32766) {
            ASSERT_EQ(v, 0) << r;
            ++tops;
        } else {
            ASSERT_TRUE(v == 1 || v == 2) << r << " gave " << v;
        }
    }
    // With 32768 possible draws, each value is expected about nine times in 300000, enough for
    // both ends to turn up.
    EXPECT_GT(zeros, 0);
    EXPECT_GT(tops, 0);
}

TEST(MathTest, RandomFloatTakesTheUpperBoundFirst)
{
    EXPECT_EQ(RandomFloat(3.5f, 3.5f), 3.5f);
    crt::srand(99);
    float lo = 1e9f, hi = -1e9f, hi1000 = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        // The upper bound comes first. It is not reached: the largest value stays at or below
        // 148.27, while the low end comes within 1 of -150.
        float v = RandomFloat(150.0f, -150.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        hi1000 = std::max(hi1000, RandomFloat1000());
    }
    EXPECT_GE(lo, -150.0f);
    EXPECT_LT(lo, -149.0f);
    EXPECT_LE(hi, 148.27f);
    EXPECT_GT(hi, 148.0f);
    EXPECT_LE(hi1000, 0.9714f);
    EXPECT_GT(hi1000, 0.97f);
}

TEST(MathTest, ColorLerpKeepsEachChannelInEightBits)
{
    // Red goes from 0 to 255, and the halfway value 127.5 is cut to 127, or 0x7F.
    EXPECT_EQ(ColorLerp(0xFF00FFFFu, 0xFFFFFFFFu, 0.5f), 0xFF7FFFFFu);
    EXPECT_EQ(ColorLerp(0xFF00FFFFu, 0xFFFFFFFFu, 0.0f), 0xFF00FFFFu);
    // A slightly negative factor truncates the red channel to -1, which wraps to 255.
    EXPECT_EQ(ColorLerp(0xFF00FFFFu, 0xFFFFFFFFu, -0.006f), 0xFFFFFFFFu);
    EXPECT_EQ(ColorLerp(0x00000000u, 0x80402010u, 0.5f), 0x40201008u);

    Color c;
    ColorSetRGB(c, 1, 2, 3);
    EXPECT_EQ(ColorToArgb(c), 0xFF010203u);
    ColorSet(c, 1, 2, 3, 4);
    EXPECT_EQ(ColorToArgb(c), 0x04010203u);
    Color back = ColorFromArgb(0x04010203u);
    EXPECT_EQ(back.r, 1);
    EXPECT_EQ(back.a, 4);
}

TEST(MathTest, SegmentsCirclesAndBezier)
{
    Vector2f out = {-1, -1};
    EXPECT_TRUE(SegmentIntersect2D({0, 0}, {2, 2}, {0, 2}, {2, 0}, &out));
    EXPECT_NEAR(out.x, 1.0f, kTol);
    EXPECT_NEAR(out.y, 1.0f, kTol);
    // Meeting exactly at an end point counts.
    EXPECT_TRUE(SegmentIntersect2D({0, 0}, {1, 0}, {1, 0}, {1, 5}, &out));
    EXPECT_NEAR(out.x, 1.0f, kTol);
    EXPECT_NEAR(out.y, 0.0f, kTol);
    EXPECT_FALSE(SegmentIntersect2D({0, 0}, {1, 0}, {0, 1}, {1, 1}, &out)); // parallel
    // The infinite lines meet at (2, 0), but that is past the end of the first segment. A miss may
    // be asked for with a null output.
    EXPECT_FALSE(SegmentIntersect2D({0, 0}, {1, 0}, {2, -1}, {2, 1}, nullptr));

    // Coinciding centres count as no overlap even with one circle inside the other, whereas
    // circles that just touch, at distance 5 = 2 + 3, do overlap.
    EXPECT_FALSE(CirclesOverlap({0, 0}, {0, 0}, 0.5f, 10.0f));
    EXPECT_TRUE(CirclesOverlap({0, 0}, {3, 4}, 2.0f, 3.0f));
    EXPECT_FALSE(CirclesOverlap({0, 0}, {3, 4}, 2.0f, 2.9f));

    Vector2f p0 = {0, 0}, p1 = {1, 2}, p2 = {3, 2}, p3 = {4, 0};
    Vector2f at0 = BezierCubic2D(p0, p1, p2, p3, 0.0f), at1 = BezierCubic2D(p0, p1, p2, p3, 1.0f);
    // The parameter runs from p3 back to p0, so t = 0 gives x = 4. At the middle, y is (3 * 2 + 3
    // * 2) / 8 = 1.5.
    EXPECT_EQ(at0.x, 4.0f);
    EXPECT_EQ(at1.x, 0.0f);
    EXPECT_FLOAT_EQ(BezierCubic2D(p0, p1, p2, p3, 0.5f).y, 1.5f);
}

TEST(MathTest, SinCosTableIndexWrapsNegativeAngles)
{
    static SinCosTables tables;
    // Half-step offsets keep the expected index clear of rounding at a step boundary. The table
    // has 5000 steps, so 5001 wraps to 1 and -1 to 4999.
    const float step = 2.0f * kPi / SinCosTables::kSize;
    EXPECT_EQ(SinCosTables::index(0.0f), 0);
    EXPECT_EQ(SinCosTables::index(step * 10.5f), 10);
    EXPECT_EQ(SinCosTables::index(-step * 0.5f), 0); // truncated toward zero first
    EXPECT_EQ(SinCosTables::index(-step * 1.5f), 4999);
    EXPECT_EQ(SinCosTables::index(step * 5001.5f), 1);
    EXPECT_EQ(SinCosTables::index(std::nanf("")), 0);
    // One step is about 0.00126 radians. Near a quarter turn the cosine changes by that whole step
    // while the sine is almost flat, hence the different tolerances.
    EXPECT_NEAR(tables.cosOf(kHalfPi), 0.0f, 2e-3f);
    EXPECT_NEAR(tables.sinOf(kHalfPi), 1.0f, 1e-5f);
}

TEST(MathTest, BuildingBaseUids)
{
    // The accepted values here are multiples of 5 from 100 to 195; 95, 99, 199 and 200 probe the
    // edges of that range.
    struct Case {
        int32_t uid;
        bool base;
    } cases[] = {{100, true}, {105, true}, {150, true}, {195, true}, {101, false}, {106, false},
                 {99, false}, {95, false},  {199, false}, {200, false}, {0, false},  {-100, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsBuildingUid(c.uid), c.base) << c.uid;
}

} // namespace
