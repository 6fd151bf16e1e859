// Creatures: kinds, construction with their own Lua state, the start of the AI, effects, death and the circle test.
#include "world/Creature.h"

#include "core/Log.h"
#include "core/Math.h"
#include "core/Utils.h"
#include "play/GameClasses.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "script/LuaError.h"
#include "script/Script.h"
#include "sound/Sound.h"
#include "win32/crt.h"

#include <cmath>
#include <exception>
#include <memory>
#include <unordered_set>

namespace vdr {

namespace {

// Builds a level's animals and carries them from construction to death. A level's creature loads
// its own Lua state in the constructor; init then ties it to a scene, runs the script, calls the
// script's init function and loads the effects and sounds of its kind. Both constructors put the
// address into one shared set and the destructor takes it out, which is how isLive can judge a
// pointer held by a script. When the AI cannot start, the creature goes on without a script and
// the scene's damagedScript names the file. The circle test at the end serves both raw and owning
// lists of creatures.
const char* const kAIScript = Creature::kAIScriptName;

struct KindSound {
    const char* name;
    const char* file;
};

// A kind with fewer than four sounds leaves the remaining slots zeroed, so a null name marks an
// empty slot and init skips it.
struct KindInfo {
    const char* name;
    KindSound sounds[4];
};

// Kinds 1 to 7; the bear's two box sounds come first and are loaded with the box.
const KindInfo kKinds[7] = {
    {"chicken", {{"sfx_in", "store/sounds/sfx_chicken.wav"}}},
    {"cow", {{"sfx_in", "store/sounds/sfx_cow_1.wav"}}},
    {"dog", {{"sfx_in", "store/sounds/sfx_dog_1.wav"}}},
    {"pig", {{"sfx_in", "store/sounds/sfx_pig_1.wav"}}},
    {"bear",
     {{"sfx_bear_box", "store/sounds/sfx_bear_box"},
      {"sfx_click", "store/sounds/sfx_click"},
      {"sfx_in", "store/sounds/sfx_bear_1.wav"},
      {"sfx_fall", "store/sounds/sfx_bear_fall.wav"}}},
    {"cat", {{"sfx_in", "store/sounds/sfx_cat_2.wav"}}},
    {"sheep", {{"sfx_in", "store/sounds/sfx_sheep_1.wav"}}},
};

std::unordered_set<const void*>& LiveCreatures()
{
    // A function's static is built on first use, so the set is there for the first creature
    // whenever that one is made.
    static std::unordered_set<const void*> live;
    return live;
}

// A cached model's own instance with one animation added and selected, not looping; null without the model.
kel::MOModel* EffectInstance(const std::string& model, const std::string& animation, const char* clip)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* source = content.LoadModel(model);
    if (!source)
        return nullptr;
    // The cached model stays with the content manager. The instance belongs to the caller; the
    // creature deletes its instances in the destructor.
    kel::MOModel* instance = source->CreateInstance();
    if (kel::MOAnimation* a = content.LoadAnimation(animation))
        instance->AddAnimation(a);
    // A null clip adds the animation but selects none, which is how init prepares appearModel.
    if (clip)
        instance->SetAnimation(clip);
    instance->looping = 0;
    instance->playing = false;
    return instance;
}

// The uid given to the Lua constructor "new"; raises before anything is built.
int32_t LuaKind(const ScriptBridge::LuaValueList& arguments)
{
    if (arguments.size() != 1)
        throw ScriptBridge::LuaError("Creature::Creature() Exactly one parameter was expected.");
    // Any number is kept: such a creature is never set up in a level, so no kind table is read for it.
    return arguments[0].getInteger();
}

} // namespace

// Kinds count from 1 and the table from 0: kind 5 reads kKinds[4], the bear, while 0 and 8 give
// null.
const char* Creature::kindName(int32_t kind) { return kind >= 1 && kind <= 7 ? kKinds[kind - 1].name : nullptr; }

// Looks the address up without following it, so it may be asked about a creature that has already
// been destroyed.
bool Creature::isLive(const void* creature) { return LiveCreatures().count(creature) != 0; }

