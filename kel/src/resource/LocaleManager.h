// Every displayed text in all languages, read from the big-endian locale table "store/MTF_1.0".
#pragma once

#include "win32/crt.h"

#include <map>
#include <string>
#include <vector>

namespace kel {

class ResourceData;

class LocaleManager {
public:
    // The game's manager: created empty on first use and never destroyed.
    static LocaleManager& instance();

    // Tests and tools may build managers of their own.
    LocaleManager() = default;
    LocaleManager(const LocaleManager&) = delete;
    LocaleManager& operator=(const LocaleManager&) = delete;

    // Reads "store/MTF_1.0" from the working folder, for use until the content manager opens it.
    bool Load();
    // Reads a table from an open stream (left to the caller); replaces whatever was read before. A
    // stream without a source gives no languages silently (its opener reports it); a damaged table is
    // logged and gives no languages either.
    bool Load(ResourceData* stream);

    // Case-insensitive; stores the name in lower case. False, with nothing changed, for an unknown name.
    bool SetLanguage(const std::string& name);

    // The text of key_variant, else of key, in the current language; else "Not_Found:" + key.
    std::string GetString(const std::string& key) const;

    const std::vector<std::string>& GetLanguages() const { return languages_; }
    const std::vector<std::string>& GetKeys() const { return keys_; }

    // Read and written by their users: the content manager and font code read the name, the player
    // profile sets the variant ("female" or empty).
    int currentLanguageIndex = 0;
    std::string currentLanguageName;
    std::string textVariant;

private:
    void Clear();

    std::vector<std::map<std::string, std::string>> tables_;
    std::vector<std::string> keys_;
    std::vector<std::string> trailing_;
    std::vector<std::string> languages_;
};

// The UTF-16 text of a key of the manager's current language, converted from UTF-8. Bytes that are
// not UTF-8 are logged and shown one unit per byte.
WString LocaleText(const LocaleManager& manager, const std::string& key);

} // namespace kel
