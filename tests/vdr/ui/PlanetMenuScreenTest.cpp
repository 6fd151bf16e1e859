// The planet menu on its own menu manager, driven by the pointer: the first-visit tour, highlights once per profile,
// the story's arrows, quest skins and progress texts, tooltips after a second's rest and the quest's scene message.
#include "HudFixture.h"
#include "LogCapture.h"

#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "ui/Hint.h"
#include "ui/PlanetMenuScreen.h"

#include <cstring>

namespace {

using hud_test::HudFixture;

// Stands in for both partners of the screen and keeps what they are told in order of arrival.
// Scene messages and screen requests go to separate lists, so a test also proves which of the two
// interfaces was used; the second argument of a scene message is dropped.
class RecordingOwner : public vdr::ISceneMessage, public vdr::IScreenManager {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t code, int32_t) override { messages.push_back(code); }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 9; }
    void RequestScreen(int32_t code) override { requests.push_back(code); }
    std::vector<int32_t> messages, requests;
};

// Runs the planet menu on a menu manager of its own, with a hand-made set of levels in the shared
// profile and a clock that moves when frame() is called. Tests set flags through profile() and
// level(), call enter() to activate the screen, then point, click and run frames. State that
// activation reads must be set before enter().
class PlanetMenuScreenTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before its objects are used.
        if (HasFatalFailure())
            return;
        kel::LocaleManager::instance().Load();
        kel::LocaleManager::instance().SetLanguage("English");
        // savedLevels starts empty, so the swap parks the profile's own records in the fixture and
        // leaves an empty map to fill. TearDown swaps them back; no record is copied.
        std::swap(savedLevels, profile().levels);
        // Nothing counts as shown yet, so the tour and the highlights are due unless a test sets
        // their entries.
        std::memset(profile().hintShown, 0, sizeof profile().hintShown);
        profile().hintsOff = 0;
        profile().planetIcons[1] = 0;
        profile().planetIcons[3] = 0;
        profile().avatar = 0;
        // The story so far: level 1 done, level 2 open.
        addLevel(1, "scene_player_farm", vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED);
        // Open but not completed; tests that want the map or a later quest add FLAG_COMPLETED to
        // this record.
        addLevel(2, "scene_player_farm", vdr::LevelRecord::FLAG_OPEN);
        addLevel(3, "scene_player_farm", 0);
        addLevel(8, "scene_player_farm", 0);
        addLevel(10, "scene_grand_farm", 0);
        kel::DeviceManager& device = kel::DeviceManager::instance();
        planetMenus = std::make_unique<kel::GUI::MenuManager>(&device, 1280, 720);
        planetMenus->SetSkinFile("store/gui/vdr.moss");
        planetMenus->onApplicationInit();
        // One recorder serves as both owners. The pointer kept here does not own the screen and is
        // valid until planetMenus is reset.
        screen = new vdr::PlanetMenuScreen(&owner, &owner, planetMenus.get());
        planetMenus->loadMenu("store/gui/planet_menu.ui", screen);
        // Needs no handler: this window is just another place for enter() to switch to.
        planetMenus->loadMenu("store/gui/confirmation.ui", nullptr);
    }
    void TearDown() override
    {
        // Goes first, while the owner and the test's levels are still in place; screen must not be
        // used after it.
        planetMenus.reset(); // the window deletes its handler
        std::swap(savedLevels, profile().levels);
        // The cached record may belong to the test's map, which is now in savedLevels and dies
        // with the fixture.
        profile().cached = nullptr;
        HudFixture::TearDown();
    }
    // Puts a record into the profile under a name made from its lid. Adding a lid a second time
    // replaces the record, so pointers to the earlier one become invalid. The index equals the
    // lid, which lets tests compare currentLevel with a lid.
    void addLevel(uint32_t lid, const char* scene, uint32_t flags)
    {
        auto record = std::make_unique<vdr::LevelRecord>();
        record->index = lid;
        record->lid = lid;
        // Pads to two digits: lid 8 becomes level_08 and lid 10 becomes level_10. The map is keyed
        // by this name, so erasing a level needs the padded form.
        record->name = "level_" + std::string(lid < 10 ? "0" : "") + std::to_string(lid);
        record->localizedName = "$title_" + record->name;
        record->scene = scene;
        record->flags = flags;
        profile().levels[record->name] = std::move(record);
        profile().cached = nullptr;
    }
    vdr::LevelRecord* level(uint32_t lid) { return profile().findLevelByLid(lid); }

    // Shows the planet menu (activation on the next frame) after another window, and runs one frame.
    void enter()
    {
        // The detour makes the second switch a real one, so the planet menu is deactivated and
        // activated again even when it was already showing. Each switch gets its own frame because
        // it takes effect there.
        planetMenus->switchMenu("confirmation");
        frame();
        planetMenus->switchMenu("planet_menu");
        frame();
    }
    // The order matters: the manual clock moves first, the timer picks up the new time, and then
    // the draw sees it as elapsed.
    void frame(uint32_t ms = 16)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        planetMenus->draw();
    }
    // Looks in the planet menu's window whichever window is current. Callers use the result
    // unchecked, so the name must exist in the layout.
    kel::GUI::Control* control(const char* name) { return planetMenus->getWindow("planet_menu")->getControl(name); }
    bool shown(const char* name) { return control(name)->visible; }
    void centre(const char* name, int32_t& x, int32_t& y)
    {
        kel::Rect r;
        control(name)->GetAbsoluteRect(r);
        x = static_cast<int32_t>((r.left + r.right) / 2);
        y = static_cast<int32_t>((r.top + r.bottom) / 2);
    }
    // Moves, presses and releases at the control's middle and then runs one frame. The pointer
    // stays there afterwards.
    void click(const char* name)
    {
        int32_t x = 0, y = 0;
        centre(name, x, y);
        planetMenus->onPointerMove(x, y);
        planetMenus->onPointerDown(x, y, 1);
        planetMenus->onPointerUp(x, y, 1);
        frame();
    }

    // Holds the profile's own levels while a test runs, and the test's records once TearDown has
    // swapped them.
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    RecordingOwner owner;
    std::unique_ptr<kel::GUI::MenuManager> planetMenus;
    vdr::PlanetMenuScreen* screen = nullptr;
};

