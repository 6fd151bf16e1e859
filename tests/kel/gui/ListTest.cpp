// List and ScrollBar: the bar's place, the grid's rows and scrolling, wheel and drag, emptying, a clipped image.
#include "BuiltinTestSupport.h"
#include "gui/List.h"
#include "gui/Panel.h"

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::List;
using kel::GUI::Panel;

// After fill, expectations add the list's corner (20, 30) to a place inside it, because rectOf
// gives absolute rectangles: the cell one column right and one row down starts at 20 + 100, 30 +
// 75.
class ListTest : public BuiltinFixture {
protected:
    // A 400x300 list at (20, 30) in the 1024x768 screen, skinned, with n panel items of a grid cell each.
    void fill(List& list, int n)
    {
        list.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        // SetRect takes left, top, right and bottom, not a size: 420 - 20 = 400 wide and 330 - 30
        // = 300 high.
        list.SetRect(20, 30, 420, 330);
        list.SetSkin(&skins, "ignored");
        for (int i = 0; i < n; ++i) {
            auto* item = new Panel("item", list.items);
            // Item sizes are fractions of the list. The default cell comes out in the expectations
            // as 0.25 * 400 = 100 by 0.25 * 300 = 75 pixels.
            item->SetRect(0, 0, list.itemWidth, list.itemHeight);
            item->SetSkin(&skins, "test");
            item->SetVisible(true);
            // The items container takes the panel over. RemoveAllItems and DeleteAllItems dispose
            // of it, so a test must not delete an item itself.
            list.items->AddChild(item);
        }
    }
    kel::Rect rectOf(kel::GUI::Control& c)
    {
        kel::Rect r;
        c.GetAbsoluteRect(r);
        return r;
    }
};

