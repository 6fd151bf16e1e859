// The hint window: its children, the presets and layouts of its layout types, medal modes, drawing and placement.
#include "ui/Hint.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Panel.h"
#include "gui/Skin.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "ui/IconTables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vdr {

namespace {

// Runs one popup window whose child controls are all created up front and then rearranged by a
// layout number from 0 to 15. SetType stores the number, applyPreset handles types 0 to 8, and
// UpdateLayout then arranges 0 to 2 and 9 to 15. Draw switches on the same number to choose the
// children and their order, so a change to a layout usually touches both places. Medal modes
// rearrange the cup, clock and labels on top of that. Setup and SetupLiteral prepare a text hint
// near a point, which Draw holds back until its delay has run out.
WString MinutesAndSeconds(uint32_t ms)
{
    kel::TimeRecord record;
    kel::FormatDuration(ms, record);
    return kel::FormatTimeText(record, "%M:%S");
}

// The numbers are passed on as they are, so their unit follows the control's positioning: most
// layouts give fractions, while types 11 and 12 size the hint in pixels.
void Place(kel::GUI::Control* control, float x, float y, float width, float height)
{
    control->set_x(x);
    control->set_y(y);
    control->set_width(width);
    control->set_height(height);
}

void Load(kel::GUI::Image* image, const char* name) { image->SetImage(name); }

// Controls that are not images, such as labels and panels, count as having a texture, so that
// drawChild skips nothing but empty images.
bool HasTexture(const kel::GUI::Control* control)
{
    const auto* image = dynamic_cast<const kel::GUI::Image*>(control);
    return !image || image->texture != nullptr;
}

// Atlas picture (column, row) of each storable product; -1 for none.
bool StorageCell(uint32_t uid, int32_t& column, int32_t& row)
{
    static const int8_t kCells[25][2] = {{0, 0}, {0, 1}, {2, 0}, {5, 0}, {3, 0}, {-1, -1}, {4, 0}, {1, 3}, {1, 0},
                                         {0, 2}, {4, 1}, {2, 1}, {4, 3}, {1, 1}, {3, 1}, {1, 2}, {2, 2}, {2, 3},
                                         {4, 2}, {3, 3}, {5, 2}, {5, 3}, {0, 3}, {5, 1}, {3, 2}};
    if (uid == 5) {
        column = 0;
        row = 4;
        return true;
    }
    // The range test has to come before the table lookup. Uid 308 reads entry 7 and gets column 1,
    // row 3; uid 306 has -1 and, like 326 and above, yields no picture.
    if (uid < 301 || uid > 325 || kCells[uid - 301][0] < 0)
        return false;
    column = kCells[uid - 301][0];
    row = kCells[uid - 301][1];
    return true;
}

} // namespace

Hint::Hint(kel::GUI::Container* parentContainer) : kel::GUI::Window("", parentContainer)
{
    // The frame has to exist before SetSkin is called below, since that method hands the skin
    // straight to it.
    frame = new kel::GUI::SkinnedControl(0, "", this, true);
    frameWidget_ = kel::GUI::CreateRenderWidget(frame);
    titleBand = new kel::GUI::Panel("", this);
    woodPanel = new kel::GUI::Panel("", this);
    label1 = new kel::GUI::Label("", this);
    label2 = new kel::GUI::Label("", this);
    label3 = new kel::GUI::Label("", this);
    auto image = [this](const char* picture) {
        auto* made = new kel::GUI::Image("", this);
        if (picture)
            made->SetImage(picture);
        return made;
    };
    back1 = image("store/textures/ui/hints/back");
    back2 = image("store/textures/ui/hints/back");
    back3 = image("store/textures/ui/hints/back");
    lineH = image("store/textures/ui/line_horizontal");
    lineV = image("store/textures/ui/line_vertical");
    marker1 = image("store/textures/ui/hints/round");
    marker2 = image("store/textures/ui/hints/round");
    clock = image("store/textures/ui/hints/clock");
    cup = image("store/textures/ui/hints/gold_cup");
    arrow1 = image("store/textures/ui/hints/arrow_green");
    arrow2 = image("store/textures/ui/hints/arrow_green");
    timer1 = image("store/textures/ui/hints/timer");
    timer2 = image("store/textures/ui/hints/timer");
    // The icons and the chart cell start without a texture, and drawChild leaves such images out
    // until one is set.
    icon1 = image(nullptr);
    icon2 = image(nullptr);
    icon3 = image(nullptr);
    cell = image(nullptr);
    itemsAtlas = kel::ContentManager::instance().LoadTexture2D("store/textures/ui/icons/items_storage", true);

    skinFile = kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss");
    SetSkin(skinFile, "popup-hint-wood");
    titleBand->SetSkin(skinFile, "panel-back-2");
    for (kel::GUI::Label* label : {label1, label2, label3})
        label->SetSkin(skinFile, "label-default");
    woodPanel->SetSkin(skinFile, "popup-hint-wood-small");
    // The margins run left, top, right, bottom, the order in which GetFrameRect applies them.
    woodPanel->SetMargins(margins[0], margins[1], margins[2], margins[3]);
    visible = false;
}

