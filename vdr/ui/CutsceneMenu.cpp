// The presenter's animation curves, states, paging, speakers, skip question, letterbox bars and fade.
#include "ui/CutsceneMenu.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "story/PlayerAvatar.h"
#include "ui/IconTables.h"
#include "ui/UINotifications.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vdr {

namespace {

// Horizontal slide of the portrait, one sample per 1/30 second, with 0 mapped to x = -0.4 and 1 to
// x = 0. It overshoots to 1.0 at sample 25 and settles at 0.959359, so the portrait rests at about
// x = -0.016.
const float kPortraitCurve[CutsceneMenu::kSamples] = {
    0,        0.00467211, 0.018176, 0.0397439, 0.0686081, 0.104,    0.145152, 0.191296, 0.241664, 0.295488,
    0.352,    0.410432,   0.470016, 0.529984,  0.589568,  0.648,    0.704512, 0.758336, 0.808704, 0.854848,
    0.896,    0.931392,   0.960256, 0.981824,  0.995328,  1.0,      0.997899, 0.992359, 0.984527, 0.975549,
    0.966571, 0.958739,   0.9532,   0.951098,  0.951957,  0.954006, 0.956451, 0.9585,   0.959359};

// Popup scale with the same timing: full size at sample 22, then it settles at 0.912332. SetText
// reads the last sample as the popup's resting size, so changing that value also changes how texts
// are split into pages.
const float kSizeCurve[CutsceneMenu::kSamples] = {
    0,        0.00601052, 0.0232908, 0.0507138, 0.0871525, 0.13148,  0.18257,  0.239294, 0.300526, 0.365139,
    0.432006, 0.5,        0.567994,  0.634861,  0.699474,  0.760706, 0.81743,  0.86852,  0.912847, 0.949286,
    0.976709, 0.993989,   1.0,       0.979263,  0.933642,  0.88802,  0.867283, 0.874322, 0.889807, 0.905293,
    0.912332, 0.912332,   0.912332,  0.912332,  0.912332,  0.912332, 0.912332, 0.912332, 0.912332};

// Popup opacity stays 0 up to sample 10, so the popup is already growing for a third of a second
// before it starts to show.
const float kOpacityCurve[CutsceneMenu::kSamples] = {
    0,        0,        0,        0,        0,        0,        0,        0,        0,        0,
    0,        0.00725,  0.028,    0.06075,  0.104,    0.15625,  0.216,    0.28175,  0.352,    0.42525,
    0.5,      0.57475,  0.648,    0.71825,  0.784,    0.84375,  0.896,    0.93925,  0.972,    0.99275,
    1.0,      0.999998, 0.999994, 0.999986, 0.999975, 0.999961, 0.999943, 0.999922, 0.999898};

const char* const kNextArrow = "help_next_arrow";

struct BarVertex {
    float x, y, z;
};
constexpr uint32_t kBarFormat = 0x002; // position only
constexpr uint32_t kTriangleList = 2;

kel::Renderer* TheRenderer() { return kel::DeviceManager::instance().renderer; }

// SetText compares the area a text needs with the label's own area. An empty rectangle gives 0,
// which SetText treats as no usable measure.
float RectArea(const kel::Rect& r) { return (r.bottom - r.top) * (r.right - r.left); }

// The speaker's name key; null for ids whose label stays as it is.
const char16_t* SpeakerNameKey(int32_t speaker)
{
    // Id 3 has no key, and the two player ids are handled by SetSpeakerName before it asks here.
    switch (speaker) {
    case 1: return u"$npc_granddad";
    case 2: return u"$npc_grandma";
    case 4: return u"$npc_elder";
    case 5: return u"$npc_confectioner";
    case 6: return u"$npc_mayor";
    case 7: return u"$npc_chef";
    case 8: return u"$npc_trader";
    case 9: return u"$npc_alien";
    case 10: return u"$npc_robot";
    default: return nullptr;
    }
}

// The label shows the characters as they are: no key substitution, no escapes.
void SetLiteralText(kel::GUI::Label* label, const char16_t* source, size_t count)
{
    // The temporary string ends the text after count characters, so a page can be cut from the
    // middle of a longer text. The source must hold at least count characters.
    label->SetLiteralText(std::u16string(source, count).c_str());
}

bool NameIs(const kel::GUI::Control* control, const char* name)
{
    return control && control->name && std::strcmp(control->name, name) == 0;
}

} // namespace

