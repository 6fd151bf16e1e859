// An object attached to a named tag of a model; MOEmitter (graphics/MOEmitter.h) is the only kind the engine makes.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

class MOModel;
class MOTag;

class MOObject {
public:
    enum Kind : int32_t {
        KIND_OBJECT = 0,
        KIND_EMITTER = 1,
    };

    // Kind 0, no name; the tag is the model's tag of that name (MOModel::GetTag), null when there is none.
    MOObject(MOModel* model, const std::string& tagName);
    virtual ~MOObject();
    MOObject(const MOObject&) = delete;
    MOObject& operator=(const MOObject&) = delete;

    // Called once per frame by the owner; does nothing here.
    virtual void update();

    std::string name;
    int32_t kind = KIND_OBJECT;
    MOTag* tag = nullptr; // not owned; may be null
    MOModel* model = nullptr; // not owned
};

} // namespace kel
