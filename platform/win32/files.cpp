// POSIX implementation of the Win32 file services and the case-insensitive path resolver.
#include "win32/files.h"
#include "win32/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform_internal::SetLastErrorFromErrno;

namespace {

std::string Normalise(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string Lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
}

// The folder holding a resolved path: "." for a bare name.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

struct FolderEntry {
    std::string folded;
    std::string name;
};

// One folder's entries (without "." and ".."), ordered by case-folded name, then by bytes: the
// order of search results, and the first of equal folded names is the resolver's choice.
struct FolderListing {
    std::vector<FolderEntry> entries;

    // The first entry whose folded name starts with the folded prefix.
    std::vector<FolderEntry>::const_iterator First(const std::string& folded) const
    {
        return std::lower_bound(entries.begin(), entries.end(), folded,
                                [](const FolderEntry& e, const std::string& want) { return e.folded < want; });
    }
};

// Case-folded listings kept per folder (by device and inode, so any spelling of its path or a
// change of working folder finds the same one). A listing is used while the folder's modification
// time is the one it was made under; the layer's own creations, renames and deletions drop it at
// once. Shared by every thread: readers keep a listing alive while they search it.
class FolderListings {
public:
    // The listing of an existing folder; null (errno set) when the path names no folder.
    std::shared_ptr<const FolderListing> Get(const std::string& folder)
    {
        struct stat st;
        if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
            return nullptr;
        return Get(folder, st);
    }

    // The same, for a folder whose stat the caller has just made.
    std::shared_ptr<const FolderListing> Get(const std::string& folder, const struct stat& st)
    {
        const char* path = folder.empty() ? "." : folder.c_str();
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return nullptr;
        }
        const Key key{st.st_dev, st.st_ino};
        uint64_t generation;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            auto it = listings_.find(key);
            if (it != listings_.end() && SameTime(it->second.mtime, st.st_mtim))
                return it->second.listing;
            generation = generation_;
        }
        // Read the clock before listing: a change made later in the same timestamp tick as the
        // folder's time would leave that time as it is, so such a fresh folder is not kept.
        timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        bool complete = false;
        auto listing = std::make_shared<FolderListing>(List(path, complete));
        if (complete && Settled(st.st_mtim, now)) {
            std::lock_guard<std::mutex> guard(mutex_);
            // A drop while this listing was made may concern a change it missed.
            if (generation == generation_)
                listings_[key] = Cached{st.st_mtim, listing};
        }
        return listing;
    }

    // After the program changed the folder's entries.
    void Drop(const std::string& folder)
    {
        struct stat st;
        bool found = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0;
        std::lock_guard<std::mutex> guard(mutex_);
        ++generation_;
        if (found)
            listings_.erase(Key{st.st_dev, st.st_ino});
    }

private:
    using Key = std::pair<dev_t, ino_t>;
    struct Cached {
        timespec mtime;
        std::shared_ptr<const FolderListing> listing;
    };

    static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

    // True when every change after `now` gives the folder a time other than `mtime`: the clock
    // has left mtime's tick. Whole-second times come from coarse file systems (up to 2 s steps).
    static bool Settled(const timespec& mtime, const timespec& now)
    {
        const int64_t margin = mtime.tv_nsec == 0 ? 3000000000LL : 50000000LL;
        const int64_t age = (static_cast<int64_t>(now.tv_sec) - mtime.tv_sec) * 1000000000LL +
                            (static_cast<int64_t>(now.tv_nsec) - mtime.tv_nsec);
        return age > margin;
    }

    static FolderListing List(const char* folder, bool& complete)
    {
        FolderListing listing;
        DIR* dir = ::opendir(folder);
        if (!dir)
            return listing;
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            std::string name(entry->d_name);
            listing.entries.push_back(FolderEntry{Lower(name), std::move(name)});
        }
        ::closedir(dir);
        std::sort(listing.entries.begin(), listing.entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
            return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
        });
        complete = true;
        return listing;
    }

    std::mutex mutex_;
    std::map<Key, Cached> listings_;
    // Counts drops, so a listing made across one is not kept.
    uint64_t generation_ = 0;
};

FolderListings& Listings()
{
    static FolderListings* listings = new FolderListings; // never destroyed: used by threads up to exit
    return *listings;
}