// Maps the player's avatar to a portrait id. Avatar 1 with the adult look gives 13 at level index
// 3 but 11 at level index 0, and avatar 4 without the adult look gives 12. An avatar of 6 or more
// always ends at 11.
int32_t PlayerPortraitId(uint32_t avatar, bool adultLook, int32_t levelIndex)
{
    if (adultLook && levelIndex != 0) {
        static const int32_t kAdult[6] = {15, 13, 14, 18, 16, 17};
        return avatar < 6 ? kAdult[avatar] : 11;
    }
    if (avatar >= 3 && avatar <= 5)
        return 12;
    return 11;
}

CutsceneMenu::CutsceneMenu(GameController* owner)
    : presenterOwner(owner),
      presenterMenus(std::make_unique<kel::GUI::MenuManager>(&kel::DeviceManager::instance(),
                                                             static_cast<int32_t>(kel::DeviceManager::instance().width),
                                                             static_cast<int32_t>(kel::DeviceManager::instance().height))),
      presenterNotes(std::make_unique<UINotifications>())
{
    presenterMenus->SetSkinFile("store/gui/vdr.moss");
    // The notifications keep a plain pointer to the menu manager, so the manager has to outlive
    // them.
    presenterNotes->notifyMenus = presenterMenus.get();
    // The drawing code reads these member copies, not the constant tables. Both sides hold
    // kSamples floats, so the size of the member is the size of the table.
    std::memcpy(portraitCurve, kPortraitCurve, sizeof portraitCurve);
    std::memcpy(sizeCurve, kSizeCurve, sizeof sizeCurve);
    std::memcpy(opacityCurve, kOpacityCurve, sizeof opacityCurve);
}

// The notifications go first: their records take their controls out of the presenter's windows.
CutsceneMenu::~CutsceneMenu() { presenterNotes.reset(); }

void CutsceneMenu::load()
{
    presenterMenus->onApplicationInit();
    presenterMenus->loadMenu("store/gui/game_cutscene.ui", this);
    presenterMenus->loadMenu("store/gui/confirmation.ui", this);
    // Answers left from an earlier run are dropped here, so TakeClosed and TakeSkipped start with
    // false after a load.
    closed_ = skipped_ = confirmationShown = false;
}

// The lookup runs anew on each call and gives null when the window or control is absent or is not
// a window, so callers test the result.
kel::GUI::Window* CutsceneMenu::popup() const
{
    kel::GUI::Window* window = presenterMenus->getWindow("cutscene");
    kel::GUI::Control* control = window ? window->getControl("cutscene-windows") : nullptr;
    return dynamic_cast<kel::GUI::Window*>(control);
}

kel::GUI::Window* CutsceneMenu::confirmation() const
{
    kel::GUI::Window* window = presenterMenus->getWindow("confirmation");
    kel::GUI::Control* control = window ? window->getControl("confirmation-window") : nullptr;
    return dynamic_cast<kel::GUI::Window*>(control);
}

// The popup's own controls win over controls of the same name elsewhere in the cutscene window.
// The result is null when neither has the name.
kel::GUI::Control* CutsceneMenu::cutsceneControl(const char* name) const
{
    if (kel::GUI::Window* p = popup()) {
        if (kel::GUI::Control* control = p->getControl(name))
            return control;
    }
    kel::GUI::Window* window = presenterMenus->getWindow("cutscene");
    return window ? window->getControl(name) : nullptr;
}

kel::GUI::Label* CutsceneMenu::textLabel() const
{
    return dynamic_cast<kel::GUI::Label*>(cutsceneControl("cutscene-text"));
}

void CutsceneMenu::ShowPopupAndPortrait(bool show)
{
    if (kel::GUI::Window* p = popup())
        p->SetVisible(show);
    if (kel::GUI::Control* icon = cutsceneControl("cutscene-icon"))
        icon->SetVisible(show);
}

void CutsceneMenu::SetNextArrowVisible(bool on)
{
    if (kel::GUI::Control* arrow = cutsceneControl(kNextArrow))
        arrow->SetVisible(on);
}

