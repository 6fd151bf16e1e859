// Foundations of the windowing layer: UTF conversions, SDL video start-up and the handle table.
#include "win32/ui_internal.h"
#include "win32/display_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform_ui {

// ---- text ----

std::string Utf16ToUtf8(const char16_t* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the
        // very end is treated as lone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i skips the low half just used.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // lone surrogate
        }
        // The lead byte tells the length and each further byte carries 6 bits: U+20AC takes the
        // three-byte branch and becomes E2 82 AC.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text)
{
    if (!text)
        return std::string();
    return Utf16ToUtf8(text, std::char_traits<char16_t>::length(text));
}

std::u16string Utf8ToUtf16(const char* text)
{
    std::u16string out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int extra = 0;
        // Smallest code point that needs this sequence length. It exposes overlong forms: C0 80
        // decodes to 0, below the 0x80 a two-byte sequence must reach.
        uint32_t min = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, c &= 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, c &= 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, c &= 0x07, min = 0x10000;
        } else {
            // A stray continuation byte or a lead byte from F8 up costs one replacement character
            // and one byte, then decoding goes on with the next byte.
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The byte that breaks a sequence is not consumed, so it is decoded afresh: E2 41
            // gives U+FFFD and then "A". The terminating zero fails this test too, which keeps a
            // cut-off sequence from reading past the end of the text.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
            ++p;
        }
        // Overlong forms, values above U+10FFFF and encoded surrogates each become one U+FFFD, so
        // the output never holds an unpaired surrogate.
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and lower bits 0x200 give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EnvFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

// ---- SDL ----

namespace {
    // g_videoLock lets one thread at a time start video and guards g_videoFailed; g_uiLock guards
    // g_uiThread, which is not atomic. The atomics can be read without either lock.
    std::mutex g_videoLock;
    std::atomic<bool> g_videoReady { false };
    bool g_videoFailed = false;
    std::mutex g_uiLock;
    std::thread::id g_uiThread;
    std::atomic<bool> g_uiClaimed { false };
    std::atomic<uint32_t> g_wakeEvent { 0 };
    std::atomic<bool> g_virtual { false };
    // SDL_VIDEODRIVER may name one driver or a comma-separated list of them.
    bool DriverNamed(const char* driver)
    {
        const char* list = std::getenv("SDL_VIDEODRIVER");
        if (!list)
            return false;
        size_t length = std::strlen(driver);
        // Compares whole entries, ignoring case. For "dummy" in "x11,dummy" the first entry has
        // length 3 and is passed over with its comma; the second has length 5 and matches. A mere
        // prefix does not count.
        for (const char* p = list; *p;) {
            const char* end = std::strchr(p, ',');
            size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            if (n == length && SDL_strncasecmp(p, driver, n) == 0)
                return true;
            p += n;
            if (*p == ',')
                ++p;
        }
        return false;
    }

    void ReportNoDisplay(const char* why)
    {
        std::fprintf(stderr,
            "No display found (%s): the game needs an X11 or Wayland display; set DISPLAY or WAYLAND_DISPLAY\n",
            why && *why ? why : "video start failed");
        std::fflush(stderr);
    }
} // namespace