TEST_F(PlanetMenuScreenTest, TheFirstVisitTourLeadsToTheEncyclopediaTheAchievementsAndTheFirstQuestOnce)
{
    enter();
    EXPECT_TRUE(screen->tourActive);
    EXPECT_TRUE(shown("help-animals"));
    // The expectation holds just when all four are hidden, since one visible control makes the
    // whole expression true.
    EXPECT_FALSE(shown("help-achieve") || shown("quest_1") || shown("help-info") || shown("helt-text"));
    EXPECT_TRUE(screen->HasNotification("arrow_show_animals"));
    EXPECT_EQ(control("help-animals")->effect, kel::GUI::EFFECT_PULSE);
    // Five seconds without a click leave the step where it was: this wait ends by an action and
    // not by time.
    frame(5000);
    EXPECT_EQ(screen->tourStep, vdr::TOUR_WAIT_ANIMALS) << "waits for the encyclopedia";

    click("help-animals");
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{22}));
    // A frame beyond the one inside click(), so that the tour can go from the finished wait to
    // showing its next arrow.
    frame();
    EXPECT_FALSE(screen->HasNotification("arrow_show_animals"));
    EXPECT_TRUE(screen->HasNotification("arrow_show_achieve"));
    EXPECT_TRUE(shown("help-achieve"));
    EXPECT_FALSE(shown("quest_1"));

    click("help-achieve");
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{22, 23}));
    frame();
    EXPECT_TRUE(shown("quest_1") && shown("help-info") && shown("helt-text"));
    vdr::NotifyControl* first = screen->FindNotification("arrow_show_first");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->attached, nullptr) << "the quest arrow has its hint";
    // Checks that there is some text and not its wording, which belongs to the locale files.
    EXPECT_EQ(std::u16string(dynamic_cast<vdr::Hint*>(first->attached)->label1->text).empty(), false);
    kel::Rect quest;
    control("quest_1")->GetAbsoluteRect(quest);
    EXPECT_GE(first->arrow->get_x(), quest.right) << "right of the quest button";
    // The tour is still active in the frame that brings the last arrow; it ends, and marks itself
    // as seen, by the next one.
    frame();
    EXPECT_FALSE(screen->tourActive);
    // The mark is written at the end of the tour. Other tests set this entry to 1 beforehand to
    // keep the tour out of their way.
    EXPECT_EQ(profile().hintShown[9], 1);

    enter();
    EXPECT_FALSE(screen->tourActive) << "never again for this profile";
    EXPECT_FALSE(screen->HasNotification("arrow_show_first")) << "deactivation took it away";
}

