// Start-up: engine singletons in order, device-event wiring, single-instance guard, then the device's main loop.
#include "app/GameMain.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/MPManager.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "gui/MenuManager.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "ui/GameControls.h"
#include "ui/UserMenuManager.h"
#include "particles/kit.h"
#include "win32/crt.h"
#include "win32/files.h"

#include <cstdlib>
#include <ctime>
#include <memory>

namespace vdr {

int WindowWidth = 1280;
int WindowHeight = 720;
UserMenuManager* ScreenManager = nullptr;

namespace {

// Held for the process's lifetime: its ownership is what marks the running copy.
HANDLE InstanceMutex = nullptr;

// The leading decimal integer of a text, as the C library reads one; saturated beyond int.
long long LeadingInteger(const std::u16string& text, size_t from)
{
    size_t i = from;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < 100000000000LL)
            value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

} // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::u16string>& arguments)
{
    CommandLineOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (argument == u"--no-log") {
            options.noLog = true;
        } else if (argument == u"--multisample") {
            options.multiSample = true;
        } else if (argument == u"--resolution" && i + 1 < arguments.size()) {
            std::u16string value = arguments[i + 1];
            for (char16_t& c : value) {
                if (c == u'x')
                    c = u' ';
            }
            long long w = LeadingInteger(value, 0);
            size_t blank = value.find(u' ');
            long long h = blank == std::u16string::npos ? w : LeadingInteger(value, blank + 1);
            // Sizes no display can have are ignored, so a typo cannot ask for an impossible window.
            if (w >= 1 && w <= 16384 && h >= 1 && h <= 16384) {
                options.resolutionGiven = true;
                options.width = static_cast<int>(w);
                options.height = static_cast<int>(h);
            }
        }
    }
    return options;
}

std::string LanguageFromLocaleIni(const std::string& content)
{
    size_t end = content.size();
    while (end > 0 && (content[end - 1] == ' ' || content[end - 1] == '\t' || content[end - 1] == '\r' ||
                       content[end - 1] == '\n'))
        --end;
    return content.substr(0, end);
}

void SelectLanguageFromLocaleIni(kel::LocaleManager& locale)
{
    static const char kFile[] = "store/locale.ini";
    kel::ResourceData* languageFile = kel::ContentManager::instance().FindResource(kFile);
    const bool found = languageFile->IsOpen();
    std::string content;
    if (const char* bytes = languageFile->data())
        content.assign(bytes, static_cast<size_t>(languageFile->GetSize()));
    delete languageFile;
    const std::string language = LanguageFromLocaleIni(content);
    if (locale.SetLanguage(language))
        return;
    if (found) {
        // A name is quoted only when it is short, printable text; anything else is described.
        bool printable = language.size() <= 64;
        for (char c : language)
            printable = printable && c >= 0x20 && c < 0x7F;
        if (language.empty())
            kel::Log::instance().error("GameMain() '%s' names no language: it is empty. English is used\n", kFile);
        else if (printable)
            kel::Log::instance().error(
                "GameMain() '%s' names no language of the locale table ('%s'). English is used\n", kFile,
                language.c_str());
        else
            kel::Log::instance().error("GameMain() '%s' names no language: its %zu bytes are not a language name. "
                                       "English is used\n",
                                       kFile, content.size());
    }
    locale.SetLanguage("English");
}

void onDeviceInit()
{
    // The particle device registers itself as the kit's drawing device and draws through the device it was made
    // with; one that let go of an earlier device (released with it) is made anew.
    static std::unique_ptr<kel::MP_Device_WRAP> particleDevice;
    kel::DeviceManager& manager = kel::DeviceManager::instance();
    IDirect3DDevice9* device = manager.renderer ? manager.renderer->getDevice() : nullptr;
    if (!particleDevice || !particleDevice->device() || particleDevice->device() != device) {
        particleDevice.reset();
        particleDevice = std::make_unique<kel::MP_Device_WRAP>(manager);
        particleDevice->Create();
    }
    kel::MP_Manager& particles = kel::MP_Manager::instance();
    particles.Initialize(1.0f, 0.1f);
    kel::ResourceData* effects = kel::ContentManager::instance().FindResource("store/particles/default.ptc");
    // A missing file is the content manager's to report.
    if (const char* bytes = effects->data())
        particles.LoadAllEmitters(bytes, static_cast<size_t>(effects->GetSize()), effects->GetName());
    particles.RefreshAtlas();
    particles.RefreshAtlas();
    pkit::CloseAllFiles();
    particles.StopAll();
    delete effects;
    // The engine draws every random number from our 15-bit generator, so that is the one seeded.
    crt::srand(static_cast<unsigned>(std::time(nullptr)));
    kel::Timer::instance().start(kel::Timer::CLOCK_GAME);
    ScreenManager = new UserMenuManager;
}