bool EnsureVideo()
{
    // Once video is up, callers return here without the lock. The test is repeated under the lock
    // because another thread may have finished the start while this one waited.
    if (g_videoReady.load())
        return true;
    std::lock_guard<std::mutex> guard(g_videoLock);
    if (g_videoReady.load())
        return true;
    // A failure is final for the process: later calls answer false without trying SDL again or
    // printing the message twice.
    if (g_videoFailed)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_videoFailed = true;
        ReportNoDisplay(SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool virtualDriver = driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
    // A virtual driver is accepted only if SDL_VIDEODRIVER asks for it by name, as headless runs
    // do.
    if (virtualDriver && !DriverNamed(driver)) {
        // SDL falls back on a virtual driver by itself: the game would run unseen and never end.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_videoFailed = true;
        ReportNoDisplay("only a virtual video driver could start");
        return false;
    }
    uint32_t wake = SDL_RegisterEvents(1);
    // SDL answers (uint32_t)-1 when it has no event numbers left. That is stored as 0, which
    // WakePump takes to mean that there is no event to push.
    g_wakeEvent = wake == static_cast<uint32_t>(-1) ? 0 : wake;
    g_virtual = virtualDriver;
    SyncToggleKeys(static_cast<uint16_t>(SDL_GetModState()));
    // Characters come from text input, so that they follow the player's keyboard layout (keys.h).
    SDL_StartTextInput();
    WatchDisplayConnection();
    // Set last: a thread that takes the early return above must find the wake event and the driver
    // kind already stored.
    g_videoReady = true;
    return true;
}

bool VideoReady() { return g_videoReady.load(); }

void ClaimUiThread()
{
    std::lock_guard<std::mutex> guard(g_uiLock);
    // The first caller wins; later calls, from whatever thread, leave the claim as it is.
    if (!g_uiClaimed.load()) {
        g_uiThread = std::this_thread::get_id();
        g_uiClaimed = true;
    }
}

bool OnUiThread()
{
    // Until video is up and a thread has made its claim, the answer is false for every thread, the
    // future UI thread included.
    if (!g_videoReady.load() || !g_uiClaimed.load())
        return false;
    std::lock_guard<std::mutex> guard(g_uiLock);
    return std::this_thread::get_id() == g_uiThread;
}

bool VirtualDriver() { return g_virtual.load(); }

uint32_t WakeEventType() { return g_wakeEvent.load(); }

void WakePump()
{
    // Does nothing before video is ready, so a caller must not count on a wake-up sent that early.
    uint32_t type = g_wakeEvent.load();
    if (!g_videoReady.load() || type == 0)
        return;
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    SDL_PushEvent(&event);
}

// ---- handles ----

namespace {

    struct HandleTable {
        using Objects = std::map<uintptr_t, std::shared_ptr<Object>>;
        std::mutex lock;
        Objects objects;
        uintptr_t next = 0x100;
        // Nodes of removed handles, kept for the next ones: handles opened and closed each frame (the input
        // desktop's) then allocate nothing.
        static constexpr size_t kSpareNodes = 8;
        Objects::node_type spare[kSpareNodes];
        size_t spareCount = 0;
    };

    HandleTable& Table()
    {
        static HandleTable* table = new HandleTable; // lives to the process end; handles may outlive statics
        return *table;
    }

} // namespace

void* AddHandle(std::shared_ptr<Object> object)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // The low 4 bits hold the kind, so Kind values must stay below 16; the counter above them
    // makes each value new. A window added first gets 0x100 << 4 | 1 = 0x1001, an icon after it
    // 0x1012. The object must not be null, as its kind is read here.
    uintptr_t value = (table.next++ << 4) | static_cast<uintptr_t>(object->kind);
    if (table.spareCount > 0) {
        // An extracted map node lets its key be changed, so a spare one can take the new value and
        // go back in without an allocation.
        HandleTable::Objects::node_type node = std::move(table.spare[--table.spareCount]);
        node.key() = value;
        node.mapped() = std::move(object);
        table.objects.insert(std::move(node));
    } else {
        table.objects[value] = std::move(object);
    }
    return reinterpret_cast<void*>(value);
}

std::shared_ptr<Object> FindHandle(const void* handle, Kind kind)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The kind test is what makes the static cast in Find valid: a handle of another kind is
    // answered with null, just like an unknown one.
    if (it == table.objects.end() || it->second->kind != kind)
        return nullptr;
    // The caller gets shared ownership, so the object stays alive while in use even if another
    // thread removes the handle.
    return it->second;
}

void RemoveHandle(const void* handle)
{
    std::shared_ptr<Object> keep; // released outside the lock: destructors may take other locks
    HandleTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == table.objects.end())
            return;
        HandleTable::Objects::node_type node = table.objects.extract(it);
        // Moving the object out leaves the node empty, so a spare node does not keep a removed
        // object alive. With all spare places taken, the node is simply freed.
        keep = std::move(node.mapped());
        if (table.spareCount < HandleTable::kSpareNodes)
            table.spare[table.spareCount++] = std::move(node);
    }
}

void* FirstHandleWhere(Kind kind, bool (*match)(const Object& object, const void* context), const void* context)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // The map is sorted by handle value and the counter only grows, so the oldest match is found
    // first.
    for (const auto& entry : table.objects)
        if (entry.second->kind == kind && match(*entry.second, context))
            return reinterpret_cast<void*>(entry.first);
    return nullptr;
}

std::vector<std::pair<void*, std::shared_ptr<Object>>> HandlesOf(Kind kind)
{
    std::vector<std::pair<void*, std::shared_ptr<Object>>> out;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Copies shared pointers under the lock, so the caller can walk the result, and add or remove
    // handles meanwhile, with the lock released.
    for (const auto& entry : table.objects)
        if (entry.second->kind == kind)
            out.emplace_back(reinterpret_cast<void*>(entry.first), entry.second);
    return out;
}

} // namespace platform_ui
