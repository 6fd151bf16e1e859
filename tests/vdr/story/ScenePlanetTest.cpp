// The planet scene on its real content: what it loads, where the avatar walks, the final help texts, a stopped
// clock, the halved vegetation, the UFO's beam cycle and the glow on a slow machine.
#include "../ui/PresenterFixture.h"

#include "LogCapture.h"
#include "core/FeatureConfig.h"
#include "graphics/Camera.h"
#include "play/SceneMessage.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "story/ScenePlanet.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameMenu.h"
#include "win32/crt.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::LogCapture;

// Runs vdr::ScenePlanet on its loaded content, apart from the rest of the program, and judges it
// by its fields and by pixels read back. SetUp() sets the profile's levels aside, fixes the random
// seed, the frame rate and the feature table, and loads the scene for an owner that only records.
// A test then shapes the state through Levels(), a feature table or a scene command, and moves on
// with frame(), which advances time before it updates the scene. TearDown() destroys the scene
// before the real levels return.
class RecordingOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t) override { messages.push_back(code); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return state; }
    std::vector<int32_t> messages;
    int32_t state = 9;
};

class ScenePlanetTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Seeded before the scene is built and loaded, so that numbers drawn from this generator
        // are the same in every run.
        crt::srand(7);
        // Above the limit of 20 at which the glow is left out. The value is shared by the process,
        // so this also undoes what the glow test sets.
        kel::DeviceManager::instance().fps = 30.0f;
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // savedLevels is still empty here, so the profile starts without a level and the real
        // records wait, untouched, for TearDown().
        savedLevels.swap(profile.levels);
        profile.cached = nullptr;
        std::copy(std::begin(profile.planetIcons), std::end(profile.planetIcons), savedIcons);
        profile.hintsOff = 0;
        // Entry 41 marks the final help texts as seen; left at 1 it would keep them from showing.
        profile.hintShown[41] = 0;
        // An empty table turns every feature on, so tests that need less name the keys they switch
        // off.
        kel::FeatureConfig::instance().parse("");
        planet = std::make_unique<vdr::ScenePlanet>(&owner);
        planet->load();
    }
    void TearDown() override
    {
        planet.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // The second swap leaves the test's records in savedLevels, to be freed with the fixture;
        // the cached pointer is cleared because it may refer to one of them.
        profile.levels.swap(savedLevels);
        profile.cached = nullptr;
        std::copy(std::begin(savedIcons), std::end(savedIcons), profile.planetIcons);
        kel::FeatureConfig::instance().parse("");
        PresenterFixture::TearDown();
    }

    // Replaces the levels database by open levels with these lids (index = lid), the given ones also completed.
    static void Levels(const std::vector<uint32_t>& open, const std::vector<uint32_t>& completed = {})
    {
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // Clearing destroys the records of the call before, so the cached pointer has to go as
        // well.
        profile.levels.clear();
        profile.cached = nullptr;
        for (uint32_t lid : open) {
            auto record = std::make_unique<vdr::LevelRecord>();
            record->lid = record->index = lid;
            record->name = "planet_test_" + std::to_string(lid);
            record->flags = vdr::LevelRecord::FLAG_OPEN;
            // Completion is only added to levels that are also in the open list; a lid found in
            // completed alone creates no record.
            for (uint32_t done : completed) {
                if (done == lid)
                    record->flags |= vdr::LevelRecord::FLAG_COMPLETED;
            }
            profile.levels[record->name] = std::move(record);
        }
    }

    // The default of 33 ms is about one frame at 30 a second. With 0 the scene is drawn again
    // without time passing, which the glow test uses to compare pictures.
    void frame(uint32_t ms = 33)
    {
        tick(ms);
        planet->update();
    }

    // Clicks the presenter's next button until its text is closed, then releases the pointer over the scene.
    void closeHelpText()
    {
        vdr::CutsceneMenu* presenter = planet->helpPresenter;
        kel::GUI::Control* next = vdr::FindControl(presenter->presenterMenu()->getWindow("cutscene"), "cutscene-next");
        // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_NE(next, nullptr);
        presenter->onControlEvent(next, Click()); // the whole page at once
        presenter->onControlEvent(next, Click()); // and closed
        // The release is needed: the profile is saved in onPointerUp(), as its log message shows,
        // so the two clicks on the button alone would not finish the sequence.
        planet->onPointerUp(5, 5, 1);
    }

    // Declared before planet, so it is destroyed after the scene that was given its address.
    RecordingOwner owner;
    std::unique_ptr<vdr::ScenePlanet> planet;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    uint8_t savedIcons[4] = {};
};