Creature::Creature(int32_t uid) : Entity(kEntityCreature), kind(uid)
{
    // The remainder is 0 to 69, so each creature looks between 160 and 229 ahead.
    lookAhead = static_cast<float>(160 + crt::rand() % 70);
    // The script is only loaded here. It runs in startAI, because the exported game classes need
    // the scene that init supplies.
    script = kel::ContentManager::instance().LoadScript(kAIScript);
    LiveCreatures().insert(this);
}

Creature::Creature(const ScriptBridge::LuaValueList& arguments) : Entity(kEntityCreature), kind(LuaKind(arguments))
{
    // No script is loaded on this path, so the pointer stays null for a creature made by Lua.
    lookAhead = static_cast<float>(160 + crt::rand() % 70);
    LiveCreatures().insert(this);
}

Creature::~Creature()
{
    // Goes first, so that isLive already answers false while the script and the models are being
    // torn down.
    LiveCreatures().erase(this);
    kel::Log::instance().warning("Creature::~Creature()\n");
    // The model is the entity's: it goes after the attached objects are told.
    delete script;
    delete appearModel;
    delete boxModel;
    delete heartSpinModel;
    delete heartBlowModel;
    // The list holds plain pointers, so clearing it alone would leak the prints.
    for (Footprint* print : footprints)
        delete print;
    footprints.clear();
    eventMap.clear();
}

bool Creature::aiScriptLoads(SceneGamePlay* owner)
{
    kel::Log& log = kel::Log::instance();
    // A throwaway state: it is freed on each way out, and the script's init function is not called
    // here, only the file's top level.
    std::unique_ptr<kel::Script> probe(kel::ContentManager::instance().LoadScript(kAIScript));
    if (!probe) {
        log.error("Creature::aiScriptLoads() AI script '%s' not found\n", kAIScript);
        return false;
    }
    try {
        exportGameClasses(*probe, owner, &ProfileManager::instance());
        probe->Execute();
    } catch (const std::exception& error) {
        log.error("Creature::aiScriptLoads() AI script '%s' throw exception: %s\n", kAIScript, error.what());
        return false;
    }
    // Execute can come back without an exception and still not have run the script, so the flag is
    // checked as a third way to fail.
    if (!probe->executed) {
        log.error("Creature::aiScriptLoads() AI script '%s' did not run\n", kAIScript);
        return false;
    }
    return true;
}

void Creature::startAI()
{
    if (!script) {
        kel::Log::instance().error("Creature::doInitAI() Can't initialize AI. AI Script not loaded\n");
        // Only the first failure is recorded; a name already there is kept.
        if (scene && scene->damagedScript.empty())
            scene->damagedScript = kAIScript;
        return;
    }
    kel::Log::instance().warning("Creature::init() AI initialization\n");
    try {
        // Exporting the classes and running the file happen once per state; the init function is
        // called either way.
        if (!script->executed) {
            exportGameClasses(*script, scene, &ProfileManager::instance());
            script->Execute();
        }
        callScript("init", ScriptBridge::LuaValueList());
    } catch (const std::exception& error) {
        kel::Log::instance().error("Creature::init() AI script throw exception: %s\n", error.what());
        // A script that raised is dropped and the pointer cleared, so a non-null script is one
        // whose start went through.
        delete script;
        script = nullptr;
        if (scene && scene->damagedScript.empty())
            scene->damagedScript = kAIScript;
    }
}

