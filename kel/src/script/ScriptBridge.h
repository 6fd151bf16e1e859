// The engine's Lua layer in one include: values, states and slots, errors, class export.
#pragma once

#include "script/LuaClass.h"
#include "script/LuaError.h"
#include "script/LuaState.h"
#include "script/LuaValue.h"