TEST_F(ScenePlanetTest, EveryModelTextureAndSoundOfTheSceneLoadsWithItsTagsAndClips)
{
    const vdr::ScenePlanet& p = *planet;
    const std::pair<const char*, const void*> loaded[] = {
        {"avatar", p.avatarModel},          {"tree material summer", p.treeMaterials[0]},
        {"tree material autumn", p.treeMaterials[1]}, {"tree material winter", p.treeMaterials[2]},
        {"hare", p.hareModel},              {"squirrel", p.squirrelModel},
        {"stage 1", p.animalStageModels[0]}, {"stage 2", p.animalStageModels[1]},
        {"stage 3", p.animalStageModels[2]}, {"ufo", p.ufoModel},
        {"ufo light", p.ufoLightModel},     {"ufo path", p.ufoPathModel},
        {"planet", p.planetModel},          {"map mesh", p.mapMeshModel},
        {"satellite", p.satelliteModel},    {"satellite path", p.satellitePathModel},
        {"bird", p.birdModel},              {"bird path", p.birdPathModel},
        {"tree 1", p.treeModels[0]},        {"tree 4", p.treeModels[3]},
        {"grass 1", p.grassModels[0]},      {"grass 4", p.grassModels[3]},
        {"avatar path", p.avatarPathModel}, {"water", p.waterModel},
        {"stones", p.stonesModel},          {"atmosphere", p.atmosphereTexture},
        {"shadow", p.shadowTexture},        {"sky box", p.skyboxTexture},
    };
    // A non-fatal check, so one run names everything that failed to load.
    for (const auto& [what, pointer] : loaded)
        EXPECT_NE(pointer, nullptr) << what;
    // Clips the scene selects by name.
    const std::pair<kel::MOModel*, const char*> clips[] = {
        {p.birdModel, "fly"},          {p.ufoModel, "idle"},           {p.ufoLightModel, "light_in"},
        {p.ufoLightModel, "steal_cycle"}, {p.ufoLightModel, "light_out"}, {p.ufoPathModel, "animation_3"},
        {p.mapMeshModel, "map_unfold"}, {p.treeModels[2], "process"},  {p.grassModels[2], "wiggle"},
        {p.avatarPathModel, "process"}, {p.satelliteModel, "process"},  {p.hareModel, "turn"},
        {p.squirrelModel, "eat"},
    };
    for (const auto& [model, clip] : clips) {
        // Fatal, because the next line uses the pointer.
        ASSERT_NE(model, nullptr) << clip;
        EXPECT_TRUE(model->HasAnimation(clip)) << clip;
    }
    // The globe: its meshes, each icon on a material of its own (one lights alone), the four icons in order.
    std::set<const kel::MOMaterial*> iconMaterials;
    for (const char* mesh : {"planet", "planet_icon_1", "planet_icon_2", "planet_icon_3", "planet_icon_4", "icon_4_flowers"}) {
        kel::WrappedMesh* wrapped = p.planetModel->GetWrappedMesh(mesh);
        ASSERT_NE(wrapped, nullptr) << mesh;
        // rfind() with position 0 tests for the prefix only. The globe itself and the flowers must
        // exist, but their materials are not counted among the icons'.
        if (std::string(mesh).rfind("planet_icon_", 0) == 0)
            iconMaterials.insert(wrapped->material);
    }
    // Four different materials for four icons: with a shared one the set would be smaller, and
    // lighting one icon would light another.
    EXPECT_EQ(iconMaterials.size(), 4u);
    ASSERT_EQ(p.icons.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.icons[i].index, i + 1);
        EXPECT_EQ(p.icons[i].radius, 100.0f);
        EXPECT_GT(p.icons[i].position.z, 0.0f) << "icon " << i + 1 << " faces the camera";
    }
    // Vegetation of every kind, standing up along the surface, each with its own variant.
    int kinds[4] = {0, 0, 0, 0};
    std::set<int32_t> variants;
    for (vdr::PlanetVegetationTag* record : p.vegetation) {
        ++kinds[record->kind];
        variants.insert(record->variant);
        const kel::Matrix4f m = record->tag.GetMatrix();
        // Elements 8 to 10 are the tag's own z axis and 12 to 14 its position, which is also the
        // direction outwards from a globe centred on the origin. A dot product above 0.999 allows
        // a tilt of roughly 2.5 degrees.
        const kel::Vector3f up = kel::Vector3Normalize({m.m[8], m.m[9], m.m[10]});
        const kel::Vector3f out = kel::Vector3Normalize({m.m[12], m.m[13], m.m[14]});
        EXPECT_GT(kel::Vector3Dot(up, out), 0.999f) << record->tag.name;
    }
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(kinds[kind], 3) << "kind " << kind;
    // Collected over all kinds together: each of the four variants occurs somewhere, not
    // necessarily in each kind.
    EXPECT_EQ(variants, (std::set<int32_t>{0, 1, 2, 3}));
    for (const char16_t* key : {u"$description_27", u"$description_42"}) {
        const std::u16string text = Localised(key);
        // A text that comes back as its own key or contains "Not_Found" counts as missing.
        EXPECT_NE(text, std::u16string(key));
        EXPECT_EQ(text.find(u"Not_Found"), std::u16string::npos);
    }
}

