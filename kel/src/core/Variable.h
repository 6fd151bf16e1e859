// Variable: the engine's tagged value of one of ten kinds, with converting, logging getters.
#pragma once

#include <cstdint>
#include <string>

#include "core/Math.h"
#include "win32/crt.h"

namespace kel {

class Variable {
public:
    enum Type : int32_t {
        TYPE_NONE = 0,
        TYPE_FLOAT = 1,
        TYPE_INT = 2,
        TYPE_UINT = 3,
        TYPE_BOOL = 4,
        TYPE_STRING = 5,
        TYPE_WSTRING = 6,
        TYPE_RECT = 7,
        TYPE_VECTOR2F = 8,
        TYPE_VECTOR3F = 9,
        TYPE_QUATERNION = 10,
    };

    Variable() = default;
    Variable(float value);
    Variable(int32_t value);
    Variable(uint32_t value);
    Variable(bool value);
    Variable(const std::string& value);
    Variable(const char* value); // a string, not a bool
    Variable(const WString& value);
    Variable(const char16_t* value);
    Variable(const Rect& value);
    Variable(const Vector2f& value);
    Variable(const Vector3f& value);
    Variable(const Quaternion& value);

    Variable(const Variable& other);
    Variable(Variable&& other) noexcept;
    Variable& operator=(const Variable& other);
    Variable& operator=(Variable&& other) noexcept;
    ~Variable() { clear(); }

    // Releases a string payload; the type becomes none.
    void clear();

    int32_t type() const { return type_; }

    // Numbers convert among float, int and unsigned as each getter allows; other mismatches are
    // logged and give zero, false, an empty string or a zero (identity) value.
    float getFloat() const;
    // A float is truncated toward zero; NaN or out of range gives INT_MIN.
    int32_t getInt() const;
    uint32_t getUInt() const;
    bool getBool() const;
    const std::string& getString() const;
    const WString& getWString() const;
    Rect getRect() const;
    // A Vector3f variable answers with its x and y.
    Vector2f getVector2f() const;
    Vector3f getVector3f() const;
    Quaternion getQuaternion() const;

private:
    void copyFrom(const Variable& other);

    int32_t type_ = TYPE_NONE;
    union {
        float f;
        int32_t i;
        uint32_t u;
        bool b;
        Rect rect;
        Vector2f v2;
        Vector3f v3;
        Quaternion q;
    } value_ = {};
    // Only the string kinds keep text here; both stay empty otherwise.
    std::string string_;
    WString wstring_;
};

} // namespace kel
