// POSIX implementation of the Win32 file services and the case-insensitive path resolver.
#include "win32/files.h"
#include "win32/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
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

// Entries of a folder (without "." and ".."), in the order the system lists them.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// The fixed order of search results: by lower-cased name, then by bytes.
bool NameOrder(const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b)
{
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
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
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (name.size() > kMaxPathLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::string path = Normalise(name);
    if (Exists(path)) {
        resolved = path;
        return true;
    }

    bool absolute = path[0] == '/';
    std::string current = absolute ? "/" : "";
    size_t pos = absolute ? 1 : 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::string candidate = Join(current, part);
        if (part != "." && part != ".." && !Exists(candidate)) {
            std::string want = Lower(part);
            const std::string* best = nullptr;
            std::vector<std::string> entries = ListFolder(current);
            for (const std::string& entry : entries)
                if (entry.size() == want.size() && Lower(entry) == want && (!best || entry < *best))
                    best = &entry;
            if (best)
                candidate = Join(current, *best);
        }
        current = candidate;
    }
    resolved = current.empty() ? "." : current;
    return true;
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
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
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

bool WriteFileAtomically(const char* name, const void* data, size_t size)
{
    std::string path;
    if (!name || !ResolvePath(name, path))
        return false;
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    int err = errno;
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
    }
    return ok;
}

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
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    std::string resolved;
    struct stat st;
    if (!path || !platform::ResolvePath(path, resolved))
        return INVALID_FILE_ATTRIBUTES;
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
    if (!folder.empty() && !platform::ResolvePath(folder, state->folder)) {
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::pair<std::string, std::string>> matches;
    for (std::string& entry : ListFolder(state->folder)) {
        if (entry.size() < want.size() || (!prefixOnly && entry.size() != want.size()))
            continue;
        std::string lower = Lower(entry);
        if (lower.compare(0, want.size(), want) == 0)
            matches.emplace_back(std::move(lower), std::move(entry));
    }
    std::sort(matches.begin(), matches.end(), NameOrder);
    for (auto& match : matches)
        state->matches.push_back(std::move(match.second));
    if (!FillFindData(*state, data)) {
        // An existing folder without a match reports "no more files"; a missing folder, "path not found".
        DWORD attributes = GetFileAttributesA(state->folder.empty() ? "." : state->folder.c_str());
        delete state;
        SetLastError(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                         ? ERROR_NO_MORE_FILES
                         : ERROR_PATH_NOT_FOUND);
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