Hint::~Hint()
{
    // Holds every control made in the constructor except the frame, which is handled separately
    // below. The atlas and the skin file come from the content manager and are not deleted here.
    for (kel::GUI::Control* child : std::initializer_list<kel::GUI::Control*>{
             titleBand, woodPanel, label1, label2, label3, back1, back2, back3, lineH, lineV, marker1, marker2, clock,
             cup, arrow1, arrow2, timer1, timer2, icon1, icon2, icon3, cell})
        delete child;
    // The frame is a part: its render widget deletes it; without one it is deleted here.
    if (frameWidget_)
        delete frameWidget_;
    else
        delete frame;
}

// Only the frame takes the skin found here; labels and panels get theirs separately. A null
// container, null name or unknown skin is logged and leaves the frame as it was.
void Hint::SetSkin(kel::GUI::SkinContainer* skins, const char* skinName)
{
    kel::GUI::Skin* skin = skins && skinName ? skins->FindSkin(0, skinName) : nullptr;
    if (!skin) {
        kel::Log::instance().error("vdr::Hint::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    frame->SetElementsSkin(skin->FindElement("popup-body"));
}

void Hint::SetVisible(bool on)
{
    // Asking for the state the hint already has does nothing, so a delay started by PlaceAt keeps
    // running when SetVisible(true) follows it. Showing a hidden hint cancels the delay and lets
    // it appear at once.
    if (on == visible)
        return;
    if (on)
        appearDelay = false;
    kel::GUI::Window::SetVisible(on);
}

// Unlike SetVisible, this passes the call on even when the state does not change. A delay already
// running on a visible hint is left alone.
void Hint::Show(bool on)
{
    if (!visible)
        appearDelay = false;
    kel::GUI::Window::SetVisible(on);
}

// The text is itself the format string here and in the next two setters. Text that may hold
// percent signs belongs in SetTextLiteral, which passes it as an argument to a plain %s.
void Hint::SetText(const char16_t* text) { label1->SetText(text); }
void Hint::SetText2(const char16_t* text) { label2->SetText(text); }
void Hint::SetText3(const char16_t* text) { label3->SetText(text); }
void Hint::SetTextLiteral(const char16_t* text) { label1->SetText(u"%s", text); }

// Times go into label2 and label3, the labels that layouts 0 and 1 place over the timer pictures.
void Hint::SetTimeText1(uint32_t ms) { label2->SetText(u"%s", MinutesAndSeconds(ms).c_str()); }
void Hint::SetTimeText3(uint32_t ms) { label3->SetText(u"%s", MinutesAndSeconds(ms).c_str()); }

void Hint::SetAchievementIcon(uint32_t index)
{
    icon1->SetImageRect(GetAchievementIconTexture(index), 0, 0, 0, 0);
    // Switches the sub-rectangle off, so the whole texture is shown and the zeros passed above do
    // not matter.
    icon1->useSubRect = false;
}

// Uid 0 empties the icon. With layout set, the children are arranged again after the texture has
// changed, because type 0 chooses between its one-input and two-input forms by whether icon2 has a
// texture.
void Hint::setIcon(kel::GUI::Image* icon, uint32_t uid, bool layout)
{
    if (uid != 0) {
        icon->SetImageRect(GetEntityIconTexture(uid), 0, 0, 0, 0);
        icon->useSubRect = false;
    } else {
        icon->texture = nullptr;
        if (layout)
            icon->SetVisible(true);
    }
    if (layout)
        UpdateLayout();
}

// Picks the second height on exactly two screen sizes, 1280x1024 and 1024x768. Any other size gets
// the usual one, even if its proportions are the same.
float Hint::variantHeight(float usual, float variant) const
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const bool variantScreen = (device.width == 1280 && device.height == 1024) ||
                               (device.width == 1024 && device.height == 768);
    return variantScreen ? variant : usual;
}

// The preset runs first, so for types 0 to 2 UpdateLayout has the last word on places and
// visibility. The medal mode is not reset by a change of type.
void Hint::SetType(int32_t layoutType)
{
    layoutType_ = layoutType;
    applyPreset();
    UpdateLayout();
}

// Types 3 to 8 are arranged completely here, and types 9 to 15 pass through untouched. Types 3, 7
// and 8 also overwrite label texts, so callers should set their own texts after SetType.
void Hint::applyPreset()
{
    const float width = 0.22343f;
    switch (layoutType_) {
    case 0:
        icon1->SetVisible(true);
        icon2->SetVisible(true);
        icon3->SetVisible(true);
        break;
    case 1:
        icon1->SetVisible(true);
        icon2->SetVisible(false);
        icon3->SetVisible(true);
        break;
    case 2:
        icon1->SetVisible(false);
        icon2->SetVisible(false);
        icon3->SetVisible(false);
        break;
    case 3:
        set_width(width);
        set_height(0.44027f);
        // Two rows of a text on the left and an icon on the right. The labels end at 0.4965 and
        // the icons begin at 0.50349, so the columns do not overlap.
        Place(icon1, 0.50349f, 0.13564f, 0.44755f, 0.40378f);
        Place(icon3, 0.50349f, 0.56151f, 0.44755f, 0.40378f);
        Place(label1, 0.04895f, 0.05362f, 0.90209f, 0.0757f);
        Place(label2, 0.04895f, 0.13564f, 0.44755f, 0.40378f);
        Place(label3, 0.04895f, 0.56151f, 0.44755f, 0.40378f);
        for (kel::GUI::Control* shown : std::initializer_list<kel::GUI::Control*>{icon1, icon3, label2, label3})
            shown->SetVisible(true);
        label2->SetText(u"$animal_buy_info_product");
        label3->SetText(u"$animal_buy_info_feel");
        break;
    case 4:
        set_width(width);
        set_height(0.19861f);
        Place(label1, 0.03146f, 0.17482f, 0.93706f, 0.16783f);
        Place(label2, 0.04895f, 0.37062f, 0.8986f, 0.53846f);
        label2->SetVisible(true);
        break;
    case 5:
        set_width(width);
        set_height(variantHeight(0.19861f, 0.15f));
        Place(label1, 0.03146f, 0.17482f, 0.93706f, 0.16783f);
        Place(icon1, 0.26287f, 0.35356f, 0.45426f, 0.79484f);
        break;
    case 6:
        set_width(width);
        set_height(variantHeight(0.28f, 0.22f));
        Place(label1, 0.03146f, 0.08982f, 0.93706f, 0.08783f);
        Place(label2, 0.04895f, 0.25562f, 0.8986f, 0.13846f);
        label2->SetVisible(true);
        Place(icon1, 0.26287f, 0.45356f, 0.45426f, 0.5358f);
        break;
    case 7:
        set_width(width);
        set_height(variantHeight(0.19861f, 0.15f));
        Place(label1, 0.03146f, 0.17482f, 0.93706f, 0.16783f);
        Place(arrow2, 0.42657f, 0.50349f, 0.15734f, 0.30769f);
        Load(arrow2, "store/textures/ui/hint_arrow");
        Place(icon1, 0.23776f, 0.43356f, 0.23426f, 0.47552f);
        Place(icon3, 0.52797f, 0.43356f, 0.23426f, 0.47552f);
        // Lies over the lower part of icon1, with the same left edge and width. Draw puts label2
        // after the icon, which keeps the text on top.
        Place(label2, 0.23776f, 0.72027f, 0.23426f, 0.12587f);
        label1->SetText(u"");
        label2->SetText(u"");
        break;
    case 8:
        set_width(width);
        set_height(variantHeight(0.19861f, 0.15f));
        Place(label1, 0.03146f, 0.17482f, 0.93706f, 0.16783f);
        // Here arrow1 carries the plus sign between the first two icons, and arrow2 the arrow that
        // leads to the third.
        Place(arrow1, 0.27972f, 0.50349f, 0.15734f, 0.30769f);
        Load(arrow1, "store/textures/ui/hint_plus");
        Place(arrow2, 0.57342f, 0.50349f, 0.15734f, 0.30769f);
        Load(arrow2, "store/textures/ui/hint_arrow");
        Place(icon1, 0.0944f, 0.43356f, 0.23426f, 0.47552f);
        Place(icon2, 0.38461f, 0.43356f, 0.23426f, 0.47552f);
        Place(icon3, 0.67482f, 0.43356f, 0.23426f, 0.47552f);
        Place(label2, 0.0944f, 0.72027f, 0.23426f, 0.12587f);
        Place(label3, 0.38461f, 0.72027f, 0.23426f, 0.12587f);
        label1->SetText(u"");
        label2->SetText(u"");
        label3->SetText(u"");
        break;
    default:
        break;
    }
    // Types 9 and 14 and medal mode 1 leave another skin on label1, so it is put back for the
    // layouts that UpdateLayout does not handle.
    if (layoutType_ >= 3 && layoutType_ <= 8)
        label1->SetSkin(skinFile, "label-default");
}

// Can be called again without SetType, as setIcon does after changing a texture. Types 3 to 8 have
// no case here and keep what applyPreset gave them.
void Hint::UpdateLayout()
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    switch (layoutType_) {
    case 0: {
        for (kel::GUI::Control* shown :
             std::initializer_list<kel::GUI::Control*>{icon1, back1, icon3, back3, arrow1, timer1, label1, label2})
            shown->SetVisible(true);
        set_x(0.40078f);
        set_y(0.27778f);
        set_width(0.19922f);
        // An icon2 with a texture means two inputs stacked on the left, with the result roughly
        // level with the gap between them. Otherwise icon1 and icon3 share one row and the hint is
        // lower.
        const bool twoInputs = icon2->texture != nullptr;
        icon2->SetVisible(twoInputs);
        back2->SetVisible(twoInputs);
        if (twoInputs) {
            set_height(variantHeight(0.41666f, 0.2f));
            Place(icon1, 0.05882f, 0.18333f, 0.35294f, 0.3f);
            Place(icon2, 0.05882f, 0.49667f, 0.35294f, 0.3f);
            Place(icon3, 0.58824f, 0.33f, 0.35294f, 0.3f);
            Place(arrow1, 0.30588f, 0.32f, 0.39216f, 0.33333f);
            Place(timer1, 0.26275f, 0.81f, 0.48627f, 0.13667f);
            Place(label1, 0, 0.04667f, 1, 0.12667f);
            Place(label2, 0.4196f, 0.81714f, 0.27843f, 0.11428f);
            Place(titleBand, 0.05098f, 0.04667f, 0.93333f, 0.12667f);
        } else {
            set_height(variantHeight(0.29167f, 0.2f));
            Place(icon1, 0.05882f, 0.27143f, 0.35294f, 0.42857f);
            Place(icon3, 0.58824f, 0.27143f, 0.35294f, 0.42857f);
            Place(arrow1, 0.30588f, 0.24286f, 0.39216f, 0.47619f);
            Place(timer1, 0.26275f, 0.71905f, 0.48627f, 0.19524f);
            Place(label1, 0, 0.06667f, 1, 0.18095f);
            Place(label2, 0.41961f, 0.75714f, 0.27843f, 0.11429f);
            Place(titleBand, 0.05098f, 0.06667f, 0.93333f, 0.18095f);
        }
        // The backs copy the icons' places, so this must follow the placing above. A hidden back2
        // is updated as well, without effect on the picture.
        back1->CopyGeometry(*icon1);
        back2->CopyGeometry(*icon2);
        back3->CopyGeometry(*icon3);
        label1->SetSkin(skinFile, "label-default");
        break;
    }
    case 1:
        icon1->SetVisible(true);
        icon2->SetVisible(false);
        icon3->SetVisible(true);
        // This first call places the hint itself; the ones after it place its children.
        Place(this, 0.23203f, 0.39167f, 0.28672f, 0.31944f);
        Place(icon1, 0.12262f, 0.26087f, 0.24523f, 0.3913f);
        Place(back1, 0.12262f, 0.26087f, 0.24523f, 0.3913f);
        Place(icon3, 0.62943f, 0.26087f, 0.24523f, 0.3913f);
        Place(back3, 0.62943f, 0.26087f, 0.24523f, 0.3913f);
        Place(arrow1, 0.3624f, 0.24783f, 0.27248f, 0.43478f);
        Place(arrow2, 0.3624f, 0.63478f, 0.27248f, 0.43478f);
        Place(timer1, 0.07629f, 0.75217f, 0.33787f, 0.17826f);
        Place(timer2, 0.58856f, 0.75217f, 0.33787f, 0.17826f);
        Place(label1, 0, 0.04667f, 1, 0.12667f);
        // The labels lie inside the timer pictures: timer1 spans 0.07629 to 0.41416 across, and
        // label2 spans 0.18529 to 0.38148.
        Place(label2, 0.18529f, 0.78696f, 0.19619f, 0.11304f);
        Place(label3, 0.69755f, 0.78696f, 0.19619f, 0.11304f);
        Place(titleBand, 0.03542f, 0.06087f, 0.92098f, 0.16522f);
        label1->SetSkin(skinFile, "label-default");
        break;
    case 2:
        set_width(0.26953125f);
        set_height(0.25694f);
        break;
    case 9:
        set_width(0.16953f);
        set_height(0.15f);
        Place(label1, 0.01843f, 0.4074f, 0.95852f, 0.19444f);
        label1->SetSkin(skinFile, "label-large");
        break;
    case 10:
        set_width(0.16953f);
        set_height(0.15f);
        Load(cup, "store/textures/ui/hints/gold_cup");
        Place(cup, 0.74654f, 0.39814f, 0.26728f, 0.62962f);
        Place(clock, 0.19354f, 0.47222f, 0.19354f, 0.38888f);
        Place(label2, 0.43778f, 0.58333f, 0.20276f, 0.16666f);
        Place(label1, 0.02304f, 0.12962f, 0.95852f, 0.19444f);
        label1->SetSkin(skinFile, "label-default");
        break;
    case 11:
    case 13:
        // Type 11 uses fixed numbers and type 13 fractions. On a 1280x720 screen they agree, as
        // 0.25781 of 1280 is 330 and 0.19861 of 720 is 143.
        if (layoutType_ == 11) {
            set_width(330);
            set_height(143);
        } else {
            set_width(0.25781f);
            set_height(0.19861f);
        }
        Place(label1, 0.07575f, 0.18181f, 0.83333f, 0.60839f);
        label1->SetSkin(skinFile, "label-default");
        break;
    case 12:
        set_focusable(false);
        // The size is worked out in pixels because Setup and SetupLiteral switch the hint to
        // absolute positioning. On 1280x720 it comes to about 422 by 180.
        set_width(0.33f * device.width);
        set_height(0.25f * device.height);
        Place(label1, 0, 0, 1, 1);
        label1->SetSkin(skinFile, "label-default");
        woodPanel->SetVisible(true);
        // The panel is tied to the label and reaches past it by the margins, the same rectangle
        // that GetFrameRect computes for this type.
        woodPanel->SetAnchor(label1);
        woodPanel->SetAttached(true);
        woodPanel->SetMargins(margins[0], margins[1], margins[2], margins[3]);
        break;
    case 14:
    case 15:
        set_width(0.25781f);
        set_height(variantHeight(0.19861f, 0.15f));
        Place(label1, 0.02912f, 0.13986f, 0.94174f, 0.14685f);
        label1->SetSkin(skinFile, layoutType_ == 14 ? "label-medium" : "label-default");
        Load(marker1, "store/textures/ui/hints/pling");
        marker1->SetEffect(kel::GUI::EFFECT_BLINK);
        if (layoutType_ == 14) {
            Place(icon1, 0.3398f, 0.34265f, 0.31067f, 0.67132f);
            // The marker shares the icon's right edge: 0.54045 + 0.11003 and 0.3398 + 0.31067 both
            // come to about 0.6505.
            Place(marker1, 0.54045f, 0.58741f, 0.11003f, 0.23776f);
        } else {
            Place(icon1, 0.18122f, 0.34265f, 0.31067f, 0.67132f);
            Place(marker1, 0.38187f, 0.58741f, 0.11003f, 0.23776f);
            Place(icon3, 0.48543f, 0.34265f, 0.31067f, 0.67132f);
            Load(marker2, "store/textures/ui/hints/pling");
            marker2->SetEffect(kel::GUI::EFFECT_BLINK);
            Place(marker2, 0.68284f, 0.58741f, 0.11003f, 0.23776f);
        }
        break;
    default:
        break;
    }
}