void onDeviceFrame()
{
    if (!ScreenManager)
        return;
    ScreenManager->UpdateLoadingWindow();
    ScreenManager->OnFrame();
}

void onDeviceResize(int32_t width, int32_t height)
{
    if (ScreenManager)
        ScreenManager->OnResize(width, height);
}

void onDeviceKeyboard(kel::KeyEvent event)
{
    if (ScreenManager)
        ScreenManager->OnKey(event);
}

void onDevicePointerMove(int32_t x, int32_t y)
{
    if (ScreenManager)
        ScreenManager->onPointerMove(x, y);
}

void onDevicePointerUp(int32_t x, int32_t y, int32_t button)
{
    if (ScreenManager)
        ScreenManager->onPointerUp(x, y, button);
}

void onDevicePointerDown(int32_t x, int32_t y, int32_t button)
{
    if (ScreenManager)
        ScreenManager->onPointerDown(x, y, button);
}

LONG OnUnhandledException(EXCEPTION_POINTERS*)
{
    // Runs inside a signal handler, perhaps with the heap or a lock in a broken state: a fixed
    // text through one write, no allocation, no locks.
    static const char kText[] = "Error\n";
    _write(2, kText, sizeof(kText) - 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

int GameMain()
{
    kel::Log& log = kel::Log::instance();

    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> arguments;
    for (int i = 0; argv && i < count; ++i)
        arguments.emplace_back(argv[i]);
    CommandLineOptions options = ParseCommandLine(arguments);
    if (options.noLog)
        log.setConsoleEcho(false);

    kel::DeviceManager& device = kel::DeviceManager::instance();
    device.addListener(&onDeviceInit, kel::EVENT_APPLICATION_INIT, false);
    device.addListener(&onDeviceFrame, kel::EVENT_FRAME, false);
    device.addListener(&onDeviceResize, kel::EVENT_RESIZE, true);
    device.addListener(&onDeviceKeyboard, kel::EVENT_KEYBOARD, true);
    device.addListener(&onDevicePointerMove, kel::EVENT_POINTER_MOVE, true);
    device.addListener(&onDevicePointerDown, kel::EVENT_POINTER_DOWN, true);
    device.addListener(&onDevicePointerUp, kel::EVENT_POINTER_UP, true);

    device.setFullscreen(ProfileManager::instance().fullscreen != 0);
    device.multiSampling = options.multiSample;

    kel::LocaleManager& locale = kel::LocaleManager::instance();
    locale.Load();
    SelectLanguageFromLocaleIni(locale);

    // The player hears of a window that does not fit from the game's own screens.
    device.gameShowsNotices = true;
    device.updateWindowSize(WindowWidth, WindowHeight);
    if (options.resolutionGiven) {
        WindowWidth = options.width;
        WindowHeight = options.height;
    }

    WString title = kel::LocaleText(locale, "window_name");
    InstanceMutex = CreateMutexA(nullptr, FALSE, "Global\\VDR");
    DWORD wait = InstanceMutex ? WaitForSingleObject(InstanceMutex, 50) : WAIT_FAILED;
    for (const std::string& place : platform::LastInstanceLockReport().refused)
        log.warning("GameMain() single-instance lock not at %s\n", place.c_str());
    if (wait == WAIT_TIMEOUT) {
        if (HWND running = FindWindowW(u"KelWnd", title.c_str()))
            SetForegroundWindow(running);
        LocalFree(argv);
        return 0;
    }
    // This copy is the running one: "game.html" is its own from here on.
    log.openFile();
    if (wait == WAIT_FAILED)
        log.error("GameMain() no single-instance lock can be made: running as the only copy\n");

    auto* menu = new kel::GUI::MenuManager(&device, WindowWidth, WindowHeight);
    menu->attachToDevice();
    menu->SetSkinFile("store/gui/vdr.moss");

    kel::Timer::instance().start(kel::Timer::CLOCK_INTERFACE);

    RegisterGameControls();

    device.globalMenuManager = menu;
    device.width = static_cast<uint32_t>(WindowWidth);
    device.height = static_cast<uint32_t>(WindowHeight);

    LocalFree(argv);

    bool started = device.Init();
    // A start that fails (no renderer, no window) is reported to whoever launched the program.
    ExitProcess(started ? 0 : 1);
}

} // namespace vdr