void Creature::callScript(const char* function, const ScriptBridge::LuaValueList& extra)
{
    // The creature's reference (Lua does not own it) is made once and kept first in the list; the list is
    // kept too, so a call with number arguments allocates nothing. A call made from inside a call (the
    // script calls back into the creature) gets a list of its own.
    if (scriptArgumentsBusy) {
        ScriptBridge::LuaValueList arguments;
        arguments.reserve(extra.size() + 1);
        arguments.push_back(ScriptBridge::LuaValue(ScriptBridge::LuaBlock::makeReference(this, "Creature")));
        for (const ScriptBridge::LuaValue& value : extra)
            arguments.push_back(value);
        (*script)[function](arguments);
        return;
    }
    // The script pointer is followed without a check below, so callers must make sure it is not
    // null.
    if (scriptArguments.empty())
        scriptArguments.push_back(ScriptBridge::LuaValue(ScriptBridge::LuaBlock::makeReference(this, "Creature")));
    // Cuts the list back to the creature's reference, dropping the arguments of the previous call.
    scriptArguments.resize(1);
    for (const ScriptBridge::LuaValue& value : extra)
        scriptArguments.push_back(value);
    // The destructor clears the flag even when the script raises; otherwise later calls would keep
    // taking the allocating path above.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(scriptArgumentsBusy);
    (*script)[function](scriptArguments);
}

void Creature::init(SceneGamePlay* owner)
{
    scene = owner;
    // The creature takes the counter's old value: with the counter at 3 it becomes number 3 and
    // the next one gets 4.
    if (scene)
        ordinal = scene->creatureCounter++;
    // A failed start does not stop init: the effects and sounds below are loaded all the same.
    startAI();

    heartBlowModel = EffectInstance("store/models/animal_heart_blow.mob",
                                    "store/models/animation/animal_heart_blow.mobva", "process");
    heartSpinModel = EffectInstance("store/models/animal_heart_spin.mob",
                                    "store/models/animation/animal_heart_spin.mobva", "process");

    const char* name = kindName(kind);
    if (!name) {
        // No name, so no kind file can be named.
        kel::Log::instance().error("Creature::init() Unknown creature kind %d\n", kind);
        steerTimer = 0;
        mapCorner = 0;
        return;
    }
    kel::ContentManager& content = kel::ContentManager::instance();
    boxModel = nullptr;
    if (kind == kCreatureBear) {
        boxTimer = 0;
        boxStage = 0;
        boxModel = content.LoadModelInstance("store/models/bear_box.mob");
        if (boxModel) {
            // A stage whose file is missing is passed over and the others are still added.
            for (int stage = 1; stage <= 10; ++stage) {
                const std::string file = kel::strprintf("store/models/animation/box_stage_%d.mobva", stage);
                if (kel::MOAnimation* a = content.LoadAnimation(file))
                    boxModel->AddAnimation(a);
            }
            boxModel->scale = {2.3f, 2.3f, 2.3f};
        }
    }
    // The index is within the table because kindName returned null, and init returned, for kinds
    // outside 1 to 7.
    for (const KindSound& sound : kKinds[kind - 1].sounds)
        if (sound.name)
            sounds.LoadSound(sound.file, sound.name);
    // The kind's name is part of both paths: a cow loads cow_appear.mob and cow_appear.mobva.
    appearModel = EffectInstance(kel::strprintf("store/models/%s_appear.mob", name),
                                 kel::strprintf("store/models/animation/%s_appear.mobva", name), nullptr);
    steerTimer = 0;
    mapCorner = 0;
}

void Creature::Die()
{
    kel::Log::instance().warning("Creature::Die\n");
    playVoice();
    action = kActionDying;
    dead = true;
}

bool Creature::Attack(Creature* victim)
{
    kel::Log::instance().warning("Creature::Attack\n");
    // The victim dies at once, not when the animation ends. Without a victim the attack animation
    // still plays.
    if (victim)
        victim->die();
    if (model) {
        model->SetAnimation("attack_animals");
        model->playing = true;
        model->looping = 0;
        // The clip's length in milliseconds, counting the gaps between frames: 31 frames of 0.04
        // seconds give 30 * 0.04 * 1000 = 1200.
        if (const kel::MOAnimation* a = model->currentAnimation)
            busyMs = static_cast<uint32_t>(static_cast<float>(a->frameCount - 1) * a->frameTime * 1000.0f);
    }
    return true;
}

bool Creature::playAnimation(const char* name)
{
    if (model) {
        model->SetAnimation(name);
        model->playing = true;
        model->looping = 0;
    }
    kel::Log::instance().warning("Creature::playAnimation() %s\n", name);
    return true;
}

