// Umbrella header of the Win32 layer's windowing, input and process services over SDL2.
#pragma once

#include "win32/ui_types.h"
#include "win32/window.h"
#include "win32/messages.h"
#include "win32/keys.h"
#include "win32/cursor.h"
#include "win32/gdi.h"
#include "win32/display.h"
#include "win32/dialogs.h"
#include "win32/instance.h"
#include "win32/process.h"