TEST_F(ListTest, ScrollBarPlaceAndGridSizes)
{
    // Four cells of 100 pixels fill a row of 400, so 10 items need 3 rows, 3 * 75 = 225, and 20
    // items need 5 rows, 5 * 75 = 375. Only 375 exceeds the view of 300. sliderDrawn is checked
    // through ScrollDown, which moves the offset only when the content overflows.
    struct Case {
        int items;
        float content;
        bool sliderDrawn;
    } cases[] = {{0, 0, false}, {10, 225, false}, {20, 375, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        List list("list", nullptr);
        list.layout = List::LAYOUT_GRID;
        fill(list, c.items);
        list.Draw();
        const kel::Rect bar = rectOf(*list.scrollBar);
        EXPECT_FLOAT_EQ(bar.left - 20, 370.0f);
        EXPECT_FLOAT_EQ(bar.right - 20, 390.0f);
        EXPECT_FLOAT_EQ(bar.top - 30, 10.0f);
        EXPECT_FLOAT_EQ(bar.bottom - 30, 290.0f);
        EXPECT_FLOAT_EQ(list.scrollBar->contentSize, c.content);
        EXPECT_FLOAT_EQ(list.scrollBar->viewSize, 300.0f);
        EXPECT_EQ(queue().queued(), 0) << "flushed before and after";
        list.scrollBar->ScrollDown();
        EXPECT_EQ(list.scrollBar->GetScrollOffset() > 0.0f, c.sliderDrawn) << "nothing scrolls without overflow";
    }
}

TEST_F(ListTest, GridRowsScrollAndHideAndTheShortLastRowCentres)
{
    List list("list", nullptr);
    list.layout = List::LAYOUT_GRID;
    fill(list, 20);
    const auto& items = list.items->GetChildren();
    list.Draw();
    EXPECT_FLOAT_EQ(rectOf(*items[5]).left, 20.0f + 100.0f);
    EXPECT_FLOAT_EQ(rectOf(*items[5]).top, 30.0f + 75.0f);
    EXPECT_TRUE(items[0]->visible);
    // This row's top is 4 * 75 = 300 below the list's top, exactly on its bottom edge. A row that
    // merely touches an edge keeps its visible flag.
    EXPECT_TRUE(items[16]->visible) << "the fifth row starts on the bottom edge";
    // Position runs from 0 to 1 over the overflow, not over the whole content: 1.0 * (375 - 300) =
    // 75 pixels, here exactly one row.
    list.scrollBar->position = 1.0f;
    list.Draw();
    EXPECT_FLOAT_EQ(list.scrollBar->GetScrollOffset(), 75.0f);
    EXPECT_FLOAT_EQ(rectOf(*items[5]).top, 30.0f);
    EXPECT_FLOAT_EQ(rectOf(*items[0]).top, 30.0f - 75.0f) << "the first row, partly above, still shows";
    EXPECT_TRUE(items[0]->visible);
    EXPECT_TRUE(items[19]->visible);
    // Draw has to measure the content again from the new row height: 5 * 150 = 750, so the offset
    // is 750 - 300 = 450. Rows 0 and 1 end at 150 and 300, above the view. Row 2, which starts
    // with item 8, ends at 450, exactly on the top edge, and so still shows.
    list.scrollBar->contentSize = 0;
    list.scrollBar->position = 1.0f;
    list.itemHeight = 0.5f; // rows of 150 and 450 pixels of scroll: two rows lie wholly above the list
    list.Draw();
    EXPECT_FALSE(items[0]->visible);
    EXPECT_FALSE(items[7]->visible);
    EXPECT_TRUE(items[8]->visible);

    // tableAlign 2 with 6 items: four from the left edge, then two centred.
    struct Case {
        // Six items leave two in the last row. They take 200 of 400 pixels, and centring puts half
        // of the remaining 200, so 100, before the fifth item. With 0 or 1 the short row starts at
        // the left edge like a full one.
        int32_t align;
        float firstLeft, fifthLeft;
    } cases[] = {{2, 20, 20 + 100}, {0, 20, 20}, {1, 20, 20}};
    for (const Case& c : cases) {
        List six("six", nullptr);
        six.layout = List::LAYOUT_GRID;
        six.tableAlign = c.align;
        fill(six, 6);
        six.Draw();
        const auto& cells = six.items->GetChildren();
        EXPECT_FLOAT_EQ(rectOf(*cells[0]).left, c.firstLeft) << c.align;
        EXPECT_FLOAT_EQ(rectOf(*cells[4]).left, c.fifthLeft) << c.align;
        EXPECT_FLOAT_EQ(rectOf(*cells[4]).top, 30.0f + 75.0f) << c.align;
    }
}

TEST_F(ListTest, ColumnAndCentredRowLayouts)
{
    List column("column", nullptr);
    // No layout is set, so this also checks that a new list stacks its items in one column.
    fill(column, 3);
    const auto& items = column.items->GetChildren();
    items[1]->SetVisible(false);
    column.Draw();
    EXPECT_FLOAT_EQ(rectOf(*items[0]).top, 30.0f);
    EXPECT_FLOAT_EQ(rectOf(*items[2]).top, 30.0f + 75.0f) << "hidden items take no room";

    List row("row", nullptr);
    row.layout = List::LAYOUT_ROW;
    fill(row, 2);
    // The bar is set to its end on purpose: a layout that used the offset would move the cells.
    // The two cells take 200 of 400 pixels, so the centred row begins at 100.
    row.scrollBar->position = 1.0f;
    row.Draw();
    const auto& cells = row.items->GetChildren();
    EXPECT_FLOAT_EQ(rectOf(*cells[0]).left, 20.0f + 100.0f);
    EXPECT_FLOAT_EQ(rectOf(*cells[1]).left, 20.0f + 200.0f);
    EXPECT_FLOAT_EQ(rectOf(*cells[0]).top, 30.0f) << "the row does not scroll";
}

TEST_F(ListTest, WheelStepsDragLimitsAndEmptying)
{
    kel::GUI::Container screen(nullptr);
    auto* list = new List("list", &screen);
    list->layout = List::LAYOUT_GRID;
    fill(*list, 20);
    screen.AddChild(list);
    list->Draw();
    kel::GUI::ScrollBar& bar = *list->scrollBar;
    // One wheel step is 0.05, so three give 0.15. Steps are clamped at the end of the range, hence
    // the exact comparison with 1.0 below.
    for (int i = 0; i < 3; ++i)
        list->OnWheelDown(0, 0);
    EXPECT_FLOAT_EQ(bar.position, 0.15f);
    bar.position = 1.0f;
    list->OnWheelDown(0, 0);
    EXPECT_EQ(bar.position, 1.0f);
    list->OnWheelUp(0, 0);
    EXPECT_FLOAT_EQ(bar.position, 0.95f);
    list->showScrollBar = false;
    list->OnWheelUp(0, 0);
    EXPECT_FLOAT_EQ(bar.position, 0.95f) << "no bar, no wheel";
    list->showScrollBar = true;

    // A press inside the bar starts dragging; the pointer's height sets the position while the button is held.
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const kel::Rect r = rectOf(bar);
    screen.OnPointer(kel::GUI::POINTER_MOVE, 400, 200, 0);
    screen.OnPointer(kel::GUI::POINTER_DOWN, 400, 200, 1);
    ASSERT_TRUE(bar.dragging);
    device.leftButtonReleased = 0;
    // The bar spans y 40 to 320. A pointer 60 above it is too far away and leaves the 0.95 from
    // the wheel, so that case must come first. At 40 above or 49 below, the position is clamped to
    // 0 or 1, and halfway, y = 180, gives 0.5.
    struct Case {
        float py, position;
    } cases[] = {{r.top - 60, 0.95f}, {r.top - 40, 0.0f}, {r.top + (r.bottom - r.top) * 0.5f, 0.5f},
                 {r.bottom + 49, 1.0f}};
    for (const Case& c : cases) {
        device.pointerY = static_cast<int32_t>(c.py);
        list->Draw();
        EXPECT_FLOAT_EQ(bar.position, c.position) << c.py - r.top;
    }
    device.leftButtonReleased = 1;
    device.pointerY = static_cast<int32_t>(r.top + 10);
    list->Draw();
    EXPECT_FALSE(bar.dragging) << "a release anywhere ends it";
    // Read after the draw that noticed the release, so the check is that later draws no longer
    // follow the pointer.
    const float kept = bar.position;
    list->Draw();
    EXPECT_EQ(bar.position, kept);

    // Removal only moves the items to pendingDelete, where they stay alive until PurgeDeleted.
    // DeleteAllItems, used further down, leaves nothing pending.
    list->RemoveAllItems();
    EXPECT_EQ(list->items->GetChildren().size(), 0u);
    EXPECT_EQ(list->items->pendingDelete.size(), 20u);
    EXPECT_EQ(bar.position, 0.0f);
    EXPECT_EQ(bar.contentSize, 0.0f);
    list->items->PurgeDeleted();
    fill(*list, 4);
    list->DeleteAllItems();
    EXPECT_TRUE(list->items->pendingDelete.empty());
    list->Draw();
    EXPECT_EQ(queue().queued(), 0);
}

TEST_F(ListTest, PropertiesPointerForwardingAndTheScrollBarSkin)
{
    List list("list", nullptr);
    // The cases share one list, so a value can carry over from the case before. Matching is
    // case-sensitive: "Center" follows "left" and still reads 1, and the property name
    // "tableAlign" changes nothing.
    struct Case {
        const char* value;
        int32_t align;
    } cases[] = {{"center", 2}, {"left", 1}, {"Center", 1}, {"right", 0}};
    for (const Case& c : cases) {
        list.LoadProperty("tablealign", c.value);
        EXPECT_EQ(list.tableAlign, c.align) << c.value;
    }
    list.LoadProperty("tableAlign", "center");
    EXPECT_EQ(list.tableAlign, 0);

    // Items hear the list's pointer through their own container.
    list.layout = List::LAYOUT_GRID;
    // The draw must come before the pointer calls, since it lays out the cells. The point used is
    // (150, 30) inside the list, which falls in the second cell, 100 to 200 across and 0 to 75
    // down.
    fill(list, 8);
    list.Draw();
    queue().flush();
    kel::GUI::Control* second = list.items->GetChildren()[1];
    list.OnMouseMove(0, 20 + 150, 30 + 30);
    EXPECT_EQ(list.items->hoveredControl, second);
    list.OnMouseDown(1, 20 + 150, 30 + 30);
    EXPECT_EQ(list.items->pressedControl, second);
    list.OnMouseUp(1, 20 + 150, 30 + 30);
    EXPECT_EQ(list.items->pressedControl, nullptr);
    list.OnMouseLeave(0);
    EXPECT_EQ(list.items->hoveredControl, nullptr);

    testing_support::LogCapture log;
    kel::GUI::SkinContainer none;
    List bare("bare", nullptr);
    // The message names "scrollbar-default" although "test" is passed: the bar gets a fixed skin
    // name, not the list's.
    bare.SetSkin(&none, "test");
    EXPECT_EQ(log.count("GUI::ScrollBar::SetSkin() Skin 'scrollbar-default' not found in container"), 1);
}

TEST_F(ListTest, ReferenceImageOfAClippedScrolledGrid)
{
    width_ = height_ = 256;
    List list("list", nullptr);
    list.layout = List::LAYOUT_GRID;
    list.tableAlign = 2;
    list.itemWidth = 0.22f; // four a row, leaving the bar uncovered
    list.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    list.SetRect(16, 24, 224, 216);
    list.SetSkin(&skins, "x");
    // Eighteen items make four full rows and a centred row of two. Rows are 0.25 * 192 = 48 pixels
    // apart, so the content is 240, the overflow 48 and the offset at 0.6 is 28.8. That cuts the
    // first row at the top edge and the last one at the bottom, which puts both clipping edges in
    // the image.
    for (int i = 0; i < 18; ++i) {
        auto* item = new Panel("item", list.items);
        item->SetRect(0, 0, 0.2f, 0.2f);
        item->SetSkin(&skins, "test");
        item->SetVisible(true);
        list.items->AddChild(item);
    }
    // Something drawn before the list is not clipped by it.
    Panel behind("behind", nullptr);
    place(behind, 0, 0, 256, 32);
    behind.Draw();
    list.scrollBar->position = 0.6f;
    list.Draw();
    ExpectReference("list_grid_scrolled", drawnImage());
}

} // namespace
