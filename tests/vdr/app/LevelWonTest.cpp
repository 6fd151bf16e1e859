// A level won headless by a scripted player on the manual clock: it collects the animals' products by clicking them
// where they show on screen and plants grass, until the goals are met; the results, medal and events follow, and a
// second run with the same seed plays the same frames to the same result.
#include "LevelDriver.h"

#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "world/Creature.h"
#include "world/Item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

// The level of animal products from the grass they eat: six eggs and a milk can, no pests, gold within 1:30.
constexpr int32_t kLevel = 4;
constexpr unsigned kSeed = 11;
constexpr int kTurnLimit = 3000;

struct Heard : vdr::ITriggerHandler {
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()));
        record.fired = false;
    }
    std::vector<std::string> seen;
};

struct Outcome {
    std::vector<std::string> frames; // per turn: level time, what the player did, the field and the goal stocks
    std::vector<std::string> events;
    uint32_t levelTime = 0;
    uint32_t medal = 0;
    bool finished = false;
    bool results = false;
    uint32_t recordFlags = 0;
};

std::string FieldLine(const vdr::SceneGamePlay& scene, const vdr::ProfileManager& profile, const std::string& action)
{
    std::string line = std::to_string(kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time - scene.levelStartTime) +
                       " " + action + " |";
    for (const std::unique_ptr<vdr::Creature>& c : scene.creatures) {
        const kel::Vector3f p = c->getPosition();
        line += " " + std::to_string(c->kind) + "@" + std::to_string(std::lround(p.x)) + "," +
                std::to_string(std::lround(p.y));
    }
    line += " | items " + std::to_string(scene.items.size()) + " grass " + std::to_string(scene.grassCount) + " | " +
            std::to_string(profile.getStock(301)) + " " + std::to_string(profile.getStock(303));
    return line;
}

// What a won level leaves in the profile beyond its record (hints shown, achievements, pieces, the camera): put back
// before the second run, so that both start alike.
struct Progress {
    uint8_t hintShown[42], achievementFlags[34], planetIcons[4], cameraSaved;
    uint8_t collectionPieces[vdr::ProfileManager::kPieces];
    uint32_t achievementCounters[23], chosenCollections[3], activeCollections[3], cameraStateB;
    float cameraEye[3], cameraTarget[3], cameraStateA, cameraStateC;
};

template <class From, class To>
void CopyProgress(const From& from, To& to)
{
    std::memcpy(to.hintShown, from.hintShown, sizeof to.hintShown);
    std::memcpy(to.achievementFlags, from.achievementFlags, sizeof to.achievementFlags);
    std::memcpy(to.planetIcons, from.planetIcons, sizeof to.planetIcons);
    std::memcpy(to.collectionPieces, from.collectionPieces, sizeof to.collectionPieces);
    std::memcpy(to.achievementCounters, from.achievementCounters, sizeof to.achievementCounters);
    std::memcpy(to.chosenCollections, from.chosenCollections, sizeof to.chosenCollections);
    std::memcpy(to.activeCollections, from.activeCollections, sizeof to.activeCollections);
    std::memcpy(to.cameraEye, from.cameraEye, sizeof to.cameraEye);
    std::memcpy(to.cameraTarget, from.cameraTarget, sizeof to.cameraTarget);
    to.cameraSaved = from.cameraSaved;
    to.cameraStateA = from.cameraStateA;
    to.cameraStateB = from.cameraStateB;
    to.cameraStateC = from.cameraStateC;
}

void Play(LevelDriver& driver, Outcome& out)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // No help description stops the play: the run stays short.
    profile.hintsOff = 1;
    ASSERT_TRUE(driver.openLevel(kLevel, kSeed));
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_FALSE(scene->tutorialActive);
    vdr::LevelRecord* record = profile.getCurrentLevel();
    ASSERT_NE(record, nullptr);
    // Each run earns its record afresh.
    record->bestTime = 0;
    record->flags &= ~(vdr::LevelRecord::FLAG_GOLD | vdr::LevelRecord::FLAG_SILVER);
    Heard heard;
    for (auto [type, id] : {std::pair{11u, 2}, std::pair{16u, 0}}) {
        const std::string name = std::to_string(type) + "/" + std::to_string(id);
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &heard);
    }
    driver.step();
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    int x = 0, y = 0;
    ASSERT_TRUE(driver.controlCentre("goals-button-ok", x, y));
    driver.hover(x, y);
    driver.clickHere(x, y);
    for (int i = 0; i < 30 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
        driver.step();
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);

    for (int turn = 0; turn < kTurnLimit && !profile.allGoalsDone; ++turn)
        out.frames.push_back(FieldLine(*scene, profile, driver.playTurn()));
    ASSERT_TRUE(profile.allGoalsDone) << "the goals are met within " << kTurnLimit << " turns";
    for (int i = 0; i < 600 && scene->getStatus() != vdr::GAME_STATUS_RESULTS_SCREEN; ++i)
        driver.step();
    out.results = scene->getStatus() == vdr::GAME_STATUS_RESULTS_SCREEN;
    out.finished = scene->finished;
    out.levelTime = record->bestTime;
    out.medal = profile.lastMedal;
    out.recordFlags = record->flags;
    out.events = heard.seen;
    scene->setHandler("11/2", nullptr);
    scene->setHandler("16/0", nullptr);
}

