// The credits: the town under a flying camera, four walking figures and the rolling text over a dark overlay.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "gui/Font.h"
#include "gui/MenuManager.h"
#include "gui/Skin.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/HubLocations.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vdr {

namespace {

// The game's name and version head the credits.
const char16_t* const kCreditsHeader = u"Vendrilla (v%d.%d.%d)\n\n%ls";
// Fills the three %d of the header, which then reads "v1.0.2".
constexpr int32_t kVersion[3] = {1, 0, 2};
const char* const kCreditsKey = "str_credits";
// The credits text is far longer than a caption; the formatter keeps up to this many units.
constexpr size_t kCreditsMaxUnits = 32767;
constexpr float kScrollPixelsPerSecond = 60.0f;
constexpr float kFadePerSecond = 50.0f;
constexpr uint32_t kOutlineColour = 0xff282828u;

// One walking figure: its model, the prefix of its clip files and up to six clip names, with null
// filling the unused places.
struct CreditsFigure {
    const char* model;
    const char* prefix;
    const char* clips[6];
};

// The row number is also the actor slot in the hub that loadCredits fills.
const CreditsFigure kCreditsFigures[4] = {
    {"store/models/npc_elder.mob", "npc_elder", {"idle", "smoke", "talk_1", "talk_2", "talk_3", "walk"}},
    {"store/models/npc_trader.mob", "npc_trader", {"walk", "talk_1", "talk_2", "talk_3", "idle", nullptr}},
    {"store/models/npc_mayor.mob", "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk", nullptr}},
    {"store/models/npc_cook.mob", "npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk", nullptr}},
};

struct OverlayVertex {
    float x, y, z;
};
constexpr uint32_t kOverlayFormat = 0x002; // position only
constexpr uint32_t kTriangleList = 2;

// Gives null when the menu manager, its skins or the default font is missing; drawCreditsText then
// draws no text but keeps scrolling.
kel::GUI::Font* SkinFont()
{
    kel::GUI::MenuManager* menus = kel::DeviceManager::instance().globalMenuManager;
    kel::GUI::SkinContainer* skins = menus ? menus->skins() : nullptr;
    return skins ? skins->defaultFont : nullptr;
}

// Builds the whole roll as one string, header first and the localised credits after a blank line;
// drawCreditsText calls it anew on each draw.
std::u16string CreditsText()
{
    // A table without the credits rolls the header alone, not the lookup's "Not_Found:" stand-in.
    const kel::LocaleManager& locale = kel::LocaleManager::instance();
    const bool found = locale.GetString(kCreditsKey) != std::string("Not_Found:") + kCreditsKey;
    const std::u16string credits = found ? kel::LocaleText(locale, kCreditsKey) : std::u16string();
    return crt::FormatWideText(kCreditsMaxUnits, kCreditsHeader, kVersion[0], kVersion[1], kVersion[2],
                               credits.c_str());
}

// The dark overlay over the whole screen, queued in 2D with the opacity given.
void QueueOverlay(kel::Renderer& renderer, float w, float h, uint32_t alpha)
{
    const OverlayVertex vertices[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    // Two triangles sharing the diagonal from corner 0 to corner 2 cover the rectangle.
    static const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    kel::DirectXGeometryChunk* chunk = renderer.geometryQueue().createChunk();
    if (!chunk)
        return;
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kOverlayFormat, sizeof(OverlayVertex), 4, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 6, true);
    kel::MOMaterial& m = chunk->embeddedMaterial;
    // Opacity goes in the top byte over black, so 120 gives 0x78000000. The mask would wrap values
    // above 255, which is why the caller clamps first.
    m.state[kel::MS_MATERIAL_COLOUR] = (alpha & 0xffu) << 24;
    m.state[kel::MS_ALPHA_BLEND] = 1;
    // Depth is neither tested nor written, so the overlay covers the scene whatever its distance
    // and leaves the depth buffer alone.
    m.state[kel::MS_DEPTH_TEST] = 0;
    m.state[kel::MS_DEPTH_WRITE] = 0;
    m.state[kel::MS_LIGHTING] = 0;
    m.state[kel::MS_TEXTURING] = 0;
    m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
    m.state[kel::MS_TEXTURE_STAGE0] = 1;
    m.SetDiffuseTexture(nullptr);
    chunk->draw(kTriangleList);
}

} // namespace