// Resolves a normalised path. `missing` is 0, or the errno a stat of the result would give when it
// exists in no spelling (its folder holds no such name, or is missing or no folder).
// `absent`: the caller already found the path missing as written.
void Resolve(const std::string& path, std::string& resolved, int& missing, bool absent = false)
{
    missing = 0;
    if (!absent && Exists(path)) {
        resolved = path;
        return;
    }
    // Only below the longest leading part that exists as written is any case to be matched.
    bool absolute = path[0] == '/';
    size_t known = path.size();
    struct stat st;
    bool statted = false;
    for (;;) {
        size_t slash = path.rfind('/', known - 1);
        if (slash == std::string::npos) {
            known = 0;
            break;
        }
        known = slash;
        if (known == 0)
            break;
        if (::stat(path.substr(0, known).c_str(), &st) == 0) {
            statted = true;
            break;
        }
    }
    std::string current = known > 0 ? path.substr(0, known) : absolute ? "/" : "";
    size_t pos = known > 0 ? known + 1 : absolute ? 1 : 0;
    // The first component below it is known to be missing as written.
    bool first = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::string candidate = Join(current, part);
        // Below a name found in no spelling nothing can be found either.
        if (!missing && part != "." && part != ".." && (first || !Exists(candidate))) {
            errno = 0;
            auto listing = first && statted ? Listings().Get(current, st) : Listings().Get(current);
            std::string want = Lower(part);
            auto match = listing ? listing->First(want) : std::vector<FolderEntry>::const_iterator();
            if (listing && match != listing->entries.end() && match->folded == want)
                candidate = Join(current, match->name);
            else
                missing = listing || errno == 0 ? ENOENT : errno;
        }
        first = false;
        current = candidate;
    }
    resolved = current.empty() ? "." : current;
}

// ResolvePath, also telling whether the result is known to exist in no spelling.
bool ResolveName(const std::string& name, std::string& resolved, int& missing)
{
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (name.size() > platform::kMaxPathLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    Resolve(Normalise(name), resolved, missing);
    return true;
}

struct FindState {
    std::string folder;
    std::vector<std::string> matches;
    size_t next = 0;
};

bool FillFindData(FindState& state, WIN32_FIND_DATAA* data)
{
    while (state.next < state.matches.size()) {
        const std::string& name = state.matches[state.next++];
        if (name.size() >= MAX_PATH)
            continue;
        std::string full = Join(state.folder, name);
        struct stat st;
        if (::stat(full.c_str(), &st) != 0)
            continue;
        std::memset(data, 0, sizeof(*data));
        data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
        return true;
    }
    return false;
}

int ToPosixFlags(int flags)
{
    int out = O_CLOEXEC;
    if ((flags & _O_RDWR) == _O_RDWR)
        out |= O_RDWR;
    else if (flags & _O_WRONLY)
        out |= O_WRONLY;
    else
        out |= O_RDONLY;
    if (flags & _O_APPEND)
        out |= O_APPEND;
    if (flags & _O_CREAT)
        out |= O_CREAT;
    if (flags & _O_TRUNC)
        out |= O_TRUNC;
    if (flags & _O_EXCL)
        out |= O_EXCL;
    return out;
}

} // namespace

