// The world map's screen on its own menu manager with identity transforms: panels and grids by giver, button
// states by the profile's records, the level hint and its flip at the edges, clicks, Escape and developer mode.
#include "HudFixture.h"

#include "gui/Button.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Panel.h"
#include "gui/Skin.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"
#include "ui/MapMenu.h"

#include <cstring>

namespace {

using hud_test::HudFixture;

// Records what the map tells the screen manager, with the current level at the time of each message.
class RecordingOwner : public vdr::ISceneMessage, public vdr::IScreenManager {
public:
    void UpdateLoadingProgress(int32_t) override {}
    // The current level is read during the call and not afterwards, so a test can tell whether the
    // map stored the chosen level before it sent the message. Entry n of currentAtMessage belongs
    // to entry n of messages.
    void OnSceneMessage(int32_t code, int32_t) override
    {
        messages.push_back(code);
        const char* current = vdr::ProfileManager::instance().getCurrentLevelName();
        // A null name becomes an empty string, because building a std::string from a null pointer
        // is undefined.
        currentAtMessage.push_back(current ? current : "");
    }
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 13; }
    void RequestScreen(int32_t code) override { requests.push_back(code); }
    std::vector<int32_t> messages, requests;
    std::vector<std::string> currentAtMessage;
};

constexpr uint32_t kOpen = vdr::LevelRecord::FLAG_OPEN, kDone = vdr::LevelRecord::FLAG_COMPLETED,
                   kSilver = vdr::LevelRecord::FLAG_SILVER, kGold = vdr::LevelRecord::FLAG_GOLD;

// Runs the map against a profile whose levels are replaced for the length of one test, since the
// profile manager is a singleton that outlives it. A test adds its levels first and its panels
// second: addPanel hands over the records as they are at that moment.
class MapMenuTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function, so this check
        // is what keeps the rest from running on a half-built fixture.
        if (HasFatalFailure())
            return;
        kel::LocaleManager::instance().Load();
        kel::LocaleManager::instance().SetLanguage("English");
        // savedLevels starts empty, so the swap leaves the profile without levels and parks its
        // own until TearDown swaps them back.
        std::swap(savedLevels, profile().levels);
        std::memset(profile().hintShown, 0, sizeof profile().hintShown);
        profile().avatar = 2;
        profile().currentLevel = -1;
        menu = std::make_unique<vdr::MapMenu>(&owner);
        menu->load();
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        // With three identity matrices a panel's point passes through unchanged, which lets
        // addPanel choose the pixel it lands on.
        menu->SetContainerMatrix0(identity);
        menu->SetContainerMatrix1(identity);
        menu->SetContainerMatrix2(identity);
        frame();
    }
    void TearDown() override
    {
        // The menu goes first, while the records its panels were built from are still in the
        // profile and the base fixture is still standing.
        menu.reset();
        std::swap(savedLevels, profile().levels);
        // After the swap this test's records belong to savedLevels and die with the fixture, so
        // the profile must not keep a cached lookup from the test.
        profile().cached = nullptr;
        profile().currentLevel = -1;
        HudFixture::TearDown();
    }
    // The three numbers serve different lookups: index names the button, lid names the record and
    // is its key in the map, and giver picks the panel. A second level with the same lid would
    // replace the first.
    void addLevel(uint32_t index, uint32_t lid, int32_t giver, uint32_t flags, uint32_t bestTime = 0)
    {
        auto record = std::make_unique<vdr::LevelRecord>();
        record->index = index;
        record->lid = lid;
        record->giver = giver;
        record->name = "level_" + std::to_string(lid);
        record->localizedName = "$title_" + record->name;
        record->scene = "scene_village";
        record->flags = flags;
        record->bestTime = bestTime;
        // std::move is only a cast here. The pointer is emptied inside the assignment, after
        // record->name has been used as the key.
        profile().levels[record->name] = std::move(record);
        profile().cached = nullptr;
    }
    // A giver's panel at a screen point (identity transforms: the point is in clip space).
    void addPanel(int32_t giver, float sx, float sy)
    {
        // Pixels of a 1280 x 720 screen become clip coordinates, with y turned over because it
        // points up there: (800, 300) gives 0.25 and about 0.167.
        menu->AddQuestGiverPanel(giver, sx / 640.0f - 1.0f, 1.0f - sy / 360.0f, 0.0f, profile().getLevelsByGiver(giver));
    }
    void frame(uint32_t ms = 16)
    {
        // The manual clock moves first, then the timer reads it, then the map draws; in another
        // order the frame would see the old time.
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        menu->onDraw();
    }
    // Controls made for a giver are looked up in the container, and the map's fixed ones, such as
    // exit and farm, in its window through inMap.
    kel::GUI::Control* inBox(const char* name) { return menu->container()->getControl(name); }
    kel::GUI::List* list(int32_t giver)
    {
        return dynamic_cast<kel::GUI::List*>(inBox(("list-" + std::to_string(giver)).c_str()));
    }
    // The buttons are children of the list's items container, not of the list itself. The result
    // is null when either the giver's list or the button is missing.
    kel::GUI::Button* levelButton(int32_t giver, uint32_t index)
    {
        const std::string name = "button-level-" + std::to_string(index);
        kel::GUI::List* l = list(giver);
        return l ? dynamic_cast<kel::GUI::Button*>(l->items->getControl(name.c_str())) : nullptr;
    }
    kel::GUI::Control* inMap(const char* name) { return menu->mapWindow()->getControl(name); }
    static void centre(kel::GUI::Control* c, int32_t& x, int32_t& y)
    {
        kel::Rect r;
        c->GetAbsoluteRect(r);
        x = static_cast<int32_t>((r.left + r.right) / 2);
        y = static_cast<int32_t>((r.top + r.bottom) / 2);
    }
    void click(kel::GUI::Control* c)
    {
        int32_t x = 0, y = 0;
        centre(c, x, y);
        // The pointer is moved to the spot before the press, as a real mouse would be, and the
        // closing frame lets the map react before the test looks at it.
        menu->onPointerMove(x, y);
        menu->onPointerDown(x, y, 1);
        menu->onPointerUp(x, y, 1);
        frame();
    }
    // Which of the map's level skins the button wears.
    std::string skinOf(kel::GUI::Button* b)
    {
        // Skins are told apart by identity: the button's element must be the very object that the
        // skin returns for its body. A button that wears none of the four gives an empty string.
        for (const char* name : {"button-map-locked", "button-map-new", "button-map-silver", "button-map-gold"}) {
            kel::GUI::Skin* skin = menu->menus->skins()->FindSkin(b->kind, name);
            if (b && skin && b->element && b->element == skin->FindElement("button-body"))
                return name;
        }
        return "";
    }

    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    // Declared before menu, which holds its address: members are destroyed in reverse order, so
    // the owner outlives the menu.
    RecordingOwner owner;
    std::unique_ptr<vdr::MapMenu> menu;
};

