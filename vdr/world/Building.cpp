// Building set-up from the production table, its overlays, storage boxes, decals, picking and production cycle.
#include "world/Building.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "gui/ProgressBar.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "world/Item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vdr {

namespace {

// Takes a building from its table row to finished goods. applySetup loads the model, limits and
// cycle time for a uid and level; handleClick takes the inputs and starts a cycle; productionStep,
// run from update, flies the input boxes, watches the clock and throws out the products.
// producing, startTime and productionTime tie the cycle to the aura and the progress bar, all
// measured on the game clock. An upgrade is held back by setup until update sees the overlay
// animation far enough along, and only then is the model swapped.
uint32_t GameNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }
float FrameTime() { return kel::DeviceManager::instance().getFrameTime(); }
kel::ContentManager& Content() { return kel::ContentManager::instance(); }

// The format must hold exactly one integer conversion. A result longer than 127 characters is cut,
// not overrun.
std::string Numbered(const char* format, int n)
{
    char name[128];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The caller owns the result, which is null when the model does not load. A clip that fails to
// load just leaves the instance without it.
kel::MOModel* AnimatedInstance(const char* model, const char* animation)
{
    kel::MOModel* instance = Content().LoadModelInstance(model);
    if (instance && animation)
        if (kel::MOAnimation* clip = Content().LoadAnimation(animation))
            instance->AddAnimation(clip);
    return instance;
}

// Writes only the translation elements, so rotation and scale in the matrix stay as they were.
void SetTranslation(kel::MOModel* model, const kel::Vector3f& at)
{
    model->transform.m[12] = at.x;
    model->transform.m[13] = at.y;
    model->transform.m[14] = at.z;
}

void CullingOff()
{
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer)
        renderer->setRenderState(27, 0);
}

// Values within about 1.2e-7 of an end snap to it. Without this a bar that is full but for
// rounding would come out as 99 percent after the truncating cast in refreshProgressBar.
float Clamp01(float p)
{
    if (p >= 0.99999988f)
        return 1.0f;
    if (p <= 1.1920929e-07f)
        return 0.0f;
    return p;
}

} // namespace

FlyingBox::~FlyingBox() { delete model; }

Building::Building(int32_t uid, int level, int plotSlot) : Entity(kEntityBuilding), plotSlot(static_cast<uint8_t>(plotSlot))
{
    // Each fifth uid stands for an empty lot: 10 is empty, 11 is not. An empty lot is held at
    // level 1 whatever level was passed.
    emptyLot = uid % 5 == 0;
    this->uid = uid;
    this->level = static_cast<uint8_t>(emptyLot ? 1 : level);
    stopwatch = new kel::Stopwatch;
    stopwatch->start(1.0f / 30.0f);
    startTime = GameNow();
    // Runs while upgradeModel and buyModel are still null, so even a level 3 building goes
    // straight to applySetup and no overlay plays. Loading the overlays earlier would change that.
    setup(uid, this->level);
    shadowTexture = Content().LoadTexture2D("store/textures/shadow.png", true);
    auraTexture = Content().LoadTexture2D("store/textures/aura_buildings.png", true);
    buyModel = AnimatedInstance("store/models/building_buy", "store/models/animation/building_buy");
    upgradeModel = AnimatedInstance("store/models/building_upgrade", "store/models/animation/building_upgrade");
    boxModel = Content().LoadModelInstance("store/models/box_item");
    bonus = TimeBonusFlags();
}

Building::Building(const ScriptBridge::LuaValueList&) : Entity(kEntityBuilding) {}

Building::~Building()
{
    delete boxModel;
    delete storageTagModel;
    delete buyModel;
    delete upgradeModel;
    for (FlyingBox* box : flyingBoxes)
        delete box;
}

