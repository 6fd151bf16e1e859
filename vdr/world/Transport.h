// The bare transport entity that a script's "new" makes; the level's truck and plane are drawn by the scene.
#pragma once

#include "world/Entity.h"

namespace ScriptBridge {
class LuaValueList;
}

namespace vdr {

class Transport : public Entity {
public:
    // The arguments of "new" are ignored: an entity of type 2 with nothing of its own.
    explicit Transport(const ScriptBridge::LuaValueList&) : Entity(kEntityTransport) {}
    static const char* luaClassName() { return "Transport"; }

    void update(uint32_t) override {}
};

} // namespace vdr
