// Variable: construction, deep copies and the getters with their log entries.
#include "core/Variable.h"

#include <climits>
#include <utility>

#include "core/Log.h"

namespace kel {

namespace {

// What a failed string getter hands out; it lives as long as the program.
const std::string& EmptyString()
{
    // Built on first use, so even a getter called during static initialisation gets a constructed
    // string to refer to.
    static const std::string empty;
    return empty;
}

const WString& EmptyWString()
{
    static const WString empty;
    return empty;
}

} // namespace

// Each constructor sets the tag together with the one payload that belongs to it. The getters
// trust the tag to choose which union member to read, so the two must change together.
Variable::Variable(float value) : type_(TYPE_FLOAT) { value_.f = value; }
Variable::Variable(int32_t value) : type_(TYPE_INT) { value_.i = value; }
Variable::Variable(uint32_t value) : type_(TYPE_UINT) { value_.u = value; }
Variable::Variable(bool value) : type_(TYPE_BOOL) { value_.b = value; }
Variable::Variable(const std::string& value) : type_(TYPE_STRING), string_(value) {}
// A null pointer becomes an empty text that still has the string type, not a variable of type
// none.
Variable::Variable(const char* value) : type_(TYPE_STRING), string_(value ? value : "") {}
Variable::Variable(const WString& value) : type_(TYPE_WSTRING), wstring_(value) {}
Variable::Variable(const char16_t* value) : type_(TYPE_WSTRING), wstring_(value ? value : u"") {}
Variable::Variable(const Rect& value) : type_(TYPE_RECT) { value_.rect = value; }
Variable::Variable(const Vector2f& value) : type_(TYPE_VECTOR2F) { value_.v2 = value; }
Variable::Variable(const Vector3f& value) : type_(TYPE_VECTOR3F) { value_.v3 = value; }
Variable::Variable(const Quaternion& value) : type_(TYPE_QUATERNION) { value_.q = value; }

Variable::Variable(const Variable& other) { copyFrom(other); }

// The union holds plain values and is copied whole, whatever the type; only the two strings have
// storage to take over.
Variable::Variable(Variable&& other) noexcept
    : type_(other.type_), value_(other.value_), string_(std::move(other.string_)),
      wstring_(std::move(other.wstring_))
{
    // A moved-from string has unspecified content, so the source is reset to type none with empty
    // strings.
    other.clear();
}

Variable& Variable::operator=(const Variable& other)
{
    // Self-assignment must be skipped, because clear would destroy the value before it could be
    // copied.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

Variable& Variable::operator=(Variable&& other) noexcept
{
    if (this != &other) {
        clear();
        type_ = other.type_;
        value_ = other.value_;
        string_ = std::move(other.string_);
        wstring_ = std::move(other.wstring_);
        other.clear();
    }
    return *this;
}

// Copies every payload without looking at the type, so a new union member needs no change here.
// The strings are deep copies; the two variables share nothing afterwards.
void Variable::copyFrom(const Variable& other)
{
    type_ = other.type_;
    value_ = other.value_;
    string_ = other.string_;
    wstring_ = other.wstring_;
}

void Variable::clear()
{
    // Swapping with a temporary gives the memory back, whereas std::string::clear may keep the
    // capacity. The union keeps its old bytes, which no getter reads once the type is none.
    std::string().swap(string_);
    WString().swap(wstring_);
    type_ = TYPE_NONE;
}

float Variable::getFloat() const
{
    switch (type_) {
    case TYPE_FLOAT:
        return value_.f;
    case TYPE_INT:
        // A float holds 24 significant bits, so larger integers may round: 16777217 becomes
        // 16777216.
        return static_cast<float>(value_.i);
    // Texts are not parsed here; both kinds give zero without a log entry, unlike the types in the
    // default case.
    case TYPE_STRING:
    case TYPE_WSTRING:
        return 0.0f;
    default:
        Log::instance().error("Variable::getFloat() Can not convert variable of type '%d' to float.\n", type_);
        return 0.0f;
    }
}

int32_t Variable::getInt() const
{
    switch (type_) {
    case TYPE_INT:
        return value_.i;
    case TYPE_UINT:
        // Values above INT_MAX wrap to negative on two's complement: 4294967295 becomes -1.
        return static_cast<int32_t>(value_.u);
    case TYPE_FLOAT:
        // 2^31 itself is out of range; NaN fails both comparisons.
        if (!(value_.f >= -2147483648.0f && value_.f < 2147483648.0f))
            return INT_MIN;
        return static_cast<int32_t>(value_.f);
    case TYPE_STRING:
    case TYPE_WSTRING:
        return 0;
    default:
        Log::instance().error("Variable::getInt() Can not convert variable of type '%d' to int.\n", type_);
        return 0;
    }
}

uint32_t Variable::getUInt() const
{
    // Only the exact type is accepted: even an int variable holding 5 is logged and gives 0.
    if (type_ == TYPE_UINT)
        return value_.u;
    Log::instance().error("Variable::getUInt() Can not convert variable of type '%d' to unsigned int.\n", type_);
    return 0;
}

bool Variable::getBool() const
{
    switch (type_) {
    case TYPE_BOOL:
        return value_.b;
    case TYPE_FLOAT:
        // Negative zero counts as false, NaN as true, since NaN compares unequal to everything.
        return value_.f != 0.0f;
    case TYPE_INT:
        return value_.i != 0;
    case TYPE_STRING:
        return false;
    default:
        Log::instance().error("Variable::getBool() Can not convert variable of type '%d' to bool.\n", type_);
        return false;
    }
}

const std::string& Variable::getString() const
{
    // The reference points into this variable, so it holds only until the variable is assigned,
    // cleared or destroyed. Copy the text if it must outlive that.
    if (type_ == TYPE_STRING)
        return string_;
    Log::instance().error("Variable::getString() Can not convert variable of type '%d' to string.\n", type_);
    return EmptyString();
}

const WString& Variable::getWString() const
{
    // The same lifetime applies as for getString. There is no conversion between narrow and wide
    // text; the other kind is logged and gives the empty string.
    if (type_ == TYPE_WSTRING)
        return wstring_;
    Log::instance().error("Variable::getWString() Can not convert variable of type '%d' to wide string.\n", type_);
    return EmptyWString();
}

Rect Variable::getRect() const
{
    if (type_ == TYPE_RECT)
        return value_.rect;
    Log::instance().error("Variable::getRect() Can not convert variable of type '%d' to rect.\n", type_);
    return Rect{0, 0, 0, 0};
}

Vector2f Variable::getVector2f() const
{
    if (type_ == TYPE_VECTOR2F)
        return value_.v2;
    if (type_ == TYPE_VECTOR3F)
        return Vector2f{value_.v3.x, value_.v3.y};
    Log::instance().error("Variable::getVector2f() Can not convert variable of type '%d' to Vector2f.\n", type_);
    return Vector2f{0, 0};
}

Vector3f Variable::getVector3f() const
{
    if (type_ == TYPE_VECTOR3F)
        return value_.v3;
    Log::instance().error("Variable::getVector3f() Can not convert variable of type '%d' to Vector3f.\n", type_);
    return Vector3f{0, 0, 0};
}

Quaternion Variable::getQuaternion() const
{
    if (type_ == TYPE_QUATERNION)
        return value_.q;
    Log::instance().error("Variable::getQuaternion() Can not convert variable of type '%d' to Quaternion.\n", type_);
    // With w at 1 this is the identity rotation; four zeros would not describe a rotation at all.
    return Quaternion{0, 0, 0, 1};
}

} // namespace kel