// With a free overlay and a level above 1, uid and level change at once but the old model stays
// until update calls applySetup. Going from level 1 to 2, level already reads 2 while the level 1
// model is still drawn. Level 1, or an overlay already playing, applies the setup directly.
void Building::setup(int32_t newUid, int newLevel)
{
    if (upgradeModel && newLevel > 1 && !upgradeModel->playing) {
        upgradeModel->PlayAnimation("process");
        pendingLevel = level = static_cast<uint8_t>(newLevel);
        pendingUid = uid = newUid;
        upgradePending = true;
        // Requested while the overlay plays, so that the later swap can find its files in the
        // cache.
        preloadModels(newUid, newLevel);
        return;
    }
    applySetup(newUid, newLevel);
}

// Rebuilds whatever depends on uid and level. A uid without a table row ends with a null model and
// zeroed limits.
void Building::applySetup(int32_t newUid, int newLevel)
{
    sounds.remove("process");
    // The new instance takes over the old one's transform, so an upgrade stays where the building
    // stood. The first setup has none to keep and starts from identity.
    kel::Matrix4f kept;
    kel::MatrixIdentity4x4(kept);
    if (model && placed)
        kept = model->transform;
    if (newUid != uid)
        producing = false; // a replaced building loses its cycle
    uid = newUid;
    level = static_cast<uint8_t>(newLevel);
    // buyModel is null during construction, so this plays only for a level 1 setup made later.
    if (buyModel && level == 1)
        buyModel->PlayAnimation("process");
    // Instances share the cached model's data, so the neighbours drawing it stay whole.
    if (model && !emptyLot && !modelName.empty())
        if (kel::IContent* cachedModel = Content().getObject(kel::CONTENT_MODEL, kel::ContentManager::MakeKey(modelName)))
            Content().UnloadModel(static_cast<kel::MOModel*>(cachedModel));
    emptyLot = uid % 5 == 0;
    const int fileLevel = emptyLot ? 1 : level;

    delete storageTagModel;
    storageTagModel = Content().LoadModelInstance(Numbered("store/models/storage_tag_%i", fileLevel));

    // Cleared before the lookup, so that a uid without a row keeps no inputs or outputs of the
    // former building.
    input1 = input2 = output = 0;
    std::fill(std::begin(inputLimit), std::end(inputLimit), 0);
    std::fill(std::begin(outputLimit), std::end(outputLimit), 0);
    nameKey = u"unknown";

    delete model;
    model = nullptr;
    ProfileManager& profile = ProfileManager::instance();
    if (const ProductionRow* row = findProductionRow(uid)) {
        modelName = buildingModelName(*row, fileLevel);
        if (kel::MOModel* cached = Content().LoadModel(modelName)) {
            model = cached->CreateInstance();
            if (kel::MOAnimation* clip = Content().LoadAnimation(buildingAnimationName(*row, fileLevel)))
                model->AddAnimation(clip);
        } else {
            kel::Log::instance().error("%s", row->modelError);
        }
        // Read even when the model failed to load: limits, cost and name are then set although
        // there is nothing to draw.
        const ProductionSettings settings = productionSettings(*row, fileLevel);
        nameKey = settings.nameKey;
        input1 = settings.input1;
        input2 = settings.input2;
        output = settings.output;
        fillProductionLimits(settings, inputLimit, outputLimit);
        cost = settings.cost;
        // The sound entry is touched only after a successful load. A negative volume means the
        // sound keeps the volume it was loaded with.
        if (settings.sound && sounds.LoadBankSound(settings.sound, "process") && settings.volume >= 0.0f)
            sounds["process"]->SetVolume(settings.volume);
        if (settings.setsWater)
            profile.setItemCount(kItemGrass, static_cast<uint32_t>(settings.waterCharges));
        if (model)
            model->scale = {settings.modelScale, settings.modelScale, settings.modelScale};
        // Division and the studio, cook and maintenance effects, in that order.
        productionTime = setupProductionTime(productionTime, uid, settings, ActiveCollections::of(profile), bonus);
    }
    if (!model)
        return;
    model->transform = kept;
    placed = true;
    setUp = true;
    // The base size of the aura; drawGroundDecals lets it pulse and fade around this value.
    auraSize = model->GetSize() + 10.0f;
    emitters.stopAll();
    // Rest on the first frame of the working animation.
    model->PlayAnimation("process");
    // A tiny step applies the pose while staying practically at the start; clearing playing
    // afterwards keeps it there.
    model->Update(0.0001);
    model->playing = false;
    // An upgrade in mid-cycle lands here with producing still set. The new model takes up the
    // working animation while startTime runs on.
    if (producing) {
        model->looping = 1;
        model->RestartAnimation();
        model->playing = true;
        emitters.playAll();
    }
}

