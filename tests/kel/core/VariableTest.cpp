// Variable: numeric conversions, silent and logged mismatches, deep copies.
#include "LogCapture.h"
#include "core/Variable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

using kel::Variable;
using testing_support::LogCapture;

// The argument's C++ type (float, int32_t, unsigned or bool) picks the kind that is stored, and
// the stored kind decides how a getter converts. That is why the integer literals are cast or
// carry a suffix.
TEST(VariableTest, NumericKindsConvert)
{
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(Variable(2.9f).getInt(), 2);
    EXPECT_EQ(Variable(-2.9f).getInt(), -2);
    // An unsigned value keeps its 32 bits when read as int, so 0xFFFFFFFF comes out as -1 and is
    // not clamped to INT_MAX.
    EXPECT_EQ(Variable(4294967295u).getInt(), -1);
    EXPECT_EQ(Variable(int32_t(-7)).getFloat(), -7.0f);
    EXPECT_EQ(Variable(1.25f).getFloat(), 1.25f);
    EXPECT_EQ(Variable(4000000000u).getUInt(), 4000000000u);
    // Exactly -2^31 still fits, so this INT_MIN is a true conversion. The next test gets the same
    // number for values that do not fit, and a caller cannot tell the two apart.
    EXPECT_EQ(Variable(-2147483648.0f).getInt(), INT_MIN);
    EXPECT_TRUE(Variable(true).getBool());
    EXPECT_FALSE(Variable(false).getBool());
    EXPECT_TRUE(Variable(0.5f).getBool());
    EXPECT_FALSE(Variable(0.0f).getBool());
    EXPECT_TRUE(Variable(int32_t(-3)).getBool());
    EXPECT_FALSE(Variable(int32_t(0)).getBool());
}

TEST(VariableTest, FloatsOutsideTheIntRangeGiveIntMin)
{
    LogCapture cap;
    // 2147483648 is 2^31, the first float too large for an int. Floats just past that size are 256
    // apart, so -2147483904 is the first one too small. A plain C++ cast of these values is
    // undefined behaviour, so the result needs a rule of its own.
    for (float f : {std::nanf(""), 2147483648.0f, -2147483904.0f, 3e9f, -1e30f, INFINITY})
        EXPECT_EQ(Variable(f).getInt(), INT_MIN) << f;
    // 2^31 - 128 is the largest float below 2^31 and still converts exactly.
    EXPECT_EQ(Variable(2147483520.0f).getInt(), 2147483520);
    EXPECT_EQ(cap.count("<li"), 0);
}

TEST(VariableTest, StringsAnswerNumbersSilently)
{
    LogCapture cap;
    // Digits in a string are not parsed: "12" reads as 0, and nothing is logged.
    Variable s("12"), w(u"34");
    EXPECT_EQ(s.getInt(), 0);
    EXPECT_EQ(s.getFloat(), 0.0f);
    EXPECT_FALSE(s.getBool());
    EXPECT_EQ(w.getInt(), 0);
    EXPECT_EQ(w.getFloat(), 0.0f);
    // Going from three components to two drops z silently; the opposite direction is an error in
    // the next test.
    kel::Vector2f xy = Variable(kel::Vector3f{1, 2, 3}).getVector2f();
    EXPECT_EQ(xy.x, 1.0f);
    EXPECT_EQ(xy.y, 2.0f);
    EXPECT_EQ(cap.text(), "");
}

