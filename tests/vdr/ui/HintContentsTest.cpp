// The pointer hint's contents row by row (special items, storage and well under their locks, the well below and at
// level 4, one and two inputs, a board sign, truck and plane), its place beside the pointer at the screen's edges,
// the notifications' hints by kind, and the world map's medal modes by a level's flags.
#include "HudFixture.h"

#include "gui/Image.h"
#include "gui/Label.h"
#include "play/GameTutorial.h"
#include "profile/LevelsDatabase.h"
#include "ui/HintContents.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"
#include "ui/MapMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using hud_test::HudFixture;
using vdr::PointerHintSubject;

// The tests describe a subject by hand or add a notification, let the HUD code fill a Hint, and
// compare its layout, labels and icons with a table. Expected texts go through Shown and actual
// ones through TextOf, so both sides are resolved texts and the tests do not depend on the wording
// of a language. Tests that build their own hint get it from make(), which keeps one at a time;
// the notification hints come from the menu's records instead. A null label or texture reads as
// nothing to compare in the tables, not as a demand for emptiness.
std::u16string TextOf(kel::GUI::Label* label) { return label && label->text ? label->text : u""; }

// The text a label shows for a "$key" text.
std::u16string Shown(const char16_t* text)
{
    // The caption resolves the key with the same rules for a bare key and for one followed by a
    // level, as in "$build_well 2". It dies on return, so its text is copied into the result.
    kel::GUI::Caption caption;
    caption.SetText(text);
    return caption.text ? caption.text : u"";
}

class HintContentsTest : public HudFixture {
protected:
    // The hint was built on a window obtained from the menu, and the base TearDown destroys that
    // menu, so the hint has to go first.
    void TearDown() override
    {
        hint.reset();
        HudFixture::TearDown();
    }
    // The new hint replaces the old one, so a reference from an earlier call must not be used
    // after this.
    vdr::Hint& make()
    {
        hint = std::make_unique<vdr::Hint>(menu->menus()->getWindow("gameplay"));
        return *hint;
    }
    // The name is the mixer's whatever the uid, so callers that need another name set it
    // afterwards.
    static PointerHintSubject building(uint32_t uid, int32_t level, uint32_t in1, uint32_t in2, uint32_t out)
    {
        PointerHintSubject s;
        s.kind = PointerHintSubject::BUILDING;
        s.uid = uid;
        s.nameKey = u"$build_mixer";
        s.level = level;
        s.input1 = in1;
        s.input2 = in2;
        s.output = out;
        // The time is in milliseconds: 95000 is 95 seconds, shown as 01:35 in the tables.
        s.productionTime = 95000;
        return s;
    }
    std::unique_ptr<vdr::Hint> hint;
};

