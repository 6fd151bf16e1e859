// A named attachment point of a model, with its binary, compact and XML readers.
#pragma once

#include <cstdint>
#include <string>

#include "core/Math.h"

class TiXmlElement;

namespace kel {

class ResourceData;

class MOTag {
public:
    MOTag();

    // Each reader overwrites what it reads and leaves the other fields as they were.
    bool fromXMLElement(const TiXmlElement* element, const char* file);
    bool fromBinary(ResourceData& res);
    bool fromCompactBinary(ResourceData& res);
    // The 46 value bytes of a binary record (after its name); the model reader reads the name itself.
    bool readBinaryValues(ResourceData& res);

    // Copies the values (not the cached matrix state).
    void copyValuesFrom(const MOTag& other);
    // The local matrix relative to the model (rotation, then scale per row, position in row 3), rebuilt when dirty.
    Matrix4f GetMatrix();

    Vector3f position;
    Quaternion rotation;
    Vector3f scale;
    std::string name;
    uint8_t parentBone;
    bool enabled;
    float visibility;
    bool matrixDirty;
    Matrix4f matrix;
};

} // namespace kel