// Advances the animation by one frame, then draws from back to front: letterbox bars, GUI, fade.
// An animation that ends here only sets a new state, and onUpdate, run by the GUI's draw below,
// acts on it in the same frame.
void CutsceneMenu::onDraw()
{
    kel::Timer& timer = kel::Timer::instance();
    const uint32_t dms = timer.clocks[kel::Timer::CLOCK_INTERFACE].delta;
    kel::GUI::Window* p = popup();
    if (p)
        p->SetVisible(popupVisible);

    if (animating) {
        // The last playable moment is 1.3 - 1/30, about 1.267 seconds, which at 30 samples per
        // second is sample 38, the last of the 39. A change to length, frameRate or kSamples needs
        // the other two to match.
        const float end = length - frameTime;
        const float dt = static_cast<float>(dms) / 1000.0f;
        // Direction 0 plays the curves forwards and any other value plays them backwards. The
        // clamp makes time land exactly on 0 or end, which the state tests below wait for.
        time = kel::Clamp(direction == 0 ? time + dt : time - dt, 0.0f, end);
        switch (state) {
        case PRESENTER_OPENING:
            ShowPopupAndPortrait(true);
            if (time >= end) {
                state = PRESENTER_OPENED;
                time = end;
            }
            break;
        case PRESENTER_CLOSING:
            if (time <= 0.0f)
                state = PRESENTER_CLOSED;
            break;
        case PRESENTER_PORTRAIT_LEAVING:
            if (time <= 0.0f)
                state = PRESENTER_PORTRAIT_SWAP;
            break;
        case PRESENTER_PORTRAIT_ENTERING:
            if (time >= end)
                state = PRESENTER_PORTRAIT_ENTERED;
            break;
        default:
            break;
        }
        // The two samples around the current time and the position between them: at 0.51 seconds f
        // is 15.3, so samples 15 and 16 are mixed with frac 0.3. The modulo keeps both indices
        // inside the tables.
        const float f = frameRate * time;
        frames[0] = static_cast<int32_t>(std::floor(f)) % kSamples;
        frames[1] = static_cast<int32_t>(std::ceil(f)) % kSamples;
        const float frac = std::fmod(time, frameTime) / frameTime;
        if (animatePortrait) {
            const float v = kel::LerpClamped(4.0f * frac, portraitCurve[frames[0]], portraitCurve[frames[1]]);
            if (kel::GUI::Control* icon = cutsceneControl("cutscene-icon"))
                icon->set_x(kel::LerpClamped(v, -0.4f, 0.0f));
        }
        if (animateWindow && p) {
            const float v = kel::LerpClamped(frac, sizeCurve[frames[0]], sizeCurve[frames[1]]);
            // Sizes and positions are fractions of the screen, written in pixels of a 1280 by 720
            // layout, where the full popup is 778 by 196.
            p->set_width(v * (778.0f / 1280.0f));
            p->set_height(v * (196.0f / 720.0f));
            // Half of the missing width is added to the left edge, so the popup grows around a
            // fixed centre. At v = 0.5 it is 389 wide and starts at 454.5, and its centre is 649,
            // the same as at full size (260 + 389). The next line does the same vertically, raised
            // by popupLift.
            p->set_x((778.0f - 778.0f * v) / 1280.0f * 0.5f + 260.0f / 1280.0f);
            p->set_y((196.0f - 196.0f * v) / 720.0f * 0.5f + 430.0f / 720.0f - popupLift);
            p->set_opacity(kel::LerpClamped(frac, opacityCurve[frames[0]], opacityCurve[frames[1]]));
        }
    }

    // A page is drawn whole from the frame after it was set.
    visibleChars = static_cast<float>(pageLength);
    if (kel::GUI::Label* label = textLabel())
        label->maxChars = pageLength;

    if (letterboxState != LETTERBOX_NONE) {
        // The bars move faster the further they are out, up to 1/30 per frame. With a 16 ms frame
        // the step is 0.008 at amount 0 and reaches the limit at about 0.25. The lower clamp keeps
        // the step from turning negative when the amount has dropped below 0.
        const float step = kel::Clamp(static_cast<float>(dms) / 2000.0f + letterboxAmount / 10.0f, 0.0f, 1.0f / 30.0f);
        if (letterboxState == LETTERBOX_SHOWN) {
            letterboxAmount = 1.0f;
        } else if (letterboxState == LETTERBOX_IN) {
            letterboxAmount += step;
            if (letterboxAmount >= 1.0f)
                letterboxState = LETTERBOX_SHOWN;
        } else if (letterboxState == LETTERBOX_OUT) {
            letterboxAmount -= step;
            // The fade to black runs along with the retreating bars. No method of this class
            // lowers fadeLevel again, so the screen stays covered until the public field is
            // changed.
            fadeLevel = kel::Clamp(fadeLevel + 340.0f * kel::DeviceManager::instance().getFrameTime(), 0.0f, 255.0f);
            // Both have to finish. If the bars are gone first, the amount waits slightly below 0,
            // which draws them with no height, until the fade is full.
            if (letterboxAmount <= 0.0f && fadeLevel >= 255.0f) {
                letterboxState = LETTERBOX_NONE;
                letterboxAmount = 0.0f;
            }
        }
        // Tested again because the branch above may just have ended the letterbox. At full amount
        // each bar takes a tenth of the screen height, 72 pixels of 720.
        if (letterboxState != LETTERBOX_NONE) {
            const float h = static_cast<float>(kel::DeviceManager::instance().height);
            DrawBars(kel::LerpClamped(letterboxAmount, 0.0f, 0.1f * h), 255, false);
        }
    }

    // Repeated every frame while the question is open, so a switch to the cutscene window made
    // meanwhile by Activate or BeginCutsceneMode does not hide it.
    if (confirmationShown)
        presenterMenus->switchMenu("confirmation");
    presenterMenus->draw();

    // Two bars of half the screen height meet in the middle and cover everything. They are drawn
    // after the GUI so that the fade darkens it too.
    if (fadeLevel > 0.0f)
        DrawBars(static_cast<float>(kel::DeviceManager::instance().height) * 0.5f,
                 static_cast<uint32_t>(fadeLevel), true);
}

