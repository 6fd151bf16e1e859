// The goals panel: slot backgrounds, goal icons with their bounce, completion models and count texts.
#include "ui/GoalsPanel.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "gui/Font.h"
#include "gui/Skin.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/IconTables.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vdr {

namespace {

// Lays a row of goal slots along the bottom right of the parent control, sizing and placing it
// afresh from the profile's goals on each Draw. A slot gets a background and an icon, which
// bounces when the count rises, then either the completion models or the count text. State that
// must outlast a frame, such as the bounce clock, the last count seen and the cached strings, sits
// in one record per slot position. SetSkin supplies the backgrounds and, through the first of
// them, the font; Reset puts the animation state back to idle.
constexpr const char* kRecordModels[2] = {"complete_effect", "complete_check"};

// A missing model gives null, which every user of the records tests for; a missing animation still
// gives a model. The caller owns the result, and the panel's destructor deletes it.
kel::MOModel* LoadRecordModel(const char* name)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* model = content.LoadModelInstance(std::string("store/models/") + name);
    if (!model)
        return nullptr;
    if (kel::MOAnimation* animation = content.LoadAnimation(std::string("store/models/animation/") + name))
        model->AddAnimation(animation);
    model->PlayAnimation("process");
    return model;
}

// A sound already playing is left to run, so several slots that start bouncing in one frame are
// heard as one sound.
void PlayOnce(kel::Sound* sound)
{
    if (sound && !sound->IsPlaying())
        sound->Play();
}

} // namespace

WString FormatShortNumber(int32_t count)
{
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    if (count < 1000)
        return kel::wstrprintf(u"%d", count);
    // Integer division drops the remainder rather than rounding: 1999 gives 1 and the suffix,
    // 999999 gives 999. Negative counts have already left through the first branch and print
    // whole.
    if (count < 1000000)
        return kel::wstrprintf(u"%d%s", count / 1000, kel::LocaleText(locale, "num_short_thousand").c_str());
    return kel::wstrprintf(u"%d%s", count / 1000000, kel::LocaleText(locale, "num_short_million").c_str());
}

GoalsPanel::GoalsPanel(const char* name, kel::GUI::ParentControl* parentValue) : kel::GUI::Panel(name, parentValue)
{
    // The parts hang under the panel's parent, not the panel itself, so Draw gives them positions
    // as fractions of the parent's size.
    for (kel::GUI::ControlPart& part : parts)
        part.Create(kel::GUI::CONTROL_PANEL, parentValue);
    kel::ContentManager& content = kel::ContentManager::instance();
    getSound = content.LoadSound("store/sounds/sfx_target_get");
    finishSound = content.LoadSound("store/sounds/sfx_target_finish");
    if (finishSound)
        finishSound->SetVolume(1.5f);
    for (GoalRecord& r : records) {
        r.effect = LoadRecordModel(kRecordModels[0]);
        r.check = LoadRecordModel(kRecordModels[1]);
    }
    // A parabola for the bounce height: 0 at points 0 and 50, 1 at point 25, and for example 0.64
    // at point 10, where d is -0.6.
    for (int k = 0; k < kCurvePoints; ++k) {
        const float d = (static_cast<float>(k) - 25.0f) / 25.0f;
        curve[k] = 1.0f - d * d;
    }
}

GoalsPanel::~GoalsPanel()
{
    for (GoalRecord& r : records) {
        delete r.effect;
        delete r.check;
    }
    for (kel::GUI::ControlPart& part : parts)
        part.Destroy();
}

kel::GUI::Control* GoalsPanel::Create(const char* name, kel::GUI::ParentControl* parent) { return new GoalsPanel(name, parent); }

void GoalsPanel::SetSkin(kel::GUI::SkinContainer* skins, const char* skinName)
{
    kel::GUI::Skin* skin = skins && skinName ? skins->FindSkin(kind, skinName) : nullptr;
    // On failure the parts keep whatever elements they had. A null container or name ends here
    // too.
    if (!skin) {
        kel::Log::instance().error("VDR::GoalsPanel::SetSkin() Skin '%s' not found in container\n", skinName ? skinName : "");
        return;
    }
    parts[0].Skin(skin->FindElement("panel-first"));
    parts[1].Skin(skin->FindElement("panel-second"));
    // This element serves the third slot and all later ones.
    parts[2].Skin(skin->FindElement("panel-third"));
}