TEST(VariableTest, MismatchesAreLoggedWithTheTypeCode)
{
    struct Case {
        Variable value;
        // Calls one getter and tells whether it gave its default: w = 1 in the quaternion row, and
        // zero, false or empty in the others.
        std::function<bool(const Variable&)> getterGivesDefault;
        const char* message;
    } cases[] = {
        {Variable(u"x"), [](const Variable& v) { return !v.getBool(); },
         "Variable::getBool() Can not convert variable of type '6' to bool.\n"},
        {Variable(5u), [](const Variable& v) { return !v.getBool(); },
         "Variable::getBool() Can not convert variable of type '3' to bool.\n"},
        {Variable(int32_t(5)), [](const Variable& v) { return v.getUInt() == 0; },
         "Variable::getUInt() Can not convert variable of type '2' to unsigned int.\n"},
        {Variable(5u), [](const Variable& v) { return v.getFloat() == 0.0f; },
         "Variable::getFloat() Can not convert variable of type '3' to float.\n"},
        {Variable(true), [](const Variable& v) { return v.getInt() == 0; },
         "Variable::getInt() Can not convert variable of type '4' to int.\n"},
        {Variable(1.0f), [](const Variable& v) { return v.getString().empty(); },
         "Variable::getString() Can not convert variable of type '1' to string.\n"},
        {Variable("a"), [](const Variable& v) { return v.getWString().empty(); },
         "Variable::getWString() Can not convert variable of type '5' to wide string.\n"},
        {Variable(kel::Vector2f{1, 2}), [](const Variable& v) { return v.getRect().right == 0.0f; },
         "Variable::getRect() Can not convert variable of type '8' to rect.\n"},
        {Variable(kel::Rect{1, 2, 3, 4}), [](const Variable& v) { return v.getVector2f().x == 0.0f; },
         "Variable::getVector2f() Can not convert variable of type '7' to Vector2f.\n"},
        {Variable(kel::Vector2f{1, 2}), [](const Variable& v) { return v.getVector3f().x == 0.0f; },
         "Variable::getVector3f() Can not convert variable of type '8' to Vector3f.\n"},
        {Variable(kel::Vector3f{1, 2, 3}), [](const Variable& v) { return v.getQuaternion().w == 1.0f; },
         "Variable::getQuaternion() Can not convert variable of type '9' to Quaternion.\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so the single entry expected below can only come from that
        // row's getter.
        LogCapture cap;
        EXPECT_TRUE(c.getterGivesDefault(c.value)) << c.message;
        auto entries = cap.entries();
        ASSERT_EQ(entries.size(), 1u) << c.message;
        EXPECT_EQ(entries[0].level, "error");
        EXPECT_EQ(entries[0].message, c.message);
    }
}

TEST(VariableTest, ClearedVariableReportsTypeZeroFromEveryGetter)
{
    Variable v("text");
    v.clear();
    EXPECT_EQ(v.type(), Variable::TYPE_NONE);
    // Starts after clear(), so the two counts of 10 stand for one error from each of the ten
    // getters below.
    LogCapture cap;
    v.getFloat();
    v.getInt();
    v.getUInt();
    v.getBool();
    // Kept by reference, so the last checks read the very strings the failed getters handed out.
    const std::string& s = v.getString();
    const WString& w = v.getWString();
    v.getRect();
    v.getVector2f();
    v.getVector3f();
    v.getQuaternion();
    EXPECT_EQ(cap.count("of type '0'"), 10);
    EXPECT_EQ(cap.count("<li class=\"error\">"), 10);
    // The empty strings handed out after an error stay valid.
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(w.empty());
}

TEST(VariableTest, CopiesAreDeep)
{
    Variable original("farm");
    Variable copy(original);
    copy = Variable("barn");
    EXPECT_EQ(original.getString(), "farm");
    EXPECT_EQ(copy.getString(), "barn");

    Variable wide(u"feld");
    Variable assigned(int32_t(3));
    assigned = wide;
    // Overwriting the source drops its string; had the assignment shared it, the copy would not
    // still read "feld".
    wide = Variable(1.0f);
    EXPECT_EQ(assigned.type(), Variable::TYPE_WSTRING);
    EXPECT_EQ(assigned.getWString(), u"feld");

    Variable& self = assigned;
    // An assignment that dropped its own string before copying would lose "feld" here.
    assigned = self;
    EXPECT_EQ(assigned.getWString(), u"feld");

    Variable moved(std::move(assigned));
    EXPECT_EQ(moved.getWString(), u"feld");
    // A moved-from variable ends in the same state as a cleared one.
    EXPECT_EQ(assigned.type(), Variable::TYPE_NONE);

    kel::Quaternion q = Variable(kel::Quaternion{1, 2, 3, 4}).getQuaternion();
    EXPECT_EQ(q.z, 3.0f);
    kel::Rect r = Variable(kel::Rect{1, 2, 3, 4}).getRect();
    EXPECT_EQ(r.bottom, 4.0f);
}

} // namespace