// Draws a black bar of height b at the top of the screen and another at the bottom. Blend must be
// set for alpha to show; the letterbox draws opaque, the fade blended.
void CutsceneMenu::DrawBars(float b, uint32_t alpha, bool blend)
{
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float w = static_cast<float>(device.width), h = static_cast<float>(device.height);
    const BarVertex vertices[8] = {{-1, 0, 0}, {w, 0, 0}, {w, b, 0}, {-1, b, 0},
                                   {-1, h - b, 0}, {w, h - b, 0}, {w, h, 0}, {-1, h, 0}};
    static const uint16_t indices[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    kel::GeometryQueue& queue = renderer->geometryQueue();
    renderer->begin2D(device.width, device.height, -1.0f, 1.0f);
    // Without a chunk nothing is drawn, but the flush and end2D below still run, so begin2D keeps
    // its counterpart.
    kel::DirectXGeometryChunk* chunk = queue.createChunk();
    if (chunk) {
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kBarFormat, sizeof(BarVertex), 8, true);
        chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 12, true);
        kel::MOMaterial& m = chunk->embeddedMaterial;
        // Alpha goes into the top byte and the colour bytes stay 0, which is black: alpha 255
        // gives 0xff000000.
        m.state[kel::MS_MATERIAL_COLOUR] = (alpha & 0xffu) << 24;
        m.state[kel::MS_ALPHA_BLEND] = blend ? 1 : 0;
        m.state[kel::MS_DEPTH_TEST] = 0;
        m.state[kel::MS_DEPTH_WRITE] = 0;
        m.state[kel::MS_LIGHTING] = 0;
        m.state[kel::MS_TEXTURING] = 0;
        m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
        m.state[kel::MS_TEXTURE_STAGE0] = 1;
        m.SetDiffuseTexture(nullptr);
        chunk->draw(kTriangleList);
    }
    queue.flush();
    renderer->end2D();
}

