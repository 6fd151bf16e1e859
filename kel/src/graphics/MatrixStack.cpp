// The world-matrix stack: push, pop and the premultiplying transforms.
#include "graphics/MatrixStack.h"

#include <cstring>

namespace kel {

namespace {

// Builds each transform as its own matrix and multiplies it in front of the current top.
// Translation, scaling, rotation and raw float matrices all end in premultiply, which takes its
// target from top. As top makes an identity entry when there is none, transforms and loads need no
// earlier push.
Matrix4f Identity()
{
    Matrix4f m;
    MatrixIdentity4x4(m);
    return m;
}

Matrix4f FromFloats(const float values[16])
{
    Matrix4f m;
    std::memcpy(m.m, values, sizeof m.m);
    return m;
}

} // namespace

void MatrixStack::push()
{
    // On an empty stack this leaves one entry, not two, so the matching pop empties it again.
    const Matrix4f next = entries_.empty() ? Identity() : entries_.back();
    entries_.push_back(next);
}

bool MatrixStack::pop()
{
    if (entries_.empty())
        return false;
    entries_.pop_back();
    return true;
}

Matrix4f& MatrixStack::top()
{
    if (entries_.empty())
        entries_.push_back(Identity());
    return entries_.back();
}

bool MatrixStack::loadIdentity()
{
    top() = Identity();
    return true;
}

bool MatrixStack::loadMatrix(const float m[16])
{
    top() = FromFloats(m);
    return true;
}

void MatrixStack::premultiply(const Matrix4f& m)
{
    Matrix4f& current = top();
    // The result overwrites the right operand, so the multiplication has to tolerate that overlap.
    MatrixMultiply4x4(current, m, current);
}

void MatrixStack::multiply(const float m[16]) { premultiply(FromFloats(m)); }

bool MatrixStack::translate(float x, float y, float z)
{
    Matrix4f t = Identity();
    // After scale(2, 2, 2), translate(1, 0, 0) leaves 2 in element 12 of the top.
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    premultiply(t);
    return true;
}

bool MatrixStack::scale(float x, float y, float z)
{
    Matrix4f s;
    MatrixScaling(s, x, y, z);
    premultiply(s);
    return true;
}

bool MatrixStack::rotate(const Vector3f& axis, float radians)
{
    Matrix4f r;
    MatrixRotationAxis(r, axis, radians);
    premultiply(r);
    return true;
}

} // namespace kel