TEST_F(PlanetMenuScreenTest, HintsOffMeanNoTourArrowsOrHighlights)
{
    profile().hintsOff = 1;
    // The same levels make the map pulse and bring its arrow when hints are on, so their absence
    // here comes from hintsOff.
    level(2)->flags |= vdr::LevelRecord::FLAG_COMPLETED;
    level(3)->flags = vdr::LevelRecord::FLAG_OPEN;
    enter();
    EXPECT_FALSE(screen->tourActive);
    EXPECT_TRUE(screen->notifications.empty());
    EXPECT_TRUE(shown("quest_1") && shown("map") && shown("help-animals") && shown("help-achieve"));
    EXPECT_EQ(control("map")->effect, kel::GUI::EFFECT_NONE);
    // The highlight is not used up while hints are off: its mark stays clear.
    EXPECT_EQ(profile().hintShown[3], 0);
}

TEST_F(PlanetMenuScreenTest, MenuOrACancelledTourStartsAgainFromTheFirstStep)
{
    enter();
    click("help-animals");
    frame();
    ASSERT_EQ(screen->tourStep, vdr::TOUR_WAIT_ACHIEVE);
    // Leaves in the middle of the tour. The mark for a finished tour has not been set, so the next
    // visit may start it again.
    click("menu");
    EXPECT_EQ(owner.requests.back(), 2);
    EXPECT_FALSE(screen->tourActive);
    EXPECT_FALSE(screen->HasNotification("arrow_show_achieve"));
    enter();
    EXPECT_TRUE(screen->tourActive);
    // The first step has already shown its arrow during enter(), so the tour is found waiting and
    // not at TOUR_SHOW_ANIMALS.
    EXPECT_EQ(screen->tourStep, vdr::TOUR_WAIT_ANIMALS) << "step 0 ran again";
    // Escape: the screen manager cancels the tour before it asks for the main menu.
    screen->CancelTour();
    EXPECT_FALSE(screen->HasNotification("arrow_show_animals"));
    // Cancelling takes effect at once, with no frame in between: the arrow is gone and the step is
    // back at the start.
    EXPECT_EQ(screen->tourStep, vdr::TOUR_SHOW_ANIMALS);
}

TEST_F(PlanetMenuScreenTest, MapAndFarmPulseOnceAndTheMapArrowStaysUntilTheMapWasOpened)
{
    // Marks the tour as seen, so the arrows and effects found below are not its own.
    profile().hintShown[9] = 1;
    level(2)->flags |= vdr::LevelRecord::FLAG_COMPLETED;
    level(3)->flags = vdr::LevelRecord::FLAG_OPEN;
    // Brings out the farm button, so both buttons are due for their pulse in the same visit.
    profile().planetIcons[1] = 1;
    enter();
    EXPECT_TRUE(shown("map") && shown("farm"));
    EXPECT_EQ(control("map")->effect, kel::GUI::EFFECT_PULSE);
    EXPECT_EQ(control("farm")->effect, kel::GUI::EFFECT_PULSE);
    // Showing the pulses sets their marks, which is what keeps them from coming back at the next
    // visit.
    EXPECT_EQ(profile().hintShown[3], 1);
    EXPECT_EQ(profile().hintShown[4], 1);
    vdr::NotifyControl* map = screen->FindNotification("arrow_show_map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->kind, vdr::NOTIFY_HINT_RIGHT_OF_POINT);
    kel::Rect r;
    control("map")->GetAbsoluteRect(r);
    // The arrow's anchor lies on the button's right edge, as its kind asks.
    EXPECT_FLOAT_EQ(map->anchor[0], r.right);

    frame(3000);
    // Clears the effect by hand, so a pulse seen after the next enter() could come from that
    // activation alone.
    control("map")->SetEffect(kel::GUI::EFFECT_NONE);
    enter();
    EXPECT_EQ(control("map")->effect, kel::GUI::EFFECT_NONE) << "once per profile";
    EXPECT_TRUE(screen->HasNotification("arrow_show_map")) << "back at every visit";

    click("map");
    // The map goes out as a scene message, unlike the menu, encyclopedia and achievements buttons,
    // which make screen requests.
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{30}));
    EXPECT_FALSE(screen->HasNotification("arrow_show_map"));
    profile().hintShown[0] = 1; // the map screen sets it when opened
    enter();
    EXPECT_FALSE(screen->HasNotification("arrow_show_map"));
}