// Turns requests into running animations and finished animations into their results. Opening goes
// from OPEN_REQUESTED through OPENING and OPENED to IDLE, with closing as its mirror. A speaker
// change goes through SPEAKER_REQUESTED, PORTRAIT_LEAVING, PORTRAIT_SWAP, PORTRAIT_ENTERING and
// PORTRAIT_ENTERED. onDraw makes the steps that depend on time, this method the others.
void CutsceneMenu::onUpdate(kel::GUI::Container*)
{
    presenterNotes->UpdateAll(true);
    switch (state) {
    case PRESENTER_CLOSED:
        animating = false;
        ShowPopupAndPortrait(false);
        if (kel::GUI::Label* label = textLabel())
            label->SetText(u"");
        state = PRESENTER_IDLE;
        // onDraw sets the popup's visibility from this flag every frame, so hiding the popup alone
        // would not last.
        popupVisible = false;
        break;
    case PRESENTER_OPENED:
        ShowPopupAndPortrait(true);
        ShowTextLabel(true);
        // Idle has to be set before the waiting text is handed over: SetText may request a speaker
        // change, and setting the state afterwards would lose that request.
        state = PRESENTER_IDLE;
        animating = false;
        popupVisible = true;
        if (textPending) {
            // SetText assigns to storedText, so it is given a copy instead of a pointer into the
            // string it is about to overwrite.
            const std::u16string text = storedText;
            SetText(currentSpeaker, text.c_str());
        }
        // The arrow was hidden when the opening began, and this brings back the choice ShowText
        // stored.
        SetNextArrowVisible(nextShown);
        break;
    case PRESENTER_CLOSE_REQUESTED:
        ShowTextLabel(false);
        ShowPopupAndPortrait(true);
        // Closing starts at the last sample and plays the opening's curves backwards.
        time = length - frameTime;
        animating = animatePortrait = animateWindow = true;
        direction = 1;
        state = PRESENTER_CLOSING;
        popupVisible = true;
        break;
    case PRESENTER_OPEN_REQUESTED:
        ShowTextLabel(true);
        direction = 0;
        animating = animatePortrait = animateWindow = true;
        time = 0.0f;
        state = PRESENTER_OPENING;
        popupVisible = true;
        SetNextArrowVisible(false);
        break;
    case PRESENTER_SPEAKER_REQUESTED:
        ShowTextLabel(true);
        time = length - frameTime;
        animating = animatePortrait = true;
        // Only the portrait moves during a speaker change; the popup keeps its size and place.
        animateWindow = false;
        direction = 1;
        state = PRESENTER_PORTRAIT_LEAVING;
        break;
    case PRESENTER_PORTRAIT_SWAP:
        time = 0.0f;
        direction = 0;
        animating = animatePortrait = true;
        animateWindow = false;
        // The texture is changed at the left end of the slide, between the old portrait's leaving
        // and the new one's entering. This also sets currentSpeaker again, which RequestSpeaker
        // had cleared.
        SetSpeaker(pendingSpeaker);
        state = PRESENTER_PORTRAIT_ENTERING;
        break;
    case PRESENTER_PORTRAIT_ENTERED:
        ShowTextLabel(true);
        state = PRESENTER_IDLE;
        animating = false;
        break;
    default:
        break;
    }
}