TEST_F(MapMenuTest, PanelsAndGridsAreSizedByColumnsAndButtonsShowTheLevelsStates)
{
    // Level 0 is locked and level 4 carries both medals, which shows that gold wins over silver.
    const uint32_t flags[7] = {0, kOpen, kOpen | kDone, kOpen | kDone | kSilver, kOpen | kDone | kSilver | kGold,
                               kOpen | kDone, kOpen};
    for (uint32_t i = 0; i < 7; ++i)
        addLevel(10 + i, 1 + i, 0, flags[i]);
    for (uint32_t i = 0; i < 5; ++i)
        addLevel(30 + i, 40 + i, 2, kOpen);
    addPanel(0, 400, 300);
    addPanel(2, 800, 300);
    frame();

    // Each cell is 50 pixels and the panel adds 10 around its list. Seven levels in 3 columns need
    // 3 rows, so 150 x 150 and 160 x 160; five in 5 columns need one, so 250 x 50 and 260 x 60.
    struct {
        const char* name;
        float width, height;
    } sizes[] = {{"panel_0", 160, 160}, {"list-0", 150, 150}, {"panel_2", 260, 60}, {"list-2", 250, 50},
                 {"button-granddad", 85, 85}, {"button-pet", 85, 85}};
    for (const auto& row : sizes) {
        kel::GUI::Control* c = inBox(row.name);
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->positioning, kel::GUI::POSITION_PROJECTED) << row.name;
        EXPECT_FLOAT_EQ(c->width, row.width) << row.name;
        EXPECT_FLOAT_EQ(c->height, row.height) << row.name;
    }
    EXPECT_FLOAT_EQ(inBox("panel_0")->offset[0], -131.25f);
    EXPECT_FLOAT_EQ(list(0)->offset[0], -130.0f);
    kel::Rect r;
    list(2)->GetAbsoluteRect(r);
    EXPECT_NEAR((r.left + r.right) / 2, 800 + 175, 1.0f) << "projected point plus the pet's offset";

    // Completion alone does not change the look: levels 2 and 5 are completed without a medal and
    // wear the same skin as the merely open ones.
    const char* skins[7] = {"button-map-locked", "button-map-new",  "button-map-new", "button-map-silver",
                            "button-map-gold",   "button-map-new",  "button-map-new"};
    for (uint32_t i = 0; i < 7; ++i) {
        kel::GUI::Button* b = levelButton(0, 10 + i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(skinOf(b), skins[i]) << i;
        EXPECT_EQ(b->enabled, i != 0) << i;
        // The caption is the place in the list counted from one, not the record's index: index 10
        // shows 1. One character is enough because there are only seven levels.
        EXPECT_EQ(std::u16string(b->caption.text), std::u16string(1, char16_t(u'1' + i))) << "numbered in list order";
    }
    EXPECT_EQ(list(0)->layout, kel::GUI::List::LAYOUT_GRID);
    // The height is a fraction of the list, 0.99 divided by the number of rows: 0.99 / 3 = 0.33.
    EXPECT_NEAR(list(0)->itemHeight, 0.33f, 1e-4f) << "7 levels in 3 columns: 3 rows";
    EXPECT_NEAR(list(2)->itemHeight, 0.99f, 1e-4f) << "5 levels in 5 columns: 1 row";
}

