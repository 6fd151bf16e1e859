// The registry of control classes that layouts name but the toolkit does not build in.
#pragma once

#include <map>
#include <string>

namespace kel {
namespace GUI {

class Control;
class ParentControl;

class ControlFactory {
public:
    typedef Control* (*Creator)(const char* name, ParentControl* parent);

    static ControlFactory& instance();

    // Keeps the first creator registered under a class name. The answer is false either way.
    bool registerControl(const char* className, Creator creator);
    // A new control from the creator of the class; null when the class is not registered.
    Control* create(const char* className, const char* name, ParentControl* parent) const;

private:
    ControlFactory() = default;
    ControlFactory(const ControlFactory&) = delete;
    ControlFactory& operator=(const ControlFactory&) = delete;

    std::map<std::string, Creator> creators_;
};

} // namespace GUI
} // namespace kel
