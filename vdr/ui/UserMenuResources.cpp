// The start-up loading of the menus: the sound bank, the clouds, the hardware benchmark, the preload lists, the
// planet scene and the start-menu screens, each screen joining here with what the manager asks of it.
#include "ui/UserMenuManager.h"

#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Renderer.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "story/ScenePlanet.h"
#include "ui/CutsceneMenu.h"
#include "ui/MainMenuScreen.h"
#include "ui/OptionsMenu.h"
#include "ui/PlanetMenuScreen.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/format.h"
#include "win32/timing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vdr {

namespace {

// The manager the GPU test's callback reports through, set at the start of each benchmark.
UserMenuManager* BenchmarkOwner = nullptr;
// When the GPU test began and how long it may take (tick counts): its callback moves the bar from 7 towards 10
// by the time spent, since the test stops by time.
ULONGLONG BenchmarkGpuStartMs = 0;
// Zero stands for an unknown length, as with a renderer that is not a DirectX9SceneManager.
// OnBenchmarkProgress then stays at 7 and skips the division by this value.
ULONGLONG BenchmarkGpuSpanMs = 0;

// Each row holds the name first and the path second, while LoadMenuResources hands them to
// LoadSound the other way round, path before name. Keep new rows in this order.
const char* const kMenuSounds[][2] = {
    {"menu_theme1", "store/music/music_planet"}, {"sfx_back", "store/sounds/sfx_back"},
    {"sfx_buy", "store/sounds/sfx_buy"},         {"sfx_cash", "store/sounds/sfx_cash"},
    {"sfx_chute", "store/sounds/sfx_chute"},     {"sfx_city", "store/sounds/sfx_city"},
    {"sfx_click", "store/sounds/sfx_click"},     {"sfx_farm", "store/sounds/sfx_farm"},
    {"sfx_ok", "store/sounds/sfx_ok"},           {"sfx_pages", "store/sounds/sfx_pages"},
    {"sfx_pause", "store/sounds/sfx_pause"},     {"sfx_pickup", "store/sounds/sfx_pickup"},
    {"sfx_quest", "store/sounds/sfx_quest"},     {"sfx_sattelite", "store/sounds/sfx_sattelite"},
    {"sfx_win", "store/sounds/sfx_win"},
};

// A preload list: names under store/models/ ("animation/..." are animations), "(N)" a progress report, a
// "*" before a name a model parsed once as an instance, "#" a texture under store/textures/.
const char* const kPreloadModels[] = {
    "map_clouds", "(10)", "hare", "squirrel", "stage_1", "stage_2", "stage_3", "ufo", "ufo_light", "tag_ufo", "planet",
    "map_mesh", "(15)", "map_ground", "map_wave", "satelite", "tag_satelite", "bird", "planet_birds_path",
    "planet_tree_1", "planet_tree_2", "planet_tree_3", "planet_tree_4", "grass_planet_1", "grass_planet_2",
    "grass_planet_3", "grass_planet_4", "(20)", "planet_npc", "planet_water", "planet_stones", "map_env_clouds", "logo",
    "logo_effects", "animation/map_clouds_start", "animation/map_clouds_finish", "animation/hare_eat",
    "animation/hare_idle", "animation/hare_jump", "animation/hare_turn", "animation/hare_walk", "animation/squirrel_eat",
    "animation/squirrel_idle", "animation/squirrel_jump", "animation/squirrel_turn", "animation/squirrel_walk",
    "animation/stage_1", "animation/stage_2", "animation/stage_3", "animation/ufo_idle", "animation/ufo_light_drop",
    "(22)", "animation/ufo_light_in", "animation/ufo_light_in_base", "animation/ufo_light_out",
    "animation/ufo_light_out_base", "animation/ufo_light_steal", "animation/tag_ufo_1", "animation/tag_ufo_2",
    "animation/tag_ufo_3", "animation/map_mesh", "animation/satelite", "animation/tag_satelite", "animation/bird_fly",
    "animation/planet_birds_path", "animation/planet_tree_1", "animation/planet_tree_2", "animation/planet_tree_3",
    "animation/planet_tree_4", "animation/grass_planet_1", "animation/grass_planet_2", "animation/grass_planet_3",
    "(25)", "animation/grass_planet_4", "animation/planet_npc", "animation/map_env_clouds", "animation/logo_wiggle",
    "animation/logo_start", "animation/logo_finish", "animation/logo_effects_wiggle", "animation/logo_effects_start",
    "animation/logo_effects_finish", "animation/complete_effect", "animation/complete_check",
    "animation/firework_type_4", "(25)", "animation/firework_type_3", "animation/firework_type_2",
    "animation/firework_type_1", "animation/rocket_spray", "animation/firework_9", "animation/firework_summer_8",
    "animation/firework_summer_6", "animation/firework_summer", "animation/firework_stars_8",
    "animation/firework_stars_6", "animation/firework_stars", "animation/firework_rocket_spray",
    "animation/firework_rocket", "animation/firework_plumage_8", "animation/firework_plumage_6",
    "animation/firework_plumage", "animation/firework_candy_8", "animation/firework_candy_6",
    "animation/firework_candy", "animation/firework_autumn_8", "animation/firework_autumn_6",
    "animation/firework_autumn", "animation/firework_8", "animation/firework_7", "animation/firework_6",
    "animation/firework_5", "animation/firework_4", "animation/firework_3", "animation/firework_2",
    "animation/firework_12", "animation/firework_11", "animation/firework_10", "animation/firework_1",
    "*mole_hit_effect.mob", "*bear_box.mob", "*building_buy", "*building_upgrade", "*box_item", "*storage_tag_1",
    "*storage_tag_2", "*storage_tag_3", "*storage_tag_4",
};

// Same notation as the list above. Its marks carry on from the 25 that list ends with and never go
// down, reaching 98, which LoadMenuResources reports again afterwards. A new mark must fit between
// its neighbours or the bar would jump back.
const char* const kPreloadEffects[] = {
    "firework_type_4.mob", "(25)", "firework_type_3.mob", "firework_type_2.mob", "firework_type_1.mob",
    "rocket_spray.mob", "firework_9.mob", "firework_summer_8.mob", "firework_summer_6.mob", "firework_summer.mob",
    "firework_stars_8.mob", "firework_stars_6.mob", "firework_stars.mob", "firework_rocket_spray.mob",
    "firework_rocket.mob", "firework_plumage_8.mob", "firework_plumage_6.mob", "(30)", "firework_plumage.mob",
    "firework_candy_8.mob", "firework_candy_6.mob", "firework_candy.mob", "firework_autumn_8.mob",
    "firework_autumn_6.mob", "firework_autumn.mob", "firework_8.mob", "firework_7.mob", "firework_6.mob",
    "firework_5.mob", "firework_4.mob", "firework_3.mob", "firework_2.mob", "firework_12.mob", "(35)",
    "firework_11.mob", "firework_10.mob", "firework_1.mob", "(40)", "env_tree_1", "env_tree_2", "env_tree_3",
    "env_tree_4", "(42)", "env_vane", "(44)", "grass_1", "grass_2", "grass_3", "grass_4", "(46)", "grass_5", "grass_6",
    "anim_clouds_1", "anim_clouds_2", "animation/firework_type_4.mobva", "animation/firework_type_3.mobva",
    "animation/firework_type_2.mobva", "animation/firework_type_1.mobva", "(51)", "animation/rocket_spray.mobva",
    "animation/firework_9.mobva", "animation/firework_summer_8.mobva", "animation/firework_summer_6.mobva",
    "animation/firework_summer.mobva", "animation/firework_stars_8.mobva", "animation/firework_stars_6.mobva",
    "animation/firework_stars.mobva", "animation/firework_rocket_spray.mobva", "(52)",
    "animation/firework_rocket.mobva", "head_stars.mob", "animation/head_stars", "hit_coin",
    "animation/hit_coin.mobva", "(53)", "bee", "animation/bee", "bee_path", "animation/bee_path", "owl",
    "animation/owl_fly", "animation/owl_fly_float", "(54)", "animation/owl_idle", "game_village_owl_path",
    "animation/game_village_owl_path", "game_grand_farm_owl_path", "animation/game_grand_farm_owl_path",
    "game_player_farm_owl_path", "animation/game_player_farm_owl_path", "web_path", "animation/web_path", "(55)",
    "tumbleweed", "animation/tumbleweed_twist", "tumbleweed_path_game_village",
    "animation/tumbleweed_path_game_village", "mole.mob", "animation/mole_grab.mobsa", "animation/mole_in.mobsa",
    "animation/mole_out.mobsa", "animation/mole_hit.mobsa", "animation/mole_idle.mobsa", "(56)", "mole_ground.mob",
    "animation/mole_ground_grab.mobva", "animation/mole_ground_in.mobva", "animation/mole_ground_out.mobva",
    "animation/mole_ground_hit.mobva", "animation/mole_ground_idle.mobva", "mole_bucket.mob",
    "animation/mole_bucket.mobva", "mole_helmet.mob", "animation/mole_helmet.mobva", "(57)", "chicken",
    "animal_heart_blow", "animal_heart_spin", "chicken_appear", "cow", "cow_appear", "dog", "dog_appear", "pig",
    "pig_appear", "bear", "bear_appear", "cat", "cat_appear", "sheep", "sheep_appear", "well_1", "storage_1",
    "item_sheep", "item_mixer", "item_separator", "item_chicken", "item_spinner", "item_cow", "bird",
    "animation/bird_fly", "bird_path", "animation/bird_path", "bird_small", "animation/bird_small_fly", "(58)",
    "small_bird_path", "animation/small_bird_path", "butterfly_1", "animation/butterfly_fly_1", "butterfly_2",
    "animation/butterfly_fly_2", "butterfly_3", "animation/butterfly_fly_3", "butterfly_4",
    "animation/butterfly_fly_4", "(59)", "butterfly_path", "animation/butterfly_path", "apple",
    "animation/apple_start", "maple_1", "animation/maple_1_start", "ashberry", "animation/ashberry_start",
    "animation/ashberry_decay", "(60)", "animation/map_wave", "animation/chicken_run", "animation/chicken_eat",
    "animation/chicken_fall", "animation/chicken_idle", "animation/chicken_idle_2", "animation/chicken_idle_3", "(61)",
    "animation/chicken_drop", "animation/chicken_walk", "animation/chicken_sleep", "animation/chicken_stand_up",
    "animation/chicken_fear", "animation/chicken_appearance", "animation/animal_heart_blow",
    "animation/animal_heart_spin", "(62)", "animation/chicken_appear", "animation/cow_eat", "animation/cow_fall",
    "animation/cow_idle", "animation/cow_run", "animation/cow_sleep", "animation/cow_walk", "(63)",
    "animation/cow_drop", "animation/cow_stand_up", "animation/cow_fear", "animation/cow_appearance",
    "animation/cow_turn", "animation/cow_appear", "(65)", "animation/dog_attack", "animation/dog_happy",
    "animation/dog_idle", "animation/dog_run", "animation/dog_scratch", "animation/dog_walk", "(67)",
    "animation/dog_yip", "animation/dog_appearance", "animation/dog_appear", "animation/pig_dig", "animation/pig_drop",
    "animation/pig_eat", "animation/pig_fall", "(70)", "animation/pig_idle", "animation/pig_run",
    "animation/pig_sleep", "animation/pig_walk", "animation/pig_wonder", "animation/pig_stand_up", "(73)",
    "animation/pig_fear", "animation/pig_appearance", "animation/pig_appear", "animation/bear_walk",
    "animation/bear_attack_animals", "(75)", "animation/bear_attack_products", "animation/bear_click_swell",
    "animation/bear_click_psyduck", "animation/bear_fall", "animation/bear_jump", "animation/bear_slump",
    "animation/bear_totter", "animation/bear_chain", "animation/bear_appearance", "animation/bear_fear_1",
    "animation/bear_fear_2", "animation/bear_fear_3", "animation/box_stage_1", "(80)", "animation/box_stage_2",
    "animation/box_stage_3", "animation/box_stage_4", "animation/box_stage_5", "animation/box_stage_6",
    "animation/box_stage_7", "animation/box_stage_8", "animation/box_stage_9", "animation/box_stage_10",
    "animation/bear_appear", "(85)", "animation/cat_attack", "animation/cat_attack_2", "animation/cat_idle",
    "animation/cat_run", "animation/cat_walk", "animation/cat_stretch", "animation/cat_stretch_2",
    "animation/cat_washes", "animation/cat_appearance", "animation/cat_appear", "animation/sheep_drop",
    "animation/sheep_eat", "animation/sheep_fall", "animation/sheep_idle", "animation/sheep_run",
    "animation/sheep_sleep", "animation/sheep_walk", "animation/sheep_wonder", "(90)", "animation/sheep_stand_up",
    "animation/sheep_fear", "animation/sheep_appearance", "animation/sheep_appear", "animation/mixer_1",
    "animation/dryer_1", "animation/well_1", "animation/storage_1", "animation/env_tree_1", "animation/env_tree_2",
    "animation/env_tree_3", "animation/env_tree_4", "animation/env_vane", "animation/car_1", "animation/transport",
    "animation/transport_reverse", "(95)", "animation/grass_1_start", "animation/grass_1_wiggle",
    "animation/grass_2_start", "animation/grass_2_wiggle", "animation/grass_3_start", "animation/grass_3_wiggle",
    "animation/grass_4_start", "animation/grass_4_wiggle", "animation/grass_5_start", "animation/grass_5_wiggle",
    "(96)", "animation/grass_6_start", "animation/grass_6_wiggle", "animation/transport_start_car",
    "animation/transport_finish_car", "animation/transport_start_plane", "animation/transport_finish_plane", "(98)",
    "animation/anim_grass_grand_farm", "animation/anim_clouds_1", "animation/anim_clouds_2", "animation/godrays",
    "animation/leaf_fall", "animation/leaf_fall_back", "#firework/buildings_effects_diffuse.png",
    "#firework/candy_1.png", "#firework/candy_2.png", "#firework/candy_3.png", "#firework/candy_4.png",
    "#firework/firework_blue_diffuse.png", "#firework/firework_green_diffuse.png",
    "#firework/firework_orange_diffuse.png", "#firework/firework_violet_diffuse.png", "#firework/serpentine_1.png",
    "#firework/serpentine_2.png", "#firework/serpentine_3.png", "#firework/serpentine_4.png",
};

} // namespace

