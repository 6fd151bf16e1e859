// The game's tooltip window: a wooden plate whose fixed children are arranged by a layout type (0-15).
#pragma once

#include "gui/Window.h"

#include <cstdint>

namespace kel {
class Texture;
namespace GUI {
class Image;
class Label;
class Panel;
class SkinContainer;
}
}

namespace vdr {

class Hint : public kel::GUI::Window {
public:
    // A medal mode nothing has set yet: the hint then reports its own rectangle as its plate.
    static constexpr int32_t kMedalModeUnset = -1;

    // Hidden, unnamed, under the parent container; its children are made once here and drawn by the hint itself.
    explicit Hint(kel::GUI::Container* parent);
    ~Hint() override;

    void Draw() override;
    void SetVisible(bool on) override;
    void SetSkin(kel::GUI::SkinContainer* skins, const char* skinName) override;

    // Stores the layout type, applies its preset (0-8), then the layout pass.
    void SetType(int32_t layoutType);
    int32_t GetType() const { return layoutType_; }
    // Arranges the layout types 0-2 and 9-15; the others stay as their preset made them.
    void UpdateLayout();
    // Variants of the level hint: 0 time only, 1 title only, 2 silver cup, 3 gold cup.
    void SetMedalMode(int32_t mode);
    int32_t GetMedalMode() const { return medalMode_; }

    // Texts are formats; "$key" texts are localised by the toolkit. Data texts go through SetTextLiteral.
    void SetText(const char16_t* text);
    void SetLabelText(const char16_t* text) { SetText(text); }
    void SetText2(const char16_t* text);
    void SetText3(const char16_t* text);
    // Shows a data text (a level title, a name) as the argument of a format, never as the format.
    void SetTextLiteral(const char16_t* text);
    // Entity type code: its icon, or (0) no texture with the slot still visible; then the layout pass.
    void SetIcon1(uint32_t uid) { setIcon(icon1, uid, true); }
    void SetIcon2(uint32_t uid) { setIcon(icon2, uid, true); }
    void SetIcon3(uint32_t uid) { setIcon(icon3, uid, true); }
    void SetIcon1NoLayout(uint32_t uid) { setIcon(icon1, uid, false); }
    void SetIcon2NoLayout(uint32_t uid) { setIcon(icon2, uid, false); }
    void SetIcon3NoLayout(uint32_t uid) { setIcon(icon3, uid, false); }
    // The first icon shows an achievement's picture (index 0-33), without relayout.
    void SetAchievementIcon(uint32_t index);
    // Milliseconds shown as "%M:%S" (hours dropped).
    void SetTimeText1(uint32_t ms);
    void SetTimeText2(uint32_t ms) { SetTimeText1(ms); }
    void SetTimeText3(uint32_t ms);
    // Unlike SetVisible, clears a pending appear delay whenever the hint is hidden.
    void Show(bool on);

    // Text plate at a point: layout 12, absolute pixels, the text, then PlaceAt.
    void Setup(int32_t x, int32_t y, const char16_t* text);
    // The same with a data text (a level title) shown as it is.
    void SetupLiteral(int32_t x, int32_t y, const char16_t* text);
    // Puts the plate's top-left corner 40 px right of and below the point (20 px inside the right edge at most)
    // and shows the hint after a 1000 ms appear delay.
    void PlaceAt(int32_t x, int32_t y);
    // The visible plate in screen pixels; empty for an unknown medal mode.
    void GetFrameRect(kel::Rect& out);
    // Moves the hint so that its box lies inside the screen (its top-left corner first when it is larger).
    void keepInsideScreen();

    // One cell of the storage chart: its place in the 10 x 5 grid (filled column by column) and its atlas picture.
    struct ChartCell {
        int32_t index, pictureColumn, pictureRow;
    };
    static constexpr int32_t kStorageCells = 50;
    // The chart's cells from the profile's stock, never more than kStorageCells; returns how many.
    static int32_t StorageChartCells(ChartCell out[kStorageCells]);

    kel::GUI::SkinnedControl* frame;
    kel::GUI::Panel* titleBand;
    kel::GUI::Panel* woodPanel;
    kel::GUI::Label* label1;
    kel::GUI::Label* label2;
    kel::GUI::Label* label3;
    kel::GUI::Image* back1;
    kel::GUI::Image* back2;
    kel::GUI::Image* back3;
    kel::GUI::Image* lineH;
    kel::GUI::Image* lineV;
    kel::GUI::Image* marker1;
    kel::GUI::Image* marker2;
    kel::GUI::Image* clock;
    kel::GUI::Image* cup;
    kel::GUI::Image* arrow1;
    kel::GUI::Image* arrow2;
    kel::GUI::Image* timer1;
    kel::GUI::Image* timer2;
    kel::GUI::Image* icon1;
    kel::GUI::Image* icon2;
    kel::GUI::Image* icon3;
    kel::GUI::Image* cell;
    kel::Texture* itemsAtlas = nullptr;
    kel::GUI::SkinContainer* skinFile = nullptr;
    float margins[4] = {15, 10, 15, 10};
    // Drawing moves the hint inside the screen; off for a hint whose owner slides it in over an edge.
    bool staysInsideScreen = true;
    bool appearDelay = false;
    int32_t appearDelayMs = 0;

protected:
    // Children laid out in fractions sit inside the hint's own rectangle.
    void GetReferenceRect(kel::Rect& out) override { GetAbsoluteRect(out); }

private:
    void setIcon(kel::GUI::Image* icon, uint32_t uid, bool layout);
    void applyPreset();
    void drawStorageChart();
    void drawChild(kel::GUI::Control* child, bool withOpacity, bool update = false);
    // The hint's height: the screen variant on 1280 x 1024 and 1024 x 768, else the usual one.
    float variantHeight(float usual, float variant) const;

    kel::GUI::Widget* frameWidget_ = nullptr;
    int32_t layoutType_ = 0;
    int32_t medalMode_ = kMedalModeUnset;
};

} // namespace vdr