// Prepares the flight model whose tags steer the camera, then puts the four figures and a path
// model for each into the hub's slots.
void SceneGameBrief::loadCredits()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::ContentManager& content = kel::ContentManager::instance();
    // The text starts a tenth of the screen height below the bottom edge: at 1080 pixels it begins
    // near 1188 and needs about 1.8 seconds to come into view.
    creditsScroll = static_cast<float>(device.height) * 1.1f;
    creditsModel = content.LoadModel("store/models/credits");
    if (creditsModel) {
        creditsModel->AddAnimation(content.LoadAnimation("store/models/animation/credits"));
        creditsModel->PlayAnimation("process");
        creditsModel->looping = 1;
    }
    // Without a hub there are no slots for the figures, but the camera flight above is already set
    // up.
    if (!hub)
        return;
    for (int32_t slot = 0; slot < 4; ++slot) {
        const CreditsFigure& figure = kCreditsFigures[slot];
        kel::MOModel* model = content.LoadModel(figure.model);
        if (model) {
            for (const char* clip : figure.clips)
                if (clip)
                    model->AddAnimation(content.LoadAnimation(std::string("store/models/animation/") + figure.prefix +
                                                              "_" + clip + ".mobsa"));
            // A shared figure may come back from a cutscene that shrank or reversed it.
            model->scale = {1.0f, 1.0f, 1.0f};
            model->reverse = false;
        }
        // Stored even when null, so a model that failed to load empties the slot instead of
        // leaving the previous actor there.
        hub->actors[slot] = model;
        // The path model is an instance held by the slot, unlike the shared actor, so the old one
        // is deleted before its pointer is replaced.
        delete hub->pathModels[slot];
        hub->pathModels[slot] = content.LoadModelInstance("store/models/credits");
        if (hub->pathModels[slot])
            hub->pathModels[slot]->AddAnimation(content.LoadAnimation("store/models/animation/credits.mobva"));
    }
}

void SceneGameBrief::updateCreditsCamera()
{
    if (!creditsModel)
        return;
    // The camera takes the flight's tags frame by frame, unblended.
    if (creditsModel->currentAnimation)
        creditsModel->currentAnimation->interpolate = false;
    // The flight advances before its tags are read, so the camera takes this frame's position and
    // not the last one's.
    creditsModel->Update(kel::DeviceManager::instance().getFrameTime());
    setCameraFromTags(creditsModel->GetTag("tag_credits_cam"), creditsModel->GetTag("tag_credits_cam_target"));
}

// Draws the overlay on the credits only, then the text at the current scroll, and moves the scroll
// for the next frame. The outro shares the rolling text but never reaches the fade or the exit
// here.
void SceneGameBrief::drawCreditsText()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    if (!renderer)
        return;
    const float w = static_cast<float>(device.width), h = static_cast<float>(device.height);
    const bool credits = sceneId == BRIEF_CREDITS;
    kel::GeometryQueue& queue = renderer->geometryQueue();
    if (credits) {
        renderer->begin2D(device.width, device.height, -1.0f, 1.0f);
        QueueOverlay(*renderer, w, h, static_cast<uint32_t>(kel::Clamp(creditsFade, 0.0f, 255.0f)));
        renderer->end2D();
    }
    // Flushed before the text is drawn, so the overlay lies under the letters and does not darken
    // them.
    queue.flush();
    renderer->begin2D(device.width, device.height, -1.0f, 1.0f);
    const std::u16string text = CreditsText();
    kel::GUI::Font* font = SkinFont();
    if (font) {
        font->textColour = 0xffffffffu;
        font->outlineColour = kOutlineColour;
        font->outlineWidth = 1.0f;
        // creditsScroll is the top of the text's box, so lowering it moves the text up and
        // negative values carry it off the screen.
        font->DrawTextBlock(0.0f, 0.0f, text.c_str(), 1, -1, 0, kel::Rect{0.0f, creditsScroll, w, h});
    }
    // The scene's frame step: the game clock, which stands while the loading window still covers the scene.
    const kel::Timer::SubClock& clock = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME];
    // A stopped game clock freezes both the scroll and the closing fade.
    const bool standing = !clock.running;
    // The delta is in milliseconds: a 16 ms frame moves the text 0.96 pixels.
    if (!standing)
        creditsScroll -= static_cast<float>(clock.delta) / 1000.0f * kScrollPixelsPerSecond;
    queue.flush();
    if (font) {
        // Measured from a box at the origin, so the height does not depend on how far the text has
        // scrolled.
        const kel::Rect box = font->MeasureText(kel::Rect{0.0f, 0.0f, w, h}, text.c_str(), 1, -1);
        creditsTextRect[0] = box.left;
        creditsTextRect[1] = box.top;
        creditsTextRect[2] = box.right;
        creditsTextRect[3] = box.bottom;
    }
    // True once the last line has passed the top edge: a text 3000 pixels high must scroll below
    // -3000. If no font was ever found the box stays zero, and the fade starts as soon as the
    // scroll goes negative.
    if (credits && !standing && creditsScroll < -(creditsTextRect[3] - creditsTextRect[1])) {
        // Capped at exactly 255, so the test below is met on the frame that reaches full black,
        // and the status becomes EXIT in place.
        creditsFade = std::min(255.0f, creditsFade + device.getFrameTime() * kFadePerSecond);
        if (creditsFade >= 255.0f)
            statusStack.back() = GAME_STATUS_EXIT;
    }
    renderer->end2D();
}

} // namespace vdr