// Picks the loader from the start of the name and lets go of the result, since the aim is to have
// the file loaded before it is needed. Both callers take out the "(N)" marks first; one passed in
// here would fall through to the last branch and be taken for a model name.
void UserMenuManager::LoadPreloadEntry(const char* name)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    if (name[0] == '#') {
        // The marker is cut off and the rest used as it stands: "#firework/candy_1.png" asks for
        // store/textures/firework/candy_1.png.
        content.LoadTexture2D(std::string("store/textures/") + (name + 1), true);
    } else if (name[0] == '*') {
        // Parsed once and dropped: only the raw-file cache keeps it.
        delete content.LoadModelInstance(std::string("store/models/") + (name + 1));
    } else if (std::strncmp(name, "animation/", 10) == 0) {
        // The prefix compared above is 10 characters long and stays in the name, because it is
        // also the folder under store/models/.
        content.LoadAnimation(std::string("store/models/") + name);
    } else {
        // The name goes on exactly as listed, with or without an extension: "hare" asks for
        // store/models/hare and "mole.mob" for store/models/mole.mob.
        content.LoadModel(std::string("store/models/") + name);
    }
}

// An index counts marks as well as names, so `from` must come from a counter that moved over both,
// as the ones in LoadAhead do. When it equals `count` nothing is loaded and just the marks are
// reported.
void UserMenuManager::RunPreloadList(const char* const* names, size_t count, size_t from)
{
    // Starts at 0 rather than at `from`, so that the bar still passes through the marks of the
    // part loaded ahead.
    for (size_t i = 0; i < count; ++i) {
        const char* name = names[i];
        // atoi stops at the closing bracket, so "(15)" gives 15.
        if (name[0] == '(')
            UpdateLoadingProgress(std::atoi(name + 1));
        else if (i >= from)
            LoadPreloadEntry(name);
    }
}

