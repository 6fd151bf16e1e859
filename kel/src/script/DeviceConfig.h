// DeviceConfig: the Lua-facing view of the device, a placeholder whose queries answer nothing.
#pragma once

#include <cstdint>
#include <string>

#include "script/LuaClass.h"

namespace kel {

class DeviceConfig {
public:
    DeviceConfig() = default;
    // The constructor behind "new"; its arguments are ignored.
    explicit DeviceConfig(const ScriptBridge::LuaValueList& arguments);
    virtual ~DeviceConfig() = default;

    static const char* luaClassName() { return "DeviceConfig"; }
    // Stores the class table into the slot and into the state's class metatables. Nothing in
    // the program calls it, so scripts cannot reach the class.
    static void registerLuaClass(const ScriptBridge::LuaSlot& slot);

    // The five queries; the program gives the properties no values, so each answers none.
    ScriptBridge::LuaValueList getScreenSize(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList getDeviceType(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList getTextureProperty(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList getVideoMemoryProperty(const ScriptBridge::LuaValueList& arguments);
    ScriptBridge::LuaValueList getSampleGraphicProperty(const ScriptBridge::LuaValueList& arguments);

private:
    // Held for the properties the program never fills in.
    std::string text_;
    [[maybe_unused]] int32_t value_ = 0;
};

} // namespace kel