namespace platform {

bool ResolvePath(const std::string& name, std::string& resolved)
{
    int missing;
    return ResolveName(name, resolved, missing);
}

bool CreateFolders(const std::string& path)
{
    std::string resolved;
    if (!ResolvePath(path, resolved))
        return false;
    for (size_t pos = 1; pos <= resolved.size(); ++pos) {
        if (pos != resolved.size() && resolved[pos] != '/')
            continue;
        std::string prefix = resolved.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            Listings().Drop(ParentOf(prefix));
        } else if (errno != EEXIST) {
            SetLastErrorFromErrno(errno);
            return false;
        }
    }
    struct stat st;
    return ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(const char* name, const char* mode)
{
    std::string path;
    if (!name || !mode || !ResolvePath(name, path))
        return nullptr;
    FILE* file = std::fopen(path.c_str(), mode);
    if (!file)
        SetLastErrorFromErrno(errno);
    else if (std::strpbrk(mode, "wa"))
        Listings().Drop(ParentOf(path));
    return file;
}

LONGLONG FileSize(const char* name)
{
    std::string path;
    struct stat st;
    if (!name || !ResolvePath(name, path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<LONGLONG>(st.st_size);
}

int CreateFreshFile(const char* name, int* error)
{
    std::string path;
    if (!name || !ResolvePath(name, path)) {
        if (error)
            *error = name ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    // Whatever stands at the name goes first (a leftover, a planted link: never its target), so the exclusive
    // create below makes a file of our own; a folder stays and makes the create fail.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int err = errno;
    if (fd < 0) {
        SetLastErrorFromErrno(err);
        if (error)
            *error = err;
    }
    Listings().Drop(ParentOf(path));
    return fd;
}

bool WriteFileAtomically(const char* name, const void* data, size_t size, int* error)
{
    std::string path;
    if (!name || !ResolvePath(name, path)) {
        if (error)
            *error = name ? ENAMETOOLONG : EINVAL;
        return false;
    }
    std::string temp = path + ".tmp";
    int fd = CreateFreshFile(temp.c_str(), error);
    if (fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    int err = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetLastErrorFromErrno(err);
        if (error)
            *error = err;
    }
    Listings().Drop(ParentOf(path));
    return ok;
}

std::string ErrorText(int error) { return std::strerror(error); }

} // namespace platform

BOOL CreateDirectoryA(LPCSTR path, void*)
{
    std::string resolved;
    if (!path || !platform::ResolvePath(path, resolved))
        return FALSE;
    if (::mkdir(resolved.c_str(), 0700) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    Listings().Drop(ParentOf(resolved));
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    std::string resolved;
    int missing = 0;
    struct stat st;
    if (!path || !ResolveName(path, resolved, missing))
        return INVALID_FILE_ATTRIBUTES;
    if (missing) {
        SetLastErrorFromErrno(missing);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (::stat(resolved.c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (::access(resolved.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL DeleteFileA(LPCSTR path)
{
    std::string resolved;
    if (!path || !platform::ResolvePath(path, resolved))
        return FALSE;
    struct stat st;
    if (::lstat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(resolved.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    Listings().Drop(ParentOf(resolved));
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    std::string src, dst;
    if (!from || !to || !platform::ResolvePath(from, src) || !platform::ResolvePath(to, dst))
        return FALSE;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && Exists(dst)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(src.c_str(), dst.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    Listings().Drop(ParentOf(src));
    Listings().Drop(ParentOf(dst));
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string normal = Normalise(pattern);
    if (normal.size() > platform::kMaxPathLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    size_t slash = normal.rfind('/');
    std::string folder = slash == std::string::npos ? "" : normal.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? normal : normal.substr(slash + 1);
    size_t star = last.find('*');
    bool prefixOnly = star != std::string::npos;
    std::string want = Lower(prefixOnly ? last.substr(0, star) : last);

    auto* state = new FindState;
    // A folder named in its own spelling needs no resolving.
    state->folder = folder;
    auto listing = Listings().Get(folder);
    if (!listing && !folder.empty()) {
        int missing;
        Resolve(folder, state->folder, missing, true);
        if (!missing && state->folder != folder)
            listing = Listings().Get(state->folder);
    }
    if (!listing) {
        delete state;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    for (auto it = listing->First(want); it != listing->entries.end(); ++it) {
        if (it->folded.compare(0, want.size(), want) != 0 || (!prefixOnly && it->folded.size() != want.size()))
            break;
        state->matches.push_back(it->name);
    }
    if (!FillFindData(*state, data)) {
        delete state;
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return static_cast<HANDLE>(state);
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data)
{
    if (!search || search == INVALID_HANDLE_VALUE || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!FillFindData(*static_cast<FindState*>(search), data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE search)
{
    if (!search || search == INVALID_HANDLE_VALUE)
        return FALSE;
    delete static_cast<FindState*>(search);
    return TRUE;
}

static DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    if (!buffer || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/')
        path.push_back('/');
    return CopyOut(path, bufferLength, buffer);
}

DWORD GetModuleFileNameA(void*, LPSTR buffer, DWORD size)
{
    char path[platform::kMaxPathLength + 1];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    path[n] = 0;
    DWORD written = CopyOut(path, size, buffer);
    return written > static_cast<DWORD>(n) ? 0 : written;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char path[platform::kMaxPathLength + 1];
    if (!::getcwd(path, sizeof(path))) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    return CopyOut(path, bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    std::string resolved;
    if (!path || !platform::ResolvePath(path, resolved))
        return FALSE;
    if (::chdir(resolved.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int _open(const char* path, int flags, int mode)
{
    std::string resolved;
    if (!path || !platform::ResolvePath(path, resolved)) {
        errno = path ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    mode_t perms = 0;
    if (mode & _S_IREAD)
        perms |= S_IRUSR;
    if (mode & _S_IWRITE)
        perms |= S_IWUSR;
    int fd = ::open(resolved.c_str(), ToPosixFlags(flags), perms);
    if (fd < 0)
        SetLastErrorFromErrno(errno);
    else if (flags & _O_CREAT)
        Listings().Drop(ParentOf(resolved));
    return fd;
}

int _write(int fd, const void* data, unsigned int count)
{
    const char* bytes = static_cast<const char*>(data);
    unsigned int done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? static_cast<int>(done) : -1;
        }
        done += static_cast<unsigned int>(n);
    }
    return static_cast<int>(done);
}

int _read(int fd, void* data, unsigned int count)
{
    for (;;) {
        ssize_t n = ::read(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<int>(n);
    }
}

int _close(int fd) { return ::close(fd); }

LONGLONG _lseeki64(int fd, LONGLONG offset, int origin)
{
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return static_cast<LONGLONG>(::lseek(fd, static_cast<off_t>(offset), whence));
}

int _commit(int fd) { return ::fsync(fd); }