// Call this after SetType(10), since UpdateLayout reloads the gold cup and places the cup, clock
// and labels again. Modes 0, 2 and 3 show the clock with a time, 2 adds the silver cup and 3 the
// gold one, and mode 1 leaves just large text.
void Hint::SetMedalMode(int32_t mode)
{
    medalMode_ = mode;
    // 4:3 and 5:4 screens count as narrow (1.33 and 1.25), 16:10 does not (1.6). Widths are
    // fractions, so the clock and cup get larger ones there to keep about the same shape.
    const bool narrow = kel::DeviceManager::instance().getAspectRatio() < 1.5f;
    if (mode == 0 || mode == 2 || mode == 3) {
        woodPanel->SetVisible(true);
        // Mode 1 ties the panel to label1. It has to be released before its own placement over the
        // whole hint is used.
        woodPanel->SetAttached(false);
        woodPanel->SetAnchor(nullptr);
        Place(woodPanel, 0, 0, 1, 1);
        label1->SetSkin(skinFile, "label-default");
        Place(label1, 0.02304f, 0.12962f, 0.95852f, 0.19444f);
        label2->SetVisible(true);
        label2->set_y(0.58333f);
        label2->set_width(0.20276f);
        label2->set_height(0.16666f);
        clock->SetVisible(true);
    }
    if (mode == 0) {
        cup->SetVisible(false);
        if (narrow)
            Place(clock, 0.2611f, 0.48148f, 0.26f, 0.38888f);
        else
            Place(clock, 0.2811f, 0.48148f, 0.19354f, 0.38888f);
        label2->set_x(0.52534f);
    } else if (mode == 2 || mode == 3) {
        cup->SetVisible(true);
        Load(cup, mode == 2 ? "store/textures/ui/hints/silver_cup" : "store/textures/ui/hints/gold_cup");
        if (narrow) {
            Place(cup, 0.74654f, 0.45f, 0.39728f, 0.62962f);
            Place(clock, 0.16354f, 0.5f, 0.26f, 0.38888f);
        } else {
            Place(cup, 0.74654f, 0.39814f, 0.26728f, 0.62962f);
            Place(clock, 0.19354f, 0.47222f, 0.19354f, 0.38888f);
        }
        label2->set_x(0.43778f);
    } else if (mode == 1) {
        clock->SetVisible(false);
        label2->SetVisible(false);
        cup->SetVisible(false);
        label1->SetSkin(skinFile, "label-large");
        Place(label1, 0.01843f, 0.4074f, 0.95852f, 0.19444f);
        woodPanel->SetVisible(true);
        woodPanel->SetAnchor(label1);
        woodPanel->SetAttached(true);
        woodPanel->SetMargins(margins[0], margins[1], margins[2], margins[3]);
    }
}