// Builds its names with the same functions as applySetup, so both ask the cache for the same keys.
// An unknown uid is logged, and the two interface templates are still preloaded.
void Building::preloadModels(int32_t uid, int level)
{
    kel::ContentManager& content = Content();
    if (const ProductionRow* row = findProductionRow(uid)) {
        content.Preload(buildingModelName(*row, level));
        content.Preload(buildingAnimationName(*row, level));
        for (const std::string& texture : buildingTextureNames(*row, level))
            content.Preload(texture);
    } else {
        kel::Log::instance().error("Preload building error, type:%i level:%i", uid, level);
    }
    content.Preload("store/gui/scene_replace_tmpl.ui");
    content.Preload("store/gui/scene_update_tmpl.ui");
}

void Building::update(uint32_t refreshProgress)
{
    ProfileManager& profile = ProfileManager::instance();
    productionTime = tutorialMixerTime(uid, level, productionTime, profile.tutorialRunning != 0, bonus, doubleSpeed);
    // Unsigned subtraction keeps the interval right when the clock wraps. At most one pump tick
    // happens per update, and a long frame is not caught up with several.
    if (pumpOn && GameNow() - lastPumpTick >= 1000)
        pumpSecond();
    if (emptyLot)
        return;
    // A frozen scene halts flying boxes, releases and cycle completion, while the drawing below
    // goes on.
    if (!scene || !scene->isFrozen())
        productionStep();
    updateGlow();
    if (!model)
        return;
    if (uid == kUidStorage + 1)
        drawStorageBoxes();
    const float dt = FrameTime();
    if (buyModel && buyModel->playing) {
        // The building stays hidden behind the start of the buy animation: at frame 12 only the
        // overlay is drawn, from frame 31 on both are.
        if (buyModel->currentFrame > 30)
            model->Draw();
        CullingOff();
        buyModel->transform = model->transform;
        buyModel->Update(dt);
        buyModel->Draw();
    } else {
        model->Draw();
    }
    if (upgradeModel && upgradeModel->playing) {
        CullingOff();
        upgradeModel->scale = {3.0f, 3.0f, 3.0f};
        // Copied afresh each frame before the turn of -70 degrees, so the turn never adds up and
        // the overlay follows the building.
        upgradeModel->transform = model->transform;
        MatrixSetRotationZ(upgradeModel->transform, -1.2217305f);
        upgradeModel->Update(dt);
        upgradeModel->Draw();
    }
    // Also when the upgrade animation ended before frame 31, so that no upgrade is ever lost.
    if (upgradePending && upgradeModel && (upgradeModel->currentFrame > 30 || !upgradeModel->playing)) {
        // The swap comes after this frame's drawing, because applySetup deletes model and can
        // leave it null.
        upgradePending = false;
        applySetup(pendingUid, pendingLevel);
    }
    emitters.update();
    if (refreshProgress)
        refreshProgressBar();
}

// update draws the building's model but does not advance it, so the working animation moves only
// through this call.
void Building::advanceAnimation()
{
    if (model)
        model->Update(FrameTime() * (doubleSpeed ? 2.0f : 1.0f));
}

// Place i shows once the fill reaches i / places. With 4 places and 60 of 100 used, places 1 and 2
// show (0.25 and 0.5) and place 3, needing 0.75, does not. Any stock at all shows place 1, so 5 of
// 100 still gives one box. places must not be 0.
bool Building::storageBoxShown(int i, int places, uint32_t used, uint32_t capacity)
{
    // A storage without capacity reads empty rather than dividing by zero.
    const float fill = capacity == 0 ? 0.0f : static_cast<float>(used) / static_cast<float>(capacity);
    return fill >= static_cast<float>(i) * (1.0f / static_cast<float>(places)) || (i == 1 && used != 0);
}