// Stores the text, splits off its first page and switches to the speaker. A null text counts as
// empty, and an unread TakeClosed answer from the previous text is dropped.
void CutsceneMenu::SetText(int32_t speaker, const char16_t* text)
{
    textPending = false;
    closed_ = false;
    storedText = text ? text : u"";
    visibleChars = 0.0f;
    kel::GUI::Label* label = textLabel();
    // Only a requested opening delays the text, and onUpdate then calls again once the popup is
    // open. While the popup is already growing, the text is laid out at once, hence the temporary
    // rectangle below.
    if (state == PRESENTER_OPEN_REQUESTED || !label) {
        textPending = state == PRESENTER_OPEN_REQUESTED;
        totalLength = nextPageOffset = pageLength = 0;
        if (label) {
            label->SetText(u"");
            label->maxChars = 0;
        }
    } else {
        label->SetText(storedText.c_str());
        // The character limit of the previous page is lifted before the text is measured.
        label->maxChars = -1;
        // Pages are measured in the popup's settled rectangle, whatever size it has at the moment.
        kel::GUI::Window* p = popup();
        float saved[4] = {0, 0, 0, 0};
        if (p) {
            saved[0] = p->x, saved[1] = p->y, saved[2] = p->width, saved[3] = p->height;
            const float v = sizeCurve[kSamples - 1];
            p->set_width(v * (778.0f / 1280.0f));
            p->set_height(v * (196.0f / 720.0f));
            p->set_x((778.0f - 778.0f * v) / 1280.0f * 0.5f + 260.0f / 1280.0f);
            p->set_y((196.0f - 196.0f * v) / 720.0f * 0.5f + 430.0f / 720.0f - popupLift);
        }
        kel::Rect own, needed;
        label->Control::GetAbsoluteRect(own);
        label->GetTextRect(needed);
        const float area = RectArea(own);
        // The text is read back from the label after SetText, so a "$key" is paged by the
        // characters it stands for.
        const std::u16string whole = label->text ? label->text : u"";
        const int32_t total = static_cast<int32_t>(whole.size());
        // Testing a prefix also writes it into the label, so after a successful test the label
        // already holds exactly that page.
        auto fits = [&](int32_t count) {
            SetLiteralText(label, whole.c_str(), static_cast<size_t>(count));
            kel::Rect r;
            label->GetTextRect(r);
            return RectArea(r) <= area;
        };
        // A label without area cannot be measured, so its text is kept as a single page.
        if (area > 0.0f && RectArea(needed) > area) {
            pageText = whole;
            totalLength = total;
            // The longest prefix ending before a space that fits.
            int32_t i = total - 1;
            // In "one two three" the first candidate is the space at index 7, which gives "one
            // two". If that is too large, index 3 gives "one". The space itself starts the next
            // page, and a space at index 0 is no break, as the page would be empty.
            bool found = false;
            while (i > 0) {
                --i;
                while (i > 0 && whole[static_cast<size_t>(i)] != u' ')
                    --i;
                if (i > 0 && fits(i)) {
                    found = true;
                    break;
                }
            }
            // No break at a space fits: the longest prefix that does, at least one character.
            if (!found) {
                i = total - 1;
                while (i > 1 && !fits(i))
                    --i;
                // A text of one character enters with i = 0. A page must take at least one
                // character, or paging would never advance.
                if (i < 1)
                    i = 1;
                SetLiteralText(label, whole.c_str(), static_cast<size_t>(i));
            }
            // The first page ends here, and NextPage continues in pageText from this offset.
            nextPageOffset = pageLength = i;
        } else {
            // Equal totals and offsets mean that no page follows, so the next click on a fully
            // shown text finishes it.
            totalLength = nextPageOffset = 0;
            pageLength = total;
        }
        // Nothing is shown until onDraw sets the limit to the page's length.
        label->maxChars = 0;
        // The popup returns to its size of the moment, so a running animation continues without a
        // jump.
        if (p) {
            p->set_x(saved[0]);
            p->set_y(saved[1]);
            p->set_width(saved[2]);
            p->set_height(saved[3]);
        }
    }
    // Help text changes its speaker at once, while other modes slide the old portrait out first.
    if (mode == PRESENTER_HELP)
        SetSpeaker(speaker);
    else
        RequestSpeaker(speaker);
}

// Later pages are cut by character count, not measured like the first one.
void CutsceneMenu::NextPage()
{
    kel::GUI::Label* label = textLabel();
    if (!label)
        return;
    // With 400 characters in total and an offset of 100, the search starts at index 240 and walks
    // back. A space at 233 gives a page of 133 characters, and the next page starts at 233. More
    // than kPageLimit characters remain, so the starting index is always inside the text.
    if (totalLength - nextPageOffset > kPageLimit) {
        int32_t i = nextPageOffset + kPageLimit;
        while (i > nextPageOffset && pageText[static_cast<size_t>(i)] != u' ')
            --i;
        // No space within the limit: the page breaks at the limit.
        if (i == nextPageOffset)
            i = nextPageOffset + kPageLimit;
        SetLiteralText(label, pageText.c_str() + nextPageOffset, static_cast<size_t>(i - nextPageOffset));
        pageLength = i - nextPageOffset;
        nextPageOffset = i;
    } else {
        SetLiteralText(label, pageText.c_str() + nextPageOffset, static_cast<size_t>(totalLength - nextPageOffset));
        pageLength = totalLength - nextPageOffset;
        nextPageOffset = totalLength;
    }
    visibleChars = 0.0f;
}