// Gives the visible plate, which is not always the window's own rectangle. For type 12 and medal
// modes 0 and 1 it is label1 widened by the margins. A medal mode outside the known values gives
// an empty rectangle, and keepInsideScreen then does nothing.
void Hint::GetFrameRect(kel::Rect& out)
{
    if (layoutType_ == 12 || medalMode_ == 0 || medalMode_ == 1) {
        label1->GetAbsoluteRect(out);
        out.left -= margins[0];
        out.top -= margins[1];
        out.right += margins[2];
        out.bottom += margins[3];
    } else if (medalMode_ == 2 || medalMode_ == 3 || medalMode_ == kMedalModeUnset) {
        GetAbsoluteRect(out);
    } else {
        out = {0, 0, 0, 0};
    }
}

void Hint::keepInsideScreen()
{
    kel::Rect box;
    GetFrameRect(box);
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    if (box.right - box.left <= 0.0f || box.bottom - box.top <= 0.0f)
        return;
    // Returns the distance to move along one axis. On a width of 1280, a span from 1200 to 1300
    // gives -20 and one from -15 to 100 gives 15. A span larger than the screen is aligned to its
    // left or top edge.
    auto shift = [](float low, float high, float size) {
        if (high - low > size || low < 0.0f)
            return -low;
        return high > size ? size - high : 0.0f;
    };
    const float dx = shift(box.left, box.right, sw), dy = shift(box.top, box.bottom, sh);
    if (dx == 0.0f && dy == 0.0f)
        return;
    // The correction is in pixels, so percentage positions need it divided by the reference size:
    // 20 pixels of 1280 become 0.015625. Absolute positions take it directly, and the remaining
    // kinds of positioning receive it through the offset.
    if (get_positioning() == kel::GUI::POSITION_PERCENTS) {
        kel::Rect p;
        GetControlAbsoluteRect(p);
        const float pw = p.right - p.left, ph = p.bottom - p.top;
        if (pw <= 0.0f || ph <= 0.0f)
            return;
        set_x(get_x() + dx / pw);
        set_y(get_y() + dy / ph);
    } else if (get_positioning() == kel::GUI::POSITION_ABSOLUTE || get_positioning() == kel::GUI::POSITION_ABSOLUTE_OWN) {
        set_x(get_x() + dx);
        set_y(get_y() + dy);
    } else {
        offset[0] += dx;
        offset[1] += dy;
    }
}