// Uses the same test and place counts as drawStorageBoxes; the two must change together or the
// count will differ from the picture.
int Building::storageBoxesShown() const
{
    const ProfileManager& profile = ProfileManager::instance();
    const int places = level == 1 ? 4 : 8;
    int shown = 0;
    for (int i = 1; i <= places; ++i)
        shown += storageBoxShown(i, places, profile.storageUsed, profile.storageCapacity + profile.storageBonus) ? 1 : 0;
    return shown;
}

// Needs a non-null model, which update has checked before calling. The single boxModel is moved
// and drawn again for each place.
void Building::drawStorageBoxes()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer || !boxModel || !storageTagModel)
        return;
    const ProfileManager& profile = ProfileManager::instance();
    const uint32_t capacity = profile.storageCapacity + profile.storageBonus;
    const int places = level == 1 ? 4 : 8;
    const kel::Quaternion quarter = kel::QuaternionFromEuler(0.0f, -1.5707964f, 0.0f);
    renderer->pushMatrix();
    // The tag matrices are relative to the building, so its transform has to be the world matrix
    // before any box is drawn.
    renderer->setMatrix(kel::MATRIX_WORLD, &model->transform);
    for (int i = 1; i <= places; ++i) {
        if (!storageBoxShown(i, places, profile.storageUsed, capacity))
            continue;
        kel::MOTag* tag = storageTagModel->GetTag(Numbered("tag_box_item_%i", i));
        if (!tag)
            continue;
        boxModel->transform = tag->GetMatrix();
        MatrixPrependRotation(boxModel->transform, quarter);
        kel::WrappedMesh* own = model->GetWrappedMeshAt(0);
        kel::WrappedMesh* box = boxModel->GetWrappedMeshAt(0);
        // Passes the building's highlight on to the box, so that the boxes light up together with
        // the storage.
        if (own && own->material && box && box->material)
            box->material->setHighlight(own->material->getHighlight());
        boxModel->Draw();
    }
    renderer->popMatrix();
}

bool Building::drawGroundDecals()
{
    if (emptyLot || !setUp || !model)
        return false;
    if (!producing)
        return Entity::queueShadow(shadowTexture, model->GetSize() * 1.5f);
    drawShadow(shadowTexture, model->GetSize() * 1.5f);
    if (!producing)
        return false;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return false;
    renderer->pushMatrix();
    const uint32_t now = GameNow();
    const uint32_t elapsed = now - startTime;
    // The aura fades in over the first 500 and out over the last 300 clock units. With a cycle of
    // 10000, elapsed 250 gives 0.5 and elapsed 9850 gives 150 / 300, again 0.5. The comparison is
    // made in double because productionTime - 300 would wrap in unsigned arithmetic for a shorter
    // cycle.
    float fade = 1.0f;
    if (static_cast<double>(elapsed) > static_cast<double>(productionTime) - 300.0)
        fade = static_cast<float>(std::max(0.0, static_cast<double>(productionTime) - elapsed) / 300.00001192092896);
    else if (elapsed < 500)
        fade = static_cast<float>(elapsed) / 500.0f;
    const float t = std::sin(static_cast<float>(now) * 0.001f) / 3.1415927f;
    renderer->setMaterialColor(kel::ColorLerp(0xFFFFD800u, 0xFFFFFFFFu, t));
    // The size swings by 2 either way before fading: an auraSize of 110 runs from 108 to 112, and
    // at fade 0.5 from 54 to 56.
    drawAura(auraTexture, 1.0f, (2.0f * std::sin(static_cast<float>(now) * 0.01f) + auraSize) * fade);
    // Back to white, or later draws would take on the aura's tint.
    renderer->setMaterialColor(0xFFFFFFFFu);
    renderer->popMatrix();
    return false;
}