// Loads what LoadAhead left of the model list. The counter is read but not moved, so a second call
// would go through the same entries again.
void UserMenuManager::PreloadModels()
{
    RunPreloadList(kPreloadModels, sizeof(kPreloadModels) / sizeof(*kPreloadModels), modelsAhead);
}

// Runs after PreloadModels: this list's marks begin at 25, where the model list's end, and the
// other order would send the bar backwards.
void UserMenuManager::PreloadEffects()
{
    RunPreloadList(kPreloadEffects, sizeof(kPreloadEffects) / sizeof(*kPreloadEffects), effectsAhead);
}

// Can be stopped and resumed: the two counters are members, so the next call goes on with the
// entry after the last one taken. The budget is checked between entries and not during a load, so
// one slow file can overrun it. A budget of 0 loads nothing and returns false while entries
// remain.
bool UserMenuManager::LoadAhead(uint32_t budgetMs)
{
    constexpr size_t models = sizeof(kPreloadModels) / sizeof(*kPreloadModels);
    constexpr size_t effects = sizeof(kPreloadEffects) / sizeof(*kPreloadEffects);
    const ULONGLONG start = GetTickCount64();
    // The condition is tested before the clock, so a call that loads the last entry returns true
    // even if that entry used up the budget.
    while (modelsAhead < models || effectsAhead < effects) {
        // The system tick count usually moves in steps of 10 to 16 ms, so a budget of 10 tends to
        // end at the first step seen after the start.
        if (GetTickCount64() - start >= budgetMs)
            return false;
        // Models come before effects, the order the two lists are run in later. The counter moves
        // on before the load, so an entry counts as done whatever its load gave, and it is not
        // tried again here or by RunPreloadList.
        const char* name = modelsAhead < models ? kPreloadModels[modelsAhead++] : kPreloadEffects[effectsAhead++];
        // Progress marks are the loading window's; ahead of it there is nothing to report.
        if (name[0] != '(')
            LoadPreloadEntry(name);
    }
    // Both counters now stand at the ends of their lists, so the later list runs report their
    // marks and load nothing.
    return true;
}