// The order matters: SetType(12) gives the size and the label that PlaceAt measures, and the text
// is set before measuring.
void Hint::Setup(int32_t px, int32_t py, const char16_t* text)
{
    SetType(12);
    set_positioning(kel::GUI::POSITION_ABSOLUTE);
    SetText(text);
    PlaceAt(px, py);
}

// Same steps as Setup, for text in which percent signs must not be read as formatting.
void Hint::SetupLiteral(int32_t px, int32_t py, const char16_t* text)
{
    SetType(12);
    set_positioning(kel::GUI::POSITION_ABSOLUTE);
    SetTextLiteral(text);
    PlaceAt(px, py);
}

void Hint::PlaceAt(int32_t px, int32_t py)
{
    kel::Rect plate;
    GetFrameRect(plate);
    const float w = get_width(), h = get_height();
    // Half the difference between the hint and its plate, negative when the margins make the plate
    // larger. With a label filling the hint and margins of 10 on each side it is -10, so the hint
    // starts at px + 50 and the plate at px + 40.
    const float dx = (w - (plate.right - plate.left)) / 2.0f;
    const float dy = (h - (plate.bottom - plate.top)) / 2.0f;
    float newX = px + 40.0f - dx;
    const float newY = py + 40.0f - dy;
    const float screenWidth = static_cast<float>(kel::DeviceManager::instance().width);
    const float right = newX + w - dx;
    // Pulls the plate back until it ends 20 pixels before the screen edge: on a width of 1280, a
    // right edge at 1300 moves by 40 to 1260. The bottom edge is not corrected here; Draw does
    // that when staysInsideScreen is set.
    if (right >= screenWidth)
        newX -= right - screenWidth + 20.0f;
    set_x(newX);
    set_y(newY);
    visible = true;
    // The hint counts as visible from now on, but Draw shows nothing until these 1000 milliseconds
    // have passed.
    appearDelay = true;
    appearDelayMs = 1000;
}

