// The achievements list and the animal encyclopedia: grid, colours, selection, closing; listing, paging, previews, icons.
#include "PresenterFixture.h"

#include "d3d9/limits.h"
#include "gui/CheckButton.h"
#include "gui/Image.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "ui/GameMenu.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "ui/IconTables.h"

#include <cstring>
#include <memory>

namespace {

using presenter_test::PresenterFixture;

// Drives the achievements list and the encyclopedia through their calls and control events, then
// reads the controls back. The counting controller plays the owner of either screen, so a test can
// tell a reported closing from a silent one. The fixture resets the shared profile before each
// test, and the encyclopedia's fixture adds helpers that open the screen, reach its slots and step
// the clock. The achievement grid takes its colours from the profile when it is shown, so flags
// have to be set before that.
struct CountingController : vdr::IHelpAchieveController, vdr::IHelpAnimalsController {
    void OnHelpAchieveClosed() override { ++achieveClosed; }
    void OnHelpAnimalsClosed() override { ++animalsClosed; }
    int achieveClosed = 0;
    int animalsClosed = 0;
};

class HelpScreensTest : public PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        // The profile is a singleton and outlives a test; hints or flags left by an earlier one
        // would change what the screens list.
        profile.hintsOff = 0;
        std::memset(profile.hintShown, 0, sizeof profile.hintShown);
        std::memset(profile.achievementFlags, 0, sizeof profile.achievementFlags);
    }
    void TearDown() override
    {
        // These settings are process-wide. Restoring them here rather than at the end of a test
        // body also covers a test that stopped at a failed assertion.
        d3d9::SetRenderTargetTexturesRefused(false);
        kel::DeviceManager::instance().width = 1280;
        kel::DeviceManager::instance().height = 720;
        PresenterFixture::TearDown();
    }
    // Looks a control up by window and name. A miss is recorded as a non-fatal failure and the
    // test runs on, so the result can still be null.
    static kel::GUI::Control* in(kel::GUI::MenuManager* menus, const char* window, const char* name)
    {
        kel::GUI::Control* c = vdr::FindControl(menus->getWindow(window), name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

// ---- achievements list ----

kel::GUI::CheckButton* ItemButton(kel::GUI::List* list, int i)
{
    // The check button sits inside the container of the list item. The result is null when the
    // item does not exist or its button is of another type.
    const std::string name = "achieve_item_" + std::to_string(i);
    kel::GUI::Control* item = list->items->getControl(name.c_str());
    return item ? dynamic_cast<kel::GUI::CheckButton*>(item->GetContainer()->getControl("button")) : nullptr;
}

TEST_F(HelpScreensTest, TheListShowsThirtyFourItemsFiveARowColouredByFlags)
{
    vdr::ProfileManager::instance().achievementFlags[3] = 1;
    vdr::HelpAchieve achieve(nullptr, nullptr);
    achieve.load();
    achieve.Show(true);
    EXPECT_TRUE(achieve.open);
    achieve.onDraw();
    auto* list = dynamic_cast<kel::GUI::List*>(in(achieve.menus(), "help-achieve", "achieve_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items->children.size(), 34u);
    EXPECT_FLOAT_EQ(list->itemHeight, 0.279208f);
    // Items 0 and 4 must share a row, and item 5 must start the next one below item 0. At five a
    // row, 34 items fill six rows and leave four in a seventh.
    kel::Rect first, fifth, sixth;
    list->items->getControl("achieve_item_0")->GetAbsoluteRect(first);
    list->items->getControl("achieve_item_4")->GetAbsoluteRect(fifth);
    list->items->getControl("achieve_item_5")->GetAbsoluteRect(sixth);
    EXPECT_FLOAT_EQ(fifth.top, first.top) << "five in the first row";
    EXPECT_GT(sixth.top, first.top);
    EXPECT_NEAR(sixth.left, first.left, 0.5f);

    EXPECT_EQ(ItemButton(list, 3)->glyph, vdr::GetAchievementIconTexture(3));
    EXPECT_EQ(ItemButton(list, 4)->glyph, vdr::GetAchievementDisabledIconTexture(4));
    // Item 3 is earned and item 4 is not, so besides the icon their skin elements must differ too.
    EXPECT_NE(ItemButton(list, 3)->element, ItemButton(list, 4)->element) << "the earned skin";

    // Earned while open: the grid keeps the grey icon, the large icon is coloured; the next opening colours it.
    vdr::ProfileManager::instance().achievementFlags[4] = 1;
    achieve.SelectAchievement(4);
    EXPECT_EQ(ItemButton(list, 4)->glyph, vdr::GetAchievementDisabledIconTexture(4));
    EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(in(achieve.menus(), "help-achieve", "achieve_icon"))->texture,
              vdr::GetAchievementIconTexture(4));
    achieve.Show(true);
    EXPECT_EQ(ItemButton(list, 4)->glyph, vdr::GetAchievementIconTexture(4));
    // Item 4 was selected before; opening the list again goes back to the first item.
    EXPECT_EQ(achieve.selected, 0u);

    // The row height is worked out on showing, so the list is shown again after the size changes.
    // At 1280 x 1024 a row is 0.05 lower than at 1280 x 720.
    kel::DeviceManager::instance().width = 1280;
    kel::DeviceManager::instance().height = 1024;
    achieve.Show(true);
    EXPECT_FLOAT_EQ(list->itemHeight, 0.229208f) << "1280 x 1024";
}

TEST_F(HelpScreensTest, SelectingAnItemChecksItAndShowsItsTexts)
{
    vdr::HelpAchieve achieve(nullptr, nullptr);
    achieve.load();
    achieve.Show(true);
    auto* list = dynamic_cast<kel::GUI::List*>(in(achieve.menus(), "help-achieve", "achieve_list"));
    ASSERT_NE(list, nullptr);
    // Opening checks item 0, which gives the click on item 12 an earlier choice to uncheck.
    EXPECT_TRUE(ItemButton(list, 0)->checked);
    achieve.onControlEvent(ItemButton(list, 12), Click());
    EXPECT_EQ(achieve.selected, 12u);
    EXPECT_TRUE(ItemButton(list, 12)->checked);
    EXPECT_FALSE(ItemButton(list, 0)->checked);
    EXPECT_EQ(TextOf(in(achieve.menus(), "help-achieve", "achieve_description_header")), Localised(u"$ach_hard_choices"));
    EXPECT_EQ(TextOf(in(achieve.menus(), "help-achieve", "achieve_description")),
              Localised(u"$ach_hard_choices_descr"));

    // Only the list's own 34 names select.
    for (const char* name : {"achieve_item_34", "achieve_item_-1", "achieve_item_3x", "achieve_item_", "achieve_item_99999999999"}) {
        // A valid name ends in a whole number from 0 to 33. The cases are one past the end, a
        // negative number, trailing characters, no number and one too large for 32 bits. Item 12
        // stays selected throughout, so a name wrongly accepted would show up as a changed
        // selection.
        kel::GUI::Label stray(name, nullptr);
        achieve.onControlEvent(&stray, Click());
        EXPECT_EQ(achieve.selected, 12u) << name;
    }
}

TEST_F(HelpScreensTest, ClosingByOkTellsTheControllerOnceAndByTheOwnerNot)
{
    // Here the screen works in a menu manager owned by the test. The manager and the controller
    // are declared before the screen, so they are destroyed after it and its pointers to them stay
    // valid.
    kel::GUI::MenuManager shared(&kel::DeviceManager::instance(), 1280, 720);
    shared.SetSkinFile("store/gui/vdr.moss");
    shared.onApplicationInit();
    CountingController controller;
    vdr::HelpAchieve achieve(&controller, &shared);
    achieve.load();
    shared.switchMenu("help-achieve");
    achieve.Show(true);
    achieve.onControlEvent(in(&shared, "help-achieve", "achieve_ok"), Click());
    EXPECT_FALSE(achieve.open);
    EXPECT_FALSE(in(&shared, "help-achieve", "achieve-windows")->visible);
    EXPECT_EQ(controller.achieveClosed, 1);
    achieve.Show(true);
    achieve.Show(false);
    EXPECT_FALSE(achieve.open);
    EXPECT_EQ(controller.achieveClosed, 1) << "the owner's own closing is not reported";
}

TEST_F(HelpScreensTest, AHelpNotificationCountsAsSeenWithHintsOff)
{
    // Either condition is enough: 11 is seen through its own flag, while 12 has no flag and is
    // seen only once hintsOff is set.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    EXPECT_FALSE(vdr::IsHelpNotificationSeen(profile, 11));
    profile.hintShown[11] = 1;
    EXPECT_TRUE(vdr::IsHelpNotificationSeen(profile, 11));
    EXPECT_FALSE(vdr::IsHelpNotificationSeen(profile, 12));
    profile.hintsOff = 1;
    EXPECT_TRUE(vdr::IsHelpNotificationSeen(profile, 12));
    EXPECT_TRUE(vdr::IsHelpNotificationSeen(profile, 500)) << "hints off answers for any index";
    profile.hintsOff = 0;
    EXPECT_FALSE(vdr::IsHelpNotificationSeen(profile, 500));
}

// ---- animal encyclopedia ----

class EncyclopediaTest : public HelpScreensTest {
protected:
    using IHelpAnimalsControllerPtr = vdr::IHelpAnimalsController*;
    // Creates, loads and shows a new encyclopedia. Hints and the refusal of render targets must be
    // set before this call, because opening already acts on them.
    void open(IHelpAnimalsControllerPtr owner = nullptr)
    {
        animals = std::make_unique<vdr::HelpAnimals>(owner, nullptr);
        animals->load();
        animals->Show(true);
    }
    kel::GUI::Control* find(const char* name) { return in(animals->menus(), "help-animals", name); }
    // Slots are numbered from 1 to 5, as in the layout's control names, while the previews and
    // models are indexed from 0.
    kel::GUI::CheckButton* slot(int i)
    {
        return dynamic_cast<kel::GUI::CheckButton*>(find(("animals-button-item" + std::to_string(i)).c_str()));
    }
    // The clock moves before the draw, so the drawn frame sees the given time as elapsed.
    void frame(uint32_t ms)
    {
        tick(ms);
        animals->onDraw();
    }
    std::unique_ptr<vdr::HelpAnimals> animals;
};

TEST_F(EncyclopediaTest, ANewProfileListsOnlyTheChicken)
{
    open();
    EXPECT_TRUE(animals->IsShown());
    EXPECT_EQ(animals->selected, 1);
    EXPECT_TRUE(slot(1)->enabled);
    EXPECT_TRUE(slot(1)->checked);
    EXPECT_EQ(TextOf(find("animals-label-item1")), Localised(u"$animal_chicken"));
    // Slots without an animal stay in place but are disabled, with no picture and an empty label.
    for (int i = 2; i <= 5; ++i) {
        EXPECT_FALSE(slot(i)->enabled) << i;
        EXPECT_EQ(slot(i)->glyph, nullptr) << i;
        EXPECT_EQ(TextOf(find(("animals-label-item" + std::to_string(i)).c_str())), u"") << i;
    }
    // A single animal fits on the first page, so there is nowhere to turn in either direction.
    EXPECT_FALSE(find("animals-button-next")->enabled);
    EXPECT_FALSE(find("animals-button-prev")->enabled);
    EXPECT_EQ(slot(1)->glyph, animals->previews[0]);
}

TEST_F(EncyclopediaTest, WithHintsOffPagingRunsFromZeroToFiveAndKeepsTheSelection)
{
    vdr::ProfileManager::instance().hintsOff = 1;
    open();
    animals->onControlEvent(slot(3), Click());
    EXPECT_EQ(animals->selected, 3);
    // A page moves the list by one animal, so ten animals in five slots give pages 0 to 5. Five
    // clicks reach the last page and the sixth must change nothing. The events go straight to the
    // screen, so the disabled button does not stop them; the screen has to keep the limit itself.
    for (int page = 1; page <= 6; ++page)
        animals->onControlEvent(find("animals-button-next"), Click());
    EXPECT_EQ(animals->page, 5);
    EXPECT_FALSE(find("animals-button-next")->enabled);
    EXPECT_TRUE(find("animals-button-prev")->enabled);
    EXPECT_EQ(TextOf(find("animals-label-item5")), Localised(u"$animal_info_mole_hard_head"));
    EXPECT_EQ(TextOf(find("animals-label-item1")), Localised(u"$animal_cat"));
    // Four clicks lead from page 5 to page 1. The animal picked in slot 3 of page 0 now stands in
    // slot 2, so the check mark must follow the animal and not the slot.
    for (int page = 5; page > 1; --page)
        animals->onControlEvent(find("animals-button-prev"), Click());
    EXPECT_EQ(animals->page, 1);
    EXPECT_TRUE(slot(2)->checked) << "the dog moved up a slot and stays checked";
    EXPECT_FALSE(slot(1)->checked);
}

TEST_F(EncyclopediaTest, BonusIconsFollowTheKind)
{
    open();
    struct Case {
        int32_t kind;
        const char* bonus;
    };
    // Three bonuses are shared by two kinds each. The last four kinds have none, and for them the
    // image must be hidden.
    const Case cases[] = {
        {1, "store/textures/ui/icons/drop/bonus_egg"},      {4, "store/textures/ui/icons/drop/bonus_egg"},
        {2, "store/textures/ui/icons/drop/bonus_nut_paste"}, {6, "store/textures/ui/icons/drop/bonus_nut_paste"},
        {3, "store/textures/ui/icons/drop/bonus_sweater"},   {7, "store/textures/ui/icons/drop/bonus_sweater"},
        {5, nullptr}, {9, nullptr}, {10, nullptr}, {11, nullptr},
    };
    auto* bonus = dynamic_cast<kel::GUI::Image*>(find("animals-image-bonus"));
    ASSERT_NE(bonus, nullptr);
    for (const Case& c : cases) {
        animals->SelectAnimal(c.kind);
        EXPECT_EQ(bonus->visible, c.bonus != nullptr) << c.kind;
        if (c.bonus) {
            // Checked before the comparison, since two failed loads would both give null and
            // compare as equal.
            EXPECT_NE(bonus->texture, nullptr) << c.kind;
            EXPECT_EQ(bonus->texture, kel::ContentManager::instance().LoadTexture2D(c.bonus)) << c.kind;
        }
    }
}

TEST_F(EncyclopediaTest, ArmouredMolesWearTheirArmourOnTheHeadTagAtHalfSpeed)
{
    open();
    ASSERT_FALSE(animals->noPreviews);
    struct Case {
        int32_t kind;
        float speed;
        kel::MOModel* armour;
    };
    // The speeds are factors on elapsed time: over 60 ms the clock of kind 9 advances by 0.06 /
    // 1.8, about 0.033 s, and that of an armoured mole by 0.03 s.
    const Case cases[] = {{9, 1.0f / 1.8f, nullptr}, {10, 0.5f, animals->moleBucket}, {11, 0.5f, animals->moleHelmet}};
    frame(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        kel::MOModel* mole = animals->models[vdr::HelpAnimals::KindPosition(c.kind)];
        ASSERT_NE(mole, nullptr);
        tick(60);
        // Read after the tick and just before the preview is rendered, so the difference is the
        // step made by that one call.
        const float before = mole->animationClock;
        animals->RenderPreview(c.kind);
        EXPECT_NEAR(mole->animationClock - before, 0.06f * c.speed, 1e-4f);
        if (c.armour) {
            kel::MOTag* head = mole->GetTag("tag_mole_head");
            ASSERT_NE(head, nullptr);
            kel::Matrix4f expected;
            // The armour must follow the head as posed by the preview just rendered: the tag's
            // matrix times the mole's transform, in this order, as matrix products do not commute.
            kel::MatrixMultiply4x4(expected, head->GetMatrix(), mole->transform);
            for (int i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(c.armour->transform.m[i], expected.m[i]) << i;
        }
    }
    EXPECT_NE(animals->moleGround, nullptr);
}

TEST_F(EncyclopediaTest, OnePreviewAFrameAndAllAfterOpeningOrAResize)
{
    open();
    // Starts with y up, so the check for z up at the end cannot pass merely because the vector was
    // never touched.
    kel::DeviceManager::instance().renderer->setUpVector({0.0f, 1.0f, 0.0f});
    frame(16);
    EXPECT_EQ(animals->previewsRendered, 10u) << "opening draws them all";
    frame(16);
    EXPECT_EQ(animals->previewsRendered, 11u) << "then the selected one only";
    // A resize to the same size still makes every preview due again: 10 on opening, 1 for the next
    // frame and 10 more give 21.
    animals->onResize(1280, 720);
    frame(16);
    EXPECT_EQ(animals->previewsRendered, 21u);
    const kel::Vector3f after = kel::DeviceManager::instance().renderer->upVector();
    EXPECT_EQ(after.x, 0.0f);
    EXPECT_EQ(after.y, 0.0f);
    EXPECT_EQ(after.z, 1.0f) << "the scenes around the previews have z up";
}

TEST_F(EncyclopediaTest, RefusedRenderTargetsFallBackToTheIcons)
{
    // Must come before opening, which is when the screen finds out that it has no render targets
    // and turns to the icons.
    d3d9::SetRenderTargetTexturesRefused(true);
    open();
    EXPECT_TRUE(animals->noPreviews);
    for (kel::Texture* t : animals->previews)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(animals->models[0], nullptr) << "no models are loaded";
    EXPECT_EQ(slot(1)->glyph, vdr::GetBigCreatureIconTexture(1));
    EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(find("animals-image-selected"))->texture,
              vdr::GetBigCreatureIconTexture(1));
    // A first frame would otherwise render ten previews; here the count has to stay at zero.
    frame(16);
    EXPECT_EQ(animals->previewsRendered, 0u);
}

TEST_F(EncyclopediaTest, ClosingHidesTheWindowAndTellsTheOwner)
{
    CountingController owner;
    open(&owner);
    // One click on OK must close the screen, hide its window and report to the owner exactly once.
    animals->onControlEvent(find("animals_ok"), Click());
    EXPECT_FALSE(animals->IsShown());
    EXPECT_FALSE(find("animals-windows")->visible);
    EXPECT_EQ(owner.animalsClosed, 1);
}

} // namespace
