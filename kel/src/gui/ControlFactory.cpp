// Control classes registered by name, created on demand for layouts.
#include "gui/ControlFactory.h"

namespace kel {
namespace GUI {

ControlFactory& ControlFactory::instance()
{
    static ControlFactory* factory = new ControlFactory;
    return *factory;
}

bool ControlFactory::registerControl(const char* className, Creator creator)
{
    if (className && creator)
        creators_.emplace(className, creator);
    return false;
}

Control* ControlFactory::create(const char* className, const char* name, ParentControl* parent) const
{
    if (!className)
        return nullptr;
    auto it = creators_.find(className);
    return it == creators_.end() ? nullptr : it->second(name, parent);
}

} // namespace GUI
} // namespace kel