TEST_F(ScenePlanetTest, TheAvatarWalksOnTheTagOfTheLastOpenLevel)
{
    struct Row {
        uint32_t lid;
        const char* tag; // null: the tag of the row before stays
    };
    // The rows sit on the edges of the ranges: 15 and 16, 50 and 51, 90 and 91. Lid 91 has no tag
    // of its own and keeps the one of 90; the closing 21 shows that the tag can still change after
    // that.
    const Row rows[] = {{1, "tag_npc_2"}, {15, "tag_npc_2"}, {16, "tag_npc_4"}, {21, "tag_npc_1"}, {50, "tag_npc_1"},
                        {51, "tag_npc_3"}, {81, "tag_npc_2"}, {90, "tag_npc_2"}, {91, nullptr}, {21, "tag_npc_1"}};
    // No open level on a fresh start: the path plays, no tag, so no avatar is drawn.
    Levels({});
    planet->enterPlanetMenu();
    // Holds only for a scene that has not yet met an open level, so this comes before the rows.
    EXPECT_EQ(planet->avatarTag, nullptr);
    EXPECT_TRUE(planet->avatarPathModel->playing);
    const kel::MOTag* before = nullptr;
    for (const Row& row : rows) {
        Levels({row.lid});
        planet->enterPlanetMenu();
        ASSERT_NE(planet->avatarTag, nullptr) << row.lid;
        if (row.tag)
            EXPECT_EQ(planet->avatarTag->name, row.tag) << row.lid;
        else
            EXPECT_EQ(planet->avatarTag, before) << row.lid;
        // Kept as a pointer, so a row without a tag must leave the same tag object in place, not
        // just one of the same name.
        before = planet->avatarTag;
    }
}

TEST_F(ScenePlanetTest, AfterTheLastLevelTwoHelpTextsShowOnceWithHintsOn)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    // Not completed, or hints off: nothing.
    Levels({90});
    planet->enterPlanetMenu();
    EXPECT_FALSE(planet->isShowingHelp());
    // The level is now completed and only hintsOff holds the texts back; clearing it below is the
    // single change that lets them appear.
    Levels({90}, {90});
    profile.hintsOff = 1;
    planet->enterPlanetMenu();
    EXPECT_FALSE(planet->isShowingHelp());

    profile.hintsOff = 0;
    planet->enterPlanetMenu();
    // helpState is 1 during the first text, 2 during the second and 0 when none is shown.
    EXPECT_EQ(planet->helpState, 1);
    EXPECT_TRUE(planet->isShowingHelp());
    EXPECT_EQ(planet->helpPresenter->storedText, u"$description_27");
    frame();
    // The press and moves go to the presenter: no drag starts under the text.
    planet->onPointerDown(300, 300, 1);
    EXPECT_FALSE(planet->dragging);

    closeHelpText();
    EXPECT_EQ(planet->helpState, 2);
    EXPECT_EQ(planet->helpPresenter->storedText, u"$description_42");
    // The seen mark waits for the second text, so leaving after the first does not use up the
    // help.
    EXPECT_EQ(profile.hintShown[41], 0);
    // Opened after the first text has closed, so it counts only what closing the second one logs.
    LogCapture log;
    closeHelpText();
    EXPECT_EQ(planet->helpState, 0);
    EXPECT_FALSE(planet->isShowingHelp());
    EXPECT_EQ(profile.hintShown[41], 1);
    // This fixture's profile has no file: the failed save is said.
    EXPECT_EQ(log.count("ScenePlanet::onPointerUp() Failed to save the profile"), profile.current ? 0 : 1);
    planet->enterPlanetMenu();
    EXPECT_FALSE(planet->isShowingHelp()) << "once per profile";
}

