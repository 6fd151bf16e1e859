// Implementation of the type-checked formatter: parses each conversion and checks its argument.
#include "win32/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace crt {

// Turns a printf-style format and a list of self-typed arguments into narrow or UTF-16 text.
// Format walks the string once, reads each conversion into a Spec, takes the next argument in
// order and checks its kind before reading its value. Numbers go through snprintf with a rebuilt
// specification, while strings and characters are padded and copied here. All output passes
// through Writer, which enforces the size limit. The asSigned and asUnsigned conversions give
// every number as 64 bits, so the format text never decides how an argument is read.
int64_t FormatArg::asSigned() const
{
    switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<int64_t>(u_);
    case Kind::Double:
        // NaN and values beyond the 64-bit range are settled before the cast, because converting
        // them to an integer is undefined in C++. The bound is 2 to the power 63, the first double
        // too large for int64_t, hence the >= test.
        if (std::isnan(d_))
            return std::numeric_limits<int64_t>::min();
        if (d_ >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (d_ <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d_);
    default: return 0;
    }
}

uint64_t FormatArg::asUnsigned() const
{
    if (kind_ == Kind::Signed) {
        // A negative value shows as the unsigned number of its own width, as printf would.
        uint64_t v = static_cast<uint64_t>(i_);
        // The mask keeps the argument's own width: an int of -1 gives 4294967295 and a signed char
        // of -1 gives 255. The 64-bit case is split off because shifting by 64 is undefined.
        return bits_ >= 64 ? v : (v & ((1ull << bits_) - 1));
    }
    // Goes through asSigned for its clamping, so -1.0 becomes the largest uint64_t and anything
    // above the signed range stops at the int64_t maximum.
    if (kind_ == Kind::Double)
        return static_cast<uint64_t>(asSigned());
    return u_;
}

namespace {

// Appends to the caller's string without clearing it, so text already in out counts toward the
// limit.
template <typename Char>
class Writer {
public:
    Writer(std::basic_string<Char>& out, size_t limit) : out_(out), limit_(limit) {}

    void put(Char c)
    {
        // The flag is set only when a character is dropped; output that exactly fills the limit is
        // not marked as truncated.
        if (out_.size() >= limit_) {
            truncated_ = true;
            return;
        }
        out_.push_back(c);
    }
    void putNarrow(const char* s, size_t n)
    {
        // The step through unsigned char stops sign extension: byte 0xE9 becomes unit 0x00E9 in
        // wide output, not 0xFFE9.
        for (size_t i = 0; i < n; ++i)
            put(static_cast<Char>(static_cast<unsigned char>(s[i])));
    }
    void putWide(const char16_t* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            // Units are judged one at a time, so a surrogate pair becomes two question marks in
            // narrow output.
            if (sizeof(Char) == 1 && s[i] > 0xFF)
                put(static_cast<Char>('?'));
            else
                put(static_cast<Char>(s[i]));
        }
    }
    void pad(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            put(static_cast<Char>(' '));
    }
    bool truncated() const { return truncated_; }

private:
    std::basic_string<Char>& out_;
    size_t limit_;
    bool truncated_ = false;
};

// One parsed conversion. A width or precision of -1 means it was not given, which differs from an
// explicit 0. Left alignment is kept both in flags, for snprintf, and as a bool, for the strings
// and characters padded here.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    char length = 0; // 'h', 'l' or 0; only strings and characters use it
};