TEST_F(MapMenuTest, PortraitsFollowTheStoryAndTheConfectPanelMovesLeftAt1024x768)
{
    // Puts the portrait on a scratch button and copies its four glyph coordinates, so the tests
    // compare the picture shown and not a code.
    auto portraitOf = [](uint32_t code) {
        kel::GUI::Button reference("reference", nullptr);
        vdr::SetNpcPortraitButton(code, &reference);
        return std::vector<float>(reference.glyphRect, reference.glyphRect + 4);
    };
    auto glyphOf = [](kel::GUI::Control* c) {
        auto* b = dynamic_cast<kel::GUI::Button*>(c);
        // A missing control or one that is no button gives an empty vector, so the comparison
        // fails instead of crashing.
        return b ? std::vector<float>(b->glyphRect, b->glyphRect + 4) : std::vector<float>{};
    };
    addLevel(1, 13, 0, 0);
    addLevel(2, 20, 7, 0);
    addLevel(3, 55, 4, kOpen);
    addPanel(0, 300, 300);
    addPanel(7, 600, 300);
    EXPECT_EQ(glyphOf(inBox("button-granddad")), portraitOf(512)) << "the player's avatar before lid 13 opens";
    EXPECT_EQ(glyphOf(inBox("button-trader")), portraitOf(501));
    // Guards the checks around it: if both codes gave the same picture, they could not tell one
    // portrait from the other.
    EXPECT_NE(portraitOf(512), portraitOf(501));
    EXPECT_FLOAT_EQ(list(4) ? list(4)->offset[0] : 0, 0.0f) << "no confect panel yet";

    // The portrait is chosen while a panel is built, so opening the levels has to be followed by
    // clearing the container and adding the panels again.
    profile().findLevelByLid(13)->flags = kOpen;
    profile().findLevelByLid(20)->flags = kOpen;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // The device manager is shared by the whole process. Its size is put back before the next
    // expectations run.
    const int32_t width = device.width, height = device.height;
    menu->ClearContainer();
    addPanel(0, 300, 300);
    addPanel(7, 600, 300);
    device.width = 1024;
    device.height = 768;
    // The screen size counts at the moment a panel is added, so the two panels of giver 4 keep
    // different offsets side by side.
    addPanel(4, 500, 500);
    device.width = 1366;
    addPanel(4, 500, 500);
    device.width = width;
    device.height = height;
    EXPECT_EQ(glyphOf(inBox("button-granddad")), portraitOf(501));
    EXPECT_EQ(glyphOf(inBox("button-trader")), portraitOf(508));
    std::vector<float> confect;
    // Both lists are called list-4 and a lookup by name returns a single control, so the children
    // are walked. The offsets come in the order of adding: -75 for 1024 x 768, then -50 for 1366 x
    // 768.
    for (kel::GUI::Control* c : menu->container()->GetChildren()) {
        if (std::strcmp(c->get_name(), "list-4") == 0)
            confect.push_back(c->offset[0]);
    }
    EXPECT_EQ(confect, (std::vector<float>{-75.0f, -50.0f}));
}

