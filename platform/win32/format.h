// Our type-checked printf-style formatter for narrow and UTF-16 text (the C runtime's printf family).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crt {

// One argument of a formatting call; it records its own type so a conversion can check it.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Double, Narrow, Wide, Pointer };

    FormatArg(bool v) : kind_(Kind::Signed), i_(v ? 1 : 0), bits_(32) {}
    FormatArg(char v) : kind_(Kind::Signed), i_(v), bits_(8) {}
    FormatArg(signed char v) : kind_(Kind::Signed), i_(v), bits_(8) {}
    FormatArg(unsigned char v) : kind_(Kind::Unsigned), u_(v), bits_(8) {}
    FormatArg(char16_t v) : kind_(Kind::Unsigned), u_(v), bits_(16) {}
    FormatArg(short v) : kind_(Kind::Signed), i_(v), bits_(16) {}
    FormatArg(unsigned short v) : kind_(Kind::Unsigned), u_(v), bits_(16) {}
    FormatArg(int v) : kind_(Kind::Signed), i_(v), bits_(32) {}
    FormatArg(unsigned int v) : kind_(Kind::Unsigned), u_(v), bits_(32) {}
    FormatArg(long v) : kind_(Kind::Signed), i_(v), bits_(64) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v), bits_(64) {}
    FormatArg(long long v) : kind_(Kind::Signed), i_(v), bits_(64) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v), bits_(64) {}
    FormatArg(float v) : kind_(Kind::Double), d_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(const char* v) : kind_(Kind::Narrow), narrow_(v), length_(v ? std::char_traits<char>::length(v) : 0) {}
    FormatArg(char* v) : FormatArg(static_cast<const char*>(v)) {}
    FormatArg(const std::string& v) : kind_(Kind::Narrow), narrow_(v.c_str()), length_(v.size()) {}
    FormatArg(const char16_t* v) : kind_(Kind::Wide), wide_(v), length_(v ? std::char_traits<char16_t>::length(v) : 0) {}
    FormatArg(char16_t* v) : FormatArg(static_cast<const char16_t*>(v)) {}
    FormatArg(const std::u16string& v) : kind_(Kind::Wide), wide_(v.c_str()), length_(v.size()) {}
    FormatArg(const void* v) : kind_(Kind::Pointer), u_(reinterpret_cast<uintptr_t>(v)), bits_(64) {}
    FormatArg(void* v) : FormatArg(static_cast<const void*>(v)) {}

    Kind kind() const { return kind_; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asDouble() const { return d_; }
    int bits() const { return bits_; }
    const char* narrow() const { return narrow_; }
    const char16_t* wide() const { return wide_; }
    size_t length() const { return length_; }

private:
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
        const char* narrow_;
        const char16_t* wide_;
    };
    int bits_ = 64;
    size_t length_ = 0;
};

// Result of a formatting call. ok is false when a conversion met a missing argument or one of the
// wrong kind (that conversion writes nothing), when the format asks for "%n" (refused) or holds an
// unknown conversion; truncated tells that the output reached its limit.
struct FormatStatus {
    bool ok = true;
    bool truncated = false;
};

// Formats into out, keeping at most maxUnits characters; reads no argument beyond count.
// "%s" takes either kind of string and converts it to the output's width (a unit above 0xFF
// becomes '?' in narrow output). With keepUnmatched, a conversion without an argument of its kind
// is written as it stands in the format instead of leaving nothing.
FormatStatus FormatNarrow(const char* format, const FormatArg* args, size_t count, std::string& out,
                          size_t maxUnits = SIZE_MAX, bool keepUnmatched = false);
FormatStatus FormatWide(const char16_t* format, const FormatArg* args, size_t count, std::u16string& out,
                        size_t maxUnits = SIZE_MAX, bool keepUnmatched = false);

template <typename... Args>
std::u16string FormatWideText(size_t maxUnits, const char16_t* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    std::u16string out;
    FormatWide(format, list, sizeof...(Args), out, maxUnits);
    return out;
}

template <typename... Args>
std::string FormatNarrowText(size_t maxUnits, const char* format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    std::string out;
    FormatNarrow(format, list, sizeof...(Args), out, maxUnits);
    return out;
}

} // namespace crt