// True for launch counts 0, 5, 10 and so on, provided there is a renderer. RunHardwareBenchmark
// relies on that second condition and uses the renderer without a null check of its own.
bool UserMenuManager::BenchmarkDue() const
{
    return ProfileManager::instance().launchCount % 5 == 0 && kel::DeviceManager::instance().renderer;
}

// Static because gpuTest takes a plain function without an object; BenchmarkOwner supplies the
// manager instead.
void UserMenuManager::OnBenchmarkProgress()
{
    if (!BenchmarkOwner)
        return;
    // The value reported just before the GPU test began, so the bar does not move back at the
    // first call.
    int32_t percent = 7;
    if (BenchmarkGpuSpanMs > 0) {
        // With a span of 3000 ms, 1000 ms spent gives 1000 * 3 / 3000 = 1, so 8 percent; 2000 ms
        // gives 9.
        const ULONGLONG spent = GetTickCount64() - BenchmarkGpuStartMs;
        // Multiplying before dividing keeps the integer division from giving 0 until the span is
        // over. The cap of 2 holds the bar at 9 when the test overruns, which leaves 10 for the
        // end of RunHardwareBenchmark.
        percent += static_cast<int32_t>(std::min<ULONGLONG>(spent * 3 / BenchmarkGpuSpanMs, 2));
    }
    BenchmarkOwner->UpdateLoadingProgress(percent);
}

