// The base of every GUI control and of controls that hold children; the toolkit fills them in later.
#pragma once

#include <string>

namespace kel {
namespace GUI {

class ParentControl;

class Control {
public:
    Control(const char* name, ParentControl* parent) : name_(name ? name : ""), parent_(parent) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    ParentControl* parent() const { return parent_; }

protected:
    std::string name_;
    ParentControl* parent_;
};

class ParentControl : public Control {
public:
    using Control::Control;
};

} // namespace GUI
} // namespace kel
