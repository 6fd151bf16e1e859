// An animal of a level: its own Lua state of the AI script, walking and avoidance, the per-frame update and the bear's box.
#pragma once

#include "script/LuaValue.h"
#include "world/Entity.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel {
class MOModel;
class MOTag;
class Script;
class Texture;
}

struct lua_State;

namespace ScriptBridge {
class LuaSlot;
}

namespace vdr {

class SceneGamePlay;

enum CreatureKind : int32_t {
    kCreatureChicken = 1,
    kCreatureCow = 2,
    kCreatureDog = 3,
    kCreaturePig = 4,
    kCreatureBear = 5,
    kCreatureCat = 6,
    kCreatureSheep = 7,
};

// Action codes shared with the AI script.
enum CreatureAction : int32_t {
    kActionIdle = 0,
    kActionWalk = 1,
    kActionWalk2 = 2,
    kActionHold = 3,
    kActionAnimation = 4,
    kActionEat = 5,
    kActionBlocked = 7,
    kActionDying = 8,
    kActionDropWalk = 10,
    kActionStanding = 11,
    kActionCarried = 12,
    kActionFalling = 13,
    kActionDropSleep = 15,
};

// One print of the footprint trail.
struct Footprint {
    kel::Texture* texture = nullptr;
    float halfSize = 0;
    float age = 0;
    kel::Matrix4f transform;
};

// False only strictly inside (x0, x1) x (y0, y1).
bool IsOutsideRect(float x0, float y0, float x1, float y1, float x, float y);
// The segment p-q against the rectangle's four edges; the last crossed edge gives the point and normal.
bool SegmentCrossesRect(float x0, float y0, float x1, float y1, const kel::Vector3f& p, const kel::Vector3f& q,
                        kel::Vector3f* point, kel::Vector3f* normal);
// The unit of v turned about z by the angle, z 0.
kel::Vector3f RotateAboutZ(const kel::Vector3f& v, float angle);

class Creature : public Entity {
public:
    // A creature of kind `uid` with its own, not yet run, Lua state of the AI script.
    explicit Creature(int32_t uid);
    ~Creature() override;

    // Names of the kinds 1 to 7; null otherwise.
    static const char* kindName(int32_t kind);
    // True while the creature exists (for references held by scripts).
    static bool isLive(const void* creature);
    // The creatures' AI script, shared by every kind.
    static constexpr const char* kAIScriptName = "store/scripts/ai/animals.lua";
    // Whether the AI script is there and runs as the creatures run it (logged when not); checked when a level loads.
    static bool aiScriptLoads(SceneGamePlay* scene);

    // Gives the creature its scene and number, starts its AI and loads its effects and sounds.
    void init(SceneGamePlay* scene);
    void Die();
    void die() override { Die(); }
    bool Attack(Creature* victim);
    bool playAnimation(const char* name);
    void drawShadow();
    using Entity::drawShadow;
    bool queueShadow();
    using Entity::queueShadow;
    // The first creature of the list, other than this one, overlapping a circle of radius at (x, y, z).
    Creature* findCollision(const std::vector<Creature*>& creatures, float x, float y, float z, float radius,
                            float* overlap);
    Creature* findCollision(const std::vector<std::unique_ptr<Creature>>& creatures, float x, float y, float z,
                            float radius, float* overlap);

    // Locomotion.
    bool walkTo(const kel::Vector3f& point);
    bool walkToEntity(Entity* entity);
    void getLookAheadSegment(kel::Vector3f& start, kel::Vector3f& end) const;
    bool checkPath();
    bool walkStep();
    bool isNear(float x, float y) const;
    bool isNear3D(float x, float y, float z) const;
    void setPosition(float x, float y, float z);
    float halfWidth() const;

    // The frame: clocks, AI step, avoidance, drawing and the box.
    void update(uint32_t flag) override;
    // The AI step.
    void process();
    void onClick() override { click(); }
    void click();
    void dropProduct();
    void playVoice();

    // targetEntity when it is still on the level, else null (and the reference is dropped).
    Entity* liveTarget();

    // Footprint trail (Footprints.cpp): one foot's print when it comes down; the trail's frame.
    void stampFootprint(kel::MOTag* tag, uint32_t bit, int index);
    void updateFootprints();

