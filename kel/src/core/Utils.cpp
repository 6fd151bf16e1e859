// Implementation of the shared string, path, file and time services.
#include "core/Utils.h"

#include "win32/files.h"
#include "win32/timing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace kel {

// Provides formatted strings, conversions between bytes, UTF-8 and UTF-16, path and folder
// queries, and duration texts. The functions are independent and keep no state of their own;
// failures mostly come back as an empty string, false or a negative code. The two UTF-8 functions
// share one sequence decoder, and a caller can first ask for the unit count and then convert into
// a buffer of that size. For time texts, a duration is split into a record, formatted narrow and
// then widened.
std::string strprintf(const char* format, ...)
{
    if (!format || !*format)
        return std::string();
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy.
    va_copy(copy, args);
    char buffer[260];
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::string result;
    if (n < 0) {
        va_end(copy);
        return result;
    }
    // n leaves out the terminator: 259 characters still fit in the buffer, 260 need the second
    // pass.
    if (static_cast<size_t>(n) < sizeof(buffer)) {
        result.assign(buffer, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        result.assign(big.data(), static_cast<size_t>(n));
        Log::instance().error("std::string __cdecl strprintf(const char * format, ...) -> len == 260");
    }
    va_end(copy);
    return result;
}

WString StringToWString(const std::string& text)
{
    WString out;
    out.reserve(text.size());
    // Reading the bytes as unsigned keeps 0xE9 at 0x00E9; a signed char would be sign-extended to
    // 0xFFE9.
    for (unsigned char c : text)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

std::string WStringToString(const WString& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0xFF)
            return std::string();
        out.push_back(static_cast<char>(c));
    }
    return out;
}

uint32_t Utf8DecodeChar(unsigned char lead, const unsigned char*& pos, const unsigned char* end)
{
    int extra;
    uint32_t mask;
    uint32_t minimum;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads from 0xF5 up would exceed U+10FFFF,
    // so both fall through to the error.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        mask = 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        mask = 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        mask = 0x07;
        minimum = 0x10000;
    } else {
        return 0xFFFFFFFFu;
    }
    // Checked before the loop so that no continuation byte is read beyond end.
    if (end - pos < extra)
        return 0xFFFFFFFFu;
    uint32_t code = lead & mask;
    for (int i = 0; i < extra; ++i) {
        unsigned char c = *pos;
        if (c < 0x80 || c > 0xBF)
            return 0xFFFFFFFFu;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (c & 0x3F);
        ++pos;
    }
    // Rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that a three-byte sequence
    // must reach.
    if (code < minimum)
        return 0xFFFFFFFFu;
    return code;
}

int Utf8CountUnits(const char* bytes, int count)
{
    if (!bytes || count <= 0)
        return 0;
    const unsigned char* pos = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = pos + count;
    int units = 0;
    while (pos < end) {
        unsigned char lead = *pos++;
        if (lead < 0x80) {
            ++units;
            continue;
        }
        uint32_t code = Utf8DecodeChar(lead, pos, end);
        // The range test is needed besides the error value, since F4 90 80 80 decodes without
        // error to 0x110000.
        if (code == 0xFFFFFFFFu || code > 0x10FFFF)
            return -2;
        units += code >= 0x10000 ? 2 : 1;
    }
    return units;
}

int Utf8ToUtf16(char16_t* destination, int capacity, const char* bytes, int count)
{
    // A zero capacity only asks for the size; destination is not touched and may be null.
    if (capacity == 0)
        return Utf8CountUnits(bytes, count);
    if (!bytes || count <= 0)
        return 0;
    const unsigned char* pos = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = pos + count;
    int written = 0;
    while (pos < end) {
        unsigned char lead = *pos++;
        uint32_t code = lead;
        if (lead >= 0x80) {
            code = Utf8DecodeChar(lead, pos, end);
            if (code == 0xFFFFFFFFu || code > 0x10FFFF)
                return -2;
        }
        if (code >= 0x10000) {
            // A surrogate pair is written whole or not at all. Units stored before an error stay
            // in the destination, and no terminator is added on success, so callers must use the
            // returned count.
            if (capacity - written < 2)
                return -1;
            code -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten
            // give 0xDE00.
            destination[written++] = static_cast<char16_t>(0xD800 + (code >> 10));
            destination[written++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            if (capacity - written < 1)
                return -1;
            destination[written++] = static_cast<char16_t>(code);
        }
    }
    return written;
}

void ReplaceAll(std::string& subject, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop would not end.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = subject.find(from, pos)) != std::string::npos) {
        subject.replace(pos, from.size(), to);
        // Resumes behind the inserted text, so replacing "a" with "aa" does not match its own
        // output again.
        pos += to.size();
    }
}

