// Message boxes: SDL's modal box on a real display, a stderr line and a hook when headless.
#include "win32/dialogs.h"
#include "win32/native_window.h"
#include "win32/ui_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

using namespace platform_ui;

namespace {

// Shows a message box through SDL when there is a display; otherwise writes it to stderr, runs the
// hook if one is set and answers the default button. Both public entry points meet in Show, which
// chooses the path and also takes the headless one when SDL fails. The hook is shared between
// threads behind g_hookLock.
std::mutex g_hookLock;
platform::MessageBoxHook& Hook()
{
    // Never freed, so no static destructor takes the hook away while the process exits.
    static auto* hook = new platform::MessageBoxHook;
    return *hook;
}

struct Button {
    int id;
    const char* text;
};

std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL: return { { IDOK, "OK" }, { IDCANCEL, "Cancel" } };
    case MB_ABORTRETRYIGNORE: return { { IDABORT, "Abort" }, { IDRETRY, "Retry" }, { IDIGNORE, "Ignore" } };
    case MB_YESNOCANCEL: return { { IDYES, "Yes" }, { IDNO, "No" }, { IDCANCEL, "Cancel" } };
    case MB_YESNO: return { { IDYES, "Yes" }, { IDNO, "No" } };
    case MB_RETRYCANCEL: return { { IDRETRY, "Retry" }, { IDCANCEL, "Cancel" } };
    default: return { { IDOK, "OK" } };
    }
}

int DefaultButton(UINT type, const std::vector<Button>& buttons)
{
    // Bits 8 to 11 hold the default button's index: 0x100 with MB_YESNO gives index 1, "No". An
    // index past the list falls back to the first button.
    size_t index = (type & 0x0F00) >> 8;
    return buttons[index < buttons.size() ? index : 0].id;
}

const char* KindOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR: return "error";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    case MB_ICONQUESTION: return "question";
    default: return "notice";
    }
}

bool EnvIs(const char* name, const char* value)
{
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

void WriteAll(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop resumes after what went out; an error
        // ends it quietly.
        ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

int Headless(const std::string& text, const std::string& caption, UINT type)
{
    WriteAll("MessageBox " + std::string(KindOf(type)) + " \"" + caption + "\": " + text + "\n");
    // Copied under the lock and called after its release, so a hook may itself call
    // SetMessageBoxHook without deadlock.
    platform::MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = Hook();
    }
    if (hook)
        hook(text, caption, type);
    return DefaultButton(type, ButtonsOf(type));
}

int Show(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (platform::MessageBoxesAreHeadless())
        return Headless(text, caption, type);
    std::vector<Button> buttons = ButtonsOf(type);
    std::vector<SDL_MessageBoxButtonData> data;
    int defaultId = DefaultButton(type, buttons);
    for (const Button& b : buttons) {
        Uint32 flags = 0;
        if (b.id == defaultId)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape answers Cancel, or the only button there is; Yes/No and Abort/Retry/Ignore get no
        // Escape button.
        if (b.id == IDCANCEL || (buttons.size() == 1))
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData { flags, b.id, b.text });
    }
    SDL_MessageBoxData box {};
    box.flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
        : (type & 0xF0) == MB_ICONWARNING     ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    box.window = platform::NativeWindow(owner);
    // The box only borrows these pointers, so the strings and data must stay alive and unchanged
    // until SDL_ShowMessageBox returns.
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return Headless(text, caption, type); // no display after all
    // SDL reports -1 when the box is closed without a button. That becomes IDOK for a plain OK box
    // and IDCANCEL for the others, even those with no Cancel button.
    return pressed > 0 ? pressed : (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return Show(owner, text ? text : "", caption ? caption : "Error", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return Show(owner, Utf16ToUtf8(text), caption ? Utf16ToUtf8(caption) : std::string("Error"), type);
}

namespace platform {

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    Hook() = std::move(hook);
}

bool MessageBoxesAreHeadless()
{
    if (EnvFlag("VDR_HEADLESS") || EnvIs("SDL_VIDEODRIVER", "offscreen") || EnvIs("SDL_VIDEODRIVER", "dummy"))
        return true;
    if (VideoReady() && VirtualDriver())
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as missing; one non-empty display name is enough to
    // try a real box.
    return !(x && *x) && !(wayland && *wayland);
}

} // namespace platform
