// Folder flush after an atomic replace, over POSIX fsync.
#include "win32/durable.h"

#include "win32/files.h"

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Resolves the name to its path on disk, then fsyncs the parent folder, because flushing a file
// alone need not save its directory entry.
bool SyncFolderOf(const char* name)
{
    std::string path;
    if (!name || !ResolvePath(name, path))
        return false;
    size_t slash = path.rfind('/');
    // A bare "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

} // namespace platform