// The icon name and count text stay, since Draw checks them against the goal's uid and numbers
// anyway.
void GoalsPanel::Reset()
{
    for (GoalRecord& r : records) {
        for (kel::MOModel* m : {r.effect, r.check}) {
            if (m)
                m->PlayAnimation("process");
        }
        r.finishPlayed = 0;
        r.lastCount = 0;
        r.bouncing = 0;
        r.bounceTime = 0.0f;
    }
}

void GoalsPanel::Draw()
{
    if (!visible)
        return;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    kel::Rect pr{};
    if (parent)
        parent->GetRect(pr);
    const float pright = pr.right, pbottom = pr.bottom;
    // Both values are divisors below; without a parent they are still 0 and nothing is drawn.
    if (pright <= 0.0f || pbottom <= 0.0f)
        return;
    const std::vector<Goal>& goals = ProfileManager::instance().goals;
    // Sizes scale from a 1280 by 720 screen, where three goals take 2 * 122 + 131 = 375 pixels. At
    // 1920 by 1080 the slots are 196.5 and 183 wide and 126 high.
    const float s1 = sw / 1280.0f * 131.0f, s2 = sw / 1280.0f * 122.0f, h = sh / 720.0f * 84.0f;
    const int n = static_cast<int>(goals.size());
    const float w = n > 0 ? std::trunc(static_cast<float>(n - 1) * s2 + s1) : 0.0f;
    set_x((pright - w) / pright);
    set_y((pbottom - h) / pbottom);
    set_width(w / pright);
    set_height(h / pbottom);
    if (n > kRecords && !overflowLogged) {
        overflowLogged = true;
        kel::Log::instance().warning("VDR::GoalsPanel::Draw() %d goals, only the first %d are shown\n", n, kRecords);
    }
    const float dt = device.getFrameTime();
    // Distance from the parent's right edge to the current slot's left edge. For three goals at
    // 1280 wide it runs 375, 244, 122.
    float c = w;
    for (int i = 0; i < n && i < kRecords; ++i) {
        const Goal& goal = goals[static_cast<size_t>(i)];
        // From the third slot on one part is shared, so it has to be placed and drawn within the
        // same pass, before the next slot moves it.
        kel::GUI::SkinnedControl& part = *parts[i < 2 ? i : 2].control;
        part.set_x((pright - c) / pright);
        part.set_y((pbottom - h) / pbottom);
        part.set_width((i == 0 ? s1 : s2) / pright);
        part.set_height(h / pbottom);
        part.SetState(state);
        parts[i < 2 ? i : 2].Draw();

        kel::Rect icon{};
        icon.left = pright - c + (i == 0 ? 13.0f : 0.0f);
        icon.top = pbottom - h;
        // The icon area is s1 wide in every slot, a little wider than the slots after the first.
        icon.right = icon.left + s1;
        icon.bottom = pbottom;

        GoalRecord& r = records[i];
        const int32_t current = static_cast<int32_t>(goal.current);
        // A rise starts the bounce but is recorded only on the next frame, when bouncing is
        // already set. From 0 to 3: the first frame starts the bounce and sound, the second stores
        // 3, and later frames stay quiet. A further rise during the bounce is absorbed without a
        // second one.
        if (r.lastCount < current && !goal.done) {
            if (!r.bouncing) {
                r.bouncing = 1;
                r.bounceTime = 0.0f;
                PlayOnce(getSound);
            } else {
                r.lastCount = current;
            }
        }
        // Tested before the frame is chosen, so bounceTime is below 1 when the curve index is
        // worked out.
        if (r.bounceTime >= 1.0f) {
            r.bouncing = 0;
            r.bounceTime = 0.0f;
        }
        int frame = 0;
        if (r.bouncing) {
            // Maps 0..1 onto the 51 curve points: 0.5 gives 25, the top of the curve. The clamp
            // catches a time just under 1 that rounds up to 51.
            frame = static_cast<int>(r.bounceTime / (1.0f / 51.0f));
            if (frame >= kCurvePoints)
                frame = kCurvePoints - 1;
            r.bounceTime += 2.0f * dt;
        }
        r.iconQuad = IconQuad(icon, frame);
        if (r.iconUid != goal.uid) {
            r.iconUid = goal.uid;
            r.iconName = EntityIconName(goal.uid);
        }
        DrawIcon(r.iconName.empty() ? nullptr : kel::ContentManager::instance().LoadTexture2D(r.iconName, false),
                 r.iconQuad);
        if (goal.done)
            DrawCompletion(i, icon);

        kel::GUI::SkinnedControl& first = *parts[0].control;
        kel::GUI::Font* font = first.stateRecord ? first.stateRecord->font : nullptr;
        if (!goal.done && font) {
            // The font belongs to the skin's state record, so its size is put back after the text
            // is drawn.
            const uint32_t size = font->size;
            if (device.width == 1280 && device.height == 1024)
                font->SetSize(17);
            else if ((device.width == 1920 && device.height == 1080) || (device.width == 1024 && device.height == 768))
                font->SetSize(20);
            const int32_t target = static_cast<int32_t>(goal.target);
            // The empty test makes the first text even if the goal's numbers equal the record's
            // starting values of -1.
            if (r.textCurrent != current || r.textTarget != target || r.countText.empty()) {
                r.textCurrent = current;
                r.textTarget = target;
                r.countText = kel::wstrprintf(u"%s / %s", FormatShortNumber(current).c_str(),
                                              FormatShortNumber(target).c_str());
            }
            const WString& text = r.countText;
            kel::Rect box = icon;
            // The box is one line plus 10 pixels high, and centring leaves 5 pixels under the
            // text. The line height is read after SetSize so that it matches the size drawn.
            box.top = pbottom - 10.0f - font->GetLineHeight();
            DrawCountText(font, box, text.c_str());
            font->SetSize(size);
        }
        c -= i == 0 ? s1 : s2;
    }
}