void CutsceneMenu::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control || event.code != kel::GUI::EVENT_CLICK || !control->name)
        return;
    if (NameIs(control, "cutscene-next")) {
        // A page set since the last draw is not visible yet, and the click then only reveals it.
        // Otherwise the click ends the text after its last page or turns to the next one.
        if (static_cast<float>(pageLength) > visibleChars) {
            visibleChars = static_cast<float>(pageLength);
            if (kel::GUI::Label* label = textLabel())
                label->maxChars = pageLength;
        } else if (nextPageOffset == totalLength) {
            closed_ = true;
        } else {
            NextPage();
        }
    } else if (NameIs(control, "cutscene-skip")) {
        closed_ = true;
    } else if (NameIs(control, "cutscene-windows-close")) {
        // The close button moves with the popup while it grows or shrinks: a click aimed at the next control can
        // land on it then, and would raise the skip question in the middle of the dialogue.
        if (!popupMoving())
            ShowSkipConfirmation(true);
    } else if (NameIs(control, "button-ok-confirmation")) {
        // The question stays open after the answer, until ShowSkipConfirmation(false) or a new
        // load clears confirmationShown.
        skipped_ = true;
    } else if (NameIs(control, "button-cancel-confirmation")) {
        // The flag has to be cleared along with the switch, or the next onDraw would bring the
        // question back.
        confirmationShown = false;
        presenterMenus->switchMenu("cutscene");
    }
}

bool CutsceneMenu::popupMoving() const { return state == PRESENTER_OPENING || state == PRESENTER_CLOSING; }

// The GUI handles the event before it is asked about the pointer, so the answer describes the GUI
// after any change the event caused. The two methods below work the same way.
bool CutsceneMenu::onPointerMove(int32_t x, int32_t y)
{
    presenterMenus->onPointerMove(x, y);
    return presenterMenus->IsPointerOverGui();
}

bool CutsceneMenu::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    presenterMenus->onPointerUp(x, y, button);
    return presenterMenus->IsPointerOverGui();
}

bool CutsceneMenu::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    presenterMenus->onPointerDown(x, y, button);
    return presenterMenus->IsPointerOverGui();
}

void CutsceneMenu::SetSpeakerName(int32_t speaker)
{
    auto* name = dynamic_cast<kel::GUI::Label*>(cutsceneControl("cutscene-actor-name"));
    if (!name)
        return;
    if (speaker == SPEAKER_PLAYER || speaker == SPEAKER_PLAYER_GIRL) {
        // The player's name is shown as written: it is no key and no format.
        ProfileManager& profile = ProfileManager::instance();
        const std::u16string player = profile.current ? profile.current->name : u"";
        SetLiteralText(name, player.c_str(), player.size());
    } else if (const char16_t* key = SpeakerNameKey(speaker)) {
        name->SetText(key);
    }
}

// Applies a speaker at once, without a slide. An id serves as its own portrait id, except for
// SPEAKER_PLAYER, whose portrait depends on the profile's avatar, look and level. Id 0 or below
// removes the portrait.
void CutsceneMenu::SetSpeaker(int32_t speaker)
{
    SetSpeakerName(speaker);
    currentSpeaker = speaker;
    int32_t portrait = speaker;
    if (speaker == SPEAKER_PLAYER) {
        ProfileManager& profile = ProfileManager::instance();
        portrait = PlayerPortraitId(profile.avatar, IsAdultLook(profile), profile.currentLevel);
    }
    if (auto* icon = dynamic_cast<kel::GUI::Image*>(cutsceneControl("cutscene-icon"))) {
        icon->texture = portrait > 0 ? GetSpeakerPortraitTexture(static_cast<uint32_t>(portrait)) : nullptr;
        icon->useSubRect = false;
    }
}

void CutsceneMenu::RequestSpeaker(int32_t speaker)
{
    if (speaker == currentSpeaker)
        return;
    SetSpeakerName(speaker);
    // No speaker is current until the swap, so another line arriving before it, even from the same
    // speaker, starts the slide again. The new name is shown at once, ahead of the portrait.
    currentSpeaker = SPEAKER_NONE;
    pendingSpeaker = speaker;
    state = PRESENTER_SPEAKER_REQUESTED;
}

void CutsceneMenu::ShowText(const char16_t* text, bool showNext)
{
    currentSpeaker = SPEAKER_NONE;
    // The mode has to be set before SetText, which chooses between the immediate and the sliding
    // speaker change by it.
    mode = PRESENTER_HELP;
    pendingSpeaker = SPEAKER_ROBOT;
    SetText(SPEAKER_ROBOT, text);
    if (kel::GUI::Control* next = cutsceneControl("cutscene-next"))
        next->SetVisible(showNext);
    nextShown = showNext;
    if (popupVisible)
        SetNextArrowVisible(showNext);
}

