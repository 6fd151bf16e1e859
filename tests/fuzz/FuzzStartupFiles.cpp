// libFuzzer target: the start-up text files, each written in a game folder of the target's and read by its reader.
#include "FuzzSupport.h"

#include "app/GameMain.h"
#include "core/FeatureConfig.h"
#include "core/Utils.h"
#include "profile/LevelsDatabase.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "ui/UserMenuManager.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kFiles[] = {"store/levels.xml", "store/logo.ini", "store/locale.ini", "store/config.csv",
                              "store/scripts/prices.lua"};
const char kPricesKey[] = "store/scripts/prices.";

void ReadLevels()
{
    std::unique_ptr<kel::ResourceData> file(kel::ContentManager::instance().FindResource(kFiles[0]));
    vdr::LevelsDatabase levels;
    levels.updateData(file.get());
    fuzz::Require(levels.levels.size() == levels.count);
    for (int pass = 0; pass < 3 && levels.updateAvailability(); ++pass) {
    }
    levels.getOpenLevels();
    levels.getLastOpenLevel();
    for (int32_t giver = vdr::GIVER_NONE; giver <= vdr::GIVER_ALIEN; ++giver) {
        levels.getLevelsByGiver(giver);
        levels.getReachedLevelsByGiver(giver);
    }
    for (vdr::LevelRecord* record : levels.getAllLevels()) {
        fuzz::Require(record != nullptr);
        levels.getSceneType(record->index);
        levels.getLevelName(record->index);
        fuzz::Require(levels.getIndexByName(record->name) >= 0);
        levels.findLevelByLid(record->lid);
    }
    levels.resetProgress();
}

void ReadLogos()
{
    // Read as the start-up screen reads it (its reader is private to the screen manager).
    std::unique_ptr<kel::ResourceData> file(kel::ContentManager::instance().FindResource(kFiles[1]));
    std::string text;
    if (file->data())
        text.assign(file->data(), static_cast<size_t>(file->GetSize()));
    const std::vector<vdr::LogoRecord> logos = vdr::ParseLogoList(text);
    // The maker's logo always closes the list.
    fuzz::Require(!logos.empty() && logos.back().path == "store/textures/ui/uilogo/logo_orvent.png");
}

void ReadLanguage()
{
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    vdr::SelectLanguageFromLocaleIni(locale);
    fuzz::Require(!locale.currentLanguageName.empty());
}

void ReadFeatures()
{
    kel::FeatureConfig& config = kel::FeatureConfig::instance();
    config.load();
    config.getTextureQuality();
    for (const kel::FeatureConfig::Row& row : config.table())
        if (!row.empty())
            config.isFeatureEnabled(row[0]);
    uint8_t scores[kel::FeatureConfig::kPresetCount];
    for (float time : {100.0f, 900.0f, 1e7f, 0.0f}) {
        config.scoreHardware(time, time * 0.5f, time * 2.0f);
        config.getScores(scores);
        config.applyScores(scores);
        config.getQualityGraphic();
    }
}

void ReadPrices()
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    fuzz::ReplaceCachedText(kel::ContentManager::instance().rawData(kPricesKey), kFiles[4]);
    profile.loadPrices(kFiles[4]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    const char* game = fuzz::GameDir();
    const std::string root = fuzz::ScratchFolder();
    ::setenv("APPDATA", root.c_str(), 1);
    // The locale table from the game, the rest from the target's folder, which starts with the game's own files.
    kel::ChangeFolder(game);
    kel::LocaleManager::instance().Load();
    std::error_code ignored;
    for (const char* file : kFiles) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + file).parent_path(), ignored);
        std::filesystem::copy_file(std::string(game) + "/" + file, root + "/" + file, ignored);
    }
    kel::ChangeFolder(root.c_str());
    vdr::ProfileManager::instance();
    return 0;
}

// The first byte chooses the file (its value modulo 5, in the order above); the rest is its content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0] % 5;
    fuzz::WriteFile(kFiles[choice], data + 1, size - 1);
    switch (choice) {
    case 0: ReadLevels(); break;
    case 1: ReadLogos(); break;
    case 2: ReadLanguage(); break;
    case 3: ReadFeatures(); break;
    default: ReadPrices(); break;
    }
    return 0;
}
