// The list: items in a container of its own, laid out as a column, a centred row or a grid of cells,
// clipped to its rectangle and scrolled by its scroll bar.
#pragma once

#include "gui/Container.h"
#include "gui/ScrollBar.h"

namespace kel {
namespace GUI {

class List : public Control, public ParentControl {
public:
    enum Layout : int32_t { LAYOUT_COLUMN = 0, LAYOUT_ROW = 1, LAYOUT_GRID = 2 };

    List(const char* name, ParentControl* parent);
    ~List() override;

    void Draw() override;
    bool IsContainer() override { return true; }
    Container* GetContainer() override { return items; }
    void GetAbsoluteRect(Rect& out) override { Control::GetAbsoluteRect(out); }
    void OnMouseEnter(int32_t button, int32_t px, int32_t py) override;
    void OnMouseLeave(int32_t button) override;
    void OnMouseDown(int32_t button, int32_t px, int32_t py) override;
    void OnMouseUp(int32_t button, int32_t px, int32_t py) override;
    void OnMouseMove(int32_t button, int32_t px, int32_t py) override;
    void OnWheelUp(int32_t px, int32_t py) override;
    void OnWheelDown(int32_t px, int32_t py) override;
    void LoadProperty(const char* propertyName, const char* value) override;
    // The scroll bar takes the skin "scrollbar-default" of the container; the name is not used.
    void SetSkin(SkinContainer* skins, const char* skinName) override;

    // Items go to the container's removed list; the scroll bar is reset.
    void RemoveAllItems();
    // Items are deleted at once; the scroll bar is reset.
    void DeleteAllItems();

    void GetRect(Rect& out) override { GetAbsoluteRect(out); }
    const Matrix4f* GetWorldMatrix() override { return Control::GetWorldMatrix(); }
    const Matrix4f* GetViewMatrix() override { return Control::GetViewMatrix(); }
    const Matrix4f* GetProjectionMatrix() override { return Control::GetProjectionMatrix(); }

    Container* items;
    int32_t layout = LAYOUT_COLUMN;
    ScrollBar* scrollBar;
    bool showScrollBar = true;
    float itemWidth = 0.25f;
    float itemHeight = 0.25f;
    int32_t tableAlign = 0;

private:
    bool inScrollBar(int32_t px, int32_t py);
    void drawGrid(const Rect& r, float y);
};

} // namespace GUI
} // namespace kel