TEST_F(PlanetMenuScreenTest, QuestSkinsFollowTheGiverOfTheLevel)
{
    // Neighbours such as 7 and 8, 20 and 21, 50 and 51 or 80 and 81 stand on both sides of a
    // change of giver. The avatar is varied too: lids 1 and 7 give the same skin with avatars 0
    // and 3.
    const struct {
        uint32_t lid, avatar;
        const char* skin;
    } cases[] = {{1, 0, "button-npc-tutorial"},      {7, 3, "button-npc-tutorial"},
                 {8, 0, "button-npc-male-farmer"},   {10, 5, "button-npc-female-cowboy"},
                 {12, 4, "button-npc-female-hawaii"}, {13, 0, "button-npc-grandpama"},
                 {20, 0, "button-npc-trader"},        {21, 0, "button-npc-cook"},
                 {50, 0, "button-npc-mayor"},         {51, 0, "button-npc-confect"},
                 {80, 0, "button-npc-elder"},         {81, 0, "button-npc-alien"}};
    // Called without a screen object, so the mapping depends on its two arguments and not on the
    // window.
    for (const auto& c : cases)
        EXPECT_STREQ(vdr::PlanetMenuScreen::QuestSkin(c.lid, c.avatar), c.skin) << c.lid << " " << c.avatar;
    EXPECT_EQ(vdr::PlanetMenuScreen::QuestSkin(9, 6), nullptr) << "an unknown avatar leaves the skin";

    // Lid 10 with avatar 5 on the button itself.
    profile().hintShown[9] = 1;
    profile().avatar = 5;
    // With level 2 done and level 10 open, the first quest button stands for level 10.
    level(2)->flags |= vdr::LevelRecord::FLAG_COMPLETED;
    level(10)->flags = vdr::LevelRecord::FLAG_OPEN;
    enter();
    auto* quest = dynamic_cast<kel::GUI::Button*>(control("quest_1"));
    ASSERT_NE(quest, nullptr);
    // The skin is looked up by the button's own kind as well as by name. The comparison below is
    // of pointers: the button must use the very element of that skin.
    kel::GUI::Skin* skin = planetMenus->skins()->FindSkin(quest->kind, "button-npc-female-cowboy");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(quest->element, skin->FindElement("button-body"));
    EXPECT_EQ(screen->questSlots[1], 10u);
}

TEST_F(PlanetMenuScreenTest, TheProgressTextFollowsTheFurthestLevelReached)
{
    // Level 2 is the furthest open one here; opening level 8 moves the text on by one key.
    EXPECT_EQ(std::u16string(vdr::PlanetMenuScreen::ProgressTextKey()), u"$description_33");
    level(8)->flags = vdr::LevelRecord::FLAG_OPEN;
    EXPECT_EQ(std::u16string(vdr::PlanetMenuScreen::ProgressTextKey()), u"$description_34");
    const struct {
        uint32_t lid;
        const char16_t* key;
    } reached[] = {{13, u"$description_35"}, {20, u"$description_36"}, {21, u"$description_37"},
                   {36, u"$description_38"}, {51, u"$description_39"}, {66, u"$description_40"},
                   {81, u"$description_41"}};
    // Records added in earlier rounds stay open, so each round also proves that the furthest level
    // decides and not the first one found.
    for (const auto& r : reached) {
        addLevel(r.lid, "scene_village", vdr::LevelRecord::FLAG_OPEN);
        EXPECT_EQ(std::u16string(vdr::PlanetMenuScreen::ProgressTextKey()), std::u16string(r.key)) << r.lid;
    }
    addLevel(90, "scene_town", vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED);
    EXPECT_EQ(std::u16string(vdr::PlanetMenuScreen::ProgressTextKey()), u"$description_42");
    enter();
    auto* text = dynamic_cast<kel::GUI::Label*>(control("helt-text"));
    ASSERT_NE(text, nullptr);
    // A label still showing the raw key would mean that the text was never looked up in the
    // locale.
    EXPECT_NE(std::u16string(text->text), u"$description_42") << "localised";
}