std::string GetDirectoryPart(const char* path)
{
    if (!path)
        return std::string();
    std::string text(path);
    size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos)
        return std::string();
    // The separator stays, so a file name can be appended directly; GetModuleFolder cuts it off
    // instead.
    return text.substr(0, cut + 1);
}

std::string ToBackslashes(const std::string& path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

bool FileExists(const char* path)
{
    // A directory has attributes too, so it also answers true.
    return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

std::string MakeString(const char* text) { return text ? std::string(text) : std::string(); }

std::string GetTempFolder()
{
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof(buffer), buffer);
    // When the buffer is too small the call returns the size it needs instead of a length, so a
    // large n means there is no usable text.
    if (n == 0 || n >= sizeof(buffer))
        return std::string();
    return std::string(buffer, n);
}

bool DeleteFileAt(const char* path) { return path && DeleteFileA(path) != FALSE; }

std::string GetModulePath()
{
    std::vector<char> buffer(platform::kMaxPathLength + 1);
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return n ? std::string(buffer.data(), n) : std::string();
}

std::string GetModuleFolder()
{
    std::string path = GetModulePath();
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string GetCurrentFolder()
{
    std::vector<char> buffer(platform::kMaxPathLength + 1);
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    // As with the temp folder, a result not below the buffer size is a required size, not a
    // length.
    return (n && n < buffer.size()) ? std::string(buffer.data(), n) : std::string();
}

void ChangeFolder(const char* path)
{
    if (path)
        SetCurrentDirectoryA(path);
}

bool OpenFileDialog(void*, const char*, char*, size_t) { return false; }

bool SaveFileDialog(void*, const char*, char*, size_t) { return false; }

bool SleepHalfSecond()
{
    Sleep(500);
    return true;
}

int SleepMs(uint32_t milliseconds)
{
    Sleep(milliseconds);
    return 0;
}

void MemZero(void* buffer, size_t size)
{
    if (buffer && size)
        std::memset(buffer, 0, size);
}

void FormatDuration(uint32_t milliseconds, TimeRecord& record)
{
    // 3725042 ms gives 42 ms, 5 seconds, 2 minutes and 1 hour. Hours are not reduced by a modulus,
    // which lets the test below see a full day or more.
    record.milliseconds = milliseconds % 1000;
    record.seconds = (milliseconds / 1000) % 60;
    record.minutes = (milliseconds / 60000) % 60;
    record.hours = milliseconds / 3600000;
    if (record.hours >= 24) {
        record.hours = 23;
        record.minutes = 59;
        record.seconds = 59;
    }
}

std::string FormatTimeTextNarrow(const TimeRecord& record, const char* format)
{
    if (!format)
        return std::string();
    // Zeroed so that date fields named by the format read defined values; only the time of day is
    // filled in.
    std::tm calendar{};
    calendar.tm_hour = static_cast<int>(record.hours);
    calendar.tm_min = static_cast<int>(record.minutes > 60 ? 0 : record.minutes);
    calendar.tm_sec = static_cast<int>(record.seconds);
    char buffer[81];
    // The limit of 80 counts the terminator. A text that does not fit makes strftime return 0, so
    // the result is empty rather than cut.
    size_t n = std::strftime(buffer, sizeof(buffer) - 1, format, &calendar);
    return std::string(buffer, n);
}

WString FormatTimeText(const TimeRecord& record, const char* format)
{
    return StringToWString(FormatTimeTextNarrow(record, format));
}

} // namespace kel
