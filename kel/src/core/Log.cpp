// HTML log: header on open, one list item per entry, each entry written whole under a lock.
#include "core/Log.h"

#include "win32/files.h"
#include "win32/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel {

namespace {

Log::FolderSource g_folderSource = nullptr;
bool g_holdUntilOpened = false;

void CloseAtQuickExit() { Log::instance().close(); }

const char kHeader[] =
    "<html>\n"
    "<head>\n"
    "\t<title>Kel Log</title>\n"
    "\t<style>\n"
    "body { background-color: #888; font }\n"
    ".info { color: #00F; font-family: Tahoma; }\n"
    ".warning { color: #8F0; }\n"
    ".error { color: #F00; }\n"
    "\t</style>\n"
    "</head>\n"
    "<body>\n"
    "\t<ul>\n";

const char kFooter[] = "\t</ul>\n</body>\n</html>\n";

const char* const kItemOpen[] = {"\t\t<li class=\"info\">", "\t\t<li class=\"warning\">", "\t\t<li class=\"error\">"};
const char* const kPrefix[] = {"[INFO] ", "[WARNING] ", "[FATAL_ERROR] "};

// Messages carry names and script text; escaping keeps the browser from reading them as markup.
std::string EscapeMarkup(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out.push_back(*p); break;
        }
    }
    return out;
}

} // namespace

Log& Log::instance()
{
    static Log* log = new Log;
    return *log;
}

void Log::setFolderSource(FolderSource source) { g_folderSource = source; }

void Log::holdUntilOpened() { g_holdUntilOpened = true; }

Log::Log()
{
    InitializeCriticalSection(&lock_);
    consoleEcho_ = false;
    htmlMode_ = true;
    held_ = g_holdUntilOpened;
    if (!held_)
        openLocked();
    // ExitProcess ends through quick_exit: this is what writes the footer on the way out.
    std::at_quick_exit(&CloseAtQuickExit);
}

void Log::openFile()
{
    EnterCriticalSection(&lock_);
    if (held_ && !closed_) {
        held_ = false;
        openLocked();
        for (const HeldEntry& entry : heldEntries_) {
            std::string item = kItemOpen[entry.level] + EscapeMarkup(entry.message.c_str()) + "</li>\n";
            if (file_ >= 0)
                _write(file_, item.data(), static_cast<unsigned int>(item.size()));
        }
        heldEntries_.clear();
        heldEntries_.shrink_to_fit();
    }
    LeaveCriticalSection(&lock_);
}

void Log::openLocked()
{
    std::string folder = g_folderSource ? g_folderSource() : platform::AppDataFolder();
    int error = ENOENT;
    if (!folder.empty()) {
        path_ = folder + "\\" + "game.html";
        // Made anew each start, never through a link planted at its name.
        file_ = platform::CreateFreshFile(path_.c_str(), &error);
    }
    if (file_ < 0) {
        std::printf("Can't open log file error #%d\n", error);
        std::fflush(stdout);
        path_.clear();
    } else if (htmlMode_) {
        _write(file_, kHeader, sizeof(kHeader) - 1);
    }
}

void Log::info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(LEVEL_INFO, format, args);
    va_end(args);
}

void Log::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(LEVEL_WARNING, format, args);
    va_end(args);
}

void Log::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(LEVEL_ERROR, format, args);
    va_end(args);
}

void Log::write(Level level, const char* format, va_list args)
{
    if (!format || !*format)
        return;
    char message[2048];
    int n = std::vsnprintf(message, sizeof(message), format, args);
    if (n < 0)
        return;

    // One write per entry, under the lock, so entries from the sound and preload threads never interleave.
    std::string entry;
    if (htmlMode_) {
        entry = kItemOpen[level];
        entry += EscapeMarkup(message);
        entry += "</li>\n";
    } else {
        entry = kPrefix[level];
        entry += message;
    }
    EnterCriticalSection(&lock_);
    if (held_ && !closed_)
        heldEntries_.push_back(HeldEntry{level, message});
    else if (file_ >= 0)
        _write(file_, entry.data(), static_cast<unsigned int>(entry.size()));
    if (consoleEcho_) {
        std::fputs(kPrefix[level], stdout);
        std::fputs(message, stdout);
        std::fflush(stdout);
    }
    LeaveCriticalSection(&lock_);
}

void Log::close()
{
    EnterCriticalSection(&lock_);
    if (held_ && !closed_) {
        // This copy never took the file over: what it had to say goes to standard error.
        for (const HeldEntry& entry : heldEntries_) {
            std::string line = kPrefix[entry.level] + entry.message;
            _write(2, line.data(), static_cast<unsigned int>(line.size()));
        }
        heldEntries_.clear();
    }
    closed_ = true;
    if (file_ >= 0) {
        if (htmlMode_)
            _write(file_, kFooter, sizeof(kFooter) - 1);
        _close(file_);
        file_ = -1;
    }
    LeaveCriticalSection(&lock_);
}

} // namespace kel