void Building::setPickId(bool on, uint32_t id)
{
    if (model && model->GetWrappedMeshAt(0))
        Entity::setPickId(on, id);
}

void Building::drawPickVolume()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer || !model)
        return;
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &model->transform);
    // The id travels as a colour: the low 24 bits hold it and alpha is full, so id 0x1234 draws as
    // 0xFF001234. Ids above 0xFFFFFF would lose their upper bits.
    renderer->setMaterialColor(0xFF000000u | (pickId & 0xFFFFFFu));
    const float r = model->GetWidth() * 0.5f, h = model->GetHeight();
    renderer->translate(0.0f, 0.0f, h * 0.5f);
    renderer->drawBox(r, r, h * 0.5f, 0);
    renderer->setMaterialColor(0xFFFFFFFFu);
    renderer->popMatrix();
}

// A width of 160 gives a radius of 100 with the centre raised by 50, so the sphere covers the
// building's body more than the ground under it.
void Building::addPickSpheres(std::vector<PickSphere>& spheres)
{
    if (!model)
        return;
    const float radius = model->GetWidth() / 1.6f;
    kel::Vector3f centre = getPosition();
    centre.z += radius * 0.5f;
    spheres.push_back({radius, centre.x, centre.y, centre.z, pickId});
}

std::u16string Building::getDisplayName() const
{
    std::u16string name = nameKey + u" ";
    for (char c : std::to_string(level))
        name += static_cast<char16_t>(c);
    return name;
}

void Building::startWorking(bool loopSound)
{
    if (model) {
        model->looping = 1;
        model->RestartAnimation();
        model->playing = true;
        emitters.playAll();
    }
    if (loopSound)
        sounds["process"]->PlayLooped();
    else
        sounds["process"]->Play();
}

// Rewinds before halting, so the building rests in the pose applySetup gave it. Switching the pump
// off in handleClick skips the rewind and leaves the model where it stopped.
void Building::stopWorking()
{
    if (model) {
        model->RestartAnimation();
        model->playing = false;
    }
    emitters.stopAll();
    sounds["process"]->Stop();
}

int32_t Building::handleClick()
{
    if (emptyLot || producing)
        return 5;
    // productionStep adds only the difference to this count, so each cycle has to begin at zero.
    waterDelivered = 0;
    // At level 4 the well is a switch, not a cycle. producing stays false, which is why the next
    // click gets past the busy check and turns the pump off.
    if (uid == kUidWell + 1 && level == 4) {
        pumpOn = !pumpOn;
        if (pumpOn) {
            startWorking(false);
        } else {
            if (model)
                model->playing = false;
            emitters.stopAll();
            sounds["process"]->Stop();
        }
        return 0;
    }
    // batch starts from the first input limit and is then lowered to the smallest stock above
    // zero: a limit of 6 with stocks of 4 and 9 gives 4. The same number is taken of each input.
    for (int u = 300; u < kItemUidCount; ++u)
        if (inputLimit[u] != 0) {
            batch = inputLimit[u];
            break;
        }
    ProfileManager& profile = ProfileManager::instance();
    if (cost != 0 && !profile.addMoney(-cost, 3, buildingCode()))
        return 1;
    uint32_t stock1 = 0, stock2 = 0;
    for (int u = 300; u < kItemUidCount; ++u) {
        if (inputLimit[u] <= 0)
            continue;
        const uint32_t s = profile.getStock(static_cast<uint32_t>(u));
        // A stock of 0 must not pull batch down to 0; a missing input1 or input2 is reported by
        // the checks after the loop.
        if (s != 0)
            batch = std::min(batch, static_cast<int32_t>(s));
        if (u == input1)
            stock1 = s;
        if (u == input2)
            stock2 = s;
    }
    if (uid != kUidWell + 1) {
        if (input2 != 0) {
            if (stock1 == 0 && stock2 == 0)
                return 4;
            if (stock1 == 0)
                return 2;
            if (stock2 == 0)
                return 3;
        } else if (stock1 == 0) {
            return 2;
        }
    }
    // Without a storage building the boxes start at the building itself.
    const Entity* storage = scene ? scene->getStorage() : nullptr;
    const kel::Vector3f end = getPosition();
    const kel::Vector3f start = storage ? storage->getPosition() : end;
    for (int u = 300; u < kItemUidCount; ++u) {
        if (inputLimit[u] <= 0)
            continue;
        const std::string boxName = productBoxModelName(u);
        for (int32_t i = 0; i < batch; ++i) {
            // The negative start staggers the boxes: the first begins at 0, the third at -0.12.
            // Boxes still in flight count too, so new ones queue up behind them.
            FlyingBox* box = new FlyingBox{-0.06f * static_cast<float>(flyingBoxes.size()), start, end, u,
                                           boxName.empty() ? nullptr : Content().LoadModelInstance(boxName)};
            flyingBoxes.push_back(box);
        }
        const uint32_t s = profile.getStock(static_cast<uint32_t>(u));
        // The subtraction is capped at the stock, as unsigned counts would wrap: stock 2 with
        // batch 5 leaves 0.
        profile.setItemCount(static_cast<uint32_t>(u), s - std::min(s, static_cast<uint32_t>(batch)));
    }
    startTime = GameNow();
    producing = true;
    startWorking(true);
    return 0;
}

