// The feature table: parsing and lookups, benchmark scores, switching off costly features, quality, presets.
#include "core/FeatureConfig.h"

#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using kel::FeatureConfig;
using testing_support::LogCapture;

namespace {

// The settings column, as the leftmost "metha" column holds it, by feature key.
std::string SettingOf(const FeatureConfig& config, const std::string& key)
{
    const auto& table = config.table();
    int feature = -1;
    for (size_t i = 0; i < table[0].size(); ++i)
        if (table[0][i] == "Feature type")
            feature = static_cast<int>(i);
    for (size_t r = 1; r < table.size(); ++r)
        if (feature >= 0 && static_cast<size_t>(feature) < table[r].size() && table[r][feature] == key)
            return table[r][0];
    return "<missing>";
}

std::vector<std::string> Disabled(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const auto& e : log.entries())
        if (e.message.rfind("Disable feature: ", 0) == 0)
            out.push_back(e.message);
    return out;
}

// Five benchmark rows (thresholds 1000 down to 50, weights 10 up to 50) and costs per feature; a fast
// processor (score 50) keeps every CPU cost (50 in all).
const char* const kScoringTable =
    "Feature type,CPU (200),RAM (300),GPU (500),CPU_WEIGHT,CPU_TIME,RAM_WEIGHT,RAM_TIME,GPU_WEIGHT,GPU_TIME\r\n"
    "SHADER,10,0,5,10,1000,10,1000,10,1000\r\n"
    "TEXTURE_QUALITY,5,40,0,20,500,20,500,20,500\r\n"
    "GRASS,15,30,0,30,250,30,250,30,250\r\n"
    "TREE,20,10,0,40,100,40,100,40,100\r\n"
    "PLANET_GRASS_LOWER,5,0,0,50,50,50,50,50,50\r\n"
    "STONE,0,0,0\r\n";

// A shader-enabled renderer for the scoring, reached through the device manager as the game does.
class ShaderRenderer : public kel::DirectX9SceneManager {
public:
    ShaderRenderer() : DirectX9SceneManager(&kel::DeviceManager::instance()) {}
    bool shadersEnabled() override { return true; }
};

class FeatureConfigScoring : public ::testing::Test {
protected:
    void SetUp() override { kel::DeviceManager::instance().renderer = &renderer; }
    void TearDown() override { kel::DeviceManager::instance().renderer = nullptr; }
    ShaderRenderer renderer;
};

} // namespace

TEST(FeatureConfig, SettingsColumnAndHeaderMatching)
{
    FeatureConfig config;
    // Names match ignoring case and white space; the leftmost match wins; the CR stays in the last cell.
    config.parse(" METHA ,feature  TYPE,metha\n"
                 "x,LOWER,-\n"
                 "X,UPPER,-\n"
                 " X,BLANK,X\n"
                 "-,OFF,X\n"
                 ",EMPTY,-\n"
                 "2,TEXTURE_QUALITY,X\n"
                 "-,LAST\r\n");
    EXPECT_TRUE(config.isFeatureEnabled("LOWER"));
    EXPECT_TRUE(config.isFeatureEnabled("UPPER"));
    EXPECT_FALSE(config.isFeatureEnabled("BLANK"));
    EXPECT_FALSE(config.isFeatureEnabled("OFF"));
    EXPECT_TRUE(config.isFeatureEnabled("EMPTY"));
    EXPECT_FALSE(config.isFeatureEnabled("TEXTURE_QUALITY"));
    EXPECT_EQ(config.getTextureQuality(), 2);
    // Keys match exactly: the row whose key kept its CR is not found, so it reads as on.
    EXPECT_TRUE(config.isFeatureEnabled("LAST"));
    EXPECT_FALSE(config.isFeatureEnabled("LAST\r"));
    EXPECT_TRUE(config.isFeatureEnabled("NOT_IN_TABLE"));
    // Keys are case-sensitive.
    EXPECT_TRUE(config.isFeatureEnabled("off"));

    config.parse("metha,Feature type\nX,TEXTURE_QUALITY\n");
    EXPECT_EQ(config.getTextureQuality(), 0);
}

