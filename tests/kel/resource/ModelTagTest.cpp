// Tag records in their three encodings, and the half-float conversion of the compact encodings.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/ModelRead.h"

using namespace model_test;
using kel::MOTag;
using testing_support::LogCapture;

namespace {

// Feeds single tags to the XML, binary and compact readers and checks the values, the defaults and
// the refusal of incomplete input. The XML cases parse a string and hand its root element to the
// tag, with a file name for the messages. The binary cases build the bytes field by field, read
// them whole, then read shortened copies that must fail. The last test checks the 16-bit float
// conversion on its own, at the edges of its range.
bool ReadXmlTag(const char* xml, MOTag& tag)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    return tag.fromXMLElement(doc.RootElement(), "tag.mox");
}

// Writes what follows the name in a binary tag: position (1, 2, 3), rotation (0, 0, 0, 1), scale
// (1, 1, 1), then two single bytes and the visibility. That makes 40 + 2 + 4 = 46 bytes; the
// caller puts the name and its length in front.
std::string TagValues(float visibility, uint8_t parent, uint8_t enabled)
{
    std::string bytes;
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
        bytes += F32(f);
    return bytes + U8(parent) + U8(enabled) + F32(visibility);
}

} // namespace

TEST(ModelTagTest, XmlTagReadsEveryAttributeAndDefaultsVisibility)
{
    MOTag tag;
    ASSERT_TRUE(ReadXmlTag("<tag name=\"t\" position=\"(1;2;3)\" rotation=\"(0;0;0.5;-1)\" scale=\"(1;1;1)\" "
                           "parent_bone=\"3\" enabled=\"true\"/>",
                           tag));
    EXPECT_EQ(tag.name, "t");
    EXPECT_EQ(tag.position.z, 3.0f);
    EXPECT_EQ(tag.rotation.z, 0.5f);
    // The fourth rotation number is kept as written, sign included, although these four do not
    // form a unit quaternion.
    EXPECT_EQ(tag.rotation.w, -1.0f);
    EXPECT_EQ(tag.parentBone, 3);
    EXPECT_TRUE(tag.enabled);
    // The element has no visibility attribute, and its absence means fully visible instead of a
    // failure.
    EXPECT_EQ(tag.visibility, 1.0f);
    EXPECT_TRUE(tag.matrixDirty);

    // The second tag covers the other spellings: enabled given as a digit and visibility stated.
    MOTag half;
    ASSERT_TRUE(ReadXmlTag("<tag name=\"t\" position=\"(1;2;3)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\" "
                           "parent_bone=\"255\" enabled=\"0\" visibility=\"0.5\"/>",
                           half));
    EXPECT_EQ(half.visibility, 0.5f);
    EXPECT_FALSE(half.enabled);
}