// Releases and flying boxes are handled before the producing check, since finished goods are
// thrown out after the cycle has already cleared that flag.
void Building::productionStep()
{
    const uint32_t now = GameNow();
    // One product leaves per step, more than 200 clock units after the one before.
    if (releaseCount > 0 && now - lastReleaseTime > 200) {
        Item* item = new Item(static_cast<uint32_t>(releaseUid));
        kel::Vector3f at = getPosition();
        at.z = model ? model->GetSize() : 0.0f;
        item->throwFrom(at.x, at.y, at.z);
        if (scene)
            scene->addItem(item);
        else
            delete item;
        --releaseCount;
        lastReleaseTime = now;
    }

    // The cap limits a box to about 0.044 of its way per step, so a slow frame cannot make it
    // jump.
    const float dt = std::clamp(stopwatch->delta(), 0.0f, 0.0222222f);
    for (size_t i = 0; i < flyingBoxes.size();) {
        FlyingBox* box = flyingBoxes[i];
        box->t += 2.0f * dt;
        kel::Vector3f p;
        if (box->t == 0.0f)
            p = box->start;
        else if (box->t == 1.0f)
            p = box->end;
        else
            p = {box->start.x + (box->end.x - box->start.x) * box->t, box->start.y + (box->end.y - box->start.y) * box->t,
                 box->start.z + (box->end.z - box->start.z) * box->t};
        // The sine lifts the straight path into an arc, 300 high at t = 0.5 and level with the
        // line at both ends. Waiting boxes have t below 0, and so are not drawn.
        p.z += 300.0f * std::sin(3.1415927f * box->t);
        if (box->model) {
            SetTranslation(box->model, p);
            if (box->t > 0.0f)
                box->model->Draw();
        }
        if (box->t >= 1.0f) {
            delete box;
            // Erasing moves the next box into place i, so the index must not advance here.
            flyingBoxes.erase(flyingBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    if (!producing)
        return;
    const uint32_t elapsed = now - startTime;
    if (uid == kUidWell + 1) {
        const int32_t charges = outputLimit[kItemGrass];
        const int32_t n = wellWaterDelivered(charges, elapsed, productionTime);
        // Water is handed out in parts during the cycle: going from 2 delivered to 5 adds 3. The
        // well's cycle ends when all charges are delivered, not by the time check below.
        if (n != waterDelivered) {
            // Water that does not fit counts as delivered all the same.
            ProfileManager::instance().addItem402(static_cast<uint32_t>(std::max(0, n - waterDelivered)));
            waterDelivered = n;
        }
        if (waterDelivered == charges) {
            sounds["process"]->Stop();
            if (model) {
                model->RestartAnimation();
                model->playing = false;
            }
            emitters.stopAll();
            producing = false;
        }
        return;
    }
    if (elapsed < productionTime)
        return;
    // Only marks the goods for release; the first one leaves in a later step. batch decides how
    // many, not the output limit, and it has to fit in 8 bits. If several outputs are set, the
    // last uid wins.
    for (int u = 0; u < kItemUidCount; ++u)
        if (outputLimit[u] > 0 && u != kItemGrass) {
            releaseCount = static_cast<uint8_t>(batch);
            releaseUid = u;
            lastReleaseTime = now;
        }
    stopWorking();
    producing = false;
}

// Each paid tick costs 2 and puts two items at random field points. A refused payment switches the
// pump off and tells the scene.
void Building::pumpSecond()
{
    ProfileManager& profile = ProfileManager::instance();
    if (profile.addMoney(-2, 3, buildingCode())) {
        lastPumpTick = GameNow();
        for (int i = 0; i < 2; ++i) {
            Item* grass = new Item(static_cast<uint32_t>(kItemGrass));
            if (!scene) {
                delete grass;
                continue;
            }
            const kel::Vector3f at = scene->getRandomFieldPoint();
            if (grass->model)
                SetTranslation(grass->model, {at.x, at.y, 0.0f});
            scene->addItem(grass);
        }
        return;
    }
    pumpOn = false;
    if (model)
        model->playing = false;
    emitters.stopAll();
    sounds["process"]->Stop();
    if (scene)
        scene->notifyNoMoney();
}

// Moves the start back so that the next productionStep finishes the cycle in the usual way. At
// clock 5000 with a cycle of 8000 startTime wraps, but the unsigned difference there is still
// 8000.
bool Building::completeProduction()
{
    if (!producing)
        return false;
    startTime = GameNow() - productionTime;
    return true;
}

// Also shortens a running cycle, since productionStep compares against the current value. The flag
// prevents halving twice.
void Building::setDoubleSpeed()
{
    if (doubleSpeed)
        return;
    productionTime = static_cast<uint32_t>(productionTime * 0.5);
    doubleSpeed = true;
}

void Building::clearDoubleSpeed()
{
    if (!doubleSpeed)
        return;
    // Halving drops the fraction, so 7501 becomes 3750 and returns as 7500.
    productionTime *= 2u;
    doubleSpeed = false;
}

void Building::refreshProgressBar()
{
    if (!progressBar)
        return;
    const ProfileManager& profile = ProfileManager::instance();
    if (uid == kUidWell + 1) {
        const int32_t charges = outputLimit[kItemGrass];
        const float p = charges == 0 ? 0.0f : Clamp01(profile.displayedWater / static_cast<float>(charges));
        progressBar->SetPercent(static_cast<uint8_t>(100.0f * p));
    } else if (uid == kUidStorage + 1) {
        const uint32_t capacity = profile.storageCapacity + profile.storageBonus;
        float p = capacity == 0 ? 0.0f : Clamp01(static_cast<float>(profile.storageUsed) / static_cast<float>(capacity));
        // Keeps a small stock visible: 1 of 200 would be 0.5 percent and is shown as 4. An empty
        // storage stays at 0.
        if (p > 0.0f && p < 0.044f)
            p = 0.044f;
        progressBar->SetPercent(static_cast<uint8_t>(100.0f * p));
    } else if (producing) {
        // A cycle time of 0 counts as complete.
        const float p = productionTime == 0 ? 1.0f
                                            : std::min(1.0f, static_cast<float>(GameNow() - startTime) /
                                                                 static_cast<float>(productionTime));
        progressBar->SetPercent(static_cast<uint8_t>(p * 100.0f));
    }
    // Production bars show only during a cycle. The well's and the storage's bars give a level, so
    // their visibility is left alone.
    if (!emptyLot && uid != kUidWell + 1 && uid != kUidStorage + 1)
        progressBar->SetVisible(producing);
}

} // namespace vdr