TEST_F(PlanetMenuScreenTest, TooltipsRiseAfterASecondsRestAndTheQuestStartsItsLevel)
{
    profile().hintShown[9] = 1;
    enter();
    int32_t x = 0, y = 0;
    centre("help-achieve", x, y);
    planetMenus->onPointerMove(x, y);
    frame();
    ASSERT_NE(screen->tooltip, nullptr);
    // The tooltip already counts as visible while it waits; appearDelay tells whether the wait is
    // still running.
    EXPECT_TRUE(screen->tooltip->visible);
    EXPECT_TRUE(screen->tooltip->appearDelay);
    EXPECT_EQ(std::u16string(screen->tooltip->label1->text), u"Achievements");
    for (int i = 0; i < 9; ++i) {
        planetMenus->onPointerMove(x + (i % 2), y);
        frame(100);
    }
    EXPECT_TRUE(screen->tooltip->appearDelay) << "moving restarts the second";
    // A whole second with no pointer move in it ends the wait.
    frame(1000);
    EXPECT_FALSE(screen->tooltip->appearDelay);
    // A spot away from the items, so the tooltip has nothing to belong to and is hidden.
    planetMenus->onPointerMove(2, 700);
    frame();
    EXPECT_FALSE(screen->tooltip->visible);

    // The quest's tooltip is the level's title; its click makes it the current level and asks for its scene.
    level(2)->flags |= vdr::LevelRecord::FLAG_COMPLETED;
    level(10)->flags = vdr::LevelRecord::FLAG_OPEN;
    enter();
    centre("quest_1", x, y);
    planetMenus->onPointerMove(x, y);
    frame();
    // Compares with the key and not with a title: it is enough that the key was replaced by its
    // text.
    EXPECT_NE(std::u16string(screen->tooltip->label1->text), u"$title_level_10");
    click("quest_1");
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{3})) << "the grand farm's scene";
    // currentLevel holds the record's index, which addLevel made equal to the lid.
    EXPECT_EQ(profile().currentLevel, 10);
}

TEST_F(PlanetMenuScreenTest, TheFarmButtonShowsOnceALevelOfLidSevenOrMoreIsFinished)
{
    profile().hintShown[9] = 1;
    profile().hintsOff = 1;
    // Lids 6 and 7 lie on both sides of the limit: finishing 6 must leave the farm hidden, and
    // finishing 7 must show it.
    addLevel(6, "scene_player_farm", vdr::LevelRecord::FLAG_OPEN);
    addLevel(7, "scene_player_farm", vdr::LevelRecord::FLAG_OPEN);
    const int32_t savedCurrent = profile().currentLevel;
    for (uint32_t lid : {6u, 7u}) {
        SCOPED_TRACE(lid);
        // finishLevel takes no level argument; the level to finish is chosen through currentLevel,
        // by index.
        profile().currentLevel = static_cast<int32_t>(level(lid)->index);
        profile().finishLevel(60000, 0);
        // Makes sure the level was really completed, so a hidden farm button for lid 6 is a result
        // of the rule.
        ASSERT_TRUE(level(lid)->flags & vdr::LevelRecord::FLAG_COMPLETED);
        enter();
        EXPECT_EQ(shown("farm"), lid >= 7);
    }
    EXPECT_EQ(profile().planetIcons[3], 0) << "the grand farm opens later: the farm button does not wait for it";
    // Put back by hand because this class's TearDown restores the levels but not the current
    // level.
    profile().currentLevel = savedCurrent;
}

