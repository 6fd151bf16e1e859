// Small shared services: printf-style strings, text conversions, paths and files, sleeping, time texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "win32/crt.h"
#include "win32/format.h"

namespace kel {

// printf into a narrow string. The result is never cut; one that reaches 260 characters, the
// platform's path limit, is reported in the log so an over-long name is visible.
std::string strprintf(const char* format, ...) KEL_PRINTF_FORMAT(1, 2);

// Wide printf with a 2048-unit buffer (results cut to 2047); "%s" takes a wide string.
template <typename... Args>
WString wstrprintf(const char16_t* format, const Args&... args)
{
    if (!format || !*format)
        return WString();
    return crt::FormatWideText(2047, format, args...);
}

// Each byte becomes the UTF-16 unit of the same value.
WString StringToWString(const std::string& text);
// The reverse; a text holding a unit above 0xFF gives an empty string.
std::string WStringToString(const WString& text);

// Decodes the sequence whose lead byte was just read; pos is at the first continuation byte and
// advances past the sequence. Invalid, truncated or overlong gives 0xFFFFFFFF.
uint32_t Utf8DecodeChar(unsigned char lead, const unsigned char*& pos, const unsigned char* end);
// UTF-16 units the text needs; -2 for an invalid sequence or a code point above U+10FFFF.
int Utf8CountUnits(const char* bytes, int count);
// -1 when the destination fills before the end, -2 when invalid; else the units written.
int Utf8ToUtf16(char16_t* destination, int capacity, const char* bytes, int count);

void ReplaceAll(std::string& subject, const std::string& from, const std::string& to);
std::string GetDirectoryPart(const char* path);
std::string ToBackslashes(const std::string& path);
bool FileExists(const char* path);
std::string MakeString(const char* text);
std::string GetTempFolder();
bool DeleteFileAt(const char* path);
std::string GetModuleFolder();
std::string GetModulePath();
std::string GetCurrentFolder();
void ChangeFolder(const char* path);

// There are no native file dialogs on this platform: both answer false (no caller uses them).
bool OpenFileDialog(void* owner, const char* filter, char* fileName, size_t bufferSize);
bool SaveFileDialog(void* owner, const char* filter, char* fileName, size_t bufferSize);

bool SleepHalfSecond();
int SleepMs(uint32_t milliseconds);
void MemZero(void* buffer, size_t size);

struct TimeRecord {
    uint32_t milliseconds;
    uint32_t hours;
    uint32_t minutes;
    uint32_t seconds;
};

// Splits a duration into hours, minutes and seconds; 24 hours or more show as 23:59:59.
void FormatDuration(uint32_t milliseconds, TimeRecord& record);
// strftime of the record's hours, minutes and seconds (at most 80 characters).
WString FormatTimeText(const TimeRecord& record, const char* format);
std::string FormatTimeTextNarrow(const TimeRecord& record, const char* format);

} // namespace kel
