// Locale table reader: every count and string length is checked against the bytes that remain.
#include "resource/LocaleManager.h"

#include "core/Log.h"
#include "core/Utils.h"
#include "resource/ResourceData.h"

#include <cstdint>
#include <memory>

namespace kel {

namespace {

// Big-endian reads over the table's bytes; the first failure is kept with its offset.
class TableReader {
public:
    // Holds the pointer without copying or owning the bytes, so they must outlive the reader.
    TableReader(const unsigned char* bytes, int64_t size) : bytes_(bytes), size_(size) {}

    // An empty message means no failure, so the texts passed to Fail must not be empty.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    int64_t errorOffset() const { return errorOffset_; }

    // Assembles the number byte by byte, so neither host byte order nor alignment matters: 00 00
    // 01 02 gives 258. The casts to unsigned keep a first byte of 0x80 or more from shifting into
    // a sign bit.
    bool ReadInt32(int32_t& value)
    {
        if (!Need(4, "truncated number"))
            return false;
        const unsigned char* p = bytes_ + position_;
        value = static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        position_ += 4;
        return true;
    }

    // A count whose records (each at least minRecord bytes) must fit in what remains.
    bool ReadCount(int32_t& count, int64_t minRecord)
    {
        // Kept so that a rejected count is reported at its own offset, not after it.
        int64_t at = position_;
        if (!ReadInt32(count))
            return false;
        // Dividing what remains avoids an overflowing product. With 100 bytes left after the count
        // and records of at least 6 bytes, 16 is the largest count accepted. A rejected number
        // stays in count, so callers must test failed() before looping on it.
        if (count < 0 || count > (size_ - position_) / minRecord)
            return Fail(at, "count " + std::to_string(count) + " does not fit in the rest of the table");
        return true;
    }

    bool ReadString(std::string& text)
    {
        int64_t at = position_;
        if (!Need(2, "truncated string length"))
            return false;
        // Two bytes, high one first: 01 04 announces 260 bytes of text.
        uint32_t length = uint32_t(bytes_[position_]) << 8 | bytes_[position_ + 1];
        if (length > 32767)
            return Fail(at, "string length " + std::to_string(length) + " above 32767");
        position_ += 2;
        if (length > size_ - position_)
            return Fail(at, "string of " + std::to_string(length) + " bytes passes the end of the table");
        text.assign(reinterpret_cast<const char*>(bytes_ + position_), length);
        position_ += length;
        return true;
    }

private:
    // After a first failure this refuses further reads, so the position stays put and callers may
    // test once after several reads.
    bool Need(int64_t count, const char* what)
    {
        if (failed())
            return false;
        if (count > size_ - position_)
            return Fail(position_, what);
        return true;
    }

    // Returns false so that a reader can report and leave in one statement. Later failures don't
    // replace the first, which is the one nearest the damage.
    bool Fail(int64_t at, const std::string& what)
    {
        if (error_.empty()) {
            error_ = what;
            errorOffset_ = at;
        }
        return false;
    }

