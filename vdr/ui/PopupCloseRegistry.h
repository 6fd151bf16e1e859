// The names of controls whose close events the shop window ignores while a tutorial holds it open.
#pragma once

#include <set>
#include <string>

namespace vdr {

class PopupCloseRegistry {
public:
    // Created on first use.
    static PopupCloseRegistry& Instance();

    void Register(const std::string& name) { names.insert(name); }
    void Unregister(const std::string& name) { names.erase(name); }
    bool IsRegistered(const std::string& name) const { return names.count(name) != 0; }

private:
    std::set<std::string> names;
};

} // namespace vdr
