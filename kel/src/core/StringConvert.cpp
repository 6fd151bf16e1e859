// Text-to-value conversions: the component scanner, the token splitter and the scalar parsers.
#include "core/StringConvert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "core/Log.h"

namespace kel {

namespace {

// Turns configuration-style text into numbers, vectors, quaternions and flags without depending on
// the process locale. Real numbers all go through ParseDouble and decimal integers through
// ParseIntegerBits, which the scalar functions then narrow. Vector text takes one of two routes:
// ScanComponents, which is strict about terminators and component count, or SplitComponents, which
// is lenient. Functions that can fail return false, and some of them also log the reason.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// For a number from_chars found out of range: does it overflow (rather than underflow)? The
// decimal (or binary, for hex) order of magnitude of the mantissa plus the exponent decides.
bool Overflows(const char* begin, const char* end, bool hex)
{
    const char expChar = hex ? 'p' : 'e';
    long long magnitude = 0;
    bool nonzero = false, fraction = false;
    const char* p = begin;
    for (; p < end && (*p | 0x20) != expChar; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        // Leading zeros carry no magnitude before the point, but each one after it lowers the
        // order by one.
        if (!nonzero && *p == '0') {
            if (fraction)
                --magnitude;
            continue;
        }
        nonzero = true;
        if (!fraction)
            ++magnitude;
    }
    // A hex digit is worth four bits and the exponent after p is a power of two, so both must be
    // in bits before they are added.
    if (hex)
        magnitude *= 4;
    long long exponent = 0;
    bool negative = false;
    if (p < end) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        for (; p < end && IsDigit(*p); ++p)
            if (exponent < 100000000)
                exponent = exponent * 10 + (*p - '0');
    }
    return magnitude + (negative ? -exponent : exponent) > 0;
}

// atof over [begin, end) in the "C" locale.
double ParseDouble(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // from_chars accepts a minus sign of its own, so without this test "--5" would come out as 5
    // instead of 0.
    if (p >= end || *p == '+' || *p == '-')
        return 0.0;
    bool hex = false;
    // The prefix counts only when a hex digit follows, directly or after a point. Otherwise "0xg"
    // is read as decimal and yields the 0. from_chars does not take the prefix itself, so it is
    // stepped over here.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (IsHexDigit(p[2]) || (p[2] == '.' && end - p > 3 && IsHexDigit(p[3])))) {
        hex = true;
        p += 2;
    }
    double value = 0.0;
    std::from_chars_result r = std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    // from_chars leaves value untouched when out of range, so the result is chosen here: infinity
    // or zero, with the sign applied below.
    if (r.ec == std::errc::result_out_of_range)
        value = Overflows(p, r.ptr, hex) ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

// Characters that never enter a token. All the terminators are among them, so a token holds only
// the component's own text.
bool IsScannerSkipped(char c)
{
    return c == '\0' || c == '(' || c == ';' || c == ')' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// A space, a tab and the closing null do not end a component.
bool IsScannerEnd(char c) { return c == ';' || c == ')' || c == '\n' || c == '\r'; }

// The scanner shared by the vector functions. name is the function's name, kind the type its
// null-text message names, converter the name its conversion failure reports.
template <typename T, typename Convert>
bool ScanComponents(const char* text, const char* name, const char* kind, const char* converter, T* const* slots,
                    int maxCount, Convert convert)
{
    if (!text) {
        Log::instance().error("%s() Can't create %s from empty string\n", name, kind);
        return false;
    }
    std::string token;
    int count = 0;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (!IsScannerSkipped(c))
            token.push_back(c);
        if (IsScannerEnd(c)) {
            // Two terminators in a row end up here, including a line break after the closing
            // bracket, as in "(1;2)\n".
            if (token.empty()) {
                Log::instance().error("%s() String '%s' conversation error. Empty component value\n", name, text);
                return false;
            }
            if (count >= maxCount) {
                Log::instance().error("%s() String '%s' conversation error. Too many components\n", name, text);
                return false;
            }
            T value{};
            if (!convert(token.c_str(), value)) {
                Log::instance().error("%s() String '%s' conversation error. %s() failed\n", name, text, converter);
                return false;
            }
            *slots[count++] = value;
            token.clear();
        }
        if (c == '\0')
            return true;
    }
}

bool IsSplitterDelimiter(char c) { return c == '(' || c == ';' || c == ')'; }

// The splitter shared by StringToVector3f and StringToQuaternionf.
void SplitComponents(const char* text, float* const* slots, int maxCount)
{
    const char* p = text;
    int count = 0;
    while (count < maxCount) {
        while (*p && IsSplitterDelimiter(*p))
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && !IsSplitterDelimiter(*p))
            ++p;
        *slots[count++] = static_cast<float>(ParseDouble(start, p));
    }
}

} // namespace

double ParseDoubleC(const char* text)
{
    if (!text)
        return 0.0;
    return ParseDouble(text, text + std::strlen(text));
}