TEST_F(MapMenuTest, TheLevelHintShowsNameTimeAndMedalAndFlipsAtTheScreensEdges)
{
    addLevel(5, 21, 6, kOpen | kDone | kGold, 125000);
    addLevel(6, 22, 1, kOpen | kDone);
    addPanel(6, 400, 200);
    // The grandma's one-level list sits 130 pixels right of her point: near the bottom-right corner.
    addPanel(1, 1065, 692);
    frame();
    ASSERT_NE(menu->levelHint, nullptr);
    EXPECT_FALSE(menu->levelHint->visible);

    int32_t x = 0, y = 0;
    centre(levelButton(6, 5), x, y);
    menu->onPointerMove(x, y);
    frame();
    vdr::Hint* hint = menu->levelHint;
    EXPECT_TRUE(hint->visible);
    EXPECT_EQ(hint->GetMedalMode(), 3);
    // 125000 ms are 125 seconds, which is 2 minutes and 5 seconds.
    EXPECT_EQ(std::u16string(hint->label2->text), u"02:05");
    // The hint's corner stands 20 pixels right of and below the pointer, stored as a fraction of
    // the screen.
    EXPECT_FLOAT_EQ(hint->get_x(), (x + 20) / 1280.0f);
    EXPECT_FLOAT_EQ(hint->get_y(), (y + 20) / 720.0f);

    menu->onPointerMove(640, 40); // nothing there
    frame();
    EXPECT_FALSE(hint->visible);

    centre(levelButton(1, 6), x, y);
    // Makes sure the button really is near the corner, at about 1065 + 130 = 1195 across; further
    // in, the hint would have no reason to flip.
    ASSERT_GT(x, 1100);
    ASSERT_GT(y, 660);
    menu->onPointerMove(x, y);
    frame();
    EXPECT_TRUE(hint->visible);
    EXPECT_EQ(hint->GetMedalMode(), 0) << "completed without a medal";
    kel::Rect f;
    hint->GetFrameRect(f);
    // When flipped, the hint's own width and height are taken off as well, so its far corner keeps
    // the same 20 pixels from the pointer.
    EXPECT_FLOAT_EQ(hint->get_x(), (x - (f.right - f.left) - 20) / 1280.0f) << "opens to the left";
    EXPECT_FLOAT_EQ(hint->get_y(), (y - (f.bottom - f.top) - 20) / 720.0f) << "opens above";

    centre(inMap("exit"), x, y);
    menu->onPointerMove(x, y);
    frame();
    EXPECT_TRUE(hint->visible);
    EXPECT_EQ(hint->GetMedalMode(), 1);
}

TEST_F(MapMenuTest, ClicksStoreTheLevelFirstThenAskTheScreenManagerAndIgnoreUnknownIndices)
{
    addLevel(7, 30, 5, kOpen);
    addLevel(8, 31, 5, 0);
    addPanel(5, 600, 300);
    frame();

    click(levelButton(5, 8)); // locked
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(profile().hintShown[2], 0);

    // A button whose index names no level.
    auto* stray = new kel::GUI::Button("button-level-999", list(5)->items);
    stray->set_x(0.5f);
    stray->set_y(0.0f);
    stray->set_width(0.5f);
    stray->set_height(0.99f);
    // Dressed as an open level, so that only the failed lookup of index 999 can turn the click
    // away.
    stray->SetSkin(menu->menus->skins(), "button-map-new");
    list(5)->items->AddChild(stray);
    frame();
    click(stray);
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_FALSE(menu->levelHint->visible);
    EXPECT_EQ(profile().hintShown[2], 0);

    click(levelButton(5, 7));
    // The locked and stray clicks before left nothing behind, so the whole list can be compared
    // and not just its last entry.
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{2})) << "the village's scene kind";
    EXPECT_EQ(owner.currentAtMessage, (std::vector<std::string>{"level_30"}));
    EXPECT_EQ(profile().hintShown[2], 1);

    // The farm goes out as a scene message like a level does, while exit and Escape both end in
    // RequestScreen with the same code.
    click(inMap("farm"));
    EXPECT_EQ(owner.messages.back(), 11);
    click(inMap("exit"));
    kel::GUI::KeyData escape;
    escape.virtualKey = 0x1B;
    menu->menus->OnKeyDown(escape);
    EXPECT_EQ(owner.requests, (std::vector<int32_t>{4, 4}));
}

TEST_F(MapMenuTest, DeveloperModeOpensEveryLevelAndItsButtonsSurviveARebuild)
{
    // One locked level and one with gold: developer mode must override both, so the gold one loses
    // its medal skin too.
    addLevel(40, 60, 3, 0);
    addLevel(41, 61, 3, kOpen | kGold);
    addPanel(3, 600, 300);
    frame();
    EXPECT_FALSE(inMap("button-cheat-cutscene-1")->visible);

    menu->ShowCheatButtons();
    for (uint32_t index : {40u, 41u}) {
        kel::GUI::Button* b = levelButton(3, index);
        EXPECT_TRUE(b->enabled);
        EXPECT_EQ(skinOf(b), "button-map-new");
        EXPECT_EQ(std::u16string(b->caption.text), index == 40 ? u"41" : u"42") << "the index plus one";
    }
    // ShowCheatButtons changed the buttons but not the records, so rebuilt panels show the locked
    // state again. The cutscene buttons belong to the map window and stay visible when the
    // container is cleared.
    menu->ClearContainer();
    addPanel(3, 600, 300);
    frame();
    EXPECT_EQ(skinOf(levelButton(3, 40)), "button-map-locked") << "a rebuild reads the records again";
    for (int i = 1; i <= 18; ++i)
        EXPECT_TRUE(inMap(("button-cheat-cutscene-" + std::to_string(i)).c_str())->visible) << i;
    click(inMap("button-cheat-cutscene-5"));
    // The exact list also shows that neither developer mode nor the rebuild sent a message by
    // itself.
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{35}));
}

} // namespace
