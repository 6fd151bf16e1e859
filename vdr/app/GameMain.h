// The game's start-up body, its device-event functions and the command-line reading it uses.
#pragma once

#include "core/DeviceManager.h"
#include "win32/windows_ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kel {
class LocaleManager;
}

namespace vdr {

class UserMenuManager;

// Requested window size: 1280 x 720 until the display-mode choice and "--resolution" change it.
extern int WindowWidth;
extern int WindowHeight;
// The game's screen manager, created by the init event; null before it.
extern UserMenuManager* ScreenManager;

// What the command line asks for. "--opengl" and "--level" are recognised and change nothing.
struct CommandLineOptions {
    bool noLog = false;
    // "--resolution WxH" with both values in 1..16384; the last one given wins.
    bool resolutionGiven = false;
    int width = 0;
    int height = 0;
    // "--multisample": multisampling also on a software rasteriser, which goes without it otherwise.
    bool multiSample = false;
};
// Every argument, the program path included, is compared whole and case-sensitively.
CommandLineOptions ParseCommandLine(const std::vector<std::u16string>& arguments);

// The language named by the content of "store/locale.ini", trailing blanks and line breaks removed.
std::string LanguageFromLocaleIni(const std::string& content);

// Selects the language "store/locale.ini" names, else "English". A file that names no language of the
// table (damaged, empty, another file's content) is logged with what it holds; a missing one is logged
// by the content manager.
void SelectLanguageFromLocaleIni(kel::LocaleManager& locale);

// Device-event functions; each forwarding one does nothing while there is no screen manager.
void onDeviceInit();
void onDeviceFrame();
void onDeviceResize(int32_t width, int32_t height);
void onDeviceKeyboard(kel::KeyEvent event);
void onDevicePointerMove(int32_t x, int32_t y);
void onDevicePointerUp(int32_t x, int32_t y, int32_t button);
void onDevicePointerDown(int32_t x, int32_t y, int32_t button);

// The process-wide crash filter: "Error" on standard error, then the process ends. Async-signal-safe.
LONG OnUnhandledException(EXCEPTION_POINTERS* exception);

// Runs the whole game; returns only when another copy is already running (after asking it to
// raise its window). Every other way out ends the process: code 0 after the main loop, non-zero
// when the start fails.
int GameMain();

} // namespace vdr
