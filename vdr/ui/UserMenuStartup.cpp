// The screen manager's start-up and loading window: the logo list and screen, the loading window's preparation,
// its per-frame fades, the loading pictures and the progress reports that render nested frames.
#include "ui/UserMenuManager.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "d3d9/pacing.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/ResourceData.h"
#include "win32/timing.h"

#include <algorithm>
#include <cstdlib>

namespace vdr {

namespace {

constexpr float kFadeMs = 1100.0f;
constexpr uint32_t kLogoFormat = 0x102; // position and one texture coordinate pair
constexpr uint32_t kTriangleList = 2;
const char* const kLoadings = "store/textures/ui/loadings/";
const char* const kDescriptions[3] = {"cutscene1_description", "cutscene3_description", "cutscene9_description"};

// Leading blanks skipped, read as far as a decimal number goes; 0 when there is none.
float Number(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

// The field from `from` up to the delimiter; with no delimiter the field and every later one are empty.
bool NextField(const std::string& line, size_t& from, char delimiter, std::string& field)
{
    size_t end = line.find(delimiter, from);
    if (end == std::string::npos) {
        field.clear();
        from = std::string::npos;
        return false;
    }
    field = line.substr(from, end - from);
    from = end + 1;
    return true;
}

// Selector 8..27 to picture number, column A (numbered cutscenes) and B (hubs).
const int32_t kPictureA[20] = {0, 15, 17, 19, 0, 12, 35, 20, 49, 65, 50, 0, 79, 80, 87, 88, 89, 1, 7, 89};
const int32_t kPictureB[20] = {0, 15, 17, 19, 1, 12, 35, 20, 49, 65, 50, 1, 79, 80, 87, 88, 89, 1, 7, 89};

struct LogoVertex {
    float x, y, z;
    float u, v;
};

} // namespace

std::vector<LogoRecord> ParseLogoList(const std::string& text)
{
    std::vector<LogoRecord> list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        size_t at = 0;
        std::string key, show, fade, path;
        if (!NextField(line, at, '=', key))
            key = line;
        if (!key.empty() && key[0] == '#')
            continue;
        if (at != std::string::npos && NextField(line, at, ';', show) && NextField(line, at, ';', fade)) {
            path = line.substr(at);
            size_t cr = path.find('\r');
            if (cr != std::string::npos)
                path.erase(cr);
        }
        LogoRecord record;
        record.path = path;
        record.showSeconds = Number(show);
        record.fadeSeconds = Number(fade);
        list.push_back(record);
    }
    LogoRecord maker;
    maker.path = "store/textures/ui/uilogo/logo_orvent.png";
    // Under a second in all, as each of ours in logo.ini: a player waits through it at every start.
    maker.showSeconds = 0.55f;
    maker.fadeSeconds = 0.35f;
    list.push_back(maker);
    return list;
}

std::string UserMenuManager::ReadLogoFile()
{
    kel::ResourceData* data = kel::ContentManager::instance().FindResource("store/logo.ini");
    std::string text;
    if (data && data->data())
        text.assign(data->data(), static_cast<size_t>(data->GetSize()));
    delete data;
    return text;
}

int32_t LoadingPictureNumber(int32_t kind, int32_t selector, int32_t currentLevel)
{
    const bool known = selector >= 8 && selector <= 27;
    if (kind == 29)
        return known ? kPictureA[selector - 8] : 0;
    if (kind >= 4 && kind <= 7)
        return known ? kPictureB[selector - 8] : 1;
    if (kind == 30)
        return 1;
    return currentLevel;
}

kel::GUI::Control* UserMenuManager::loadingControl(const char* name) const
{
    kel::GUI::Window* window = menuManager->getWindow("loading_window");
    return window ? window->getControl(name) : nullptr;
}

void UserMenuManager::setLoadingOpacity(const char* name, float opacity)
{
    // Fades run past their ends (1 - t and 0.5 - t go below 0): the opacity stays within 0..1.
    if (kel::GUI::Control* control = loadingControl(name))
        control->set_opacity(std::min(std::max(opacity, 0.0f), 1.0f));
}

void UserMenuManager::setLoadingPicture(int32_t number)
{
    std::string picture = "loading_picture";
    int32_t description = -1;
    switch (number) {
    case 0:
    case 12: picture = "loading_level_1", description = 0; break;
    case 7: {
        static const char* const kAvatars[ProfileManager::kAvatars] = {
            "loading_level_0_male_farmer",   "loading_level_0_male_hawaii",   "loading_level_0_male_cowboy",
            "loading_level_0_female_farmer", "loading_level_0_female_hawaii", "loading_level_0_female_cowboy"};
        uint32_t avatar = ProfileManager::instance().avatar;
        if (avatar >= ProfileManager::kAvatars)
            return;
        picture = kAvatars[avatar];
        break;
    }
    case 15: picture = "loading_level_2"; break;
    case 17: picture = "loading_level_2_5"; break;
    case 19: picture = "loading_level_3", description = 1; break;
    case 20: picture = "loading_level_6"; break;
    case 35: picture = "loading_level_5"; break;
    case 49: picture = "loading_level_7", description = 2; break;
    case 50: picture = "loading_level_9"; break;
    case 65: picture = "loading_level_8"; break;
    case 79:
    case 87: picture = "loading_level_12"; break;
    case 80: picture = "loading_level_13"; break;
    case 88: picture = "loading_level_14"; break;
    case 89: picture = "loading_level_15"; break;
    default: break;
    }
    if (auto* background = dynamic_cast<kel::GUI::Image*>(loadingControl("background")))
        background->SetImage((kLoadings + picture).c_str());
    if (description < 0)
        return;
    static const char16_t* const kTexts[3] = {u"$cut_scene_1_text_loading", u"$cut_scene_3_text_loading",
                                              u"$cut_scene_9_text_loading"};
    if (auto* label = dynamic_cast<kel::GUI::Label*>(loadingControl(kDescriptions[description]))) {
        label->SetText(kTexts[description]);
        label->Show();
        label->set_opacity(1.0f);
    }
}

void UserMenuManager::prepareSceneLoadingWindow()
{
    menuManager->switchMenu("loading_window");
    setLoadingOpacity("background", 1.0f);
    if (kel::GUI::Control* bar = loadingControl("progressBar")) {
        bar->Show();
        bar->set_opacity(1.0f);
    }
    for (const char* name : kDescriptions) {
        if (kel::GUI::Control* label = loadingControl(name))
            label->Hide();
    }
    setLoadingPicture(LoadingPictureNumber(sceneKind, cutsceneSelector, ProfileManager::instance().currentLevel));
}

void UserMenuManager::prepareShownLoadingWindow()
{
    menuManager->switchMenu("loading_window");
    setLoadingOpacity("background", 1.0f);
    if (kel::GUI::Control* bar = loadingControl("progressBar")) {
        bar->Show();
        bar->set_opacity(1.0f);
    }
    loadingStartTick = kel::Timer::instance().elapsedMs();
}

void UserMenuManager::prepareStartupLoadingWindow()
{
    menuManager->switchMenu("loading_window");
    if (auto* background = dynamic_cast<kel::GUI::Image*>(loadingControl("background"))) {
        background->SetImage("store/textures/ui/loadings/loading_picture");
        background->set_opacity(0.0f);
    }
    if (kel::GUI::Control* bar = loadingControl("progressBar")) {
        bar->Show();
        bar->set_opacity(0.0f);
    }
    loadingStartTick = kel::Timer::instance().elapsedMs();
}

void UserMenuManager::UpdateLoadingWindow()
{
    const uint32_t now = kel::Timer::instance().elapsedMs();
    // The difference is taken in whole milliseconds first: the two ticks as floats lose the fade's
    // resolution once the timer has run a few hours (and the tick count may wrap).
    const float t = static_cast<float>(static_cast<uint32_t>(now - loadingStartTick)) / kFadeMs;
    switch (screenState) {
    case SCREEN_STARTUP_FADE_IN:
        // Without the benchmark the logos left little to load: the window is not worth its two fades.
        startupWindowShown = BenchmarkDue();
        setLoadingOpacity("background", startupWindowShown ? t : 0.0f);
        setLoadingOpacity("progressBar", startupWindowShown ? t : 0.0f);
        if (t >= 0.99f || !startupWindowShown) {
            screenState = SCREEN_LOADING;
            LoadMenuResources();
        }
        break;
    case SCREEN_LOADED_WAIT:
    case SCREEN_LOADED:
        inputSeen = false;
        setLoadingOpacity("background", 1.0f);
        if (auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(loadingControl("progressBar")))
            bar->SetProgress(1.0f);
        if (screenState == SCREEN_LOADED) {
            loadingStartTick = now;
            if (kel::GUI::Control* hint = loadingControl("label-presskey"))
                hint->Hide();
            screenState = SCREEN_LOADING_FADE;
        } else {
            if (kel::GUI::Control* hint = loadingControl("label-presskey"))
                hint->Show();
            screenState = SCREEN_WAITING_FOR_INPUT;
        }
        break;
    case SCREEN_WAITING_FOR_INPUT:
        if (inputSeen) {
            loadingStartTick = now;
            screenState = SCREEN_LOADING_FADE;
        }
        break;
    case SCREEN_LOADING_FADE:
        setLoadingOpacity("background", 1.0f - t);
        setLoadingOpacity("progressBar", 1.0f - t);
        if (kel::GUI::Control* hint = loadingControl("label-presskey"))
            hint->Hide();
        for (const char* name : kDescriptions)
            setLoadingOpacity(name, 0.5f - t);
        if (t >= 0.99f)
            screenState = SCREEN_SCENE;
        break;
    case SCREEN_LOADING_TO_MENU:
        setLoadingOpacity("background", 1.0f - t);
        if (kel::GUI::Control* bar = loadingControl("progressBar"))
            bar->Hide();
        if (t >= 0.99f)
            RequestScreen(REQUEST_MAIN_MENU);
        break;
    default:
        break;
    }
}

void UserMenuManager::UpdateLoadingProgress(int32_t percent)
{
    if (auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(loadingControl("progressBar")))
        bar->SetPercent(static_cast<uint8_t>(percent));
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // Presents are paced to the display: a report sooner than a refresh after the last drawn one would hold
    // the load for a frame no one could see. Reports with a request to carry out are drawn all the same.
    const uint32_t now = kel::Timer::instance().elapsedMs();
    // Nor is a frame drawn for progress no window shows: on a software rasterizer each costs tens of
    // milliseconds, a second in all between the last logo and the main menu.
    const bool tooSoon = d3d9::FramePacing() && now - lastProgressFrameMs < 16;
    if (device.renderer && pendingRequest == kNoRequest && (loadingUnseen || tooSoon)) {
        device.processMessages();
        return;
    }
    lastProgressFrameMs = now;
    if (kel::Renderer* renderer = device.renderer) {
        // A whole frame inside the caller's: its listeners run again and carry out a pending request.
        renderer->drawFrame();
        device.processMessages();
    } else if (pendingRequest != kNoRequest) {
        // Headless there is no frame to render: its request step runs as the nested frame's would.
        OnFrame();
    }
}

void UserMenuManager::DrawLogos()
{
    // The time of the frame goes to the menus' loading while there is some; the rest is slept.
    if (loadAheadMs == 0 || LoadAhead(loadAheadMs))
        Sleep(5);
    kel::DeviceManager& device = kel::DeviceManager::instance();
    if (backgroundGrey < 255) {
        if (device.renderer) {
            const uint32_t g = static_cast<uint32_t>(backgroundGrey);
            device.renderer->setClearColor(0xff000000u | (g << 16) | (g << 8) | g);
        }
        backgroundGrey = std::min(backgroundGrey + 10, 255);
        return;
    }
    const float dt = std::min(std::max(device.getFrameTime(), 0.0f), 1.0f / 30.0f);
    int32_t alpha = 255;
    if (logoIndex < logos.size()) {
        LogoRecord& logo = logos[logoIndex];
        if (logo.elapsed > logo.fadeSeconds) {
            logo.showSeconds -= dt;
            if (logo.showSeconds < 0.0f) {
                alpha = 0;
                ++logoIndex;
            }
        } else {
            logo.elapsed += dt;
            const float a = logo.fadeSeconds > 0.0f ? 255.0f * logo.elapsed / logo.fadeSeconds : 255.0f;
            alpha = std::min(std::max(static_cast<int32_t>(a), 0), 255);
        }
    }
    if (logoIndex >= logos.size()) {
        screenState = SCREEN_LOADING;
        OnLogosFinished();
        return;
    }
    kel::ContentManager& content = kel::ContentManager::instance();
    if (logoIndex > 0)
        DrawLogoImage(content.LoadTexture2D(logos[logoIndex - 1].path, true), 255 - alpha);
    DrawLogoImage(content.LoadTexture2D(logos[logoIndex].path, true), alpha);
}

void UserMenuManager::DrawLogoImage(kel::Texture* texture, int32_t alpha)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    if (!renderer || !texture)
        return;
    const int32_t w = static_cast<int32_t>(texture->width), h = static_cast<int32_t>(texture->height);
    const float left = static_cast<float>(-((w - static_cast<int32_t>(device.width)) / 2));
    const float top = static_cast<float>(-((h - static_cast<int32_t>(device.height)) / 2));
    const float right = left + static_cast<float>(w), bottom = top + static_cast<float>(h);
    const LogoVertex corners[4] = {
        {left, bottom, 0.0f, 0.0f, 1.0f}, {left, top, 0.0f, 0.0f, 0.0f},
        {right, top, 0.0f, 1.0f, 0.0f},   {right, bottom, 0.0f, 1.0f, 1.0f}};
    const LogoVertex vertices[6] = {corners[3], corners[0], corners[2], corners[2], corners[0], corners[1]};
    kel::GeometryQueue& queue = renderer->geometryQueue();
    renderer->begin2D(static_cast<int>(device.width), static_cast<int>(device.height), -1.0f, 1.0f);
    if (kel::DirectXGeometryChunk* chunk = queue.createChunk()) {
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kLogoFormat, sizeof(LogoVertex), 6, true);
        kel::MOMaterial& m = chunk->embeddedMaterial;
        m.state[kel::MS_ALPHA_BLEND] = 1;
        m.state[kel::MS_DEPTH_TEST] = 0;
        m.state[kel::MS_DEPTH_WRITE] = 0;
        m.state[kel::MS_LIGHTING] = 0;
        m.state[kel::MS_TEXTURING] = 1;
        m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
        m.state[kel::MS_TEXTURE_STAGE0] = 1;
        m.state[kel::MS_MATERIAL_COLOUR] = (static_cast<uint32_t>(alpha & 0xff) << 24) | 0x00ffffffu;
        m.SetDiffuseTexture(texture);
        chunk->draw(kTriangleList);
    }
    queue.flush();
    renderer->end2D();
}

void UserMenuManager::OnLogosFinished()
{
    kel::Log::instance().info("UserMenuManager::OnLogosFinished() Loading window\n");
    menuManager->SetSkinFile("store/gui/vdr.moss");
    menuManager->onApplicationInit();
    auto* screen = new LoadingScreen;
    screen->deleteWithWindow = true;
    menuManager->loadMenu("store/gui/loading.ui", screen);
    kel::GUI::Window* window = menuManager->getWindow("loading_window");
    if (!window || window->GetHandler() != screen)
        delete screen;
    RequestScreen(REQUEST_STARTUP_LOADING);
    UpdateLoadingProgress(0);
}

} // namespace vdr