// Settles the graphics quality for this start: saved scores are applied first, then, when a
// benchmark is due, new ones are measured and stored in the profile. The check for a slow machine
// follows in either case, so it judges whichever scores are in force.
void UserMenuManager::RunHardwareBenchmark()
{
    // Must be set before gpuTest runs, since its callback returns at once without an owner.
    BenchmarkOwner = this;
    ProfileManager& profile = ProfileManager::instance();
    kel::FeatureConfig& features = kel::FeatureConfig::instance();
    // At launch count 0 no saved scores are applied; that count is also one for which the
    // benchmark is due, so the scores are measured below instead.
    if (profile.launchCount > 0)
        features.applyScores(profile.hardwareScores);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (BenchmarkDue()) {
        // The thread's priority and processor are the system's to choose here: raising them is left out.
        UpdateLoadingProgress(0);
        // The three tests run one after another with a report between them, and the bar stands
        // still at 0 and then at 5 while the processor and memory tests run.
        float cpu = renderer->cpuTest();
        UpdateLoadingProgress(5);
        float ram = renderer->ramTest();
        UpdateLoadingProgress(7);
        // Cleared first so that a renderer of another kind cannot leave the callback working with
        // the span of an earlier run.
        BenchmarkGpuSpanMs = 0;
        if (auto* d3d = dynamic_cast<kel::DirectX9SceneManager*>(renderer)) {
            // Left alone at 0, so the renderer keeps its own frame count.
            if (benchmarkFrames > 0)
                d3d->gpuTestFrames = benchmarkFrames;
            // The ull suffix makes this a 64-bit product, matching the tick counts it is compared
            // with. A pass of 600 ms gives a span of 3000.
            BenchmarkGpuSpanMs = 5ull * d3d->gpuTestPassMs;
        }
        // Taken right before the test, so the time of the processor and memory tests does not
        // count towards the GPU share of the bar.
        BenchmarkGpuStartMs = GetTickCount64();
        float gpu = renderer->gpuTest(&UserMenuManager::OnBenchmarkProgress);
        // The order matters: scoreHardware has to work out the scores from the three results
        // before getScores can copy them out for the profile. Starts without a benchmark then
        // apply this stored copy.
        features.scoreHardware(cpu, ram, gpu);
        uint8_t scores[kel::FeatureConfig::kPresetCount];
        features.getScores(scores);
        profile.setHardwareScores(scores);
    }
    // The notice comes once for each result: a machine that stays slow is not told so at every start.
    const int32_t quality = features.getQualityGraphic();
    // lowDeviceShown keeps the quality last told plus one, so that 0 can mean nothing was told. At
    // quality 11 it becomes 12, and the next start at 11 stays silent; a change to 21 gives the
    // notice again. Reaching 31 resets it, so a later drop is told as new.
    if (quality >= 31) {
        profile.lowDeviceShown = 0;
    } else if (profile.lowDeviceShown != quality + 1) {
        profile.lowDevice = 1;
        // The quality is below 31 here, so the value plus one fits the byte.
        profile.lowDeviceShown = static_cast<uint8_t>(quality + 1);
    }
    // Reported whether or not the tests ran. The first mark of the model list is also 10, so the
    // bar continues from the same place.
    UpdateLoadingProgress(10);
}