TEST(FeatureConfig, WithoutSettingsColumnEverythingIsOn)
{
    FeatureConfig config;
    for (const char* text : {"", "Feature type,CPU (200)\nSHADER,10\nTEXTURE_QUALITY,5\n", "\n\n"}) {
        config.parse(text);
        EXPECT_TRUE(config.isFeatureEnabled("SHADER"));
        EXPECT_EQ(config.getTextureQuality(), -1);
    }
    config.parse("Feature type\n\nSHADER\n");
    ASSERT_EQ(config.table().size(), 3u);
    EXPECT_TRUE(config.table()[1].empty());
}

TEST(FeatureConfig, PresetsStartOnExceptRowsFiveAndSeven)
{
    FeatureConfig config;
    uint8_t presets[FeatureConfig::kPresetCount];
    config.getScores(presets);
    for (int i = 0; i < FeatureConfig::kPresetCount; ++i)
        EXPECT_EQ(presets[i], (i == 4 || i == 6) ? 0 : 0xFF) << "byte " << i;
    EXPECT_EQ(config.getQualityGraphic(), 0);
}

TEST(FeatureConfig, QualityIsFourPercentPerFeatureRoundedToTens)
{
    std::string text = "Feature type\n";
    for (int r = 1; r <= 27; ++r)
        text += "F" + std::to_string(r) + "\n";
    const std::vector<std::pair<int, int>> cases = {{17, 70}, {16, 60}, {0, 0}, {1, 0}, {2, 10}, {25, 100}};
    for (const auto& [on, quality] : cases) {
        FeatureConfig config;
        config.parse(text);
        uint8_t record[FeatureConfig::kPresetCount] = {};
        for (int i = 0; i < on; ++i)
            record[i] = 0xFF;
        config.applyScores(record);
        EXPECT_EQ(config.getQualityGraphic(), quality) << on << " features on";
    }
}

TEST(FeatureConfig, ApplyingARecordTwiceGivesTheSameResult)
{
    FeatureConfig config;
    config.parse(kScoringTable);
    LogCapture log;
    // On, level 2, off, an unknown value (empty setting: kept on), and row 5 on.
    const uint8_t record[FeatureConfig::kPresetCount] = {0xFF, 2, 0, 7, 0xFF};
    config.applyScores(record);
    EXPECT_EQ(SettingOf(config, "SHADER"), "X");
    EXPECT_EQ(SettingOf(config, "TEXTURE_QUALITY"), "2");
    EXPECT_EQ(SettingOf(config, "GRASS"), "-");
    EXPECT_EQ(SettingOf(config, "TREE"), "");
    EXPECT_TRUE(config.isFeatureEnabled("TREE"));
    EXPECT_EQ(config.getTextureQuality(), 2);
    EXPECT_TRUE(log.count("_qualityGraphic: ") == 1);
    uint8_t first[FeatureConfig::kPresetCount];
    config.getScores(first);
    // The empty setting is stored as on, so the next start keeps the feature on.
    EXPECT_EQ(first[3], 0xFF);
    // PLANET_GRASS_LOWER is never read back into the record.
    EXPECT_EQ(first[4], 0xFF);
    const int quality = config.getQualityGraphic();

    config.applyScores(first);
    uint8_t second[FeatureConfig::kPresetCount];
    config.getScores(second);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 28), std::vector<uint8_t>(second, second + 28));
    EXPECT_EQ(config.getQualityGraphic(), quality);
    EXPECT_EQ(config.getTextureQuality(), 2);
    EXPECT_TRUE(config.isFeatureEnabled("TREE"));
    // Each application put one more settings column in front; the leftmost is the one read.
    EXPECT_EQ(config.table()[0][0], "metha");
    EXPECT_EQ(config.table()[0][1], "metha");
}

