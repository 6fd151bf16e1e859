// A named attachment point of a model, with its binary, compact and XML readers.
#include "resource/MOTag.h"

#include <tinyxml.h>

#include "core/Log.h"
#include "core/StringConvert.h"
#include "resource/ModelRead.h"
#include "resource/ResourceData.h"

namespace kel {

using namespace modelread;

// A fresh tag is disabled, has visibility 1 and parentBone 255, and starts with a scale of zero.
// Until a reader or copyValuesFrom supplies a scale, GetMatrix therefore gives a zero 3x3 block,
// not an identity.
MOTag::MOTag()
    : position{0, 0, 0}, rotation{0, 0, 0, 1}, scale{0, 0, 0}, parentBone(255), enabled(false), visibility(1.0f),
      matrixDirty(true)
{
    // Seen only by code that reads the matrix field directly before the first GetMatrix, which
    // overwrites all sixteen elements because matrixDirty starts true.
    MatrixIdentity4x4(matrix);
}

// This tag's matrix and matrixDirty stay as they are. If GetMatrix has already run here, the
// copied position, rotation and scale show up only once the caller sets matrixDirty.
void MOTag::copyValuesFrom(const MOTag& other)
{
    position = other.position;
    rotation = other.rotation;
    scale = other.scale;
    name = other.name;
    parentBone = other.parentBone;
    enabled = other.enabled;
    visibility = other.visibility;
}

// Works lazily and returns a copy. Nothing in this class sets matrixDirty after construction, so
// code that changes position, rotation or scale after a call must set it to get a new matrix.
Matrix4f MOTag::GetMatrix()
{
    if (matrixDirty) {
        Matrix3f rotationBlock;
        QuaternionToMatrix3(rotationBlock, rotation);
        const float factors[3] = {scale.x, scale.y, scale.z};
        // Each scale factor multiplies a whole row: scale (2, 1, 1) doubles elements 0 to 2 only.
        // For a row vector times this matrix, that means scaling first, then rotation, then the
        // move by row 3.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                matrix.m[4 * row + column] = rotationBlock.m[3 * row + column] * factors[row];
            matrix.m[4 * row + 3] = 0.0f;
        }
        matrix.m[12] = position.x;
        matrix.m[13] = position.y;
        matrix.m[14] = position.z;
        matrix.m[15] = 1.0f;
        matrixDirty = false;
    }
    return matrix;
}

// Stops at the first field that fails, so false can leave a tag with its earlier fields already
// replaced. A missing name becomes an empty string and is no error.
bool MOTag::fromXMLElement(const TiXmlElement* element, const char* file)
{
    if (!element)
        return false;
    Log& log = Log::instance();
    const char* text = element->Attribute("name");
    name = text ? text : "";
    if (!StringToVector3f(element->Attribute("position"), position)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag position in '%s'\n", file ? file : "");
        return false;
    }
    if (!StringToQuaternionf(element->Attribute("rotation"), rotation)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag rotation in '%s'\n", file ? file : "");
        return false;
    }
    if (!StringToVector3f(element->Attribute("scale"), scale)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag scale in '%s'\n", file ? file : "");
        return false;
    }
    text = element->Attribute("parent_bone");
    if (!text || !StringToUInt8(text, parentBone)) {
        log.error("MOTag::fromXMLElement() Failed to read parent bone in '%s'\n", file ? file : "");
        return false;
    }
    text = element->Attribute("enabled");
    if (!text || !StringToBool(text, enabled)) {
        log.error("MOTag::fromXMLElement() Failed to read enabled status in '%s'\n", file ? file : "");
        return false;
    }
    // The one value that may be absent: the tag then keeps its visibility, 1 for a fresh tag. Text
    // that is present but does not parse still fails the tag.
    text = element->Attribute("visibility");
    if (text && !StringToFloat(text, visibility)) {
        log.error("MOTag::fromXMLElement() Failed to read visibility status in '%s'\n", file ? file : "");
        return false;
    }
    return true;
}

// The order of reads is the record layout, without padding: 12 bytes position, 16 rotation, 12
// scale, 1 parent bone, 1 flag, 4 visibility. A failure keeps the fields read before it.
bool MOTag::readBinaryValues(ResourceData& res)
{
    Log& log = Log::instance();
    // Passing the address of x relies on the vector's floats lying next to each other in memory;
    // the rotation and scale reads rely on the same.
    if (!ReadF32s(res, &position.x, 3)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag position in '%s'\n", res.GetName());
        return false;
    }
    if (!ReadF32s(res, &rotation.x, 4)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag rotation in '%s'\n", res.GetName());
        return false;
    }
    if (!ReadF32s(res, &scale.x, 3)) {
        log.error("MOTag::fromXMLElement() Failed to read Tag scale in '%s'\n", res.GetName());
        return false;
    }
    if (!res.ReadUInt8(parentBone)) {
        log.error("MOTag::fromXMLElement() Failed to read parent bone in '%s'\n", res.GetName());
        return false;
    }
    uint8_t flag;
    if (!res.ReadUInt8(flag)) {
        log.error("MOTag::fromXMLElement() Failed to read enabled status in '%s'\n", res.GetName());
        return false;
    }
    enabled = flag != 0;
    if (!ReadF32(res, visibility)) {
        log.error("MOTag::fromXMLElement() Failed to read visibility status in '%s'\n", res.GetName());
        return false;
    }
    return true;
}

// The name comes first, behind a signed 32-bit length. A tag with a 5-byte name thus takes 4 + 5 +
// 46 = 55 bytes.
bool MOTag::fromBinary(ResourceData& res)
{
    int32_t length = 0;
    bool tooLong = false;
    if (!ReadI32(res, length) || !ReadName(res, length, name, tooLong)) {
        Log::instance().error("MOTag::fromBinary() Tag name in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("Tag name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    return readBinaryValues(res);
}

// Unlike the binary reader this one has no per-field messages; a record cut short still fails, so
// a caller never mistakes a truncated file for a whole one.
bool MOTag::fromCompactBinary(ResourceData& res)
{
    // The compact record has a 16-bit name length and, after the name, 25 bytes: ten halves, a
    // 16-bit parent bone, a flag byte and a half for visibility.
    int16_t length = 0;
    bool tooLong = false;
    float values[11];
    uint16_t parent;
    uint8_t flag;
    float shown;
    if (!ReadI16(res, length) || !ReadName(res, length, name, tooLong) || !ReadHalves(res, values, 10) ||
        !ReadU16(res, parent) || !res.ReadUInt8(flag) || !ReadHalf(res, shown)) {
        Log::instance().error("MOTag::fromCompactBinary() Tag record in '%s' is cut short\n", res.GetName());
        return false;
    }
    if (tooLong)
        Log::instance().warning("Tag name in '%s' too long. Max size is %d", res.GetName(), kNameLimit);
    // Values are stored only after the whole record was read, so a truncated one can change the
    // name but no other field.
    position = {values[0], values[1], values[2]};
    rotation = {values[3], values[4], values[5], values[6]};
    scale = {values[7], values[8], values[9]};
    // Only the low byte is kept: 0xffff becomes 255, the value a fresh tag has, and 0x0102 would
    // become 2.
    parentBone = static_cast<uint8_t>(parent & 0xff);
    enabled = flag != 0;
    visibility = shown;
    return true;
}

} // namespace kel