void CutsceneMenu::Activate(bool open)
{
    if (open) {
        kel::GUI::Window* window = presenterMenus->getWindow("cutscene");
        // The arrow and its record are made on the first opening only; later openings find the
        // notification by name and reuse it.
        if (!presenterNotes->HasNotification(kNextArrow) && window) {
            auto* arrow = new kel::GUI::Image(kNextArrow, window);
            arrow->set_z(0);
            arrow->set_width(64);
            arrow->set_height(64);
            arrow->SetVisible(true);
            arrow->SetImage(kNotifyArrowTexture);
            arrow->set_positioning(kel::GUI::POSITION_ABSOLUTE);
            arrow->set_focusable(false);
            window->AddChild(arrow);
            arrow->SetRotation(2);
            auto record = std::make_unique<NotifyControl>(NOTIFY_ARROW_AT_CONTROL, kNextArrow);
            record->container = window;
            record->arrow = arrow;
            record->target = cutsceneControl("cutscene-next");
            record->side = 2;
            record->duration = 0;
            record->owner = presenterNotes.get();
            record->Update(false);
            presenterNotes->notifications.push_back(std::move(record));
            arrow->BringToFront();
        }
        if (kel::GUI::Control* skip = cutsceneControl("cutscene-text-skip"))
            skip->SetVisible(false);
        SetNextArrowVisible(false);
        mode = PRESENTER_HELP;
        presenterMenus->switchMenu("cutscene");
        letterboxState = LETTERBOX_NONE;
        // A ShowText that follows before the next update finds this state and waits for the popup
        // to open.
        state = PRESENTER_OPEN_REQUESTED;
    } else {
        mode = PRESENTER_NONE;
        letterboxState = LETTERBOX_NONE;
        state = PRESENTER_CLOSE_REQUESTED;
        SetNextArrowVisible(false);
    }
}

void CutsceneMenu::BeginCutsceneMode()
{
    mode = PRESENTER_CUTSCENE;
    presenterMenus->switchMenu("cutscene");
    // Finish comes through here each time, so bars already moving or shown are left alone instead
    // of starting again from 0.
    if (letterboxState == LETTERBOX_NONE) {
        letterboxState = LETTERBOX_IN;
        letterboxAmount = 0.0f;
    }
}

void CutsceneMenu::Finish(bool open)
{
    BeginCutsceneMode();
    // The new state below would overwrite a waiting speaker change, so the speaker is applied
    // first, without its slide.
    if (state == PRESENTER_SPEAKER_REQUESTED)
        SetSpeaker(pendingSpeaker);
    state = open ? PRESENTER_OPEN_REQUESTED : PRESENTER_CLOSE_REQUESTED;
}

void CutsceneMenu::ShowSkipConfirmation(bool show)
{
    kel::GUI::Window* c = confirmation();
    if (show) {
        if (kel::GUI::Window* window = presenterMenus->getWindow("confirmation"))
            window->SetHandler(this);
        if (c) {
            c->SetHandler(this);
            c->SetVisible(true);
            if (auto* text = dynamic_cast<kel::GUI::Label*>(c->getControl("text-confirmation")))
                text->SetText(mode == PRESENTER_HELP ? u"$tutorial_ask_confirm" : u"$cutscene_skip");
        }
        // Only the flag is set here; onDraw switches to the confirmation window before it draws
        // the GUI.
        confirmationShown = true;
    } else {
        if (c)
            c->SetVisible(false);
        confirmationShown = false;
    }
}

void CutsceneMenu::ShowTextLabel(bool show)
{
    if (kel::GUI::Label* label = textLabel()) {
        label->SetVisible(show);
        if (!show)
            label->maxChars = 0;
    }
}

void CutsceneMenu::HideCloseButton(bool hide)
{
    // The popup's close-button flag, as its layout property sets it.
    if (kel::GUI::Window* p = popup())
        p->LoadProperty("closebutton", hide ? "false" : "true");
    if (kel::GUI::Control* close = cutsceneControl("cutscene-windows-close"))
        close->SetVisible(!hide);
}

// Reading the answer clears it, so one finished text is reported once. A new SetText clears it as
// well.
bool CutsceneMenu::TakeClosed()
{
    bool was = closed_;
    closed_ = false;
    return was;
}

// Unlike the closed answer, this one survives a new text and is cleared only by this call or by
// load.
bool CutsceneMenu::TakeSkipped()
{
    bool was = skipped_;
    skipped_ = false;
    return was;
}

} // namespace vdr