// With withOpacity the child takes over the hint's opacity; without it the child keeps its own, as
// in types 3 to 8. The update flag is used for the wood panel and the blinking markers, which are
// updated just before drawing.
void Hint::drawChild(kel::GUI::Control* child, bool withOpacity, bool update)
{
    if (!child->visible || !HasTexture(child))
        return;
    if (withOpacity)
        child->set_opacity(opacity);
    if (update)
        child->Update();
    child->Draw();
}

void Hint::drawStorageChart()
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float step = device.width == 1024 && device.height == 768 ? 0.093f : 0.0956522f;
    // One line image is moved and drawn nine times, then another four times, dividing the chart
    // into ten columns and five rows.
    for (int i = 1; i <= 9; ++i) {
        Place(lineV, i * step + 0.02f, 0.02f, 0.011f, 0.96f);
        lineV->Draw();
    }
    for (int j = 1; j <= 4; ++j) {
        Place(lineH, 0.02f, j * 0.1783784f + 0.0540541f, 0.96f, 0.021f);
        lineH->Draw();
    }
    ChartCell cells[kStorageCells];
    // Only the first count entries are filled in, so the loop must not go further. Without the
    // atlas nothing is drawn but the grid.
    const int32_t count = itemsAtlas ? StorageChartCells(cells) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const ChartCell& c = cells[i];
        // Cells run down each column before moving right: index 7 lands in column 1, row 2.
        Place(cell, (c.index / 5) * step + 0.0289855f, (c.index % 5) * 0.1783784f + 0.0540541f, 0.0956522f,
              0.1783784f);
        // Atlas pictures are 48 pixels square, so column 1, row 3 covers 48 to 96 across and 144
        // to 192 down.
        cell->SetImageRect(itemsAtlas, c.pictureColumn * 48.0f, c.pictureRow * 48.0f, c.pictureColumn * 48.0f + 48,
                           c.pictureRow * 48.0f + 48);
        cell->set_opacity(opacity);
        cell->Draw();
    }
}

