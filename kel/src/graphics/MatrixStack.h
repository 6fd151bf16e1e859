// The renderer's stack of world matrices; every operation works in the local frame of the top.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Math.h"

namespace kel {

class MatrixStack {
public:
    MatrixStack() = default;

    // A copy of the top, or the identity on an empty stack.
    void push();
    // False, with nothing changed, on an empty stack.
    bool pop();
    bool loadIdentity();
    bool loadMatrix(const float m[16]);
    // top := m × top, so m applies before the previous transform.
    void multiply(const float m[16]);
    bool translate(float x, float y, float z);
    bool scale(float x, float y, float z);
    bool rotate(const Vector3f& axis, float radians);
    // An identity entry is pushed first when the stack is empty.
    Matrix4f& top();

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

private:
    void premultiply(const Matrix4f& m);

    // Entries in place; popping keeps the capacity, so a frame's pushes allocate nothing once the stack was deep.
    std::vector<Matrix4f> entries_;
};

} // namespace kel