    const unsigned char* bytes_;
    int64_t size_;
    int64_t position_ = 0;
    std::string error_;
    int64_t errorOffset_ = 0;
};

// Changes ASCII letters only; bytes of multi-byte UTF-8 characters pass through untouched.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

LocaleManager& LocaleManager::instance()
{
    static LocaleManager* manager = new LocaleManager;
    return *manager;
}

// Leaves textVariant alone, so the chosen variant survives a reload. The language choice does not:
// index 0 is in force until SetLanguage is called again.
void LocaleManager::Clear()
{
    tables_.clear();
    keys_.clear();
    trailing_.clear();
    languages_.clear();
    currentLanguageIndex = 0;
    currentLanguageName.clear();
}

// Parses into local containers and swaps them in at the end, so a failure at any point leaves the
// manager as empty as Clear made it. The order read is language names, key names, then one table
// per language.
bool LocaleManager::Load(ResourceData* stream)
{
    Clear();
    const char* content = stream ? stream->data() : nullptr;
    if (!content)
        return false;
    TableReader in(reinterpret_cast<const unsigned char*>(content), stream->GetSize());

    std::vector<std::string> languages, keys, trailing;
    std::vector<std::map<std::string, std::string>> tables;
    int32_t languageCount = 0, keyCount = 0;
    // An empty string still takes its 2 length bytes, hence the minimum record of 2 here and for
    // the keys.
    if (in.ReadCount(languageCount, 2))
        for (int32_t i = 0; i < languageCount && !in.failed(); ++i) {
            languages.emplace_back();
            in.ReadString(languages.back());
        }
    if (!in.failed() && in.ReadCount(keyCount, 2))
        for (int32_t i = 0; i < keyCount && !in.failed(); ++i) {
            keys.emplace_back();
            in.ReadString(keys.back());
        }
    for (int32_t language = 0; language < languageCount && !in.failed(); ++language) {
        std::string ignoredName, tail;
        int32_t entryCount = 0;
        std::map<std::string, std::string> table;
        // Tables belong to languages by position, so the name repeated here is read only to step
        // over it. An entry takes at least 6 bytes: a 4-byte key index and a 2-byte text length.
        if (!in.ReadString(ignoredName) || !in.ReadCount(entryCount, 6))
            break;
        for (int32_t i = 0; i < entryCount && !in.failed(); ++i) {
            int32_t keyIndex = 0;
            std::string text;
            if (!in.ReadInt32(keyIndex) || !in.ReadString(text))
                break;
            // The text has already been consumed, so an entry with an unknown key can be dropped
            // without losing the place in the table.
            if (keyIndex < 0 || keyIndex >= keyCount)
                continue;
            // The byte for '|' never occurs inside a multi-byte UTF-8 character, so replacing it
            // bytewise is sound.
            for (char& c : text)
                if (c == '|')
                    c = '\n';
            // When a key index repeats within a language, the last text wins.
            table[keys[static_cast<size_t>(keyIndex)]] = std::move(text);
        }
        if (!in.ReadString(tail))
            break;
        // Both lists grow together, which keeps their indexes equal to those of the languages.
        trailing.push_back(std::move(tail));
        tables.push_back(std::move(table));
    }
    // A damaged table gives no languages at all rather than half of them.
    if (in.failed()) {
        Log::instance().error("LocaleManager::Load() Locale table '%s' is damaged at byte %lld: %s\n",
                              stream->GetName(), static_cast<long long>(in.errorOffset()), in.error().c_str());
        return false;
    }
    languages_.swap(languages);
    keys_.swap(keys);
    trailing_.swap(trailing);
    tables_.swap(tables);
    return !languages_.empty();
}

bool LocaleManager::SetLanguage(const std::string& languageName)
{
    // Both sides are lowered for the comparison; of names differing only in case, the first in the
    // table is chosen.
    const std::string wanted = Lower(languageName);
    for (size_t i = 0; i < languages_.size(); ++i) {
        if (Lower(languages_[i]) == wanted) {
            currentLanguageIndex = static_cast<int>(i);
            currentLanguageName = wanted;
            return true;
        }
    }
    return false;
}

std::string LocaleManager::GetString(const std::string& key) const
{
    // The index is a public field and may hold any value, so it is checked on each lookup.
    if (currentLanguageIndex >= 0 && static_cast<size_t>(currentLanguageIndex) < tables_.size()) {
        const std::map<std::string, std::string>& table = tables_[static_cast<size_t>(currentLanguageIndex)];
        if (!textVariant.empty()) {
            // With variant "female", key "greet" is tried as "greet_female" first, then as
            // "greet".
            auto variant = table.find(key + "_" + textVariant);
            if (variant != table.end())
                return variant->second;
        }
        auto plain = table.find(key);
        if (plain != table.end())
            return plain->second;
    }
    return "Not_Found:" + key;
}

WString LocaleText(const LocaleManager& manager, const std::string& key)
{
    const std::string text = manager.GetString(key);
    const int count = static_cast<int>(text.size());
    // The units are counted first so the string can be sized exactly; a negative count marks text
    // that is not UTF-8. The "Not_Found:" text takes the same path.
    const int units = Utf8CountUnits(text.data(), count);
    if (units < 0) {
        Log::instance().warning("LocaleText() Text of key '%s' is not UTF-8\n", key.c_str());
        return StringToWString(text);
    }
    WString wide(static_cast<size_t>(units), u'\0');
    if (units > 0)
        Utf8ToUtf16(&wide[0], units, text.data(), count);
    return wide;
}

} // namespace kel
