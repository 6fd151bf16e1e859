// List: pointer forwarding to the scroll bar and items, the three layouts and clipping by scissor.
#include "gui/List.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "gui/ControlParts.h"

#include <cmath>
#include <cstring>

namespace kel {
namespace GUI {

// Passes pointer events on to a scroll bar and a container of items, both of which it owns, and
// places the items anew each time it draws. Draw first gives the scroll bar its place, content
// size and view size, then reads the scroll offset from it, and finally walks the items as a
// column, a row or a grid. Item positions are set as fractions of the list's rectangle just before
// each item is drawn.
List::List(const char* name, ParentControl* parent)
    : Control(CONTROL_LIST, name, parent), items(new Container(this)), scrollBar(new ScrollBar(this))
{
}

List::~List()
{
    delete scrollBar;
    delete items;
}

// The edges count as inside. A hidden scroll bar contains no point, so the pointer handlers that
// ask here send it nothing.
bool List::inScrollBar(int32_t px, int32_t py)
{
    if (!showScrollBar)
        return false;
    Rect r;
    scrollBar->GetAbsoluteRect(r);
    return px >= r.left && px <= r.right && py >= r.top && py <= r.bottom;
}

void List::OnMouseEnter(int32_t button, int32_t px, int32_t py)
{
    if (!visible)
        return;
    if (inScrollBar(px, py))
        scrollBar->OnMouseEnter(button, px, py);
    // The items get the event even when the pointer is over the scroll bar, here and in the other
    // pointer handlers.
    items->OnPointer(POINTER_MOVE, px, py, button);
}

void List::OnMouseLeave(int32_t button)
{
    if (!visible)
        return;
    if (showScrollBar)
        scrollBar->OnMouseLeave(button);
    // A leave event carries no position, so the items are sent a move to 0, 0 instead.
    items->OnPointer(POINTER_MOVE, 0, 0, button);
}

void List::OnMouseDown(int32_t button, int32_t px, int32_t py)
{
    if (!visible)
        return;
    if (inScrollBar(px, py))
        scrollBar->OnMouseDown(button, px, py);
    items->OnPointer(POINTER_DOWN, px, py, 1);
    Control::OnMouseDown(button, px, py);
}

void List::OnMouseUp(int32_t button, int32_t px, int32_t py)
{
    if (!visible)
        return;
    if (inScrollBar(px, py))
        scrollBar->OnMouseUp(button, px, py);
    items->OnPointer(POINTER_UP, px, py, 1);
    Control::OnMouseUp(button, px, py);
}

void List::OnMouseMove(int32_t button, int32_t px, int32_t py)
{
    if (!visible)
        return;
    if (inScrollBar(px, py))
        scrollBar->OnMouseMove(button, px, py);
    items->OnPointer(POINTER_MOVE, px, py, button);
}

// The pointer position is ignored: the wheel scrolls wherever in the list it is turned, as long as
// the scroll bar is shown.
void List::OnWheelUp(int32_t, int32_t)
{
    if (showScrollBar)
        scrollBar->ScrollUp();
}

void List::OnWheelDown(int32_t, int32_t)
{
    if (showScrollBar)
        scrollBar->ScrollDown();
}

void List::LoadProperty(const char* propertyName, const char* value)
{
    if (!propertyName || !value || std::strcmp(propertyName, "tablealign") != 0)
        return;
    // The grid tells just 2 from the rest: 2 centres each row, while 0 and 1 both start at the
    // left edge. An unknown word changes nothing.
    if (std::strcmp(value, "left") == 0)
        tableAlign = 1;
    else if (std::strcmp(value, "right") == 0)
        tableAlign = 0;
    else if (std::strcmp(value, "center") == 0)
        tableAlign = 2;
}

// The requested skin name is ignored; the scroll bar gets a fixed one.
void List::SetSkin(SkinContainer* skins, const char*) { scrollBar->SetSkin(skins, "scrollbar-default"); }

void List::RemoveAllItems()
{
    items->RemoveAllChildren();
    scrollBar->Reset();
}

void List::DeleteAllItems()
{
    items->RemoveAllChildren();
    // The one difference from RemoveAllItems: the removed items are also purged at once.
    items->PurgeDeleted();
    scrollBar->Reset();
}

void List::Draw()
{
    if (!visible)
        return;
    Rect r;
    GetAbsoluteRect(r);
    const float W = r.right - r.left, H = r.bottom - r.top;
    Renderer* renderer = DeviceManager::instance().renderer;
    // Whatever was queued before the list has to go out first, or it would be clipped to the
    // list's rectangle too.
    FlushGeometry();
    if (renderer) {
        renderer->setScissor(r.left, r.top, r.right, r.bottom);
        renderer->setRenderState(RS_SCISSOR_TEST, 1);
    }
    // A list of no size places nothing rather than dividing by zero.
    if (W > 0.0f && H > 0.0f) {
        // Turns fixed pixel sizes into fractions: the bar is 20 wide with 10 free on its right and
        // 10 above and below. For W = 300 x is 0.9, and for H = 200 y is 0.05 and the height 0.9.
        scrollBar->set_x(1.0f - 30.0f / W);
        scrollBar->set_y(10.0f / H);
        scrollBar->set_width(20.0f / W);
        scrollBar->set_height((H - 20.0f) / H);
    }
    const std::vector<Control*>& children = items->GetChildren();
    const int32_t n = static_cast<int32_t>(children.size());
    // Item sizes are fractions of the list: a width of 0.25 gives 4 per row, and 0.3 gives 3. Ten
    // items at 4 per row make (10 + 3) / 4 = 3 rows. A width of 0 gives no rows instead of a
    // division by zero.
    const int32_t perRow = itemWidth > 0.0f ? static_cast<int32_t>(std::floor(1.0f / itemWidth)) : 0;
    const int32_t rows = perRow > 0 ? (n + perRow - 1) / perRow : 0;
    // The height of all rows in pixels: H = 200, an item height of 0.25 and 3 rows make 150. The
    // same formula serves every layout.
    const float content = H * itemHeight * static_cast<float>(rows);
    scrollBar->contentSize = content > 0.0f ? content : 0.0f;
    scrollBar->viewSize = H > 0.0f ? H : 0.0f;
    if (showScrollBar)
        scrollBar->Draw();
    float offset = scrollBar->GetScrollOffset();
    // Tiny offsets count as the top, so the items sit exactly on the list's edge there.
    if (offset <= 0.05f)
        offset = 0.0f;
    // Scrolling down moves the first item above the list's top; a hidden scroll bar has no effect
    // on the position.
    float y = r.top - (showScrollBar ? offset : 0.0f);
    if (W > 0.0f && H > 0.0f && n > 0) {
        // The walks draw from a copy: an item's draw may change the container.
        const std::vector<Control*> walk = children;
        if (layout == LAYOUT_COLUMN) {
            for (Control* item : walk) {
                // A hidden item takes no room in a column, so the ones below it move up.
                if (item->visible) {
                    item->set_y((y - r.top) / H);
                    item->Draw();
                    y += item->get_height() * H;
                }
                // Later items would start below the list, so the walk ends here; one that crosses
                // the edge is drawn and cut by the scissor.
                if (y > r.bottom)
                    break;
            }
        } else if (layout == LAYOUT_ROW) {
            // Centres the row on the assumption that all n items are as wide as the first: three
            // items of 0.2 start at 0.5 - 0.3 = 0.2 of the list's width.
            float x = r.left + (0.5f - 0.5f * walk[0]->get_width() * static_cast<float>(n)) * W;
            for (Control* item : walk) {
                if (item->visible) {
                    item->set_x((x - r.left) / W);
                    item->set_y(0.0f);
                    item->Draw();
                    x += item->get_width() * W;
                }
                if (x > r.right)
                    break;
            }
        } else if (layout == LAYOUT_GRID && perRow > 0) {
            // drawGrid divides by itemWidth, so it may be called just when at least one item fits
            // in a row.
            drawGrid(r, y);
        }
    }
    // The items must go out while the scissor test is still on; flushed after the next step they
    // would not be clipped.
    FlushGeometry();
    if (renderer)
        renderer->setRenderState(RS_SCISSOR_TEST, 0);
}

// Takes y as the top of the first row with the scroll offset already applied. Items are visited in
// order, and their visibility is set by whether their row is reached by the view.
void List::drawGrid(const Rect& r, float y)
{
    const float W = r.right - r.left, H = r.bottom - r.top;
    const std::vector<Control*> walk = items->GetChildren();
    const int32_t n = static_cast<int32_t>(walk.size());
    const int32_t perRow = static_cast<int32_t>(std::floor(1.0f / itemWidth));
    const float cell = itemWidth * W;
    // Start of the row that begins with this many items left. When centred, a short last row is
    // centred by its own length: with W = 200, cells of 50 and 2 items left it starts 50 from the
    // left.
    auto rowStart = [&](int32_t remaining) {
        if (tableAlign != 2)
            return r.left;
        const int32_t c = remaining < perRow ? remaining : perRow;
        return r.left + 0.5f * W - cell * static_cast<float>(c) * 0.5f;
    };
    float x = rowStart(n);
    for (int32_t k = 0; k < n; ++k) {
        Control* item = walk[static_cast<size_t>(k)];
        // True once the row's lower edge reaches the list's top, so a partly visible row is drawn.
        // Rows further up are just hidden, but still advance x and y below.
        if (y + H * itemHeight >= r.top) {
            item->set_x((x - r.left) / W);
            item->set_y((y - r.top) / H);
            item->Draw();
            item->SetVisible(true);
        } else {
            item->SetVisible(false);
        }
        x += cell;
        // Wraps when another cell would cross the right edge. With W = 200 and cells of 50, x is
        // 200 from the left after the fourth item, and 250 is too far.
        if (x + cell > r.right) {
            y += H * itemHeight;
            // Layout 1 starts every row at the left edge, as 0 does.
            x = rowStart(n - (k + 1));
        }
        if (y > r.bottom) {
            // The remaining rows lie below the list, so their items are hidden without being
            // placed.
            for (int32_t j = k + 1; j < n; ++j)
                walk[static_cast<size_t>(j)]->SetVisible(false);
            break;
        }
    }
}

} // namespace GUI
} // namespace kel