// Reads blanks, one optional sign and digits, stopping at the first other character; no digits
// gives 0. The result is the value modulo 2^64, so "-1" has all bits set and narrows correctly to
// any width, signed or unsigned.
uint64_t ParseIntegerBits(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Unsigned arithmetic wraps, so the low bits stay exact however long the number is.
    uint64_t value = 0;
    for (; IsDigit(*p); ++p)
        value = value * 10u + static_cast<uint64_t>(*p - '0');
    return negative ? 0u - value : value;
}

// Uses the scanner's character rules but skips empty components instead of failing. Text after the
// last terminator is dropped: "1;2;3" gives 1 and 2, "1;2;3;" gives all three.
std::vector<float> StringToFloatList(const char* text)
{
    std::vector<float> list;
    if (!text)
        return list;
    std::string token;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (!IsScannerSkipped(c))
            token.push_back(c);
        if (IsScannerEnd(c) && !token.empty()) {
            list.push_back(static_cast<float>(ParseDoubleC(token.c_str())));
            token.clear();
        }
        if (c == '\0')
            return list;
    }
}

bool StringToVector2f(const char* text, Vector2f& out)
{
    float* const slots[] = {&out.x, &out.y};
    return ScanComponents(text, "StringToVector2f", "Vector2f", "StringToFoat", slots, 2,
                          [](const char* t, float& v) { return StringToFloat(t, v); });
}

bool StringToVector2i(const char* text, Vector2i& out)
{
    int32_t* const slots[] = {&out.x, &out.y};
    return ScanComponents(text, "StringToVector2i", "Vector2i", "StringToInt", slots, 2,
                          [](const char* t, int32_t& v) { return StringToInt(t, v); });
}

bool StringToVector3i(const char* text, Vector3i& out)
{
    int32_t* const slots[] = {&out.x, &out.y, &out.z};
    return ScanComponents(text, "StringToVector3i", "Vector3i", "StringToInt", slots, 3,
                          [](const char* t, int32_t& v) { return StringToInt(t, v); });
}

// Fails only on null. Components missing from the text leave their fields unchanged, so out should
// hold its defaults beforehand.
bool StringToVector3f(const char* text, Vector3f& out)
{
    if (!text) {
        Log::instance().error("StringToVector3f() Can't create Vector3f from empty string\n");
        return false;
    }
    float* const slots[] = {&out.x, &out.y, &out.z};
    SplitComponents(text, slots, 3);
    return true;
}

bool StringToQuaternionf(const char* text, Quaternion& out)
{
    if (!text) {
        Log::instance().error("StringToQuaternionf() Can't create Quaternionf from empty string\n");
        return false;
    }
    float* const slots[] = {&out.x, &out.y, &out.z, &out.w};
    SplitComponents(text, slots, 4);
    return true;
}

// Accepts exactly these four spellings, case included; for anything else out is left alone.
bool StringToBool(const char* text, bool& out)
{
    if (!text)
        return false;
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0) {
        out = true;
        return true;
    }
    if (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0) {
        out = false;
        return true;
    }
    return false;
}

// Returns true for whatever text it gets; null or unreadable text stores 0.
bool StringToFloat(const char* text, float& out)
{
    out = static_cast<float>(ParseDoubleC(text));
    return true;
}

// Keeps the low 32 bits, so "4294967295" becomes -1. The narrower integer functions below work the
// same way with their own widths.
bool StringToInt(const char* text, int32_t& out)
{
    out = static_cast<int32_t>(static_cast<uint32_t>(ParseIntegerBits(text)));
    return true;
}

bool StringToUInt32(const char* text, uint32_t& out)
{
    out = static_cast<uint32_t>(ParseIntegerBits(text));
    return true;
}

// "40000" wraps to -25536.
bool StringToInt16(const char* text, int16_t& out)
{
    out = static_cast<int16_t>(static_cast<uint16_t>(ParseIntegerBits(text)));
    return true;
}

bool StringToUInt16(const char* text, uint16_t& out)
{
    out = static_cast<uint16_t>(ParseIntegerBits(text));
    return true;
}

bool StringToInt8(const char* text, int8_t& out)
{
    out = static_cast<int8_t>(static_cast<uint8_t>(ParseIntegerBits(text)));
    return true;
}

// "300" becomes 44 and "-1" becomes 255.
bool StringToUInt8(const char* text, uint8_t& out)
{
    out = static_cast<uint8_t>(ParseIntegerBits(text));
    return true;
}

// Unlike the decimal parsers, this one reports failure: text without hex digits, or a value above
// 32 bits such as "1FFFFFFFF", returns false.
bool StringToHex(const char* text, uint32_t& out)
{
    if (!text)
        return false;
    std::istringstream in(text);
    // Keeps digit grouping from the global locale out of the parse.
    in.imbue(std::locale::classic());
    uint32_t value = 0;
    in >> std::hex >> value;
    if (in.fail())
        return false;
    // Copied only on success, because a failed extraction can overwrite its target.
    out = value;
    return true;
}

} // namespace kel
