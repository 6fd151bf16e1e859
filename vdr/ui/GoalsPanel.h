// The game's goals panel control ("VDRGoals" in layouts): the goal slots of the level HUD.
#pragma once

#include "core/Utils.h"
#include "gui/ControlParts.h"
#include "gui/Panel.h"

#include <cstdint>
#include <string>

namespace kel {
class MOModel;
class Sound;
class Texture;
namespace GUI {
class Font;
}
} // namespace kel

namespace vdr {

// Below 1000 the count itself; from 1000 the whole thousands with "num_short_thousand"; from 1000000 the
// whole millions with "num_short_million".
WString FormatShortNumber(int32_t count);

class GoalsPanel : public kel::GUI::Panel, public kel::GUI::ParentControl {
public:
    static constexpr int kRecords = 5;
    static constexpr int kCurvePoints = 51;

    // The animation state of one slot.
    struct GoalRecord {
        kel::MOModel* effect = nullptr;
        kel::MOModel* check = nullptr;
        uint8_t finishPlayed = 0;
        int32_t lastCount = 0;
        uint8_t bouncing = 0;
        float bounceTime = 0.0f;
        // The icon's quad as last drawn, in screen pixels.
        kel::Rect iconQuad{};
        // The slot's icon name and count text as last drawn, made again only when the goal or its count changes.
        uint32_t iconUid = UINT32_MAX;
        std::string iconName;
        int32_t textCurrent = -1, textTarget = -1;
        WString countText;
    };

    GoalsPanel(const char* name, kel::GUI::ParentControl* parent);
    ~GoalsPanel() override;

    // The creator registered under "VDRGoals".
    static kel::GUI::Control* Create(const char* name, kel::GUI::ParentControl* parent);

    void Draw() override;
    void LoadProperty(const char*, const char*) override {}
    void SetSkin(kel::GUI::SkinContainer* skins, const char* skinName) override;
    // The panel has no skin element of its own (its parts carry the looks and follow its state when drawn), so a
    // change of state must not hide it as it hides an unskinned control.
    void SetState(int32_t value) override { kel::GUI::Control::SetState(value); }
    // Every slot back to idle with no count shown: the next frame bounces any goal above zero once.
    void Reset();
    // A goal's icon is a 128-pixel square centred in its icon rectangle and raised by its bounce; where the
    // rectangle stands at the screen's right or bottom edge, the square is moved in so that all of it shows.
    kel::Rect IconQuad(const kel::Rect& rect, int frame) const;

    void GetRect(kel::Rect& out) override { GetAbsoluteRect(out); }
    const kel::Matrix4f* GetWorldMatrix() override { return Control::GetWorldMatrix(); }
    const kel::Matrix4f* GetViewMatrix() override { return Control::GetViewMatrix(); }
    const kel::Matrix4f* GetProjectionMatrix() override { return Control::GetProjectionMatrix(); }

    kel::GUI::ControlPart parts[3];
    kel::Sound* getSound = nullptr;
    kel::Sound* finishSound = nullptr;
    GoalRecord records[kRecords];
    float curve[kCurvePoints] = {};
    // Goals past the fifth have no record: they are logged once and not drawn.
    bool overflowLogged = false;

private:
    void DrawIcon(kel::Texture* texture, const kel::Rect& quad);
    void DrawCompletion(int slot, const kel::Rect& rect);
    void DrawCountText(kel::GUI::Font* font, const kel::Rect& rect, const char16_t* text);
};

} // namespace vdr
