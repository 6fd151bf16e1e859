// An object attached to a named tag of a model.
#include "resource/MOObject.h"

#include "resource/MOModel.h"

namespace kel {

MOObject::MOObject(MOModel* model, const std::string& tagName)
    : tag(model ? model->GetTag(tagName) : nullptr), model(model)
{
}

MOObject::~MOObject() = default;

void MOObject::update() {}

} // namespace kel