TEST_F(FeatureConfigScoring, ScoreIsTheWeightOfTheFirstThresholdAboveTheTime)
{
    const std::vector<std::pair<float, int>> cases = {{10, 50},   {49.9f, 50}, {50, 40}, {99.5f, 40},
                                                      {100, 30},  {999, 10},   {1000, 0}, {5000, 0}};
    for (const auto& [time, score] : cases) {
        FeatureConfig config;
        config.parse(kScoringTable);
        LogCapture log;
        config.scoreHardware(time, 1.0f, 1.0f);
        char line[64];
        std::snprintf(line, sizeof line, "CPU (200): %d  test:%f\n", score, static_cast<double>(time));
        EXPECT_EQ(log.count(line), 1) << line;
    }
}

// Limits and weights beyond int (a damaged table of the start-up fuzzer had 1.6e127) are held at its ends: a time
// under the largest limit scores that row's weight, and the conversion stays defined.
TEST_F(FeatureConfigScoring, LimitsAndWeightsBeyondIntAreHeldAtItsEnds)
{
    std::string table = kScoringTable;
    const std::string row = "PLANET_GRASS_LOWER,5,0,0,50,50,50,50,50,50\r\n";
    table.replace(table.find(row), row.size(), "PLANET_GRASS_LOWER,5,0,0,1e300,1.6e127,50,50,50,50\r\n");
    const std::vector<std::pair<float, int>> cases = {{10, INT_MAX}, {5000, INT_MAX}};
    for (const auto& [time, score] : cases) {
        FeatureConfig config;
        config.parse(table);
        LogCapture log;
        config.scoreHardware(time, 1.0f, 1.0f);
        char line[64];
        std::snprintf(line, sizeof line, "CPU (200): %d  test:%f\n", score, static_cast<double>(time));
        EXPECT_EQ(log.count(line), 1) << line << log.text();
    }
    FeatureConfig config;
    table.replace(table.find("1e300,1.6e127"), 13, "-1e300,-1e127");
    config.parse(table);
    LogCapture log;
    config.scoreHardware(10.0f, 1.0f, 1.0f);
    EXPECT_EQ(log.count("CPU (200): 40  test:10.000000\n"), 1) << log.text(); // the next row's limit, 100
}

TEST_F(FeatureConfigScoring, ASlowProcessorSwitchesOffEveryCostlyFeature)
{
    FeatureConfig config;
    config.parse(kScoringTable);
    LogCapture log;
    // Every CPU threshold is below the time: score 0.
    config.scoreHardware(99999.0f, 1.0f, 1.0f);
    EXPECT_EQ(SettingOf(config, "SHADER"), "-");
    EXPECT_EQ(SettingOf(config, "GRASS"), "-");
    EXPECT_EQ(SettingOf(config, "TREE"), "-");
    EXPECT_EQ(SettingOf(config, "TEXTURE_QUALITY"), "3");
    EXPECT_EQ(SettingOf(config, "STONE"), "X");
    EXPECT_EQ(config.getTextureQuality(), 3);
    // Greatest cost per level first; the texture quality coarsens instead of switching off.
    const std::vector<std::string> expected = {
        "Disable feature: TREE witch score: CPU (200)", "Disable feature: GRASS witch score: CPU (200)",
        "Disable feature: SHADER witch score: CPU (200)", "Disable feature: TEXTURE_QUALITY witch score: CPU (200)",
        "Disable feature: TEXTURE_QUALITY witch score: CPU (200)",
        "Disable feature: TEXTURE_QUALITY witch score: CPU (200)"};
    EXPECT_EQ(Disabled(log), expected);
    // Only STONE counts: 4 %, rounded to 0.
    EXPECT_EQ(config.getQualityGraphic(), 0);
    uint8_t presets[FeatureConfig::kPresetCount];
    config.getScores(presets);
    EXPECT_EQ(presets[1], 3);
    EXPECT_EQ(presets[0], 0);
}

