// Profile file text form: typed lines ("wstr", "str", "u8", "u32", "i32", "f32", "bytes") in body order,
// "header" and "magic" for the plain header; "#" starts a comment.
#include "sav_text.h"

#include "profile/ProfileFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace sav {

namespace {

// Converts a profile file into typed text lines and back. On the way out, WalkBody drives a Walker
// through the fixed field order; the Walker reads at the buffer's shared position and adds a line
// per field. On the way back, ParseText hands lines to ParseLine, which writes each value to the
// buffer without knowing the field order, so the order of the lines decides the layout. The two
// directions must stay in step: what the quoting functions and number formats produce is what
// Unquote and ParseLine read.
std::string Quote(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string QuoteWide(const std::u16string& units)
{
    std::string out = "\"";
    for (char16_t c : units) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\u%04x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out + "\"";
}

std::string HexBytes(const uint8_t* bytes, int n)
{
    std::string out;
    // Exactly large enough for a space, two digits and the terminator.
    char hex[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof(hex), i ? " %02x" : "%02x", bytes[i]);
        out += hex;
    }
    return out;
}

// Walks the body by the field order; each read that fails ends the walk with the rest as bytes.
class Walker {
public:
    // Keeps a reference, so the buffer must outlive the walker, and walking moves the buffer's own
    // position.
    explicit Walker(vdr::ProfileBuffer& body) : b_(body) {}

