// The cutscenes' dialogue tables and the line machine with its skip check and ending.
#include "story/CutsceneDialogue.h"

#include "play/GameController.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Visible in this source file only, through the unnamed namespace. Inside it a local or template
// parameter with the same letter would hide the constant.
constexpr int32_t P = SPEAKER_PLAYER;
constexpr int32_t G = SPEAKER_GRANDDAD;
constexpr int32_t M = SPEAKER_GRANDMA;
constexpr int32_t R = SPEAKER_ROBOT;
constexpr int32_t T = SPEAKER_TRADER;
constexpr int32_t Y = SPEAKER_MAYOR;
constexpr int32_t C = SPEAKER_CHEF;
constexpr int32_t E = SPEAKER_ELDER;
constexpr int32_t F = SPEAKER_CONFECTIONER;
constexpr int32_t A = SPEAKER_ALIEN;

// The order in the array is the order of speech, since step() walks it by index. The count comes
// from the array itself, so a row added or removed here needs no change elsewhere. The tables live
// as long as the program, which lets a CutsceneScript hold a bare pointer to them.
const DialogueLine kScene1[] = {{P, u"$cut_scene_1_text_1"}, {G, u"$cut_scene_1_text_2"}, {M, u"$cut_scene_1_text_3"},
                                {P, u"$cut_scene_1_text_4"}, {M, u"$cut_scene_1_text_5"}, {M, u"$cut_scene_1_text_6"},
                                {R, u"$cut_scene_1_text_7"}, {P, u"$cut_scene_1_text_8"}};
const DialogueLine kScene2[] = {{P, u"$cut_scene_2_text_1"}, {G, u"$cut_scene_2_text_2"}, {P, u"$cut_scene_2_text_3"},
                                {G, u"$cut_scene_2_text_4"}, {M, u"$cut_scene_2_text_5"}, {P, u"$cut_scene_2_text_6"}};
const DialogueLine kScene2a[] = {{P, u"$cut_scene_2a_text_1"}, {G, u"$cut_scene_2a_text_2"}};
const DialogueLine kScene3[] = {{T, u"$cut_scene_3_text_1"}, {G, u"$cut_scene_3_text_2"}, {T, u"$cut_scene_3_text_3"},
                                {G, u"$cut_scene_3_text_4"}, {T, u"$cut_scene_3_text_5"}, {P, u"$cut_scene_3_text_6"},
                                {T, u"$cut_scene_3_text_7"}};
const DialogueLine kScene4[] = {{P, u"$cut_scene_4_text_1"}, {T, u"$cut_scene_4_text_2"}};
const DialogueLine kScene4a[] = {{P, u"$cut_scene_4_5_text_1"}, {M, u"$cut_scene_4_5_text_2"},
                                 {P, u"$cut_scene_4_5_text_3"}, {G, u"$cut_scene_4_5_text_4"},
                                 {M, u"$cut_scene_4_5_text_5"}};
const DialogueLine kScene5[] = {{Y, u"$cut_scene_5_text_1"}, {P, u"$cut_scene_5_text_2"}, {Y, u"$cut_scene_5_text_3"}};
const DialogueLine kScene6[] = {{C, u"$cut_scene_6_text_1"}, {P, u"$cut_scene_6_text_2"}};
const DialogueLine kScene7[] = {{Y, u"$cut_scene_7_text_1"}, {C, u"$cut_scene_7_text_2"}};
const DialogueLine kScene8[] = {{E, u"$cut_scene_8_text_1"}, {P, u"$cut_scene_8_text_2"}, {E, u"$cut_scene_8_text_3"},
                                {P, u"$cut_scene_8_text_4"}};
const DialogueLine kScene9[] = {{P, u"$cut_scene_9_text_1"}, {F, u"$cut_scene_9_text_2"}, {P, u"$cut_scene_9_text_3"},
                                {F, u"$cut_scene_9_text_4"}};
const DialogueLine kScene11[] = {{P, u"$cut_scene_11_text_1"}, {M, u"$cut_scene_11_text_2"},
                                 {G, u"$cut_scene_11_text_3"}, {P, u"$cut_scene_11_text_4"},
                                 {M, u"$cut_scene_11_text_5"}, {G, u"$cut_scene_11_text_6"},
                                 {P, u"$cut_scene_11_text_7"}, {G, u"$cut_scene_11_text_8"},
                                 {M, u"$cut_scene_11_text_9"}};
const DialogueLine kScene12[] = {{G, u"$cut_scene_12_text_1"}, {P, u"$cut_scene_12_text_2"},
                                 {A, u"$cut_scene_12_text_3"}, {G, u"$cut_scene_12_text_4"},
                                 {P, u"$cut_scene_12_text_5"}, {A, u"$cut_scene_12_text_6"},
                                 {P, u"$cut_scene_12_text_7"}};
