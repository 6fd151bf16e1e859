// Single-precision vectors, quaternions and row-vector matrices, plus the small shared math helpers.
#pragma once

#include <cstdint>

namespace kel {

// Conventions: radians everywhere; matrices are row-major and used with row vectors (p' = p * M),
// so the translation sits in elements 12..14 and a * b applies a first, then b. Vectors and
// quaternions are returned by value; matrices are written to an out parameter given first.

struct Vector2f {
    float x, y;
};

struct Vector3f {
    float x, y, z;
};

struct Vector2i {
    int32_t x, y;
};

struct Vector3i {
    int32_t x, y, z;
};

// w last; the identity is (0, 0, 0, 1).
struct Quaternion {
    float x, y, z, w;
};

struct Rect {
    float left, top, right, bottom;
};

// Element (row r, column c) is m[4 * r + c].
struct Matrix4f {
    float m[16];
    float& at(int r, int c) { return m[4 * r + c]; }
    float at(int r, int c) const { return m[4 * r + c]; }
};

// A rotation block: 9 floats, row-major, the same row-vector rule.
struct Matrix3f {
    float m[9];
    float& at(int r, int c) { return m[3 * r + c]; }
    float at(int r, int c) const { return m[3 * r + c]; }
};

struct Color {
    uint8_t r, g, b, a;
};

// The pointer rotation of the planet scene.
struct Arcball {
    Vector3f click;
    Vector3f drag;
    float widthFactor;
    float heightFactor;
    uint32_t clickTime;   // Timer milliseconds of the last click
    float lastLengthSq;   // squared length of the last mapped point before normalising
};

// The Direct3D 9 viewport record, as projection needs it.
struct Viewport {
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};

// Smallest difference 1.0f can tell apart; the threshold of the near-equality and zero tests.
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.14159265358979f;
// The single-precision values the heading computation uses.
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kThreeHalfPi = 4.71238899230957f;

// ---- Vectors and quaternions ----

Vector2f Vector2Set(float x, float y);
Vector3f Vector3Set(float x, float y, float z);
Quaternion QuaternionSet(float x, float y, float z, float w);

Vector3f Vector3Add(const Vector3f& a, const Vector3f& b);
Vector3f Vector3Subtract(const Vector3f& a, const Vector3f& b);
Vector3f Vector3Scale(const Vector3f& v, float s);
Vector2f Vector2Scale(const Vector2f& v, float s);
void Vector2Scale(Vector2f* v, float s); // in place
Quaternion QuaternionScale(const Quaternion& q, float s);
Vector3f Vector3Divide(const Vector3f& v, float s); // no test for 0
Quaternion QuaternionAdd(const Quaternion& a, const Quaternion& b);

float Vector3Dot(const Vector3f& a, const Vector3f& b);
Vector3f Vector3Cross(const Vector3f& u, const Vector3f& v);
Vector3f Vector3Reflect(const Vector3f& v, const Vector3f& n);

float Vector3Length(const Vector3f& v);
float Vector2Length(const Vector2f& v);
float QuaternionLength(const Quaternion& q);
float Vector3Distance(const Vector3f& a, const Vector3f& b);
float Vector2Distance(const Vector2f& a, const Vector2f& b);

// A vector of length exactly 0 gives the zero vector.
Vector3f Vector3Normalize(const Vector3f& v);
void Vector3Normalize(Vector3f* v); // in place
Vector2f Vector2Normalize(const Vector2f& v);
// A quaternion of length 0 gives the identity.
Quaternion QuaternionNormalize(const Quaternion& q);

Vector2f Vector2Abs(const Vector2f& v);
bool Vector3IsZero(const Vector3f& v);
bool QuaternionIsIdentity(const Quaternion& q);
// Every component within 0.001.
bool QuaternionNearlyEqual(const Quaternion& a, const Quaternion& b);

// t exactly 0 gives a and exactly 1 gives b, bit for bit.
Vector2f Vector2Lerp(const Vector2f& a, const Vector2f& b, float t);
Vector3f Vector3Lerp(const Vector3f& a, const Vector3f& b, float t);
// a (1 - t) + b t, normalised; no sign correction.
Quaternion QuaternionNlerp(const Quaternion& a, const Quaternion& b, float t);
// Shorter arc; linear weights above a cosine of 0.9999; the result is not normalised again.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);
// a about Y, b about Z, c about X, composed qZ(b) * qY(a) * qX(c).
Quaternion QuaternionFromEuler(float a, float b, float c);
// A (near) zero quaternion gives a zero axis and angle.
void QuaternionToAxisAngle(const Quaternion& q, Vector3f& axis, float& angle);

// Heading of a - b on the x/y plane in [0, 2 pi): 0 towards -y, pi/2 towards +x.
float VectorAngle(const Vector3f& a, const Vector3f& b);
float VectorAngle(const Vector2f& a, const Vector2f& b);

// ---- Matrices ----

void MatrixIdentity4x4(Matrix4f& out);
void MatrixCopy4x4(Matrix4f& out, const Matrix4f& in);
void MatrixAssign4x4(Matrix4f& out, const Matrix4f& in);
void MatrixTranspose4x4(Matrix4f& m); // in place
// out = a * b. out may also be a or b: the product is formed in a temporary.
void MatrixMultiply4x4(Matrix4f& out, const Matrix4f& a, const Matrix4f& b);
void MatrixBuildAndCopy(Matrix4f& out, const Matrix4f& a, const Matrix4f& b);
void Matrix3Multiply(Matrix3f& out, const Matrix3f& a, const Matrix3f& b);
// The 3x3 block goes to the upper left; the other elements of out stay.
void Matrix3ToPadded(Matrix4f& out, const Matrix3f& in);
bool MatrixNearlyEqual(const Matrix4f& a, const Matrix4f& b);

void MatrixRotationX(Matrix4f& out, float angle);
void MatrixRotationY(Matrix4f& out, float angle);
void MatrixRotationZ(Matrix4f& out, float angle);
void MatrixRotationAxis(Matrix4f& out, const Vector3f& axis, float angle);
void MatrixScaling(Matrix4f& out, float sx, float sy, float sz);
// Expects a unit quaternion.
void MatrixFromRotationTranslation(Matrix4f& out, const Quaternion& q, const Vector3f& translation);
void QuaternionToMatrix3(Matrix3f& out, const Quaternion& q);
Quaternion MatrixToQuaternion(const Matrix4f& m);
// False, with out unchanged, when the matrix is singular. out may be in.
bool MatrixInverse(Matrix4f& out, const Matrix4f& in);

// Right-handed, depth 0..1.
void MatrixPerspectiveFov(Matrix4f& out, float fovY, float aspect, float zn, float zf);
void MatrixOrtho(Matrix4f& out, float w, float h, float zn, float zf);
void MatrixOrthoOffCenter(Matrix4f& out, float l, float r, float b, float t, float zn, float zf);
// LH: z axis from the eye towards the target; RH: from the target towards the eye.
void MatrixLookAtLH(Matrix4f& out, const Vector3f& eye, const Vector3f& at, const Vector3f& up);
void MatrixLookAtRH(Matrix4f& out, const Vector3f& eye, const Vector3f& at, const Vector3f& up);

// (x, y, z, 1) * M without the division by w.
Vector3f Vector3TransformCoord(const Vector3f& p, const Matrix4f& m);
Vector3f Vector3TransformNormal3x3(const Vector3f& v, const Matrix3f& m);

// Object space to screen through world * view * projection and the viewport.
Vector3f Vec3Project(const Vector3f& point, const Viewport& viewport, const Matrix4f& projection,
                     const Matrix4f& view, const Matrix4f& world);
// Screen to object space; a singular matrix or w = 0 gives (0, 0, 0).
Vector3f Vec3Unproject(const Vector3f& screen, const Viewport& viewport, const Matrix4f& projection,
                       const Matrix4f& view, const Matrix4f& world);

// ---- Scalars and the rest ----

template <typename T>
inline T Clamp(T v, T lo, T hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// Note the order: the factor comes first. b when t >= 1, a when t <= 0.
float LerpClamped(float t, float a, float b);
// Repeated squaring; a negative n gives 1 over the power of -n.
float PowInt(float x, int n);
float Atan2f(float y, float x);

// Draws from crt::rand (0..32767). lower is returned without drawing when the bounds are equal.
// For lower < upper the result lies in [lower, upper], the top value a little rarer.
int RandomInt(int lower, int upper);
// The first argument is the upper bound: RandomFloat(150, -150) lies in [-150, 148.26].
float RandomFloat(float upper, float lower);
// 0 to about 0.971.
float RandomFloat1000();

void ColorSet(Color& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// The three-channel form: alpha becomes 255.
void ColorSetRGB(Color& c, uint8_t r, uint8_t g, uint8_t b);
// Per channel trunc((b - a) t + a), kept in 8 bits.
Color ColorLerp(const Color& a, const Color& b, float t);
// The same on Direct3D ARGB words.
uint32_t ColorLerp(uint32_t a, uint32_t b, float t);
uint32_t ColorToArgb(const Color& c);
Color ColorFromArgb(uint32_t argb);

// Sets the scale factors for a window of the given size and zeroes the rest of the state.
void ArcballSetBounds(Arcball& ball, float width, float height);
Vector3f ArcballMapToSphere(Arcball& ball, const Vector2f& point);
void ArcballClick(Arcball& ball, const Vector2f& point);
// With a quaternion asked for: (click x drag, click . drag), or all zero for parallel vectors.
void ArcballDrag(Arcball& ball, const Vector2f& point, Quaternion* rotation = nullptr);
// Milliseconds since the click, on the Timer.
float ArcballTimeElapsed(const Arcball& ball);
float ArcballDragDistance(const Arcball& ball);

// Segments p1-p2 and p3-p4; ends included. On a hit, out (when given) is the crossing point.
bool SegmentIntersect2D(const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, const Vector2f& p4,
                        Vector2f* out);
// A radius below 1 never overlaps.
bool CirclesOverlap(const Vector2f& c1, const Vector2f& c2, float r1, float r2);
// Note the direction: t = 0 gives p3 and t = 1 gives p0.
Vector2f BezierCubic2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, float t);

// Cosine and sine sampled at 5000 steps over a full turn.
class SinCosTables {
public:
    enum { kSize = 5000 };
    SinCosTables();
    // Table index of an angle: truncated toward zero, negative angles wrap to the end.
    static int index(float angle);
    float cosOf(float angle) const { return cosTable[index(angle)]; }
    float sinOf(float angle) const { return sinTable[index(angle)]; }

    float cosTable[kSize];
    float sinTable[kSize];
};

// True for a building type's base uid: 100, 105, ..., 195.
bool IsBuildingUid(int32_t uid);

} // namespace kel