template <typename Char>
FormatStatus Format(const Char* format, const FormatArg* args, size_t count, std::basic_string<Char>& out,
                    size_t maxUnits, bool keepUnmatched)
{
    FormatStatus status;
    Writer<Char> w(out, maxUnits);
    // A null format counts as an empty one: out is left as it was and the status stays ok.
    if (!format)
        return status;
    size_t next = 0;
    // Hands out arguments strictly in order. An argument of the wrong kind is still used up, so
    // the conversions after it keep their own arguments.
    auto take = [&](const FormatArg*& arg) {
        if (next >= count) {
            status.ok = false;
            return false;
        }
        arg = &args[next++];
        return true;
    };

    for (const Char* p = format; *p; ++p) {
        if (*p != '%') {
            w.put(*p);
            continue;
        }
        // Remembers the percent sign so the whole conversion can be copied out unchanged later.
        const Char* start = p;
        ++p;
        if (*p == '%') {
            w.put('%');
            continue;
        }
        Spec spec;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
            if (*p == '-')
                spec.leftAlign = true;
            spec.flags.push_back(static_cast<char>(*p));
            ++p;
        }
        if (*p == '*') {
            const FormatArg* a = nullptr;
            if (take(a) && (a->kind() == FormatArg::Kind::Signed || a->kind() == FormatArg::Kind::Unsigned)) {
                int64_t v = a->asSigned();
                // A negative width from an argument means left alignment: -5 gives the '-' flag
                // and a width of 5.
                if (v < 0) {
                    spec.leftAlign = true;
                    spec.flags.push_back('-');
                    v = -v;
                }
                spec.width = static_cast<int>(v > 4096 ? 4096 : v);
            } else {
                status.ok = false;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (*p - '0');
                // Capping after every digit keeps the next step small, at most 4096 * 10 + 9, so a
                // long run of digits cannot overflow the int.
                if (spec.width > 4096)
                    spec.width = 4096;
                ++p;
            }
        }
        if (*p == '.') {
            ++p;
            // A lone dot means precision 0, so "%.s" prints no characters.
            spec.precision = 0;
            if (*p == '*') {
                const FormatArg* a = nullptr;
                if (take(a) && (a->kind() == FormatArg::Kind::Signed || a->kind() == FormatArg::Kind::Unsigned)) {
                    int64_t v = a->asSigned();
                    // A negative precision from an argument counts as not given.
                    spec.precision = v < 0 ? -1 : static_cast<int>(v > 4096 ? 4096 : v);
                } else {
                    status.ok = false;
                }
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    spec.precision = spec.precision * 10 + (*p - '0');
                    if (spec.precision > 4096)
                        spec.precision = 4096;
                    ++p;
                }
            }
        }
        // Length modifiers: accepted and, except for strings, decided by the argument itself.
        for (;;) {
            if (*p == 'h') {
                spec.length = 'h';
                ++p;
            } else if (*p == 'l' || *p == 'w') {
                spec.length = 'l';
                ++p;
            } else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') {
                ++p;
            } else if (*p == 'I') {
                ++p;
                // Takes I64 and I32 as one modifier. The second character is read only after the
                // first has matched, so the test does not run past the terminator.
                if ((p[0] == '6' && p[1] == '4') || (p[0] == '3' && p[1] == '2'))
                    p += 2;
            } else {
                break;
            }
        }
        Char conv = *p;
        // The format ended inside a conversion. Leaving the loop here matters, since its ++p would
        // step over the terminator.
        if (!conv) {
            status.ok = false;
            break;
        }

        // Rebuilds the conversion with stars replaced by numbers and length modifiers dropped; the
        // cases below add the modifier that fits the value they pass. "%-*hd" with a width of 6
        // becomes "%-6lld".
        std::string narrowSpec = "%" + spec.flags;
        if (spec.width >= 0)
            narrowSpec += std::to_string(spec.width);
        if (spec.precision >= 0)
            narrowSpec += "." + std::to_string(spec.precision);

        char buffer[4200 + 64];
        const FormatArg* a = nullptr;
        // Sets earlier failures aside so that status.ok speaks for this conversion alone while the
        // switch runs. A bad star argument is among those set aside: it makes the final result
        // false but does not cause the conversion to be echoed.
        const bool okBefore = status.ok;
        status.ok = true;
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            if (!take(a))
                break;
            if (a->kind() == FormatArg::Kind::Narrow || a->kind() == FormatArg::Kind::Wide) {
                status.ok = false;
                break;
            }
            int n;
            if (conv == 'd' || conv == 'i') {
                long long v = static_cast<long long>(a->asSigned());
                // A 32-bit unsigned value is reread as signed, so 4294967295 prints as -1 under
                // "%d". Narrower unsigned values keep their positive value.
                if (a->kind() == FormatArg::Kind::Unsigned && a->bits() == 32)
                    v = static_cast<int32_t>(static_cast<uint32_t>(a->asUnsigned()));
                n = std::snprintf(buffer, sizeof(buffer), (narrowSpec + "lld").c_str(), v);
            } else {
                std::string s = narrowSpec + "ll" + static_cast<char>(conv);
                n = std::snprintf(buffer, sizeof(buffer), s.c_str(), static_cast<unsigned long long>(a->asUnsigned()));
            }
            // snprintf returns the length it wanted, which can exceed the buffer, so the copy
            // stops at what was really stored.
            if (n > 0)
                w.putNarrow(buffer, static_cast<size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            if (!take(a))
                break;
            double v;
            // The kind picks the accessor because the values share a union; asDouble has meaning
            // only for a Double. Integers are accepted and converted.
            if (a->kind() == FormatArg::Kind::Double)
                v = a->asDouble();
            else if (a->kind() == FormatArg::Kind::Signed)
                v = static_cast<double>(a->asSigned());
            else if (a->kind() == FormatArg::Kind::Unsigned)
                v = static_cast<double>(a->asUnsigned());
            else {
                status.ok = false;
                break;
            }
            std::string s = narrowSpec + static_cast<char>(conv);
            int n = std::snprintf(buffer, sizeof(buffer), s.c_str(), v);
            // The limit can matter here: the largest double under "%.4096f" wants 309 digits, a
            // dot and 4096 decimals, more than the buffer holds.
            if (n > 0)
                w.putNarrow(buffer, static_cast<size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
            break;
        }
        case 'c':
        case 'C': {
            if (!take(a))
                break;
            if (a->kind() != FormatArg::Kind::Signed && a->kind() != FormatArg::Kind::Unsigned) {
                status.ok = false;
                break;
            }
            size_t fill = spec.width > 1 ? static_cast<size_t>(spec.width - 1) : 0;
            if (!spec.leftAlign)
                w.pad(fill);
            // asUnsigned has already masked a negative char to 8 bits, so a char of -23 gives unit
            // 0xE9.
            char16_t unit = static_cast<char16_t>(a->asUnsigned() & 0xFFFF);
            w.putWide(&unit, 1);
            if (spec.leftAlign)
                w.pad(fill);
            break;
        }
        case 's':
        case 'S': {
            if (!take(a))
                break;
            if (a->kind() != FormatArg::Kind::Narrow && a->kind() != FormatArg::Kind::Wide) {
                status.ok = false;
                break;
            }
            bool isNull = a->kind() == FormatArg::Kind::Narrow ? !a->narrow() : !a->wide();
            static const char kNull[] = "(null)";
            // The length was fixed when the argument was built, so a std::string keeps its
            // embedded zeros. A null string is treated as text too: "%.3s" prints "(nu".
            size_t n = isNull ? sizeof(kNull) - 1 : a->length();
            if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < n)
                n = static_cast<size_t>(spec.precision);
            // Padding is measured after the precision cut: "%-8.3s" with "abcdef" writes 3
            // characters and then 5 spaces.
            size_t fill = spec.width > 0 && static_cast<size_t>(spec.width) > n ? spec.width - n : 0;
            if (!spec.leftAlign)
                w.pad(fill);
            if (isNull)
                w.putNarrow(kNull, n);
            else if (a->kind() == FormatArg::Kind::Narrow)
                w.putNarrow(a->narrow(), n);
            else
                w.putWide(a->wide(), n);
            if (spec.leftAlign)
                w.pad(fill);
            break;
        }
        case 'p': {
            if (!take(a))
                break;
            if (a->kind() == FormatArg::Kind::Narrow || a->kind() == FormatArg::Kind::Wide ||
                a->kind() == FormatArg::Kind::Double) {
                status.ok = false;
                break;
            }
            // Always 16 upper-case digits without a prefix; flags, width and precision are
            // ignored. Integers are accepted as well as pointers.
            int n = std::snprintf(buffer, sizeof(buffer), "%016llX", static_cast<unsigned long long>(a->asUnsigned()));
            if (n > 0)
                w.putNarrow(buffer, static_cast<size_t>(n));
            break;
        }
        case 'n':
            // Writing through an argument is never allowed.
            status.ok = false;
            break;
        default:
            status.ok = false;
            // An unknown conversion is copied as written, whatever keepUnmatched says, and takes
            // no argument.
            for (const Char* q = start; q <= p; ++q)
                w.put(*q);
            break;
        }
        // The failing cases above leave before writing anything, so this copy stands in for the
        // missing output and does not follow a partial one.
        if (!status.ok && keepUnmatched) {
            switch (conv) {
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'e': case 'E': case 'f': case 'F':
            case 'g': case 'G': case 'a': case 'A': case 'c': case 'C': case 's': case 'S': case 'p':
                for (const Char* q = start; q <= p; ++q)
                    w.put(*q);
                break;
            default:
                break; // written above already
            }
        }
        // Joins this conversion's result with the earlier ones; one failure makes the whole call
        // report false, though formatting goes on.
        status.ok = status.ok && okBefore;
    }
    status.truncated = w.truncated();
    return status;
}

} // namespace

FormatStatus FormatNarrow(const char* format, const FormatArg* args, size_t count, std::string& out, size_t maxUnits,
                          bool keepUnmatched)
{
    return Format<char>(format, args, count, out, maxUnits, keepUnmatched);
}

FormatStatus FormatWide(const char16_t* format, const FormatArg* args, size_t count, std::u16string& out,
                        size_t maxUnits, bool keepUnmatched)
{
    return Format<char16_t>(format, args, count, out, maxUnits, keepUnmatched);
}

} // namespace crt