TEST_F(FeatureConfigScoring, TextureQualityStopsAtLevelThree)
{
    FeatureConfig config;
    config.parse(kScoringTable);
    LogCapture log;
    // RAM 500 scores 10 (RAM load: 40 + 30 + 10 = 80); the texture quality keeps counting at every level.
    config.scoreHardware(1.0f, 500.0f, 1.0f);
    const std::vector<std::string> expected = {
        "Disable feature: TEXTURE_QUALITY witch score: RAM (300)", "Disable feature: GRASS witch score: RAM (300)",
        "Disable feature: TEXTURE_QUALITY witch score: RAM (300)",
        "Disable feature: TEXTURE_QUALITY witch score: RAM (300)", "Disable feature: TREE witch score: RAM (300)"};
    EXPECT_EQ(Disabled(log), expected);
    EXPECT_EQ(SettingOf(config, "TEXTURE_QUALITY"), "3");
    EXPECT_EQ(SettingOf(config, "SHADER"), "X");
    // SHADER and STONE on: 8 %, rounded to 10.
    EXPECT_EQ(config.getQualityGraphic(), 10);
    EXPECT_TRUE(log.count("_qualityGraphic: 2") == 1);
}

TEST_F(FeatureConfigScoring, WithoutShadersTheGpuTimeIs3000Longer)
{
    FeatureConfig config;
    config.parse(kScoringTable);
    {
        LogCapture log;
        config.scoreHardware(1.0f, 1.0f, 10.0f);
        EXPECT_EQ(log.count("GPU (500): 50  test:10.000000\n"), 1);
    }
    kel::DeviceManager::instance().renderer = nullptr;
    config.parse(kScoringTable);
    LogCapture log;
    config.scoreHardware(1.0f, 1.0f, 10.0f);
    EXPECT_EQ(log.count("GPU (500): 0  test:3010.000000\n"), 1);
    // GPU score 0: SHADER (the only GPU cost) goes off.
    EXPECT_EQ(SettingOf(config, "SHADER"), "-");
}