// Shares the grid out among the stored products in proportion to the space they take, and returns
// how many entries of out were written. Empty storage or a capacity of zero gives 0, which also
// keeps the division below from dividing by zero.
int32_t Hint::StorageChartCells(ChartCell out[kStorageCells])
{
    const ProfileManager& profile = ProfileManager::instance();
    const double total = static_cast<double>(profile.storageCapacity) + profile.storageBonus;
    if (profile.storageUsed == 0 || total <= 0)
        return 0;
    int32_t filled = 0;
    auto fill = [&](uint32_t uid) {
        const double amount = static_cast<double>(profile.getStock(uid)) * profile.getUnitSize(uid);
        int32_t column = 0, row = 0;
        if (amount <= 0 || !StorageCell(uid, column, row))
            return;
        const double share = amount / total * kStorageCells;
        // Rounds to the nearest whole cell, with halves going up: 2.4 gives 2 and 2.5 gives 3. A
        // share of 0.2 would give 0 and is raised to 1, so that even a tiny stock shows.
        int32_t cells = share - std::floor(share) < 0.5 ? static_cast<int32_t>(std::floor(share))
                                                        : static_cast<int32_t>(std::ceil(share));
        if (cells == 0)
            cells = 1;
        // However the shares round, the grid holds kStorageCells.
        for (int32_t k = 0; k < cells && filled + k < kStorageCells; ++k)
            out[filled + k] = ChartCell{filled + k, column, row};
        filled = std::min(kStorageCells, filled + cells);
    };
    // Products are placed in the order of their uids, and uid 5 comes last with whatever room is
    // left. Uids without a picture are passed over and take no cells.
    for (uint32_t uid = 301; uid <= 328 && filled < kStorageCells; ++uid)
        fill(uid);
    if (filled < kStorageCells)
        fill(5);
    return filled;
}