TEST(ModelTagTest, XmlTagStopsAtTheFirstMissingAttributeKeepingWhatWasRead)
{
    struct Case {
        const char* xml;
        const char* message;
    };
    // Each case adds one attribute to the case before, so the failure moves on by one step and
    // fixes the reading order. The last one has every required attribute but a value for enabled
    // that is not accepted.
    const Case cases[] = {
        {"<tag name=\"a\"/>", "Failed to read Tag position"},
        {"<tag name=\"a\" position=\"(1;2;3)\"/>", "Failed to read Tag rotation"},
        {"<tag name=\"a\" position=\"(1;2;3)\" rotation=\"(0;0;0;1)\"/>", "Failed to read Tag scale"},
        {"<tag name=\"a\" position=\"(1;2;3)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\"/>", "Failed to read parent bone"},
        {"<tag name=\"a\" position=\"(1;2;3)\" rotation=\"(0;0;0;1)\" scale=\"(1;1;1)\" parent_bone=\"1\" "
         "enabled=\"yes\"/>",
         "Failed to read enabled status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LogCapture cap;
        MOTag tag;
        EXPECT_FALSE(ReadXmlTag(c.xml, tag));
        EXPECT_EQ(cap.count(std::string("MOTag::fromXMLElement() ") + c.message), 1) << cap.text();
        EXPECT_EQ(tag.name, "a");
        // In the first case the position itself is missing, so there is nothing kept to compare.
        if (std::string(c.message) != "Failed to read Tag position") {
            EXPECT_EQ(tag.position.y, 2.0f) << "the position read before the failure stays";
        }
    }
}

TEST(ModelTagTest, BinaryTagNameLengthZeroKeepsTheNameAndTruncationFails)
{
    MOTag tag;
    tag.name = "kept";
    // A stated length of 0 is followed directly by the values. The name set beforehand must
    // survive, so an unnamed record does not blank it.
    auto res = FromBytes("t.mob", U32(0) + TagValues(0.25f, 2, 1));
    ASSERT_TRUE(tag.fromBinary(*res));
    EXPECT_EQ(tag.name, "kept");
    EXPECT_EQ(tag.position.x, 1.0f);
    EXPECT_EQ(tag.parentBone, 2);
    EXPECT_TRUE(tag.enabled);
    EXPECT_EQ(tag.visibility, 0.25f);

    const std::string whole = Str32("n") + TagValues(0.25f, 2, 1);
    // The whole record is 4 + 1 + 46 = 51 bytes. Lengths 0 to 50 are tried, so a cut inside any
    // field, the trailing visibility included, has to be reported.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        MOTag t;
        auto part = FromBytes("t.mob", whole.substr(0, cut));
        EXPECT_FALSE(t.fromBinary(*part));
    }
}

TEST(ModelTagTest, CompactTagKeepsTheLowByteOfTheParentAndFailsWhenCut)
{
    // position (1, 2, 0), rotation (0, 0, 0, 1), scale (1, 1, 1), visibility 0.5
    const std::string halves = U16(0x3c00) + U16(0x4000) + U16(0) + U16(0) + U16(0) + U16(0) + U16(0x3c00) +
                               U16(0x3c00) + U16(0x3c00) + U16(0x3c00);
    // The parent takes two bytes here and one in the plain binary form. Of 0x01ff only 0xff is
    // kept, which is 255.
    const std::string whole = Str16("head") + halves + U16(0x01ff) + U8(1) + U16(0x3800);
    MOTag tag;
    auto res = FromBytes("t.vobva", whole);
    ASSERT_TRUE(tag.fromCompactBinary(*res));
    EXPECT_EQ(tag.name, "head");
    EXPECT_EQ(tag.position.y, 2.0f);
    EXPECT_EQ(tag.rotation.w, 1.0f);
    EXPECT_EQ(tag.parentBone, 255);
    EXPECT_TRUE(tag.enabled);
    EXPECT_EQ(tag.visibility, 0.5f);
    // The cuts fall inside the two-byte name length, inside the four letters of the name and
    // inside the final visibility.
    for (size_t cut : {size_t(1), size_t(5), whole.size() - 1}) {
        MOTag t;
        auto part = FromBytes("t.vobva", whole.substr(0, cut));
        EXPECT_FALSE(t.fromCompactBinary(*part)) << cut;
    }
}

TEST(ModelTagTest, HalvesWidenWithTheirMeaning)
{
    using kel::modelread::HalfToFloat;
    EXPECT_EQ(HalfToFloat(0x3c00), 1.0f);
    // Compared by bits, because -0.0f == 0.0f holds and would hide a lost sign.
    EXPECT_TRUE(Same(HalfToFloat(0x8000), -0.0f));
    // The smallest subnormal half, 2 to the power -24, is a normal number as a float, so it must
    // be rescaled and not flushed to 0.
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    // The largest finite half; the next bit pattern is already infinity.
    EXPECT_EQ(HalfToFloat(0x7bff), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x7c00), INFINITY);
    EXPECT_EQ(HalfToFloat(0xfc00), -INFINITY);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7e00)));
    EXPECT_EQ(HalfToFloat(0xc000), -2.0f);
}
