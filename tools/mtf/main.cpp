// mtf_writer: builds the big-endian locale table MTF_1.0 from a tab-separated text source.
//
// Source format (UTF-8): the first row that is not blank or a '#' comment is the header "key", then
// one column per language name. Each following row holds a key and its text in every language; an
// empty cell leaves the key out of that language. A '|' in a text stands for a line break.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The largest signed 16-bit value; PutString stores a length in two bytes. Parse applies it to
// every cell, so language names and keys are bound by it too.
constexpr size_t kMaxStringLength = 32767;

// keys and texts grow together, and each row of texts has one entry per language, empty where the
// key is left out. A key's position here is the number Encode writes for it.
struct Table {
    std::vector<std::string> languages;
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> texts; // [key][language]
};

// Keeps empty cells, also at the end: "a", tab, tab gives "a", "", "". A line with n tabs thus
// gives n + 1 cells, which Parse's column count depends on.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

// Decodes each character and checks its value as well as its byte pattern.
bool ValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that can
        // not start a character.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
            return false;
        // Keeps the lead byte's payload bits; each following byte adds six. For C3 A9: 3, then 3 *
        // 64 + 41 = 233, which is U+00E9.
        uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code that needs each length. C0 80 decodes to 0, below 0x80, and is refused
        // as overlong; surrogates and codes above 10FFFF are refused too.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Texts the game formats with arguments: every language must hold the conversions of the first one.
const char* const kFormatKeys[] = {"profile_select_confirm", "lvl_confirm"};

// The printf conversions of a text in order ("%s", "%d", ...), flags and widths included; "%%" is none.
std::vector<std::string> Conversions(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // Skips flags, width, precision and length; the next character ends the conversion. "%-5s
        // of %d" gives "%-5s" and "%d". A space counts as a flag, so "50% done" gives "% d"; a
        // literal percent sign must be doubled.
        while (end < text.size() && std::string("-+ #0123456789.*hlLqjzt").find(text[end]) != std::string::npos)
            ++end;
        out.push_back(text.substr(i, end < text.size() ? end - i + 1 : end - i));
        i = end;
    }
    return out;
}

bool IsFormatKey(const std::string& key)
{
    for (const char* k : kFormatKeys)
        if (key == k)
            return true;
    return false;
}

// Stops at the first fault, prints it with path and row, and returns false; the table may then be
// partly filled, so the caller must not use it.
bool Parse(const std::string& path, std::istream& in, Table& table)
{
    std::map<std::string, int> seen;
    std::string line;
    int row = 0;
    bool haveHeader = false;
    auto fail = [&](const std::string& message) {
        std::cerr << path << ":" << row << ": " << message << "\n";
        return false;
    };
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the number matches a text editor's.
        ++row;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comes before the UTF-8 check, so comments may hold any bytes. A key can not begin with
        // '#', and a line of spaces is not blank.
        if (line.empty() || line[0] == '#')
            continue;
        if (!ValidUtf8(line))
            return fail("not valid UTF-8");
        std::vector<std::string> cells = SplitTabs(line);
        for (const std::string& cell : cells)
            if (cell.size() > kMaxStringLength)
                return fail("a cell is longer than 32767 bytes");
        if (!haveHeader) {
            if (cells.size() < 2 || cells[0] != "key")
                return fail("the header must be \"key\" followed by at least one language");
            for (size_t i = 1; i < cells.size(); ++i)
                if (cells[i].empty())
                    return fail("empty language name");
            table.languages.assign(cells.begin() + 1, cells.end());
            haveHeader = true;
            continue;
        }
        if (cells.size() != table.languages.size() + 1)
            return fail("expected " + std::to_string(table.languages.size() + 1) + " columns, found " +
                        std::to_string(cells.size()));
        if (cells[0].empty())
            return fail("empty key");
        // emplace leaves an existing entry alone, so seen still holds the row of the first use.
        if (!seen.emplace(cells[0], row).second)
            return fail("key \"" + cells[0] + "\" already given on line " + std::to_string(seen[cells[0]]));
        if (IsFormatKey(cells[0])) {
            // The same arguments are formatted in each language, so kind and order must agree. An
            // empty cell is skipped, as its key is left out of that language. If the first
            // language's cell is empty, the others may hold no conversions.
            const std::vector<std::string> wanted = Conversions(cells[1]);
            for (size_t i = 2; i < cells.size(); ++i)
                if (!cells[i].empty() && Conversions(cells[i]) != wanted)
                    return fail("\"" + cells[0] + "\" in " + table.languages[i - 1] +
                                " has other conversions than in " + table.languages[0]);
        }
        table.keys.push_back(cells[0]);
        table.texts.emplace_back(cells.begin() + 1, cells.end());
    }
    if (!haveHeader)
        return fail("no header row");
    return true;
}

// Most significant byte first, whatever the machine's byte order: 258 becomes 00 00 01 02.
void PutInt32(std::string& out, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// A two-byte big-endian length, then the bytes with no terminator. The length counts bytes, not
// characters: 300 becomes 01 2C. Longer texts than two bytes can count would be cut in the length
// alone, hence Parse's limit.
void PutString(std::string& out, const std::string& text)
{
    out.push_back(static_cast<char>(text.size() >> 8));
    out.push_back(static_cast<char>(text.size()));
    out += text;
}

// Writes the language names, then all keys, then a block per language in the same order: name,
// entry count, and pairs of key number and text. Texts go out as they stand, '|' included.
std::string Encode(const Table& table)
{
    std::string out;
    PutInt32(out, static_cast<int32_t>(table.languages.size()));
    for (const std::string& language : table.languages)
        PutString(out, language);
    PutInt32(out, static_cast<int32_t>(table.keys.size()));
    for (const std::string& key : table.keys)
        PutString(out, key);
    for (size_t language = 0; language < table.languages.size(); ++language) {
        PutString(out, table.languages[language]);
        // The count stands before the entries, so it needs a pass of its own; its test for empty
        // must match the one in the loop below.
        int32_t entries = 0;
        for (const auto& texts : table.texts)
            entries += texts[language].empty() ? 0 : 1;
        PutInt32(out, entries);
        for (size_t key = 0; key < table.keys.size(); ++key) {
            if (table.texts[key][language].empty())
                continue;
            PutInt32(out, static_cast<int32_t>(key));
            PutString(out, table.texts[key][language]);
        }
        PutString(out, std::string()); // the per-language trailing string, unused by the game
    }
    return out;
}

// Written beside the target and renamed over it, so a failed run never leaves half a table.
bool WriteAtomically(const std::filesystem::path& target, const std::string& bytes)
{
    std::error_code ec;
    // An error here is not tested by itself: without the folder the file can not be opened, and
    // the check on the stream reports it.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        // The block closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for a wrong call and 1 when reading, parsing or writing fails. The target is not
// touched until the whole source has parsed.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: mtf_writer <strings.tsv> <MTF_1.0>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": can not be read\n";
        return 1;
    }
    Table table;
    if (!Parse(argv[1], in, table))
        return 1;
    if (!WriteAtomically(argv[2], Encode(table))) {
        std::cerr << argv[2] << ": can not be written\n";
        return 1;
    }
    return 0;
}
