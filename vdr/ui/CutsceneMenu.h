// The dialogue presenter: a speaker's text in an animated popup with portrait, next arrow, skip question, letterbox and fade.
#pragma once

#include "gui/MenuHandler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kel {
class Texture;
namespace GUI {
class Label;
class MenuManager;
class Window;
}
}

namespace vdr {

class GameController;
class UINotifications;

enum PresenterMode : int32_t { PRESENTER_NONE = 0, PRESENTER_CUTSCENE = 1, PRESENTER_HELP = 2 };

enum PresenterState : int32_t {
    PRESENTER_IDLE = 0,
    PRESENTER_OPENING = 1,
    PRESENTER_CLOSING = 2,
    PRESENTER_CLOSED = 3,
    PRESENTER_OPENED = 4,
    PRESENTER_CLOSE_REQUESTED = 5,
    PRESENTER_OPEN_REQUESTED = 6,
    PRESENTER_SPEAKER_REQUESTED = 7,
    PRESENTER_PORTRAIT_LEAVING = 8,
    PRESENTER_PORTRAIT_SWAP = 9,
    PRESENTER_PORTRAIT_ENTERING = 10,
    PRESENTER_PORTRAIT_ENTERED = 11,
};

enum LetterboxState : int32_t { LETTERBOX_NONE = 0, LETTERBOX_SHOWN = 1, LETTERBOX_IN = 2, LETTERBOX_OUT = 3 };

// Speaker ids of dialogue lines.
enum CutsceneSpeaker : int32_t {
    SPEAKER_NONE = 0,
    SPEAKER_GRANDDAD = 1,
    SPEAKER_GRANDMA = 2,
    SPEAKER_ELDER = 4,
    SPEAKER_CONFECTIONER = 5,
    SPEAKER_MAYOR = 6,
    SPEAKER_CHEF = 7,
    SPEAKER_TRADER = 8,
    SPEAKER_ALIEN = 9,
    SPEAKER_ROBOT = 10,
    SPEAKER_PLAYER = 11,
    SPEAKER_PLAYER_GIRL = 12,
};

// The portrait id of the player (speaker 11): the adult looks only after the first level.
int32_t PlayerPortraitId(uint32_t avatar, bool adultLook, int32_t levelIndex);

class CutsceneMenu : public kel::GUI::MenuHandler {
public:
    static constexpr int kSamples = 39;
    // A later page holds at most this many characters.
    static constexpr int kPageLimit = 140;

    // Owner: the scene's controller, may be null. Makes a screen-sized menu manager with the game's skin.
    explicit CutsceneMenu(GameController* owner);
    ~CutsceneMenu() override;

    // Loads "store/gui/game_cutscene.ui" and "store/gui/confirmation.ui" with the presenter as handler.
    void load() override;
    // Bars, the presenter's GUI (which runs onUpdate) and the fade, once a frame.
    void onDraw() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    // True when the presenter's GUI took the event.
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;

    // Opens the popup in help mode, or closes it; either removes the letterbox.
    void Activate(bool open);
    // A help text (a "$key" or plain text) spoken by the robot; showNext offers the next button.
    void ShowText(const char16_t* text, bool showNext);
    // A line of a speaker; while the popup opens it waits for the opening's end.
    void SetText(int32_t speaker, const char16_t* text);
    // Cutscene mode, and the popup asked to open or to close.
    void Finish(bool open);
    void BeginCutsceneMode();
    // The popup's close button is hidden while hide is set.
    void HideCloseButton(bool hide);
    void ShowSkipConfirmation(bool show);
    // Each answers true once after the player finished the text / confirmed skipping.
    bool TakeClosed();
    bool TakeSkipped();

    // The presenter's windows ("cutscene", "confirmation").
    kel::GUI::MenuManager* presenterMenu() const { return presenterMenus.get(); }

    int32_t mode = PRESENTER_NONE;
    int32_t state = PRESENTER_IDLE;
    float fadeLevel = 0.0f;
    std::u16string storedText;
    float visibleChars = 0.0f;
    int32_t pageLength = 0;
    int32_t currentSpeaker = SPEAKER_NONE;
    int32_t pendingSpeaker = SPEAKER_NONE;
    bool animating = false;
    bool animatePortrait = false;
    bool animateWindow = false;
    int32_t direction = 0;
    float frameRate = 30.0f;
    float frameTime = 1.0f / 30.0f;
    float length = 1.3f;
    float time = 0.0f;
    int32_t frames[2] = {0, 0};
    float portraitCurve[kSamples];
    float sizeCurve[kSamples];
    float opacityCurve[kSamples];
    int32_t letterboxState = LETTERBOX_NONE;
    float letterboxAmount = 0.0f;
    bool confirmationShown = false;
    bool popupVisible = false;
    // How far (a fraction of the screen's height) the popup stands above its usual place; an owner lifts it off
    // the controls its text asks the player to use.
    float popupLift = 0.0f;
    std::u16string pageText;
    int32_t totalLength = 0;
    int32_t nextPageOffset = 0;
    bool textPending = false;
    bool nextShown = false;

protected:
    GameController* presenterOwner;
    std::unique_ptr<kel::GUI::MenuManager> presenterMenus;
    std::unique_ptr<UINotifications> presenterNotes;

    kel::GUI::Window* popup() const;
    kel::GUI::Window* confirmation() const;
    kel::GUI::Control* cutsceneControl(const char* name) const;
    kel::GUI::Label* textLabel() const;
    // The popup grows or shrinks (opening or closing), so its controls move under the pointer.
    bool popupMoving() const;

private:
    void SetSpeaker(int32_t speaker);
    void RequestSpeaker(int32_t speaker);
    void SetSpeakerName(int32_t speaker);
    void ShowTextLabel(bool show);
    void ShowPopupAndPortrait(bool show);
    void NextPage();
    void SetNextArrowVisible(bool on);
    void DrawBars(float barHeight, uint32_t alpha, bool blend);

    bool closed_ = false;
    bool skipped_ = false;
};

} // namespace vdr