// The start-up loading in one blocking call. The bar goes from 0 to 10 in the benchmark, up to 98
// over the two preload lists, and to 100 once the screens exist. The request for the next screen
// comes last, when the planet scene and the menus it may need are loaded.
void UserMenuManager::LoadMenuResources()
{
    kel::ContentManager& content = kel::ContentManager::instance();
    // Set before the first progress report and cleared after the last, so it covers each report
    // made during the load.
    loadingUnseen = !startupWindowShown;
    for (const auto& sound : kMenuSounds)
        menuSounds.LoadSound(sound[1], sound[0]);
    cloudsUpSound = content.LoadSound("store/sounds/sfx_menu_clouds_up.wav");
    cloudsDownSound = content.LoadSound("store/sounds/sfx_menu_clouds_down.wav");
    // Either sound may be missing, in which case its pointer stays null and the volume is skipped.
    for (kel::Sound* sound : {cloudsUpSound, cloudsDownSound}) {
        if (sound)
            sound->SetVolume(5.0f);
    }
    UpdateLoadingProgress(0);
    // Follows the loop that fills menuSounds, because the menu theme is one of the sounds loaded
    // there.
    PlayMenuMusic();
    RunHardwareBenchmark();
    PreloadModels();
    PreloadEffects();
    cloudModel = content.LoadModel("store/models/map_clouds.mob");
    // A missing model leaves cloudModel null, and the two animations are then not loaded here
    // either.
    if (cloudModel) {
        cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_start"));
        cloudModel->AddAnimation(content.LoadAnimation("store/models/animation/map_clouds_finish"));
    }
    UpdateLoadingProgress(98);
    // The manager owns this scene and keeps it beside currentScene, so replacing the current scene
    // does not concern it.
    planetScene = new ScenePlanet(this);
    planetScene->load();
    UpdateLoadingProgress(99);
    LoadStartMenuScreens();
    UpdateLoadingProgress(100);
    loadingUnseen = false;
    // A start without the benchmark loaded the menus while the logos showed and never showed the loading
    // window: the main menu follows at once.
    RequestScreen(startupWindowShown ? REQUEST_STARTUP_LOADED : REQUEST_MAIN_MENU);
    kel::Log::instance().info("UserMenuManager::LoadMenuResources() Menu resources loaded\n");
    kel::Timer& timer = kel::Timer::instance();
    // The game clock starts again from zero, so the time spent loading does not count in it.
    timer.clocks[kel::Timer::CLOCK_GAME].time = 0;
}

