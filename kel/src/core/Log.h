// The engine's HTML log "game.html": printf-style info, warning and error entries.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "win32/sync.h"

#if defined(__GNUC__)
#define KEL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KEL_PRINTF_FORMAT(fmt, args)
#endif

namespace kel {

class Log {
public:
    // Where the log file lives: a function answering a folder without a trailing separator.
    typedef std::string (*FolderSource)();

    static Log& instance();

    // The game installs its per-user folder before the first entry; without one the log uses the
    // platform's application-data folder itself.
    static void setFolderSource(FolderSource source);

    // Called before the first entry: the file is neither made nor truncated until openFile(), and
    // entries are kept in memory meanwhile. The game holds its log until it knows it is the running
    // copy, so a second copy never touches the running copy's file.
    static void holdUntilOpened();

    // Opens the file (truncating it), writes the header and the entries held so far; nothing when
    // the log is not held or was opened or closed already.
    void openFile();

    void info(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);
    void warning(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);
    void error(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);

    // Writes the footer and closes the file; later entries go nowhere. A log still held never made
    // its file: its entries go to standard error in prefix form instead. Runs by itself when the
    // process ends through ExitProcess (a quick-exit handler), so every normal way out closes it.
    void close();

    void setConsoleEcho(bool on) { consoleEcho_ = on; }
    bool consoleEcho() const { return consoleEcho_; }

    // Full path of the log file (empty when it could not be opened).
    const std::string& path() const { return path_; }

    enum Level { LEVEL_INFO, LEVEL_WARNING, LEVEL_ERROR };

private:
    Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(Level level, const char* format, va_list args);
    void openLocked();

    struct HeldEntry {
        Level level;
        std::string message;
    };

    bool consoleEcho_ = false;
    int file_ = -1;
    bool htmlMode_ = true;
    std::string path_;
    bool held_ = false;
    bool closed_ = false;
    std::vector<HeldEntry> heldEntries_;
    CRITICAL_SECTION lock_;
};

} // namespace kel