const DialogueLine kScene13[] = {{A, u"$cut_scene_13_text_1"},  {P, u"$cut_scene_13_text_2"},
                                 {G, u"$cut_scene_13_text_3"},  {A, u"$cut_scene_13_text_4"},
                                 {P, u"$cut_scene_13_text_5"},  {A, u"$cut_scene_13_text_6"},
                                 {P, u"$cut_scene_13_text_7"},  {G, u"$cut_scene_13_text_8"},
                                 {A, u"$cut_scene_13_text_9"},  {P, u"$cut_scene_13_text_10"},
                                 {A, u"$cut_scene_13_text_11"}, {P, u"$cut_scene_13_text_12"}};
const DialogueLine kScene14[] = {{P, u"$cut_scene_14_text_1"}};
const DialogueLine kScene15[] = {{Y, u"$cut_scene_15_text_1"}, {A, u"$cut_scene_15_text_2"},
                                 {Y, u"$cut_scene_15_text_3"}, {G, u"$cut_scene_15_text_4"},
                                 {T, u"$cut_scene_15_text_5"}, {Y, u"$cut_scene_15_text_6"},
                                 {T, u"$cut_scene_15_text_7"}, {Y, u"$cut_scene_15_text_8"},
                                 {Y, u"$cut_scene_15_text_9"}};
const DialogueLine kIntro[] = {{P, u"$cutscene_intro_text_1"}, {P, u"$cutscene_intro_text_2"}};

// The parameter is a reference to an array, so N is deduced from the table; a plain pointer would
// lose the length and does not match. For kScene4 the result carries a count of 2.
template <size_t N>
CutsceneScript Script(const DialogueLine (&lines)[N])
{
    return {lines, N};
}

} // namespace

// Ids do not follow the scene numbers by a fixed offset, because the two in-between scenes take
// ids of their own: 8 is scene 1 but 11 is scene 3 and 14 is scene 5. The result is just a pointer
// and a count, cheap enough to ask for on every step.
CutsceneScript CutsceneLines(int32_t sceneId)
{
    switch (sceneId) {
    case 8: return Script(kScene1);
    case 9: return Script(kScene2);
    case 10: return Script(kScene2a);
    case 11: return Script(kScene3);
    case 12: return Script(kScene4);
    case 13: return Script(kScene4a);
    case 14: return Script(kScene5);
    case 15: return Script(kScene6);
    case 16: return Script(kScene7);
    case 17: return Script(kScene8);
    case 18: return Script(kScene9);
    case 20: return Script(kScene11);
    case 21: return Script(kScene12);
    case 22: return Script(kScene13);
    case 23: return Script(kScene14);
    case 24: return Script(kScene15);
    case 26: return Script(kIntro);
    // Ids 19, 25 and 27 also land here. The zero count keeps step() from reading the null pointer
    // and sends it straight to the ending.
    default: return {nullptr, 0};
    }
}

// stageIndex runs 0 set-up, 1 waiting for lines to close, 2 waiting for the letterbox to go.
// lineIndex is the next line to speak, not the one on screen. Neither is ever reset here, so a
// second cutscene needs a fresh object or both fields at 0.
void CutsceneDialogue::step(int32_t sceneId, BriefMenu& menu, GameController& scene)
{
    // Tested before the stages so that a skip works in each of them. The return keeps the same
    // frame from also speaking another line.
    if (menu.TakeSkipped()) {
        scene.setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        return;
    }
    // Looked up again on each call, so sceneId must stay the same for the whole cutscene;
    // otherwise lineIndex would carry on in the middle of another table.
    const CutsceneScript script = CutsceneLines(sceneId);
    switch (stageIndex) {
    case 0:
        // Set-up: the bars slide in and the first line is spoken at once.
        menu.SetBriefMode(true);
        if (script.count > 0) {
            menu.SetText(script.lines[0].speaker, script.lines[0].key);
            menu.Finish(true);
            lineIndex = 1;
            stageIndex = 1;
        } else {
            menu.SetBriefMode(false);
            // Stage 1 is passed over: no line was given to the menu, so there is no close to wait
            // for.
            stageIndex = 2;
        }
        break;
    case 1:
        // Polled once per step, so at most one line is started in a frame and nothing changes
        // while the current one is open.
        if (!menu.TakeClosed())
            break;
        // With the two lines of kScene4, the first close speaks index 1 and moves lineIndex to 2.
        // The second finds 2 < 2 false and closes the scene.
        if (lineIndex < script.count) {
            menu.SetText(script.lines[lineIndex].speaker, script.lines[lineIndex].key);
            ++lineIndex;
        } else {
            menu.Finish(false);
            menu.SetBriefMode(false);
            // Leaving stage 1 makes the closing calls above run once. The letterbox test after the
            // switch counts only from this stage on, so a letterbox state of none during set-up or
            // between lines cannot end the cutscene early.
            stageIndex = 2;
        }
        break;
    default:
        break;
    }
    // The ending: once the bars are gone (and the screen black).
    if (stageIndex == 2 && menu.letterboxState == LETTERBOX_NONE)
        scene.setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
}

} // namespace vdr