kel::Rect GoalsPanel::IconQuad(const kel::Rect& rect, int frame) const
{
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float sw = static_cast<float>(device.width), sh = static_cast<float>(device.height);
    // The square is taller than the slot on every screen and the first slot's rectangle ends 13 pixels past the
    // panel's right edge: centred as it is, the square would stand past the screen's corner.
    const float cx = std::min((rect.left + rect.right) / 2.0f, sw - 64.0f);
    // At 1280 by 720 a slot spans 636 to 720, centre 678; the limit moves it to 656, so the square
    // ends exactly at 720.
    const float cy = std::min((rect.top + rect.bottom) / 2.0f, sh - 64.0f);
    // Added after the limit, so the bounce always lifts from the resting place: 25.6 pixels at
    // frame 10, 40 at frame 25.
    const float lift = frame > 0 && frame < kCurvePoints ? curve[frame] * 40.0f : 0.0f;
    return kel::Rect{cx - 64.0f, cy - 64.0f - lift, cx + 64.0f, cy + 64.0f - lift};
}

void GoalsPanel::DrawIcon(kel::Texture* texture, const kel::Rect& quad)
{
    static const float kUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    kel::GUI::QueueScreenQuad(texture, quad.left, quad.top, quad.right, quad.bottom, kUV, 0xFFFFFFFFu,
                              kel::GUI::QUAD_NO_DEPTH);
}

void GoalsPanel::DrawCompletion(int slot, const kel::Rect& rect)
{
    GoalRecord& r = records[slot];
    // The flag is set whether or not the sound could start, so a slot tries once until Reset.
    if (!r.finishPlayed) {
        PlayOnce(finishSound);
        r.finishPlayed = 1;
    }
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    if (!renderer)
        return;
    // Sends out the quads queued so far before the projection and culling change, which also puts
    // the models over them.
    renderer->geometryQueue().flush();
    renderer->begin2D(static_cast<int>(device.width), static_cast<int>(device.height), -1024.0f, 1024.0f);
    renderer->setRenderState(kel::RS_CULL_CW, 0);
    const float dt = device.getFrameTime();
    for (kel::MOModel* m : {r.effect, r.check}) {
        if (!m)
            continue;
        // Elements 12 to 14 are the translation, in screen pixels under this 2D projection. The
        // centre is the slot's, not the shifted icon square's.
        m->transform.m[12] = (rect.left + rect.right) / 2.0f;
        m->transform.m[13] = (rect.top + rect.bottom) / 2.0f;
        m->transform.m[14] = -128.0f;
        // The animation advances only here, so it runs only while the finished goal is being
        // drawn.
        m->Update(dt);
        m->Draw();
    }
    renderer->setRenderState(kel::RS_CULL_CW, 1);
    renderer->end2D();
    renderer->geometryQueue().flush();
}

void GoalsPanel::DrawCountText(kel::GUI::Font* font, const kel::Rect& rect, const char16_t* text)
{
    font->outlineWidth = 1.0f;
    font->outlineColour = 0xFF000000u;
    // The text goes in as an argument, so a percent sign from a localized suffix is not taken as a
    // format.
    const float width = font->GetTextWidth(u"%s", text);
    const float line = font->GetLineHeight();
    font->DrawText(rect.left + (rect.right - rect.left - width) / 2.0f, rect.top + (rect.bottom - rect.top - line) / 2.0f,
                   text);
}

} // namespace vdr