    bool wstr(const char* name)
    {
        int start = b_.position;
        uint16_t n = 0;
        // The length is looked at first, so a text cut short is caught before readWString runs. It
        // counts 16-bit units as a signed number: a length of 5 needs 10 more bytes, while 0 or a
        // negative value passes and is left to readWString.
        if (b_.readU16(n) < 0 || (static_cast<int16_t>(n) > 0 && b_.remaining() < 2 * static_cast<int16_t>(n)))
            return stop(start);
        // Rewinds over the length, because readWString reads it again.
        b_.position = start;
        std::u16string text;
        b_.readWString(text);
        line("wstr " + QuoteWide(text), name);
        return true;
    }
    bool str(const char* name)
    {
        int start = b_.position;
        uint16_t n = 0;
        // The same look ahead as in wstr, but with one byte for each character.
        if (b_.readU16(n) < 0 || (static_cast<int16_t>(n) > 0 && b_.remaining() < static_cast<int16_t>(n)))
            return stop(start);
        b_.position = start;
        std::string text;
        b_.readString(text);
        line("str " + Quote(text), name);
        return true;
    }
    bool u8(const char* name) { return numbers("u8", 1, 1, name); }
    bool u32(const char* name, int count = 1, uint32_t* first = nullptr)
    {
        int start = b_.position;
        if (!numbers("u32", 4, count, name))
            return false;
        // Hands the first value to WalkBody, which branches on it. It is copied from `start`
        // because numbers has already moved the position on.
        if (first)
            std::memcpy(first, b_.data + start, 4);
        return true;
    }
    bool i32(const char* name) { return numbers("i32", 4, 1, name); }
    bool f32(const char* name, int count = 1) { return numbers("f32", 4, count, name); }
    bool bytes(int n, const char* name)
    {
        if (b_.remaining() < n)
            return stop(b_.position);
        line("bytes " + HexBytes(b_.data + b_.position, n), name);
        b_.position += n;
        return true;
    }
    void comment(const std::string& text) { out_ << "# " << text << "\n"; }
    // Puts whatever is unread into one bytes line, so bytes that were not understood still reach
    // the text and can be written back.
    void rest()
    {
        if (b_.remaining() > 0)
            line("bytes " + HexBytes(b_.data + b_.position, b_.remaining()), "trailing bytes");
        b_.position = b_.capacity;
    }
    int remaining() const { return b_.remaining(); }
    std::string text() const { return out_.str(); }

private:
    bool numbers(const char* type, int width, int count, const char* name)
    {
        // The whole array must fit before a value is printed. Three u32 values with 8 bytes left
        // print no number, and stop dumps those 8 bytes instead.
        if (b_.remaining() < width * count)
            return stop(b_.position);
        std::string text = type;
        for (int i = 0; i < count; ++i) {
            char value[32];
            const uint8_t* p = b_.data + b_.position;
            // Assembles the value with the low byte first: 01 02 00 00 gives 1 + 2 * 256 = 513.
            // The top byte is widened to unsigned before the shift, as shifting it into the sign
            // bit of an int could overflow.
            uint32_t u = width == 1 ? p[0] : (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
            if (type[0] == 'f') {
                float f;
                std::memcpy(&f, &u, 4);
                // Nine significant digits are enough for a finite float to read back as the same
                // value; 0.1f prints as 0.100000001.
                std::snprintf(value, sizeof(value), " %.9g", static_cast<double>(f));
            } else if (type[0] == 'i') {
                std::snprintf(value, sizeof(value), " %d", static_cast<int32_t>(u));
            } else {
                std::snprintf(value, sizeof(value), " %u", u);
            }
            text += value;
            b_.position += width;
        }
        line(text, name);
        return true;
    }
    bool stop(int start)
    {
        // Goes back to the start of the field that failed, so a length already read is part of the
        // dumped bytes. The false result then ends the chain of reads in WalkBody.
        b_.position = start;
        comment("the body ends here");
        rest();
        return false;
    }
    void line(const std::string& text, const char* name)
    {
        out_ << text;
        // The name goes behind "#", where ParseLine ignores it, so names can change without
        // affecting what is read back.
        if (name && *name)
            out_ << "  # " << name;
        out_ << "\n";
    }

    vdr::ProfileBuffer& b_;
    std::ostringstream out_;
};

bool WalkBody(Walker& w)
{
    uint32_t tag = 0, count = 0;
    // The order of these calls is the layout of the body. && stops at the first field that does
    // not fit, and by then stop has already dumped the remainder.
    if (!(w.wstr("1 profile name") && w.f32("2 music volume") && w.f32("3 sound volume") && w.u8("4 system cursor") &&
          w.u8("5 fullscreen") && w.u32("6 launch count") && w.bytes(28, "7 hardware scores") &&
          w.f32("8 camera eye", 3) && w.f32("9 camera target", 3) && w.f32("10 camera state A") &&
          w.u32("11 camera state B") && w.f32("12 camera state C") && w.u8("13 camera saved") &&
          w.u32("14 avatar") && w.bytes(86, "15 collection pieces") && w.u32("16 chosen collections", 3) &&
          w.bytes(34, "17 achievement flags") && w.bytes(42, "18 hints shown") && w.bytes(5, "19 world-map marks") &&
          w.u32("20 world-map mark count") && w.u8("21 tutorial off") && w.u8("22 hints off") &&
          w.bytes(4, "23 planet icons") && w.u32("24 achievement counters", 23) &&
          w.u32("25 level block tag", 1, &tag)))
        return false;
    // With another tag the level records are not interpreted. The rest goes out as raw bytes, and
    // the walk still counts as complete.
    if (tag != 56) {
        w.rest();
        return true;
    }
    if (!w.u32("26 level count", 1, &count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The count comes from the file, so a value too large for the data must not keep the loop
        // running once the bytes are used up.
        if (w.remaining() == 0)
            break;
        w.comment("level record " + std::to_string(i + 1));
        uint32_t requires = 0;
        if (!(w.str("key") && w.u32("index") && w.str("name") && w.str("script") && w.str("scene") &&
              w.str("localizedName") && w.u32("lid") && w.i32("giver") && w.u32("flags") && w.u32("bestTime") &&
              w.u32("time") && w.u32("completions") && w.u32("requirements", 1, &requires)))
            return false;
        // Each requirement is a pair of u32 values, 8 bytes in all. A count larger than the data
        // ends at the first pair that does not fit.
        for (uint32_t r = 0; r < requires; ++r) {
            if (!w.u32("kind, lid", 2))
                return false;
        }
    }
    if (!w.bytes(80, "28 reserved block"))
        return false;
    // Keeps bytes that follow the last known field.
    w.rest();
    return true;
}

// Reads a quoted text with \" \\ \xNN \uNNNN escapes; units above 0xFF only in wide texts.
bool Unquote(const std::string& line, size_t& at, std::u16string& units, std::string& error)
{
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at >= line.size() || line[at] != '"') {
        error = "a quoted text is expected";
        return false;
    }
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            // Leaves `at` just past the closing quote, where ParseLine goes on to check the rest
            // of the line.
            ++at;
            return true;
        }
        if (c != '\\') {
            units += static_cast<unsigned char>(c);
            continue;
        }
        // A backslash at the very end leaves the loop and is reported as an unterminated text.
        if (++at >= line.size())
            break;
        char e = line[at];
        if (e == 'x' || e == 'u') {
            size_t digits = e == 'x' ? 2 : 4;
            // `at` is on the x or u, so the last digit sits at at + digits and must be inside the
            // line. With the x at index 5, the digits are at 6 and 7 and the line needs at least 8
            // characters.
            if (at + digits >= line.size()) {
                error = "a cut escape";
                return false;
            }
            std::string hex = line.substr(at + 1, digits);
            char* end = nullptr;
            unsigned long v = std::strtoul(hex.c_str(), &end, 16);
            // strtoul stops at the first character that is not a hex digit, so \x4g leaves `end`
            // on the g and is refused.
            if (hex.size() != digits || *end) {
                error = "a bad escape";
                return false;
            }
            units += static_cast<char16_t>(v);
            // Lands on the last digit; the loop's own step moves past it.
            at += digits;
        } else {
            // Another escaped character stands for itself. That covers \" and \\, and it also
            // means \n is the letter n, not a line break.
            units += static_cast<unsigned char>(e);
        }
    }
    error = "an unterminated text";
    return false;
}

} // namespace