// ---- The start-menu screens. Each joins here: created in LoadStartMenuScreens, in this order, and what the
// manager asks of it in its function below. ----

void UserMenuManager::LoadStartMenuScreens()
{
    // 1. main menu: "store/gui/main_menu.ui" with mainMenuScreen, its window drawing the handler every frame.
    mainMenuScreen = new MainMenuScreen(this, menuManager.get());
    // Goes together with SetOwnsHandler below: once the window has the handler, the handler goes
    // when the window does, and the manager's pointer is a plain reference that must not be
    // deleted.
    mainMenuScreen->deleteWithWindow = true;
    menuManager->loadMenu("store/gui/main_menu.ui", mainMenuScreen);
    // Looking the window up by name is how a failed load is noticed, since the result of loadMenu
    // is not used.
    if (kel::GUI::Window* window = menuManager->getWindow("main_menu")) {
        window->drawHandler = true;
        window->SetOwnsHandler();
    } else {
        // No window took the handler, so it is freed here. The null pointer then makes
        // ShowLoadFailedConfirmation and ActivateMainMenu do nothing.
        delete mainMenuScreen;
        mainMenuScreen = nullptr;
    }
    // 2. planet menu: "store/gui/planet_menu.ui" with planetMenuScreen.
    planetMenuScreen = new PlanetMenuScreen(this, this, menuManager.get());
    menuManager->loadMenu("store/gui/planet_menu.ui", planetMenuScreen);
    // 3. options: "store/gui/options.ui" with optionsMenu (the start-menu instance), then HideLevelOptions.
    optionsMenu = new OptionsMenu(this, false, this);
    // The same hand-over as for the main menu: the window owns the handler if it exists, otherwise
    // the handler is deleted below.
    optionsMenu->deleteWithWindow = true;
    menuManager->loadMenu("store/gui/options.ui", optionsMenu);
    if (kel::GUI::Window* window = menuManager->getWindow("options")) {
        window->SetOwnsHandler();
        // Called within this branch because it changes the options window, which has to be loaded
        // first.
        optionsMenu->HideLevelOptions();
    } else {
        delete optionsMenu;
        optionsMenu = nullptr;
    }
    // 4. achievements list: helpAchieve's load into menuManager.
    helpAchieve = new HelpAchieve(this, menuManager.get());
    // Unlike the main menu and the options, this object is not handed to a window: the manager
    // keeps it and frees it in DeleteStartMenuHelpers. The same goes for the encyclopedia below.
    helpAchieve->load();
    // 5. animal encyclopedia: helpAnimals's load into menuManager.
    helpAnimals = new HelpAnimals(this, menuManager.get());
    helpAnimals->load();
    // 6. the presenter:
    presenter = new CutsceneMenu(nullptr);
    presenter->load();
    // Loaded without a handler of its own; ShowLoadFailedConfirmation asks for its question
    // through the main menu screen.
    menuManager->loadMenu("store/gui/confirmation.ui", nullptr);
}