TEST_F(PlanetMenuScreenTest, EachItemsPlateShowsItsOwnText)
{
    // The map and the farm are out, no tour or arrow in the way.
    profile().hintShown[9] = 1;
    profile().hintsOff = 1;
    profile().planetIcons[1] = 1;
    level(2)->flags |= vdr::LevelRecord::FLAG_COMPLETED;
    enter();
    const struct {
        const char* item;
        const char16_t* key;
    } plates[] = {{"map", u"$map_button"},
                  {"farm", u"$farm_button"},
                  {"help-animals", u"$player_farm_hints_yard"},
                  {"help-achieve", u"$player_farm_hints_achievements"}};
    for (const auto& p : plates) {
        SCOPED_TRACE(p.item);
        // Goes to an empty spot first, so that each plate comes from a new hover and is not left
        // over from the item before.
        planetMenus->onPointerMove(2, 700);
        frame();
        int32_t x = 0, y = 0;
        centre(p.item, x, y);
        planetMenus->onPointerMove(x, y);
        frame();
        ASSERT_NE(screen->tooltip, nullptr);
        EXPECT_TRUE(screen->tooltip->visible);
        EXPECT_EQ(screen->tooltip->GetType(), 12);
        // Runs the key through a caption, so the expected text is localised by the toolkit and the
        // test holds no wording of its own.
        kel::GUI::Caption expected;
        expected.SetText(p.key);
        EXPECT_EQ(std::u16string(screen->tooltip->label1->text), std::u16string(expected.text));
    }
}

TEST_F(PlanetMenuScreenTest, PicturesOfTheTourAndAfterIt)
{
    // Draws the menu over a flat colour, reads the back buffer and compares it with the named
    // reference. It neither moves the clock nor changes the window, so the caller sets up the
    // state first.
    auto picture = [this](const std::string& name) {
        flat2D(0xff2060a0);
        renderer->end2D();
        planetMenus->draw();
        // The widgets' queued geometry goes out with the next immediate draw: one out of sight.
        renderer->begin2D(1280, 720, -1.0f, 1.0f);
        kel::GUI::Image flush("", planetMenus->getWindow("planet_menu"));
        flush.SetImage(vdr::kNotifyArrowTexture);
        flush.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        // An 8 by 8 image at -100 ends at -92, outside the screen, so it pushes the queue out
        // without leaving a mark in the picture.
        flush.set_x(-100);
        flush.set_y(-100);
        flush.set_width(8);
        flush.set_height(8);
        flush.Draw();
        renderer->end2D();
        renderer_test::Image image = readBack();
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + name, image);
        // Opens a scene again after the read back for whatever is drawn next.
        device->BeginScene();
    };
    enter();
    frame(1000); // the pulse has risen to full
    picture("planet_menu_tour_step_0_1280x720");
    click("help-animals");
    frame();
    click("help-achieve");
    frame();
    // The first extra frame brings the last arrow and this one ends the tour, as the assertion
    // below requires.
    frame();
    ASSERT_FALSE(screen->tourActive);
    // Entering anew removes the first quest's arrow, so the second picture shows the menu of a
    // later visit.
    enter();
    frame(1000);
    picture("planet_menu_after_tour_1280x720");
}

TEST_F(PlanetMenuScreenTest, ADatabaseWithoutTheStoryLevelsReadsThemAsClosedWithOneWarning)
{
    for (const char* name : {"level_02", "level_03", "level_08"})
        profile().levels.erase(name);
    // The cached record may be one of those just erased.
    profile().cached = nullptr;
    testing_support::LogCapture log;
    enter();
    // A second activation finds the same levels lacking but must not log again: the count below
    // covers both visits.
    enter();
    EXPECT_EQ(log.count("lacks lid 2 3 8"), 1);
    // The tour is not marked as seen here, so it is the lack of the story levels that keeps it
    // from starting.
    EXPECT_FALSE(screen->tourActive);
    EXPECT_FALSE(shown("help-animals") || shown("map"));
    EXPECT_TRUE(screen->notifications.empty());
}

} // namespace