TEST_F(ScenePlanetTest, AStoppedGameClockStillDrawsAndMovesNothing)
{
    // A few running frames first, so that the clocks have had time to move before they are
    // stopped.
    for (int i = 0; i < 5; ++i)
        frame();
    kel::Timer::instance().stop(kel::Timer::CLOCK_GAME);
    // One frame after the stop, before the values are taken, so that time from before it cannot
    // show up as movement later.
    frame();
    struct Clocks {
        float bird, ufoPath, stage, satellite, total, idle, dragIdle;
        // Exact comparison without a tolerance: with the clock stopped nothing may be added, not
        // even a rounding step.
        bool operator==(const Clocks& o) const
        {
            return bird == o.bird && ufoPath == o.ufoPath && stage == o.stage && satellite == o.satellite &&
                   total == o.total && idle == o.idle && dragIdle == o.dragIdle;
        }
    };
    const auto clocks = [&] {
        return Clocks{planet->birdModel->animationClock,  planet->ufoPathModel->animationClock,
                      planet->animalStageModels[0]->animationClock, planet->satellitePathModel->animationClock,
                      planet->totalSeconds, planet->idleMs, planet->dragIdleMs};
    };
    const Clocks before = clocks();
    const kel::Matrix4f orientation = planet->orientation;
    // frame() still ticks 33 ms each time, 99 ms in all; only the game clock stands.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(clocks() == before);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(planet->orientation.m[i], orientation.m[i]) << "the idle spin rests too";
    EXPECT_EQ(planet->frameSeconds, 0.0f);
    // Still drawn: the globe covers the middle of the screen in its own green.
    const renderer_test::Image image = readBack();
    const uint32_t middle = image.at(640, 360);
    // The shift by 8 picks the green byte and the shift by 16 the red one, so the pixel must be
    // more green than red.
    EXPECT_GT((middle >> 8) & 0xFF, (middle >> 16) & 0xFF) << std::hex << middle;
    // The timer is shared by the whole process, so the clock is started again for whatever runs
    // next.
    kel::Timer::instance().start(kel::Timer::CLOCK_GAME);
}

TEST_F(ScenePlanetTest, TheLowerQualityKeysSkipTheOddVariants)
{
    // One record in front of the camera; a model that draws it takes the tag's matrix.
    vdr::PlanetVegetationTag* record = planet->vegetation.front();
    record->tag.position = {0.0f, 0.0f, 400.0f};
    // Makes the tag build its matrix again from the new position; otherwise the old one could be
    // used.
    record->tag.matrixDirty = true;
    // The vector holds plain pointers, so resize() alone would lose the records without freeing
    // them. Index 0 stays, as record points to it.
    for (size_t i = 1; i < planet->vegetation.size(); ++i)
        delete planet->vegetation[i];
    planet->vegetation.resize(1);
    struct Row {
        int32_t kind, variant;
        const char* table;
        bool drawn;
    };
    // An empty table turns every key on: each row names both halving keys.
    const char* const none = "Feature type,metha\nPLANET_TREE_LOWER,-\nPLANET_GRASS_LOWER,-\n";
    const char* const trees = "Feature type,metha\nPLANET_TREE_LOWER,X\nPLANET_GRASS_LOWER,-\n";
    const char* const grass = "Feature type,metha\nPLANET_TREE_LOWER,-\nPLANET_GRASS_LOWER,x\n";
    // With a halving key on, variants 1 and 3 vanish and 0 and 2 stay, and the tree key leaves
    // grass alone. The grass table's small x counts like the X. The last two rows switch a whole
    // group off, so even variants vanish too.
    const Row rows[] = {
        {0, 1, none, true},   {0, 1, trees, false}, {2, 3, trees, false}, {1, 2, trees, true},
        {0, 0, trees, true},  {3, 1, trees, true},  {3, 1, grass, false}, {3, 2, grass, true},
        {1, 3, grass, true},  {0, 2, "Feature type,metha\nPLANET_TREE,-\n", false},
        {3, 0, "Feature type,metha\nPLANET_GRASS,-\n", false},
    };
    for (const Row& row : rows) {
        record->kind = row.kind;
        record->variant = row.variant;
        kel::FeatureConfig::instance().parse(row.table);
        // Kind 3 is grass; kinds 0 to 2 are trees that share the same models and differ in
        // material.
        kel::MOModel* model = row.kind == 3 ? planet->grassModels[row.variant] : planet->treeModels[row.variant];
        // The transform serves as a probe: identity has 0 in element 14, and only drawing the
        // record puts the tag's z of 400 there. Without the reset a skipped row would still see
        // the 400 of an earlier one.
        kel::MatrixIdentity4x4(model->transform);
        frame();
        EXPECT_EQ(model->transform.m[14] == 400.0f, row.drawn) << "kind " << row.kind << " variant " << row.variant
                                                                << " " << row.table;
    }
    // A tree draws in its season's material.
    kel::FeatureConfig::instance().parse("");
    record->kind = 2;
    record->variant = 0;
    frame();
    // The kind picks the material: kind 2 uses index 2, the winter one.
    EXPECT_EQ(planet->treeModels[0]->GetWrappedMeshAt(0)->material, planet->treeMaterials[2]);
}