bool Dump(const std::string& path, const std::string& key, std::string& text, std::string& error)
{
    vdr::ProfileFile file(key);
    // The key goes to ProfileFile, which reads the file and provides the header and body used
    // below.
    if (!file.read(path)) {
        error = "'" + path + "' is not a readable profile file (see the log)";
        return false;
    }
    std::ostringstream head;
    head << "# profile file " << path << ", body of " << file.body.capacity << " bytes\n";
    // The five words stand in the order in which ParseLine reads them back. The magic bytes are
    // not part of the dump.
    head << "header " << file.header.one << " " << file.header.zero << " " << file.header.two << " "
         << file.header.serial << " " << file.header.twoAgain << "\n";
    Walker w(file.body);
    // A body that ends early is no failure of the dump: the text already marks the place and holds
    // the remaining bytes.
    WalkBody(w);
    text = head.str() + w.text();
    return true;
}

// Handles one line; blank lines and comments succeed without adding anything. `header` may be
// null, in which case header and magic lines have their value count checked and are then ignored.
// After a false result the body may hold part of the line, so callers must discard it.
bool ParseLine(const std::string& raw, vdr::ProfileBuffer& body, vdr::ProfileHeader* header, std::string& error)
{
    size_t at = raw.find_first_not_of(" \t");
    if (at == std::string::npos || raw[at] == '#')
        return true;
    size_t end = raw.find_first_of(" \t", at);
    std::string type = raw.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A type with nothing after it leaves `at` at the end of the line, which gives an empty value
    // list below.
    at = end == std::string::npos ? raw.size() : end;
    if (type == "wstr" || type == "str") {
        std::u16string units;
        if (!Unquote(raw, at, units, error))
            return false;
        if (type == "wstr") {
            body.writeWString(units);
        } else {
            std::string bytes;
            for (char16_t u : units) {
                if (u > 0xFF) {
                    error = "a narrow text holds bytes only";
                    return false;
                }
                bytes += static_cast<char>(u);
            }
            body.writeString(bytes);
        }
        // Only blanks or a comment may follow the closing quote. A "#" inside the quotes never
        // gets here, because Unquote has already consumed it.
        std::string rest = raw.substr(at);
        size_t next = rest.find_first_not_of(" \t");
        if (next != std::string::npos && rest[next] != '#') {
            error = "text after the quoted text";
            return false;
        }
        return true;
    }
    std::string values = raw.substr(at);
    size_t hash = values.find('#');
    if (hash != std::string::npos)
        values.resize(hash);
    std::istringstream in(values);
    std::vector<std::string> items;
    for (std::string item; in >> item;)
        items.push_back(item);
    // A bytes line may be empty and then adds nothing; the other types need at least one value.
    if (items.empty() && type != "bytes") {
        error = "no values";
        return false;
    }
    if (type == "header" || type == "magic") {
        if (type == "magic") {
            if (items.size() != 4) {
                error = "magic takes four hexadecimal bytes";
                return false;
            }
            for (int i = 0; header && i < 4; ++i)
                header->magic[i] = static_cast<uint8_t>(std::strtoul(items[i].c_str(), nullptr, 16));
            return true;
        }
        if (items.size() != 5) {
            error = "header takes five numbers";
            return false;
        }
        if (!header)
            return true;
        // Same order as the header line written by Dump; the two must change together.
        uint32_t* words[] = {&header->one, &header->zero, &header->two, &header->serial, &header->twoAgain};
        for (int i = 0; i < 5; ++i)
            *words[i] = static_cast<uint32_t>(std::strtoul(items[i].c_str(), nullptr, 10));
        return true;
    }
    for (const std::string& item : items) {
        char* end = nullptr;
        if (type == "u8" || type == "bytes") {
            // The base depends on the type: "10" is ten as u8 but sixteen as bytes, matching the
            // way the dump prints them.
            unsigned long v = std::strtoul(item.c_str(), &end, type == "u8" ? 10 : 16);
            if (*end || v > 0xFF) {
                error = "'" + item + "' is not a byte";
                return false;
            }
            body.writeU8(static_cast<uint8_t>(v));
        } else if (type == "u32") {
            unsigned long long v = std::strtoull(item.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the result, so -18446744073709551615 would
            // come back as 1. The sign test refuses such input.
            if (*end || v > 0xFFFFFFFFull || item[0] == '-') {
                error = "'" + item + "' is not a u32";
                return false;
            }
            body.writeU32(static_cast<uint32_t>(v));
        } else if (type == "i32") {
            // Parsed in a wider type so that the range can be tested before narrowing; 2147483648
            // is refused instead of turning negative.
            long long v = std::strtoll(item.c_str(), &end, 10);
            if (*end || v < INT32_MIN || v > INT32_MAX) {
                error = "'" + item + "' is not an i32";
                return false;
            }
            body.writeI32(static_cast<int32_t>(v));
        } else if (type == "f32") {
            float v = std::strtof(item.c_str(), &end);
            if (*end) {
                error = "'" + item + "' is not a number";
                return false;
            }
            body.writeF32(v);
        } else {
            // Types are checked here, value by value, so an unknown type without values is
            // reported as "no values" instead.
            error = "unknown type '" + type + "'";
            return false;
        }
    }
    return true;
}

// Stops at the first bad line and puts its number, counted from 1, before the reason. Comments and
// blank lines count too, so the number matches a text editor.
bool ParseText(const std::string& text, vdr::ProfileBuffer& body, vdr::ProfileHeader* header, std::string& error)
{
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // getline removes only the line feed, so the carriage return of a Windows line ending is
        // dropped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reason;
        if (!ParseLine(line, body, header, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

bool ParseBody(const std::string& text, std::string& out, std::string& error)
{
    vdr::ProfileBuffer body;
    // The null header makes header and magic lines harmless, so the same text works for a plain
    // body and for Write.
    if (!ParseText(text, body, nullptr, error))
        return false;
    // The position after the last write is the length of the body. `out` is assigned only on
    // success.
    out.assign(reinterpret_cast<const char*>(body.data), static_cast<size_t>(body.position));
    return true;
}

bool Write(const std::string& text, const std::string& path, const std::string& key, std::string& error)
{
    vdr::ProfileFile file(key);
    // The text is parsed in full before the file is written. Header fields without a line in the
    // text keep the values ProfileFile gave them.
    if (!ParseText(text, file.body, &file.header, error))
        return false;
    if (!file.write(path)) {
        error = "'" + path + "' could not be written";
        return false;
    }
    return true;
}

} // namespace sav