    // The Lua class "Creature" (CreatureLua.cpp): a kind taking no part in any level, owned by Lua.
    explicit Creature(const ScriptBridge::LuaValueList& arguments);
    static const char* luaClassName() { return "Creature"; }
    static void registerLuaClass(const ScriptBridge::LuaSlot& slot);
    using LuaList = ScriptBridge::LuaValueList;
    int luaGetPosition(lua_State* state);
    LuaList luaGetType(const LuaList& arguments);
    LuaList luaRand(const LuaList& arguments);
    LuaList luaGetSpeed(const LuaList& arguments);
    LuaList luaSetSpeed(const LuaList& arguments);
    LuaList luaSendEvent(const LuaList& arguments);
    LuaList luaGetEvent(const LuaList& arguments);
    LuaList luaAvailableEvent(const LuaList& arguments);
    LuaList luaClearAllEvent(const LuaList& arguments);
    LuaList luaSetAction(const LuaList& arguments);
    LuaList luaGetAction(const LuaList& arguments);
    LuaList luaGetLastAction(const LuaList& arguments);
    LuaList luaHandleBonus(const LuaList& arguments);
    LuaList luaPickupItem(const LuaList& arguments);
    LuaList luaFindItem(const LuaList& arguments);
    LuaList luaFindFood(const LuaList& arguments);
    LuaList luaAteFood(const LuaList& arguments);
    int luaGetFoodPosition(lua_State* state);
    LuaList luaGoTo(const LuaList& arguments);
    LuaList luaGoToCreature(const LuaList& arguments);
    LuaList luaFindCreature(const LuaList& arguments);
    LuaList luaIsPlayAnimation(const LuaList& arguments);
    LuaList luaPlayAnim(const LuaList& arguments);
    LuaList luaLoadModel(const LuaList& arguments);
    LuaList luaLoadAnimation(const LuaList& arguments);
    LuaList luaLoadSound3D(const LuaList& arguments);
    LuaList luaPlaySound3D(const LuaList& arguments);
    LuaList luaSetItemType(const LuaList& arguments);
    LuaList luaSetCollisionFilter(const LuaList& arguments);
    LuaList luaAddParticleEmitter(const LuaList& arguments);
    LuaList luaPartclesPlayAll(const LuaList& arguments);
    LuaList luaParticlesPlay(const LuaList& arguments);
    LuaList luaCheckPach(const LuaList& arguments);
    int luaRandomViewPoint(lua_State* state);
    LuaList luaGetMapPoint(const LuaList& arguments);
    LuaList luaFearGetPoint(const LuaList& arguments);
    LuaList luaSetSleep(const LuaList& arguments);
    LuaList luaHeartCommand(const LuaList& arguments);
    LuaList luaFindBonuseCreature(const LuaList& arguments);
    LuaList luaGetCollide(const LuaList& arguments);
    kel::Vector3f randomViewPoint();

    std::map<std::string, std::string> eventMap;
    int32_t ordinal = 0;
    int32_t kind;
    int32_t action = kActionIdle;
    int32_t lastAction = 0;
    int32_t frameCount = 0;
    float processTimer = 0;
    bool asleep = false;
    float turnTimer = 0;
    float heading = 0;
    float carryProgress = 0;
    kel::Vector3f target{0, 0, 0};
    Entity* targetEntity = nullptr; // weak: checked against the scene's live entities before use
    SceneGamePlay* scene = nullptr;
    kel::Vector3f velocity{0, 0, 0};
    kel::MOModel* appearModel = nullptr;
    int32_t appearPlayed = 0;
    kel::Script* script = nullptr;
    int32_t mapCorner = 0;
    float speed = 0;
    float steerTimer = 0;
    uint32_t msSinceTick = 0;
    uint32_t footMask = 0;
    int32_t productKind = 518;
    float animSpeed = 1.0f;
    kel::Texture* shadowTexture = nullptr;
    float shadowSize = 0;
    int32_t collisionFilter = 1;
    uint32_t busyMs = 0;
    float lookAhead;
    float footHeight[4] = {0, 0, 0, 0};
    kel::Vector3f facingPoint{0, 0, 0};
    kel::MOModel* boxModel = nullptr;
    int32_t boxStage = 0;
    int32_t boxShakes = 0;
    float boxTimer = 0;
    float shakeTimer = 0;
    bool bonusPartner = true;
    kel::MOModel* heartBlowModel = nullptr;
    kel::MOModel* heartSpinModel = nullptr;
    kel::Vector3f heartPoint{0, 0, 0};
    std::list<Footprint*> footprints;
    bool landed = false;

private:
    void startAI();
    // Calls the script's global with the creature first; raises what the call raises.
    void callScript(const char* function, const ScriptBridge::LuaValueList& extra);
    ScriptBridge::LuaValueList scriptArguments;
    bool scriptArgumentsBusy = false;
    void boxStep(float animDt);
    void boxClick();
    void drawModel();
    void fall();
    void carry();
    void drop(bool toTheSide);
    // The scene's own list, walked in place (empty without a scene): every walking creature reads it each frame.
    const std::vector<std::unique_ptr<Creature>>& sceneCreatures() const;
    bool storageHasRoom() const;
    template <class List>
    Creature* firstCollision(const List& creatures, float x, float y, float z, float radius, float* overlap);
};

} // namespace vdr
