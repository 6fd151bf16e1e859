// The names of controls whose close events the shop window ignores while a tutorial holds it open.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace vdr {

// Names are kept as their MurmurHash3 (x86, 32-bit, seed 0) of the name's bytes.
class PopupCloseRegistry {
public:
    static constexpr const char* kShopClose = "shop_window-close";

    // Created empty on first use, never destroyed.
    static PopupCloseRegistry& Instance();

    void Register(const std::string& name = kShopClose) { keys.insert(Key(name)); }
    void Unregister(const std::string& name = kShopClose) { keys.erase(Key(name)); }
    bool Contains(const std::string& name) const { return keys.count(Key(name)) != 0; }
    bool IsRegistered(const std::string& name) const { return Contains(name); }

    static uint32_t Key(const std::string& name);

private:
    std::set<uint32_t> keys;
};

} // namespace vdr