TEST_F(ScenePlanetTest, AtEachStopTheBeamComesDownPullsFiveTimesGoesUpAndTheUfoFliesOn)
{
    // Clouds, trees and grass play no part in the beam cycle, so the long run goes without them.
    kel::FeatureConfig::instance().parse("Feature type,metha\nPLANET_CLOUD,-\nPLANET_TREE,-\nPLANET_GRASS,-\n");
    // Both lists start with the current value, and the loop adds only changes, so each step
    // appears once however many frames it lasts.
    std::vector<int32_t> steps = {planet->ufoStealStep};
    std::vector<int32_t> paths = {planet->ufoPathIndex};
    std::vector<std::string> beamClips;
    // Ends at the fourth path entry, which is the start plus three changes. The limit of 900
    // frames at 100 ms, or 90 seconds, stops a UFO that never moves on.
    for (int i = 0; i < 900 && paths.size() < 4; ++i) {
        frame(100);
        if (planet->ufoStealStep != steps.back())
            steps.push_back(planet->ufoStealStep);
        if (planet->ufoPathIndex != paths.back()) {
            paths.push_back(planet->ufoPathIndex);
            EXPECT_TRUE(planet->ufoPathModel->playing);
        }
        const std::string clip = planet->ufoLightModel->currentAnimation ? planet->ufoLightModel->currentAnimation->name : "";
        // Only a change of clip is noted, so repeats of "steal_cycle" in a row count as one entry;
        // the number of pulls is checked through the steps instead.
        if (planet->ufoLightModel->playing && (beamClips.empty() || beamClips.back() != clip))
            beamClips.push_back(clip);
    }
    EXPECT_EQ(paths, (std::vector<int32_t>{1, 2, 3, 1}));
    // Seven steps lead back to 0: one for the beam coming down, five pulls and one for going up.
    // Three rounds after the initial 0 make 25 entries, so the beam must be back at 0 no later
    // than the frame in which the path changes.
    const std::vector<int32_t> cycle = {1, 2, 3, 4, 5, 6, 7, 0};
    std::vector<int32_t> expected = {0};
    for (int n = 0; n < 3; ++n)
        expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(steps, expected);
    // Fatal, because the lines below index the list.
    ASSERT_GE(beamClips.size(), 3u);
    EXPECT_EQ(beamClips[0], "light_in");
    EXPECT_EQ(beamClips[1], "steal_cycle");
}

TEST_F(ScenePlanetTest, TheGlowIsLeftOutAtTwentyFramesASecondOrLess)
{
    // Without clouds, nothing of theirs can pass over the sampled pixel.
    kel::FeatureConfig::instance().parse("Feature type,metha\nPLANET_CLOUD,-\n");
    // Beside the globe, inside the glow's square.
    const auto sample = [&](float fps) {
        kel::DeviceManager::instance().fps = fps;
        // No time passes between the samples, so the frame rate is the only thing that differs.
        frame(0);
        return readBack().at(1070, 200);
    };
    const uint32_t withGlow = sample(30.0f), slow = sample(20.0f), slower = sample(12.0f);
    EXPECT_NE(withGlow, slow);
    EXPECT_EQ(slow, slower);
    // 21 looks like 30 and 20 looks like 12, which puts the limit exactly between 20 and 21. Going
    // back up also shows that the glow returns.
    EXPECT_EQ(sample(21.0f), withGlow);
}

TEST_F(ScenePlanetTest, TheMapCommandTogglesTheUnfoldingMapAndOtherCodesDoNothing)
{
    // Another code first, while the map is closed, so that a command handler ignoring the code
    // would be noticed.
    planet->onSceneCommand(2, 0);
    EXPECT_FALSE(planet->mapUnfold);
    // The second argument is 7 here and 0 below, and both calls toggle: the map depends on the
    // code alone.
    planet->onSceneCommand(1, 7);
    EXPECT_TRUE(planet->mapUnfold);
    EXPECT_TRUE(planet->mapMeshModel->playing);
    EXPECT_EQ(planet->mapMeshModel->currentAnimation->name, "map_unfold");
    frame();
    planet->onSceneCommand(1, 0);
    EXPECT_FALSE(planet->mapUnfold);
}

} // namespace