void Hint::Draw()
{
    // The delay is counted down by the calls to Draw themselves. At 16 milliseconds a call, 1000
    // run out on the 63rd, and that call already draws the hint.
    if (appearDelay) {
        appearDelayMs -= static_cast<int32_t>(kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta);
        if (appearDelayMs > 0)
            return;
        appearDelay = false;
    }
    if (!visible)
        return;
    // Corrected at each draw, so later changes of position or size are caught as well.
    if (staysInsideScreen)
        keepInsideScreen();
    // Types 10 and 12 have the wood panel as their background, so the frame and the window's own
    // drawing are left out.
    if (layoutType_ != 10 && layoutType_ != 12) {
        frame->set_opacity(opacity);
        if (frameWidget_)
            frameWidget_->Draw();
        kel::GUI::Window::Draw();
    }
    using List = std::initializer_list<kel::GUI::Control*>;
    // The list order is the drawing order, so later children cover earlier ones: backs come before
    // icons and timers before the labels on them.
    auto each = [this](List children, bool withOpacity) {
        for (kel::GUI::Control* child : children)
            drawChild(child, withOpacity);
    };
    switch (layoutType_) {
    case 0:
        each({back1, back2, back3, icon1, icon2, icon3, arrow1, timer1, label2, label1}, true);
        break;
    case 1:
        each({back1, back3, icon1, icon3, arrow1, timer1, arrow2, timer2, label2, label3, label1}, true);
        break;
    case 2:
        drawStorageChart();
        break;
    case 3:
        each({icon1, icon3, label1, label2, label3}, false);
        break;
    case 4:
        each({label1, label2}, false);
        break;
    case 5:
        each({label1, icon1}, false);
        break;
    case 6:
        each({label1, label2, icon1}, false);
        break;
    case 7:
        each({label1, arrow2, icon1, icon3, label2}, false);
        break;
    case 8:
        each({label1, arrow1, arrow2, icon1, icon2, icon3, label2, label3}, false);
        break;
    case 9:
    case 11:
    case 13:
        drawChild(label1, true);
        break;
    case 10:
        // The panel goes first as the background. In medal mode 0 the cup stays in the list but is
        // hidden, and drawChild skips it.
        drawChild(woodPanel, true, true);
        each({cup, clock, label2, label1}, true);
        break;
    case 12:
        drawChild(woodPanel, true, true);
        drawChild(label1, true);
        break;
    case 14:
        each({label1, icon1}, true);
        drawChild(marker1, true, true);
        break;
    case 15:
        each({label1, icon1}, true);
        // Markers follow the icon they sit on and are updated at each draw, as they carry the
        // blink effect.
        drawChild(marker1, true, true);
        drawChild(icon3, true);
        drawChild(marker2, true, true);
        break;
    default:
        break;
    }
}

} // namespace vdr
