// Vector, quaternion and matrix operations, random numbers, the arcball and the 2D helpers.
#include "core/Math.h"

#include "core/Timer.h"
#include "win32/crt.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace kel {

namespace {

// float-to-int truncation that stays defined for NaN and out-of-range values (they give INT_MIN,
// the value x86 conversion produces).
int TruncToInt(double v)
{
    // Written as a negated range test so that NaN, which fails every comparison, lands here too.
    // The lower bound is one below INT_MIN because -2147483648.5 still truncates to a valid int.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(v);
}

// Matrices are stored row by row and multiply row vectors from the right, so a translation sits in
// elements 12 to 14. The rotation and scaling builders start from this and overwrite only what
// differs.
const Matrix4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

} // namespace

// ---- Vectors and quaternions ----

Vector2f Vector2Set(float x, float y) { return Vector2f{x, y}; }
Vector3f Vector3Set(float x, float y, float z) { return Vector3f{x, y, z}; }
Quaternion QuaternionSet(float x, float y, float z, float w) { return Quaternion{x, y, z, w}; }

Vector3f Vector3Add(const Vector3f& a, const Vector3f& b) { return Vector3f{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3f Vector3Subtract(const Vector3f& a, const Vector3f& b) { return Vector3f{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3f Vector3Scale(const Vector3f& v, float s) { return Vector3f{v.x * s, v.y * s, v.z * s}; }
Vector2f Vector2Scale(const Vector2f& v, float s) { return Vector2f{v.x * s, v.y * s}; }

void Vector2Scale(Vector2f* v, float s)
{
    v->x *= s;
    v->y *= s;
}

Quaternion QuaternionScale(const Quaternion& q, float s) { return Quaternion{q.x * s, q.y * s, q.z * s, q.w * s}; }
// Does not test the divisor: s = 0 gives infinities or NaN, not the zero vector that
// Vector3Normalize returns for a zero length.
Vector3f Vector3Divide(const Vector3f& v, float s) { return Vector3f{v.x / s, v.y / s, v.z / s}; }

Quaternion QuaternionAdd(const Quaternion& a, const Quaternion& b)
{
    return Quaternion{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float Vector3Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3f Vector3Cross(const Vector3f& u, const Vector3f& v)
{
    return Vector3f{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// n must have unit length, since k is not divided by its square. With v = (1, -1, 0) and n = (0,
// 1, 0), the dot product is -1, k is -2 and the result is (1, 1, 0).
Vector3f Vector3Reflect(const Vector3f& v, const Vector3f& n)
{
    float k = 2.0f * Vector3Dot(v, n);
    return Vector3f{v.x - k * n.x, v.y - k * n.y, v.z - k * n.z};
}

float Vector3Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Vector2Length(const Vector2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float QuaternionLength(const Quaternion& q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }
float Vector3Distance(const Vector3f& a, const Vector3f& b) { return Vector3Length(Vector3Subtract(a, b)); }
float Vector2Distance(const Vector2f& a, const Vector2f& b) { return Vector2Length(Vector2f{a.x - b.x, a.y - b.y}); }

Vector3f Vector3Normalize(const Vector3f& v)
{
    float len = Vector3Length(v);
    // A zero vector has no direction, so it stays zero and callers get no NaN. The look-at
    // builders and MatrixRotationAxis inherit this result for degenerate input.
    if (len == 0.0f)
        return Vector3f{0, 0, 0};
    return Vector3f{v.x / len, v.y / len, v.z / len};
}

void Vector3Normalize(Vector3f* v) { *v = Vector3Normalize(*v); }

Vector2f Vector2Normalize(const Vector2f& v)
{
    float len = Vector2Length(v);
    if (len == 0.0f)
        return Vector2f{0, 0};
    return Vector2f{v.x / len, v.y / len};
}

Quaternion QuaternionNormalize(const Quaternion& q)
{
    float len = QuaternionLength(q);
    // The negated test also catches a NaN length. The fallback is the identity rotation, because
    // an all-zero quaternion is not a rotation.
    if (!(len > 0.0f))
        return Quaternion{0, 0, 0, 1};
    return Quaternion{q.x / len, q.y / len, q.z / len, q.w / len};
}

Vector2f Vector2Abs(const Vector2f& v) { return Vector2f{std::fabs(v.x), std::fabs(v.y)}; }
bool Vector3IsZero(const Vector3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
bool QuaternionIsIdentity(const Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
bool QuaternionNearlyEqual(const Quaternion& a, const Quaternion& b)
{
    const float tolerance = 0.001f;
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
}

Vector2f Vector2Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    // The two end values are returned as they are, because a + (b - a) * 1 can miss b by a
    // rounding error. Other values of t are not clamped: t = 2 extrapolates beyond b.
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    return Vector2f{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector3f Vector3Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    return Vector3f{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Blends along the straight line and normalizes after. It does not flip signs as QuaternionSlerp
// does, so a and b should lie in the same half; a and -a at t = 0.5 cancel to zero and give the
// identity.
Quaternion QuaternionNlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float k = 1.0f - t;
    return QuaternionNormalize(
        Quaternion{a.x * k + b.x * t, a.y * k + b.y * t, a.z * k + b.z * t, a.w * k + b.w * t});
}

// Both inputs are taken as unit quaternions, because their dot product is used directly as the
// cosine of the angle between them.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    if (t <= 0.0f)
        return a;
    if (t >= 1.0f)
        return b;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double d = double(a.x) * bx + double(a.y) * by + double(a.z) * bz + double(a.w) * bw;
    // q and -q are the same rotation, so b is negated when the two point apart; the blend then
    // takes the shorter way round. Only the local copy changes, so t >= 1 still returns b with its
    // own sign.
    if (d < 0.0) {
        bx = -bx;
        by = -by;
        bz = -bz;
        bw = -bw;
        d = -d;
    }
    double k0, k1;
    // Near-equal rotations make s almost 0 and the divisions below unstable, so plain linear
    // weights are used. This also keeps a dot product rounded slightly above 1 away from the
    // square root.
    if (d > 0.9999) {
        k0 = 1.0 - t;
        k1 = t;
    } else {
        double s = std::sqrt(1.0 - d * d);
        double theta = std::atan2(s, d);
        // For d = 0 the angle theta is pi / 2 and s is 1, so t = 0.5 gives both weights sin(pi /
        // 4), about 0.707, and the result keeps unit length.
        k0 = std::sin((1.0 - t) * theta) / s;
        k1 = std::sin(t * theta) / s;
    }
    return Quaternion{float(k0 * a.x + k1 * bx), float(k0 * a.y + k1 * by), float(k0 * a.z + k1 * bz),
                      float(k0 * a.w + k1 * bw)};
}

// Angles are in radians. With the other two at zero, a turns about y, b about z and c about x, as
// each single-angle case leaves just that component and w.
Quaternion QuaternionFromEuler(float a, float b, float c)
{
    double s1 = std::sin(a * 0.5), c1 = std::cos(a * 0.5);
    double s2 = std::sin(b * 0.5), c2 = std::cos(b * 0.5);
    double s3 = std::sin(c * 0.5), c3 = std::cos(c * 0.5);
    return Quaternion{float(c1 * c2 * s3 - s1 * s2 * c3), float(s1 * c2 * c3 + c1 * s2 * s3),
                      float(c1 * s2 * c3 - s1 * c2 * s3), float(c1 * c2 * c3 + s1 * s2 * s3)};
}

void QuaternionToAxisAngle(const Quaternion& q, Vector3f& axis, float& angle)
{
    // The length includes w: the planet scene's fling is tuned to the angle this gives.
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n > kFloatEpsilon) {
        // For a unit quaternion n is 1, so the axis keeps the length of the vector part instead of
        // becoming a unit vector.
        axis = Vector3f{float(q.x / n), float(q.y / n), float(q.z / n)};
        // With a unit quaternion, w = 0 gives pi and w = 1 gives 2 * atan2(1, 1) = pi / 2. A
        // negative w flips both arguments, so w = -1 gives -pi / 2.
        angle = float(q.w < 0.0f ? 2.0 * std::atan2(-n, -double(q.w)) : 2.0 * std::atan2(n, double(q.w)));
    } else {
        axis = Vector3f{0, 0, 0};
        angle = 0.0f;
    }
}

// The heading of a as seen from b, in radians: 0 where a lies towards -y, pi / 2 towards +x, pi
// towards +y and 3 pi / 2 towards -x. Equal points give 0.
float VectorAngle(const Vector2f& a, const Vector2f& b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    if (dx == 0.0f && dy == 0.0f)
        return 0.0f;
    double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    double ratio = std::fabs(double(dx)) / len;
    // Guards acos against a ratio that rounding has pushed over 1, which would give NaN.
    if (ratio > 1.0)
        ratio = 1.0;
    float theta = float(std::acos(ratio));
    // theta is the angle to the x axis within one quarter turn, and the signs of dx and dy choose
    // the quarter. A difference of (-1, -1) has theta = pi / 4 and gives 7 pi / 4.
    if (dx >= 0.0f)
        return dy >= 0.0f ? theta + kHalfPi : kHalfPi - theta;
    return dy >= 0.0f ? kThreeHalfPi - theta : theta + kThreeHalfPi;
}

// Only x and y count; z is ignored.
float VectorAngle(const Vector3f& a, const Vector3f& b) { return VectorAngle(Vector2f{a.x, a.y}, Vector2f{b.x, b.y}); }

// ---- Matrices ----

void MatrixIdentity4x4(Matrix4f& out) { out = kIdentity; }
// memmove allows out and in to be the same matrix.
void MatrixCopy4x4(Matrix4f& out, const Matrix4f& in) { std::memmove(out.m, in.m, sizeof(out.m)); }
void MatrixAssign4x4(Matrix4f& out, const Matrix4f& in) { std::memmove(out.m, in.m, sizeof(out.m)); }

void MatrixTranspose4x4(Matrix4f& m)
{
    // Reads come from a copy, because writing m in place would overwrite elements that later steps
    // still need.
    Matrix4f copy = m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[4 * r + c] = copy.m[4 * c + r];
}

// With row vectors, a takes effect first and b second.
void MatrixMultiply4x4(Matrix4f& out, const Matrix4f& a, const Matrix4f& b)
{
    // Built in a local so that out may be the same matrix as a or b.
    Matrix4f product;
    for (int i = 0; i < 4; ++i) {
        const float* row = a.m + 4 * i;
        for (int j = 0; j < 4; ++j)
            product.m[4 * i + j] = row[0] * b.m[j] + row[1] * b.m[4 + j] + row[2] * b.m[8 + j] + row[3] * b.m[12 + j];
    }
    out = product;
}

void MatrixBuildAndCopy(Matrix4f& out, const Matrix4f& a, const Matrix4f& b) { MatrixMultiply4x4(out, a, b); }

void Matrix3Multiply(Matrix3f& out, const Matrix3f& a, const Matrix3f& b)
{
    Matrix3f product;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
    out = product;
}

// Writes only the upper-left 3x3 block. The fourth row and column keep what out already held, so
// the caller must have filled them, for example with the identity.
void Matrix3ToPadded(Matrix4f& out, const Matrix3f& in)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[4 * r + c] = in.m[3 * r + c];
}

bool MatrixNearlyEqual(const Matrix4f& a, const Matrix4f& b)
{
    // The negated comparison makes a NaN in either matrix count as different.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= kFloatEpsilon))
            return false;
    return true;
}

// A positive angle turns +y towards +z: the row vector (0, 1, 0) becomes (0, cos, sin).
void MatrixRotationX(Matrix4f& out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    out = kIdentity;
    out.m[5] = c;
    out.m[6] = s;
    out.m[9] = -s;
    out.m[10] = c;
}

// A positive angle turns +z towards +x, which is why the minus sign sits at element 2 here and not
// in the lower row as in the X and Z versions.
void MatrixRotationY(Matrix4f& out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    out = kIdentity;
    out.m[0] = c;
    out.m[2] = -s;
    out.m[8] = s;
    out.m[10] = c;
}

void MatrixRotationZ(Matrix4f& out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    out = kIdentity;
    out.m[0] = c;
    out.m[1] = s;
    out.m[4] = -s;
    out.m[5] = c;
}

void MatrixRotationAxis(Matrix4f& out, const Vector3f& axis, float angle)
{
    // The axis may have any length except zero. A zero axis stays zero, which leaves cos(angle) on
    // the diagonal instead of a rotation.
    Vector3f n = Vector3Normalize(axis);
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    double x = n.x, y = n.y, z = n.z;
    out = kIdentity;
    out.m[0] = float(t * x * x + c);
    out.m[1] = float(t * x * y + s * z);
    out.m[2] = float(t * x * z - s * y);
    out.m[4] = float(t * x * y - s * z);
    out.m[5] = float(t * y * y + c);
    out.m[6] = float(t * y * z + s * x);
    out.m[8] = float(t * x * z + s * y);
    out.m[9] = float(t * y * z - s * x);
    out.m[10] = float(t * z * z + c);
}

void MatrixScaling(Matrix4f& out, float sx, float sy, float sz)
{
    out = kIdentity;
    out.m[0] = sx;
    out.m[5] = sy;
    out.m[10] = sz;
}

namespace {

// The rotation block of a quaternion scaled by s2 (2 for a unit quaternion).
void RotationBlock(float block[9], const Quaternion& q, double s2)
{
    double xx = q.x * double(q.x) * s2, yy = q.y * double(q.y) * s2, zz = q.z * double(q.z) * s2;
    double xy = q.x * double(q.y) * s2, xz = q.x * double(q.z) * s2, yz = q.y * double(q.z) * s2;
    double wx = q.w * double(q.x) * s2, wy = q.w * double(q.y) * s2, wz = q.w * double(q.z) * s2;
    // For z = w = 0.7071 and s2 = 2, zz and wz are both 1, so the first row is (0, -1, 0). For the
    // same angle this is the transpose of MatrixRotationZ; MatrixToQuaternion reads the same
    // layout back.
    block[0] = float(1.0 - (yy + zz));
    block[1] = float(xy - wz);
    block[2] = float(xz + wy);
    block[3] = float(xy + wz);
    block[4] = float(1.0 - (xx + zz));
    block[5] = float(yz - wx);
    block[6] = float(xz - wy);
    block[7] = float(yz + wx);
    block[8] = float(1.0 - (xx + yy));
}

} // namespace

void MatrixFromRotationTranslation(Matrix4f& out, const Quaternion& q, const Vector3f& translation)
{
    float block[9];
    // The fixed factor 2 is right only for a unit quaternion; QuaternionToMatrix3 is the variant
    // that accepts other lengths.
    RotationBlock(block, q, 2.0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[4 * r + c] = block[3 * r + c];
        out.m[4 * r + 3] = 0.0f;
    }
    out.m[12] = translation.x;
    out.m[13] = translation.y;
    out.m[14] = translation.z;
    out.m[15] = 1.0f;
}

void QuaternionToMatrix3(Matrix3f& out, const Quaternion& q)
{
    double norm = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    // Dividing by the squared length cancels any scale in q. A zero quaternion gets factor 0,
    // which turns the block into the identity; ArcballDrag relies on this when there is no drag to
    // speak of.
    RotationBlock(out.m, q, norm > 0.0 ? 2.0 / norm : 0.0);
}

// Expects a pure rotation in the upper 3x3 block; translation is not read. Each branch takes a
// root for one component and divides by it, so the branch is picked to keep that divisor well away
// from zero.
Quaternion MatrixToQuaternion(const Matrix4f& mat)
{
    auto m = [&mat](int i, int j) { return double(mat.m[4 * i + j]); };
    Quaternion q = {0, 0, 0, 1};
    double trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0) {
        // s is four times w. The identity has trace 3, so s = 4 and w = 1.
        double s = 2.0 * std::sqrt(trace + 1.0);
        q.w = float(s / 4.0);
        q.x = float((m(2, 1) - m(1, 2)) / s);
        q.y = float((m(0, 2) - m(2, 0)) / s);
        q.z = float((m(1, 0) - m(0, 1)) / s);
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        // Half turns end up in these branches, where w is near 0. The diagonal (1, -1, -1) gives s
        // = 2 * sqrt(4) = 4, so x = 1 and w = 0.
        double s = 2.0 * std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        q.w = float((m(2, 1) - m(1, 2)) / s);
        q.x = float(s / 4.0);
        q.y = float((m(1, 0) + m(0, 1)) / s);
        q.z = float((m(2, 0) + m(0, 2)) / s);
    } else if (m(1, 1) > m(2, 2)) {
        double s = 2.0 * std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        q.w = float((m(0, 2) - m(2, 0)) / s);
        q.x = float((m(1, 0) + m(0, 1)) / s);
        q.y = float(s / 4.0);
        q.z = float((m(2, 1) + m(1, 2)) / s);
    } else {
        double s = 2.0 * std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        q.w = float((m(1, 0) - m(0, 1)) / s);
        q.x = float((m(2, 0) + m(0, 2)) / s);
        q.y = float((m(2, 1) + m(1, 2)) / s);
        q.z = float(s / 4.0);
    }
    return q;
}

// Gauss-Jordan elimination in doubles on the matrix with the identity appended. When the left half
// has become the identity, the right half is the inverse. out is written only on success and may
// be the same matrix as in.
bool MatrixInverse(Matrix4f& out, const Matrix4f& in)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in.m[4 * r + c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // The row with the largest entry in this column becomes the pivot row, which avoids
        // dividing by zero or by a needlessly small number.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Only an exact zero counts as singular, so a nearly singular matrix still succeeds, with
        // very large values.
        if (a[pivot][col] == 0.0)
            return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) {
                double t = a[col][c];
                a[col][c] = a[pivot][c];
                a[pivot][c] = t;
            }
        // The pivot is read out first, because the loop below overwrites it with 1 and would then
        // divide the rest of the row by 1.
        double p = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            // Saved for the same reason: the subtraction clears this entry while the rest of the
            // row still needs it.
            double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[4 * r + c] = float(a[r][c + 4]);
    return true;
}

// Right-handed: the camera looks down -z, and depth runs from 0 at zn to 1 at zf. With zn = 1 and
// zf = 101, elements 10 and 14 are -1.01, so z = -101 gives 102.01 - 1.01 = 101, divided by w =
// 101.
void MatrixPerspectiveFov(Matrix4f& out, float fovY, float aspect, float zn, float zf)
{
    double ys = 1.0 / std::tan(fovY * 0.5);
    std::memset(out.m, 0, sizeof(out.m));
    out.m[0] = float(ys / aspect);
    out.m[5] = float(ys);
    out.m[10] = float(double(zf) / (double(zn) - zf));
    out.m[11] = -1.0f;
    out.m[14] = float(double(zn) * zf / (double(zn) - zf));
}

// Maps x from -w/2..w/2 and y from -h/2..h/2 to -1..1, and z from -zn..-zf to 0..1. zn and zf must
// differ.
void MatrixOrtho(Matrix4f& out, float w, float h, float zn, float zf)
{
    std::memset(out.m, 0, sizeof(out.m));
    out.m[0] = 2.0f / w;
    out.m[5] = 2.0f / h;
    out.m[10] = 1.0f / (zn - zf);
    out.m[14] = zn / (zn - zf);
    out.m[15] = 1.0f;
}

void MatrixOrthoOffCenter(Matrix4f& out, float l, float r, float b, float t, float zn, float zf)
{
    std::memset(out.m, 0, sizeof(out.m));
    out.m[0] = 2.0f / (r - l);
    out.m[5] = 2.0f / (t - b);
    out.m[10] = 1.0f / (zn - zf);
    // Shifts the range so that l lands on -1 and r on 1. With l = 0 and r = 800, element 0 is
    // 0.0025 and this is -1, so x = 800 gives 2 - 1 = 1. Passing b larger than t makes y grow
    // downwards.
    out.m[12] = (l + r) / (l - r);
    out.m[13] = (t + b) / (b - t);
    out.m[14] = zn / (zn - zf);
    out.m[15] = 1.0f;
}

namespace {

// View matrix from its three axes (columns of the rotation part) and the eye.
void LookAtFromAxes(Matrix4f& out, const Vector3f& xa, const Vector3f& ya, const Vector3f& za, const Vector3f& eye)
{
    out.m[0] = xa.x;
    out.m[1] = ya.x;
    out.m[2] = za.x;
    out.m[3] = 0.0f;
    out.m[4] = xa.y;
    out.m[5] = ya.y;
    out.m[6] = za.y;
    out.m[7] = 0.0f;
    out.m[8] = xa.z;
    out.m[9] = ya.z;
    out.m[10] = za.z;
    out.m[11] = 0.0f;
    // The negated dot products move the eye to the origin of view space.
    out.m[12] = -Vector3Dot(xa, eye);
    out.m[13] = -Vector3Dot(ya, eye);
    out.m[14] = -Vector3Dot(za, eye);
    out.m[15] = 1.0f;
}

} // namespace

void MatrixLookAtLH(Matrix4f& out, const Vector3f& eye, const Vector3f& at, const Vector3f& up)
{
    // z points from the eye to the target. The eye must differ from the target, and up must not be
    // parallel to the view direction, or the cross product is zero and the axes collapse.
    Vector3f za = Vector3Normalize(Vector3Subtract(at, eye));
    Vector3f xa = Vector3Normalize(Vector3Cross(up, za));
    Vector3f ya = Vector3Cross(za, xa);
    LookAtFromAxes(out, xa, ya, za, eye);
}

void MatrixLookAtRH(Matrix4f& out, const Vector3f& eye, const Vector3f& at, const Vector3f& up)
{
    // z points from the target back to the eye, so visible points have negative z, as
    // MatrixPerspectiveFov expects. The conditions of MatrixLookAtLH on eye, at and up apply here
    // too.
    Vector3f za = Vector3Normalize(Vector3Subtract(eye, at));
    Vector3f xa = Vector3Normalize(Vector3Cross(up, za));
    Vector3f ya = Vector3Cross(za, xa);
    LookAtFromAxes(out, xa, ya, za, eye);
}

// Adds the translation but does not divide by a fourth component, so it suits affine matrices;
// projections go through TransformPoint4.
Vector3f Vector3TransformCoord(const Vector3f& p, const Matrix4f& m)
{
    return Vector3f{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                    p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                    p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

Vector3f Vector3TransformNormal3x3(const Vector3f& v, const Matrix3f& m)
{
    return Vector3f{v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
                    v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]};
}

namespace {

// (x, y, z, 1) * M with the fourth component.
void TransformPoint4(const Vector3f& p, const Matrix4f& m, double out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = double(p.x) * m.m[c] + double(p.y) * m.m[4 + c] + double(p.z) * m.m[8 + c] + m.m[12 + c];
}

void WorldViewProjection(Matrix4f& out, const Matrix4f& projection, const Matrix4f& view, const Matrix4f& world)
{
    Matrix4f worldView;
    // The parameters run projection, view, world, but the products run the other way, because a
    // row vector meets the world matrix first.
    MatrixMultiply4x4(worldView, world, view);
    MatrixMultiply4x4(out, worldView, projection);
}

} // namespace

Vector3f Vec3Project(const Vector3f& point, const Viewport& viewport, const Matrix4f& projection,
                     const Matrix4f& view, const Matrix4f& world)
{
    Matrix4f m;
    WorldViewProjection(m, projection, view, world);
    double v[4];
    TransformPoint4(point, m, v);
    double nx = 0.0, ny = 0.0, nz = 0.0;
    // A point in the camera plane has no projection. It keeps zeros and comes out at the viewport
    // centre with depth MinZ.
    if (v[3] != 0.0) {
        nx = v[0] / v[3];
        ny = v[1] / v[3];
        nz = v[2] / v[3];
    }
    // In an 800 by 600 viewport at the origin, nx = 0 gives x = 400 and ny = 1 gives y = 0: y is
    // flipped because screen rows grow downwards.
    return Vector3f{float((nx + 1.0) * viewport.Width * 0.5 + viewport.X),
                    float((1.0 - ny) * viewport.Height * 0.5 + viewport.Y),
                    float(viewport.MinZ + nz * (double(viewport.MaxZ) - viewport.MinZ))};
}

Vector3f Vec3Unproject(const Vector3f& screen, const Viewport& viewport, const Matrix4f& projection,
                       const Matrix4f& view, const Matrix4f& world)
{
    Matrix4f m, inverse;
    WorldViewProjection(m, projection, view, world);
    // A singular matrix gives the origin, which the caller cannot tell from a real result at the
    // origin.
    if (!MatrixInverse(inverse, m))
        return Vector3f{0, 0, 0};
    // Undoes the viewport mapping of Vec3Project: x = 400 of 800 gives 0, y = 0 gives 1. Width and
    // Height must not be zero, and MinZ must differ from MaxZ.
    Vector3f n = {float(2.0 * (double(screen.x) - viewport.X) / viewport.Width - 1.0),
                  float(1.0 - 2.0 * (double(screen.y) - viewport.Y) / viewport.Height),
                  float((double(screen.z) - viewport.MinZ) / (double(viewport.MaxZ) - viewport.MinZ))};
    double v[4];
    TransformPoint4(n, inverse, v);
    if (v[3] == 0.0)
        return Vector3f{0, 0, 0};
    // The inverse of a projection does not leave the fourth component at 1, so this division is
    // needed to get back to world coordinates.
    return Vector3f{float(v[0] / v[3]), float(v[1] / v[3]), float(v[2] / v[3])};
}

// ---- Scalars and the rest ----

float LerpClamped(float t, float a, float b)
{
    if (t >= 1.0f)
        return b;
    if (t <= 0.0f)
        return a;
    return a + (b - a) * t;
}

float PowInt(float x, int n)
{
    // The magnitude in unsigned arithmetic so that INT_MIN has one too.
    unsigned int e = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
    // Squares the base once per bit of e and multiplies in those whose bit is set. n = 5 is binary
    // 101, so the result is x times x to the 4th. n = 0 gives 1 for any x.
    double base = x, result = 1.0;
    while (e) {
        if (e & 1u)
            result *= base;
        base *= base;
        e >>= 1;
    }
    return float(n < 0 ? 1.0 / result : result);
}

float Atan2f(float y, float x) { return float(std::atan2(double(y), double(x))); }

int RandomInt(int lower, int upper)
{
    // Equal bounds return without drawing, so the random sequence does not advance.
    if (lower == upper)
        return lower;
    // The count of values, both bounds included, computed in 64 bits because upper - lower + 1 can
    // overflow an int.
    float n = float(static_cast<long long>(upper) - lower + 1);
    float r = float(crt::rand());
    // n is 0 only for upper = lower - 1: the divisor is infinite and every draw gives lower.
    if (n == 0.0f)
        return lower;
    // For 1 to 6, n is 6 and the divisor about 5462.17. A draw of 32767 gives 5.9989, which
    // becomes 6 after adding 1 and truncating; a draw of 0 gives 1.
    float divisor = float(32767.0 / n + 1.0);
    return TruncToInt(r / divisor + float(lower));
}

// The upper bound comes first, the reverse of RandomInt.
float RandomFloat(float upper, float lower)
{
    if (upper == lower)
        return upper;
    float r = float(crt::rand());
    float n = upper - lower + 1.0f;
    // n is 0 when upper is lower - 1; returning here avoids the division by zero below.
    if (n == 0.0f)
        return lower;
    return r / (32767.0f / n + 1.0f) + lower;
}

float RandomFloat1000() { return RandomFloat(1000.0f, 0.0f) / 1000.0f; }

void ColorSet(Color& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { c = Color{r, g, b, a}; }
void ColorSetRGB(Color& c, uint8_t r, uint8_t g, uint8_t b) { c = Color{r, g, b, 255}; }

namespace {

uint8_t LerpChannel(uint8_t a, uint8_t b, float t)
{
    // The difference is taken in int so that it can be negative. t is not clamped: from 0 to 200
    // with t = 2 the value is 400, which the mask turns into 144.
    float v = float(int(b) - int(a)) * t + float(a);
    // Kept in 8 bits: -1 becomes 255.
    return static_cast<uint8_t>(static_cast<unsigned int>(TruncToInt(v)) & 0xFFu);
}

} // namespace

Color ColorLerp(const Color& a, const Color& b, float t)
{
    return Color{LerpChannel(a.r, b.r, t), LerpChannel(a.g, b.g, t), LerpChannel(a.b, b.b, t),
                 LerpChannel(a.a, b.a, t)};
}

// Unpacks first so that each channel blends by itself; blending the packed numbers would carry
// from one channel into the next.
uint32_t ColorLerp(uint32_t a, uint32_t b, float t) { return ColorToArgb(ColorLerp(ColorFromArgb(a), ColorFromArgb(b), t)); }

uint32_t ColorToArgb(const Color& c)
{
    // Alpha goes in the top byte and blue in the lowest: r = 255, g = 128, b = 0, a = 255 gives
    // 0xFFFF8000.
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

Color ColorFromArgb(uint32_t argb)
{
    return Color{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

void ArcballSetBounds(Arcball& ball, float width, float height)
{
    ball.click = Vector3f{0, 0, 0};
    ball.drag = Vector3f{0, 0, 0};
    // Scales a pixel position to 0..2, which ArcballMapToSphere shifts to -1..1. A width of 801
    // gives 1/400, so pixel 800 maps to 2 and then to 1. Neither size may be 1.
    ball.widthFactor = 1.0f / ((width - 1.0f) * 0.5f);
    ball.heightFactor = 1.0f / ((height - 1.0f) * 0.5f);
    ball.clickTime = 0;
    ball.lastLengthSq = 0.0f;
}

Vector3f ArcballMapToSphere(Arcball& ball, const Vector2f& point)
{
    float tx = point.x * ball.widthFactor - 1.0f;
    // Screen y grows downwards and ball y upwards, hence the reversed sign.
    float ty = 1.0f - point.y * ball.heightFactor;
    float l = tx * tx + ty * ty;
    ball.lastLengthSq = l;
    // A point outside the ball is pulled to its rim with z = 0. Inside, z completes a unit vector:
    // (0.6, 0) gets z = 0.8. Both cases return unit length, which ArcballDrag needs.
    if (l > 1.0f) {
        float norm = 1.0f / std::sqrt(l);
        return Vector3f{tx * norm, ty * norm, 0.0f};
    }
    return Vector3f{tx, ty, std::sqrt(1.0f - l)};
}

// Sets the start point and time that ArcballDrag, ArcballDragDistance and ArcballTimeElapsed
// measure from, so it must come before them in each gesture.
void ArcballClick(Arcball& ball, const Vector2f& point)
{
    ball.click = ArcballMapToSphere(ball, point);
    ball.clickTime = Timer::instance().elapsedMs();
}

void ArcballDrag(Arcball& ball, const Vector2f& point, Quaternion* rotation)
{
    ball.drag = ArcballMapToSphere(ball, point);
    // Without a rotation to fill, the call still updates the drag point, which ArcballDragDistance
    // reads.
    if (!rotation)
        return;
    Vector3f p = Vector3Cross(ball.click, ball.drag);
    // Cross and dot product of two unit vectors hold the sine and cosine of the arc between them.
    // A quaternion holds those of half its angle, so the rotation turns by twice the arc.
    if (Vector3Length(p) > kFloatEpsilon)
        *rotation = Quaternion{p.x, p.y, p.z, Vector3Dot(ball.click, ball.drag)};
    else
        *rotation = Quaternion{0, 0, 0, 0};
}

float ArcballTimeElapsed(const Arcball& ball)
{
    // Unsigned 32-bit subtraction keeps the difference right even when the millisecond count has
    // wrapped since the click.
    uint32_t elapsed = Timer::instance().elapsedMs() - ball.clickTime;
    return float(elapsed);
}

float ArcballDragDistance(const Arcball& ball)
{
    // Measured in ball coordinates, not pixels, and without z, so the result is at most about 2,
    // from rim to opposite rim.
    return Vector2Distance(Vector2f{ball.click.x, ball.click.y}, Vector2f{ball.drag.x, ball.drag.y});
}

bool SegmentIntersect2D(const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, const Vector2f& p4,
                        Vector2f* out)
{
    float denom = (p2.x - p1.x) * (p4.y - p3.y) - (p4.x - p3.x) * (p2.y - p1.y);
    // Parallel segments give a denominator near zero. Segments on the same line fall in here too,
    // so they report no intersection even when they overlap.
    if (std::fabs(denom) < 0.000001f)
        return false;
    float ua = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / denom;
    float ub = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / denom;
    // ua and ub are the fractions along each segment, and touching at an end point counts.
    // (0,0)-(10,0) against (5,-5)-(5,5) has denom 100, both fractions 0.5 and the point (5,0). On
    // failure out is left untouched.
    if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f)
        return false;
    if (out)
        *out = Vector2f{p1.x + ua * (p2.x - p1.x), p1.y + ua * (p2.y - p1.y)};
    return true;
}

bool CirclesOverlap(const Vector2f& c1, const Vector2f& c2, float r1, float r2)
{
    // A radius below 1 never overlaps anything, even at the same centre. Circles that just touch
    // do count.
    if (r1 < 1.0f || r2 < 1.0f)
        return false;
    return Vector2Distance(c1, c2) <= r1 + r2;
}

Vector2f BezierCubic2D(const Vector2f& p0, const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, float t)
{
    float u = 1.0f - t;
    // The weights run backwards from the usual order: t = 0 gives p3 and t = 1 gives p0. They sum
    // to 1 for any t.
    float k0 = t * t * t, k1 = 3.0f * t * t * u, k2 = 3.0f * t * u * u, k3 = u * u * u;
    return Vector2f{p0.x * k0 + p1.x * k1 + p2.x * k2 + p3.x * k3, p0.y * k0 + p1.y * k1 + p2.y * k2 + p3.y * k3};
}

// Spreads kSize samples evenly over one full turn, entry i at i * 2 pi / kSize; index() uses the
// same spacing.
SinCosTables::SinCosTables()
{
    for (int i = 0; i < kSize; ++i) {
        double angle = i * (2.0 * 3.14159265358979323846) / kSize;
        cosTable[i] = float(std::cos(angle));
        sinTable[i] = float(std::sin(angle));
    }
}

int SinCosTables::index(float angle)
{
    double steps = std::trunc(double(angle) * (kSize / (2.0 * 3.14159265358979323846)));
    // An infinite or NaN angle has no entry and falls back to the first one.
    if (!std::isfinite(steps))
        return 0;
    // Reduced while still a double, since the step count of a large angle may not fit an int. fmod
    // keeps the sign, so step -1 becomes kSize - 1 below.
    steps = std::fmod(steps, double(kSize));
    if (steps < 0.0)
        steps += kSize;
    return static_cast<int>(steps);
}

// Accepts 100, 105, 110 and so on up to 195.
bool IsBuildingUid(int32_t uid) { return uid >= 100 && uid <= 199 && uid % 5 == 0; }

} // namespace kel