TEST_F(HintContentsTest, EachPointerHintRowFillsItsLayout)
{
    PointerHintSubject egg, sweater, paste, plain, storage, well, well4, one, two, sign, truck, plane, plot;
    egg.kind = sweater.kind = paste.kind = plain.kind = PointerHintSubject::ITEM;
    egg.uid = 326, sweater.uid = 327, paste.uid = 328, plain.uid = 301;
    storage = building(106, 2, 0, 0, 0);
    well = building(101, 2, 0, 0, 0);
    well.nameKey = well4.nameKey = u"$build_well";
    well4 = building(101, 4, 0, 0, 0);
    // The name is set after building(), which would otherwise leave the mixer's key here.
    well4.nameKey = u"$build_well";
    one = building(111, 2, 301, 0, 307);
    two = building(111, 2, 301, 303, 307);
    // The sign copies the two-input building and changes only the kind, so layout 1 instead of 0
    // comes from the kind alone.
    sign = two;
    sign.kind = PointerHintSubject::BOARD_SIGN;
    truck.kind = PointerHintSubject::TRUCK;
    plane.kind = PointerHintSubject::PLANE;
    plot = building(111, 1, 301, 0, 307);
    // The plot has the same uid and inputs as the one-input building, which does get a hint, so
    // the row shows that an empty plot is turned down.
    plot.emptyPlot = true;

    struct Case {
        const char* what;
        PointerHintSubject subject;
        int32_t lock; // -1 none
        int32_t layout; // -1 no hint
        const char16_t* label1;
        const char16_t* label2;
        // A zero means the slot is not checked. The well, uid 101, is expected to show icon 102 at
        // level 2 and icon 104 at level 4.
        uint32_t icons[3];
    } cases[] = {
        {"the brown egg", egg, -1, 4, u"$brown_egg_hint_caption", u"$brown_egg_hint", {}},
        {"the sweater", sweater, -1, 4, u"$sweter_hint_caption", u"$sweter_hint", {}},
        {"the nut paste", paste, -1, 4, u"$nut_paste_hint_caption", u"$nut_paste_hint", {}},
        {"an ordinary product has none", plain, -1, -1, nullptr, nullptr, {}},
        {"the storage's chart", storage, -1, 2, nullptr, nullptr, {}},
        {"the storage under its lock", storage, vdr::LOCK_STORAGE, -1, nullptr, nullptr, {}},
        {"the well below level 4: its icon", well, -1, 5, u"$build_well 2", nullptr, {102, 0, 0}},
        {"the well at level 4: its description", well4, -1, 6, u"$build_well 4", u"$well_4_description", {104, 0, 0}},
        {"the well under its lock", well, vdr::LOCK_WELL, -1, nullptr, nullptr, {}},
        {"one input", one, -1, 0, u"$build_mixer 2", u"01:35", {301, 0, 307}},
        {"two inputs", two, -1, 0, u"$build_mixer 2", u"01:35", {301, 303, 307}},
        {"a production lock leaves the hint", two, vdr::LOCK_PRODUCTION, 0, u"$build_mixer 2", u"01:35", {301, 303, 307}},
        {"a board sign: both times", sign, -1, 1, u"$build_mixer 2", u"01:35", {301, 303, 307}},
        {"an empty plot has none", plot, -1, -1, nullptr, nullptr, {}},
        {"the truck", truck, -1, 4, u"$trans_car", u"$car_hint", {}},
        {"the truck's action locked", truck, vdr::LOCK_TRUCK, -1, nullptr, nullptr, {}},
        {"the plane", plane, -1, 4, u"$trans_plane", u"$plane_hint", {}},
        {"the plane's action locked", plane, vdr::LOCK_PLANE, -1, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The locks are rebuilt for each row; one left from the row before would hide a hint that
        // should appear.
        callback.locks.clear();
        if (c.lock >= 0)
            callback.locks.insert(c.lock);
        vdr::Hint& h = make();
        // No row expects layout 9, so finding it afterwards proves that a refused subject did not
        // touch the hint.
        h.SetType(9);
        const bool filled = vdr::FillPointerHint(h, c.subject, callback);
        ASSERT_EQ(filled, c.layout >= 0);
        if (!filled) {
            EXPECT_EQ(h.GetType(), 9) << "the hint is left as it was";
            continue;
        }
        EXPECT_EQ(h.GetType(), c.layout);
        if (c.label1) {
            EXPECT_EQ(TextOf(h.label1), Shown(c.label1));
        }
        if (c.label2) {
            EXPECT_EQ(TextOf(h.label2), Shown(c.label2));
        }
        // The three icons are gathered in an array so that slot i can be matched with icons[i].
        kel::GUI::Image* const slots[3] = {h.icon1, h.icon2, h.icon3};
        for (int i = 0; i < 3; ++i) {
            if (c.icons[i]) {
                EXPECT_EQ(slots[i]->texture, vdr::GetEntityIconTexture(c.icons[i])) << "icon " << i + 1;
            }
        }
        // The sign has a time in each of its two rows. Label 2 was compared through the table, and
        // label 3 must show the same 01:35.
        if (c.subject.kind == PointerHintSubject::BOARD_SIGN) {
            EXPECT_EQ(TextOf(h.label3), u"01:35");
        }
        // The icon loop skips a zero entry, so this is where a one-input row proves that the
        // second icon is hidden.
        if (c.layout == 0) {
            EXPECT_EQ(h.icon2->visible, c.subject.input2 != 0) << "one input gives the one-input layout";
        }
    }
    // A truck not in the scene has none though its action is free.
    callback.locks.clear();
    // With the locks cleared, only the missing truck can be the reason for the refusal.
    truck.present = false;
    vdr::Hint& h = make();
    EXPECT_FALSE(vdr::FillPointerHint(h, truck, callback));
}

TEST_F(HintContentsTest, TheHintSitsBesideThePointerAndOpensAwayFromTheEdges)
{
    vdr::Hint& h = make();
    h.SetType(0);
    // Inputs and output are set before measuring, because the number of inputs decides the height
    // of layout 0.
    h.SetIcon1(301);
    h.SetIcon3(307);
    kel::Rect r;
    h.GetAbsoluteRect(r);
    const float width = r.right - r.left, height = r.bottom - r.top;
    ASSERT_GT(width, 0.0f);
    ASSERT_GT(height, 0.0f);
    struct Case {
        int32_t x, y, offset;
        bool left, above;
    } cases[] = {{100, 100, 30, false, false}, {1250, 100, 30, true, false}, {100, 700, 30, false, true},
                 {1250, 700, 30, true, true},  {100, 100, 20, false, false}, {1270, 715, 20, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " +" + std::to_string(c.offset));
        // Hiding the hint first makes the visibility check below prove that placing it also shows
        // it.
        h.Show(false);
        vdr::PlaceBesidePointer(h, c.x, c.y, c.offset);
        EXPECT_TRUE(h.visible);
        // The position is a fraction of the screen, so it is scaled to pixels. Opening right, x is
        // pointer plus offset: 100 + 30 = 130. Opening left, the right edge takes that spot: for
        // 1250 + 30 the left edge is 1280 minus the width. Half a pixel is allowed for rounding.
        EXPECT_NEAR(h.get_x() * 1280.0f, c.left ? c.x + c.offset - width : c.x + c.offset, 0.5f);
        EXPECT_NEAR(h.get_y() * 720.0f, c.above ? c.y + c.offset - height : c.y + c.offset, 0.5f);
    }
    EXPECT_EQ(vdr::PointerHintOffset(PointerHintSubject::BOARD_SIGN), 20);
    EXPECT_EQ(vdr::PointerHintOffset(PointerHintSubject::BUILDING), 30);
}

TEST_F(HintContentsTest, EachNotificationHintTakesItsLayoutAndIcons)
{
    // A missing record and a record whose attachment is not a Hint both give null, which the
    // loop's ASSERT catches.
    auto hintOf = [](vdr::NotifyControl* record) { return record ? dynamic_cast<vdr::Hint*>(record->attached) : nullptr; };
    // One missing ingredient always lands in icon1 with layout 14, even when it was passed second,
    // as 303 is in the fifth row. Two missing give layout 15 with 301 in icon1 and 303 in icon3.
    struct Case {
        const char* what;
        vdr::NotifyControl* record;
        int32_t layout;
        kel::Texture* icon1;
        kel::Texture* icon3;
        const char16_t* label1;
    };
    const float point[3] = {0, 0, 0};
    // All the notifications are added while this table is built, so they exist together during the
    // checks; their ids differ.
    const Case cases[] = {
        {"an achievement", menu->AddAchievementQueueHint("a", u"$money_low_popup", 5), 14,
         vdr::GetAchievementIconTexture(5), nullptr, u"$money_low_popup"},
        {"an entity icon", menu->AddIconQueueHint("b", u"$money_low_popup", 307, nullptr), 14,
         vdr::GetEntityIconTexture(307), nullptr, u"$money_low_popup"},
        {"two missing ingredients", menu->AddNoIngredientsHint("c", 301, 303, nullptr), 15,
         vdr::GetEntityIconTexture(301), vdr::GetEntityIconTexture(303), u"$buildings_no_ingradients_popup"},
        {"the first missing", menu->AddNoIngredientsHint("d", 301, 0, nullptr), 14, vdr::GetEntityIconTexture(301),
         nullptr, u"$buildings_no_ingradients_popup"},
        {"the second missing", menu->AddNoIngredientsHint("e", 0, 303, nullptr), 14, vdr::GetEntityIconTexture(303),
         nullptr, u"$buildings_no_ingradients_popup"},
        {"an arrow with its text at a point", menu->AddArrowWithHintAtPoint("f", u"$map_button", point, 0), 12,
         nullptr, nullptr, u"$map_button"},
        {"a screen point's text in the HUD", menu->AddHintAtScreenPoint(0, "g", u"$map_button", 1, 100, 50, 0.5f, 0.5f),
         11, nullptr, nullptr, u"$map_button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vdr::Hint* h = hintOf(c.record);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->GetType(), c.layout);
        if (c.icon1) {
            EXPECT_EQ(h->icon1->texture, c.icon1);
        }
        if (c.icon3) {
            EXPECT_EQ(h->icon3->texture, c.icon3);
        }
        EXPECT_EQ(TextOf(h->label1), Shown(c.label1));
    }
    // With both ingredients zero no record is made, so the caller gets null and must expect it.
    EXPECT_EQ(menu->AddNoIngredientsHint("h", 0, 0, nullptr), nullptr) << "nothing missing, nothing shown";
}

TEST_F(HintContentsTest, TheMapsMedalModeFollowsTheBestFlag)
{
    using vdr::LevelRecord;
    // Gold wins over silver, and either wins over plain completion. A medal flag counts without
    // the completed flag: silver alone gives 2. No flags at all give 1, while completion without a
    // medal gives 0.
    struct Case {
        uint32_t flags;
        int32_t mode;
    } cases[] = {
        {0, 1},
        {LevelRecord::FLAG_COMPLETED, 0},
        {LevelRecord::FLAG_COMPLETED | LevelRecord::FLAG_SILVER, 2},
        {LevelRecord::FLAG_COMPLETED | LevelRecord::FLAG_GOLD, 3},
        {LevelRecord::FLAG_COMPLETED | LevelRecord::FLAG_SILVER | LevelRecord::FLAG_GOLD, 3},
        {LevelRecord::FLAG_SILVER, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vdr::MapMenu::MedalMode(c.flags), c.mode) << c.flags;
}

} // namespace
