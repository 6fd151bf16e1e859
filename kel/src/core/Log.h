// The engine's HTML log "game.html": printf-style info, warning and error entries.
#pragma once

#include <cstdarg>
#include <string>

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

    void info(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);
    void warning(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);
    void error(const char* format, ...) KEL_PRINTF_FORMAT(2, 3);

    // Writes the footer and closes the file; later entries go nowhere (the program never calls it).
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

    bool consoleEcho_ = false;
    int file_ = -1;
    bool htmlMode_ = true;
    std::string path_;
    CRITICAL_SECTION lock_;
};

} // namespace kel