TEST(FeatureConfig, MissingFileGivesAnEmptyTableAndScoringOnlyLogs)
{
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::MakeTempFolder("no-config");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    FeatureConfig config;
    config.load();
    fs::current_path(previous);
    EXPECT_TRUE(config.table().empty());
    EXPECT_TRUE(config.isFeatureEnabled("SHADER"));
    EXPECT_EQ(config.getTextureQuality(), -1);
    LogCapture log;
    config.scoreHardware(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(log.count("CPU (200): 0  test:1.000000\n"), 1);
    EXPECT_TRUE(config.table().empty());
    EXPECT_EQ(config.getQualityGraphic(), 0);
}

// The shipped table: every feature the game asks for, rows 5 and 7 the ones off at first, and a fast
// machine keeps everything.
TEST(FeatureConfig, ShippedTableHoldsEveryFeature)
{
    namespace fs = std::filesystem;
    const char* source = std::getenv("VDR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(source);
    FeatureConfig config;
    config.load();
    fs::current_path(previous);
    ASSERT_EQ(config.table().size(), 21u);
    const auto& rows = config.table();
    EXPECT_EQ(rows[5][0], "PLANET_GRASS_LOWER");
    EXPECT_EQ(rows[7][0], "PLANET_TREE_LOWER");
    for (const char* key : {"SHADER", "TEXTURE_QUALITY", "GAME_PLAY_TREE", "GAME_PLAY_GRASS", "GAME_PLAY_EFFECT",
                            "GAME_PLAY_ANIMAL_DROP", "GAME_PLAY_CLOUD", "SCENE_BRIEF_TREE", "SCENE_BRIEF_GRASS",
                            "SCENE_BRIEF_WIND", "SCENE_BRIEF_CLOUD", "SCENE_MAP_CLOUD", "PLANET_GRASS", "PLANET_TREE",
                            "PLANET_STONE", "PLANET_GRASS_LOWER", "PLANET_TREE_LOWER", "PLANET_ANIMATION_GRASS",
                            "PLANET_ANIMATION_TREE", "PLANET_CLOUD"}) {
        bool found = false;
        for (size_t r = 1; r < rows.size(); ++r)
            found = found || rows[r][0] == key;
        EXPECT_TRUE(found) << key;
    }
    ShaderRenderer renderer;
    kel::DeviceManager::instance().renderer = &renderer;
    LogCapture log;
    config.scoreHardware(1.0f, 1.0f, 1.0f);
    kel::DeviceManager::instance().renderer = nullptr;
    EXPECT_TRUE(Disabled(log).empty());
    EXPECT_FALSE(config.isFeatureEnabled("PLANET_GRASS_LOWER"));
    EXPECT_TRUE(config.isFeatureEnabled("GAME_PLAY_EFFECT"));
    // 18 features counted (the two lower variants are skipped): 72 %, rounded to 70.
    EXPECT_EQ(config.getQualityGraphic(), 70);
}

// A damaged table never changes what is drawn without a word: what does not read is logged with the
// file and keeps its default, and a fast machine's quality is what the whole table gives.
TEST(FeatureConfig, DamagedTablesAreLoggedAndWhatDoesNotReadKeepsItsDefault)
{
    namespace fs = std::filesystem;
    const char* source = std::getenv("VDR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(fs::path(source) / "store" / "config.csv", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(shipped.find("PLANET_TREE,15,"), std::string::npos);
    const size_t cut = shipped.find("SCENE_BRIEF_WIND,") + 22; // inside its fifth cell
    const std::string flipped = std::string(shipped).replace(shipped.find("PLANET_TREE,15,") + 12, 2, "1u");
    const std::string header = std::string(shipped).replace(shipped.find("CPU_TIME"), 8, "CPU_TIMF");
    const struct {
        const char* label;
        std::string content;
        const char* logged; // after "FeatureConfig::load() 'store/config.csv' "
        bool emptyTable;
        int quality; // on a fast machine
    } cases[] = {
        {"intact", shipped, nullptr, false, 70},
        {"cut inside a row", shipped.substr(0, cut),
         "line 19 refused (4 cells where the header has 10): feature 'SCENE_BRIEF_WIND' keeps its default\n", false,
         60}, // the two rows after the cut are not there to count
        {"a cost that is not a number", flipped,
         "line 5 refused (\"CPU (200)\" is not a number): feature 'PLANET_TREE' keeps its default\n", false, 70},
        {"a column name damaged", header,
         "refused: its header names the unknown column \"CPU_TIMF\"; every feature keeps its default\n", true, 0},
        {"another file's bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "refused: it holds bytes that are not text; every feature keeps its default\n", true, 0},
    };
    const fs::path folder = testing_support::MakeTempFolder("damaged-config");
    fs::create_directories(folder / "store");
    const fs::path previous = fs::current_path();
    ShaderRenderer renderer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(folder / "store" / "config.csv", std::ios::binary | std::ios::trunc) << c.content;
        fs::current_path(folder);
        FeatureConfig config;
        LogCapture log;
        config.load();
        fs::current_path(previous);
        if (c.logged) {
            ASSERT_EQ(log.entries().size(), 1u) << log.text();
            EXPECT_EQ(log.entries()[0].level, "error");
            EXPECT_EQ(log.entries()[0].message, std::string("FeatureConfig::load() 'store/config.csv' ") + c.logged);
        } else {
            EXPECT_TRUE(log.entries().empty()) << log.text();
        }
        EXPECT_EQ(config.table().empty(), c.emptyTable);
        EXPECT_TRUE(config.isFeatureEnabled("PLANET_TREE"));
        EXPECT_TRUE(config.isFeatureEnabled("SCENE_BRIEF_WIND"));
        kel::DeviceManager::instance().renderer = &renderer;
        config.scoreHardware(1.0f, 1.0f, 1.0f);
        kel::DeviceManager::instance().renderer = nullptr;
        EXPECT_EQ(config.getQualityGraphic(), c.quality);
    }
}