// Without a main menu screen no question appears and the call has no effect.
void UserMenuManager::ShowLoadFailedConfirmation()
{
    if (mainMenuScreen)
        mainMenuScreen->ShowConfirmation(CONFIRM_CORRUPTED_FILE);
}

// Turns the system error number into text once and uses it twice, for the log and for the player's
// message.
void UserMenuManager::ShowSaveFailedNotice(int error)
{
    const std::string cause = platform::ErrorText(error);
    // Logged before the message box opens, because the box holds up this function until the player
    // closes it.
    kel::Log::instance().warning("UserMenuManager: the player is told that the progress is not saved (%s)\n",
                                 cause.c_str());
    // The localised text is itself the format and is given one argument, the cause, so a
    // translation may hold one string placeholder and no more.
    const std::u16string format = kel::LocaleText(kel::LocaleManager::instance(), "save_failed");
    const std::u16string text = crt::FormatWideText(2047, format.c_str(), kel::StringToWString(cause));
    // A modal box owned by the game window: the window takes no input while it is open, and the
    // caller continues after it is dismissed.
    MessageBoxW(kel::DeviceManager::instance().window, text.c_str(), u"", MB_ICONWARNING);
}

void UserMenuManager::ActivateMainMenu()
{
    if (mainMenuScreen)
        mainMenuScreen->onActivate();
}

// Does nothing until LoadStartMenuScreens has made the planet menu screen.
void UserMenuManager::CancelPlanetTour()
{
    if (planetMenuScreen)
        planetMenuScreen->CancelTour();
}

void UserMenuManager::ShowStartMenuHelp(bool achievements)
{
    // The second branch tests the flag again so that a missing achievements list shows nothing,
    // rather than opening the animal encyclopedia in its place.
    if (achievements && helpAchieve)
        helpAchieve->Show(true);
    else if (!achievements && helpAnimals)
        helpAnimals->Show(true);
}

// A resize can come before the menus are loaded or after the helpers are deleted; the null check
// covers both.
void UserMenuManager::ResizeHelpAnimals(int32_t width, int32_t height)
{
    if (helpAnimals)
        helpAnimals->onResize(width, height);
}

// Frees the two help screens the manager owns itself. Clearing the pointers makes a second call
// harmless and turns later show and resize calls into no-ops.
void UserMenuManager::DeleteStartMenuHelpers()
{
    delete helpAchieve;
    helpAchieve = nullptr;
    delete helpAnimals;
    helpAnimals = nullptr;
}

} // namespace vdr