TEST(LevelWonTest, ClickingTheProductsAndPlantingGrassWinsGoldTheSameWayTwice)
{
    LevelDriver driver;
    driver.multiSampling = false;
    ASSERT_TRUE(driver.start(kSeed));
    driver.frameMs = 50;
    Outcome first, second;
    Progress before;
    CopyProgress(vdr::ProfileManager::instance(), before);
    ASSERT_NO_FATAL_FAILURE(Play(driver, first));
    const vdr::SceneGamePlay* scene = driver.level();

    EXPECT_TRUE(first.results);
    EXPECT_TRUE(first.finished);
    ASSERT_GT(first.levelTime, 0u);
    EXPECT_LE(first.levelTime, scene->goldTime + 1000) << "within the gold time and its margin";
    EXPECT_EQ(first.medal, 2u);
    EXPECT_NE(first.recordFlags & vdr::LevelRecord::FLAG_GOLD, 0u);
    EXPECT_NE(first.recordFlags & vdr::LevelRecord::FLAG_COMPLETED, 0u);
    EXPECT_EQ(first.events, (std::vector<std::string>{"11/2 " + std::to_string(kLevel + 1), "16/0 0"}));
    size_t collected = 0, planted = 0;
    for (const std::string& line : first.frames) {
        collected += line.find(" collect ") != std::string::npos;
        planted += line.find(" grass ") != std::string::npos && line.find(" grass ") < line.find('|');
    }
    EXPECT_GE(collected, 7u) << "six eggs and the milk, each clicked";
    EXPECT_GE(planted, 1u);

    CopyProgress(before, vdr::ProfileManager::instance());
    ASSERT_NO_FATAL_FAILURE(Play(driver, second));
    size_t same = 0;
    while (same < first.frames.size() && same < second.frames.size() && first.frames[same] == second.frames[same])
        ++same;
    EXPECT_EQ(same, first.frames.size()) << "the same seed plays the same frames; turn " << same << " differs:\n"
                                         << (same < first.frames.size() ? first.frames[same] : "(none)") << "\n"
                                         << (same < second.frames.size() ? second.frames[same] : "(none)");
    EXPECT_EQ(second.frames.size(), first.frames.size());
    EXPECT_EQ(second.levelTime, first.levelTime);
    EXPECT_EQ(second.medal, first.medal);
    EXPECT_EQ(second.events, first.events);
    EXPECT_TRUE(second.results);
}

TEST(LevelWonTest, MolesStruckAsTheyComeUpAndTheirProductsCollected)
{
    LevelDriver driver;
    driver.multiSampling = false;
    ASSERT_TRUE(driver.start(kSeed));
    driver.frameMs = 50;
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.hintsOff = 1;
    ASSERT_TRUE(driver.openLevel(kLevel, kSeed));
    vdr::SceneGamePlay* scene = driver.level();
    Heard heard;
    for (int32_t id : {2, 3}) {
        const std::string name = "4/" + std::to_string(id);
        scene->add(name, 4, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &heard);
    }
    driver.step();
    int x = 0, y = 0;
    ASSERT_TRUE(driver.controlCentre("goals-button-ok", x, y));
    driver.hover(x, y);
    driver.clickHere(x, y);
    for (int i = 0; i < 30 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
        driver.step();
    ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    // Every new product brings a mole while any is left: two bare ones, then one with a bucket.
    scene->moleChance = 1.0f;
    scene->moleCountBeginner = 2;
    scene->moleCountMature = 1;

    for (int turn = 0; turn < kTurnLimit && !profile.allGoalsDone; ++turn)
        driver.playTurn();
    ASSERT_TRUE(profile.allGoalsDone);
    for (int i = 0; i < 600 && scene->getStatus() != vdr::GAME_STATUS_RESULTS_SCREEN; ++i)
        driver.step();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN);
    EXPECT_TRUE(scene->finished);

    EXPECT_EQ(heard.seen, (std::vector<std::string>{"4/2 0", "4/2 0", "4/2 0"})) << "three beaten, none got away";
    // 2 + 2 + 3 strikes land; each but a mole's last leaves the hammer striking, and none lands while it strikes. A
    // click on a mole just come up can find no mole under the pointer in its frame (raised to rest, nothing struck):
    // at most one such miss a mole.
    const std::vector<int32_t>& modes = driver.hammerModes;
    ASSERT_EQ(modes.size() % 2, 0u);
    size_t striking = 0, missed = 0;
    for (size_t i = 0; i < modes.size(); i += 2) {
        EXPECT_TRUE(modes[i] == 1 || modes[i] == 3) << "the hammer was raised over the mole, strike " << i / 2;
        striking += modes[i + 1] == 2;
        missed += modes[i] == 1 && modes[i + 1] == 0;
    }
    EXPECT_EQ(striking, 4u);
    EXPECT_LE(missed, 3u);
    EXPECT_EQ(modes.size() / 2 - missed, 7u) << "the strikes that landed";
}

} // namespace
