// DeviceConfig's Lua class: five queries that answer no values.
#include "script/DeviceConfig.h"

namespace kel {

using ScriptBridge::LuaClass;
using ScriptBridge::LuaMethodToken;
using ScriptBridge::LuaValueList;

namespace {

// Exposes a class to Lua whose queries return no values. Static initialisers enter the five
// methods in the table held by LuaClass, and registerLuaClass publishes that table to a Lua state.
// The entries must exist before the first registration, which builds `__index` from them once.
const LuaMethodToken kGetScreenSize = LuaClass<DeviceConfig>::addMethod<&DeviceConfig::getScreenSize>("getScreenSize");
const LuaMethodToken kGetDeviceType = LuaClass<DeviceConfig>::addMethod<&DeviceConfig::getDeviceType>("getDeviceType");
const LuaMethodToken kGetTextureProperty =
    LuaClass<DeviceConfig>::addMethod<&DeviceConfig::getTextureProperty>("getTextureProperty");
const LuaMethodToken kGetVideoMemoryProperty =
    LuaClass<DeviceConfig>::addMethod<&DeviceConfig::getVideoMemoryProperty>("getVideoMemoryProperty");
const LuaMethodToken kGetSampleGraphicProperty =
    LuaClass<DeviceConfig>::addMethod<&DeviceConfig::getSampleGraphicProperty>("getSampleGraphicProperty");

} // namespace

// LuaClass's `new` wrapper constructs the object from the argument list, so this signature is
// required although the list goes unread.
DeviceConfig::DeviceConfig(const LuaValueList&) {}

void DeviceConfig::registerLuaClass(const ScriptBridge::LuaSlot& slot)
{
    LuaClass<DeviceConfig>::registerLuaClass(slot);
}

// An empty list makes the wrapper push nothing and return 0, so a script assigning the result gets
// nil.
LuaValueList DeviceConfig::getScreenSize(const LuaValueList&)
{
    return LuaValueList();
}

LuaValueList DeviceConfig::getDeviceType(const LuaValueList&)
{
    return LuaValueList();
}

LuaValueList DeviceConfig::getTextureProperty(const LuaValueList&)
{
    return LuaValueList();
}

LuaValueList DeviceConfig::getVideoMemoryProperty(const LuaValueList&)
{
    return LuaValueList();
}

LuaValueList DeviceConfig::getSampleGraphicProperty(const LuaValueList&)
{
    return LuaValueList();
}

} // namespace kel