// Hands the base class this creature's own texture and size, which luaLoadModel fills in.
void Creature::drawShadow() { Entity::drawShadow(shadowTexture, shadowSize); }
bool Creature::queueShadow() { return Entity::queueShadow(shadowTexture, shadowSize); }

namespace {

// The two overloads let one template walk a list of plain pointers and a list of owning ones.
Creature* Raw(Creature* c) { return c; }
Creature* Raw(const std::unique_ptr<Creature>& c) { return c.get(); }

} // namespace

// Returns the first hit in list order, which need not be the nearest or the deepest.
template <class List>
Creature* Creature::firstCollision(const List& creatures, float x, float y, float z, float radius, float* overlap)
{
    // Crowds of twelve and more are not kept apart.
    if (creatures.size() >= 12)
        return nullptr;
    for (const auto& entry : creatures) {
        Creature* c = Raw(entry);
        const float w = c->model ? c->model->GetWidth() : 0.0f;
        const kel::Vector3f p = c->getPosition();
        float d = kel::Vector3Distance({x, y, z}, p);
        // When either side is a bear the distance is raised, so they may come closer before it
        // counts. With w 70, radius 70 and d 130, two other animals overlap by 10; with a bear d
        // becomes 150 and there is no hit.
        if (c->kind == kCreatureBear || kind == kCreatureBear)
            d += w / 3.5f;
        if (c != this && w + radius > d) {
            // Added to what the caller passed in, so the caller has to start it at zero.
            if (overlap)
                *overlap += w + radius - d;
            return c;
        }
    }
    return nullptr;
}

Creature* Creature::findCollision(const std::vector<Creature*>& creatures, float x, float y, float z, float radius,
                                  float* overlap)
{
    return firstCollision(creatures, x, y, z, radius, overlap);
}

Creature* Creature::findCollision(const std::vector<std::unique_ptr<Creature>>& creatures, float x, float y, float z,
                                  float radius, float* overlap)
{
    return firstCollision(creatures, x, y, z, radius, overlap);
}

void Creature::playVoice()
{
    const auto playing = [this](const char* name) { return sounds.has(name) && sounds[name]->IsPlaying(); };
    // A voice still sounding is left to finish, so quick repeats do not pile up.
    if (playing("s1") || playing("s2"))
        return;
    const char* name = kel::RandomInt(0, 1) == 1 ? "s1" : "s2";
    if (sounds.has(name))
        sounds[name]->Play();
}

bool Creature::isNear(float x, float y) const
{
    const kel::Vector3f p = getPosition();
    const float dx = p.x - x, dy = p.y - y;
    // Height is ignored and the limit is included: offsets of 60 and 80 give exactly 100, which is
    // near.
    return std::sqrt(dx * dx + dy * dy) <= 100.0f;
}

bool Creature::isNear3D(float x, float y, float z) const
{
    return kel::Vector3Distance(getPosition(), {x, y, z}) <= 100.0f;
}

void Creature::setPosition(float x, float y, float z)
{
    if (!model)
        return;
    // Elements 12 to 14 hold the translation, so rotation and scale stay as they were.
    model->transform.m[12] = x;
    model->transform.m[13] = y;
    model->transform.m[14] = z;
}

float Creature::halfWidth() const { return model ? model->GetWidth() * 0.5f : 0.0f; }

Entity* Creature::liveTarget()
{
    // Without a scene the target cannot be confirmed and is dropped as well.
    if (targetEntity && !(scene && scene->isLiveEntity(targetEntity)))
        targetEntity = nullptr;
    return targetEntity;
}

const std::vector<std::unique_ptr<Creature>>& Creature::sceneCreatures() const
{
    // Gives the function something to return a reference to when there is no scene.
    static const std::vector<std::unique_ptr<Creature>> kNone;
    return scene ? scene->creatures : kNone;
}

bool Creature::storageHasRoom() const
{
    // Reads the free room only: storing and taking back a unit would count as produced and report twice.
    const ProfileManager& profile = ProfileManager::instance();
    // Measured by a bear's size, and an exact fit counts as room.
    return profile.getFreeStorage() >= profile.getUnitSize(kCreatureBear);
}

} // namespace vdr
