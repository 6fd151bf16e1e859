// libFuzzer target: the locale table reader, then every lookup and UTF-16 conversion of what it read.
#include "FuzzSupport.h"
#include "resource/LocaleManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("store/MTF_1.0", data, size);
    kel::LocaleManager manager;
    bool loaded = manager.Load(stream.get());
    fuzz::Require(loaded == !manager.GetLanguages().empty());
    fuzz::Require(manager.GetKeys().size() <= size / 2);
    for (const std::string& language : manager.GetLanguages()) {
        fuzz::Require(manager.SetLanguage(language));
        for (const char* variant : {"", "female"}) {
            manager.textVariant = variant;
            for (const std::string& key : manager.GetKeys())
                kel::LocaleText(manager, key);
        }
    }
    // No table can hold a key longer than 32767 bytes, in any variant.
    const std::string absent(32768, 'k');
    fuzz::Require(manager.GetString(absent) == "Not_Found:" + absent);
    return 0;
}
