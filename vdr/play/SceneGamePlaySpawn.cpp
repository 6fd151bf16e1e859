// The level's uninvited guests: the bear and mole rolls, ambient targets, the script's drop triggers and the field's random points.
#include "play/SceneGamePlay.h"

#include "core/Log.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "profile/ProfileManager.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/ProductionTable.h"
#include "world/Shooting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vdr {

namespace {

// Brings in what the player did not ask for: bears and moles by chance, targets to shoot, and
// creatures dropped at scripted times. Each spawner tests its own conditions and returns quietly
// when one fails, so it can be called repeatedly. isPestFree holds back the bear roll, the mole
// roll and the drop triggers. Times are read from the level clock and compared by unsigned
// subtraction. Creatures go through addCreature, while moles and targets join molesAndTargets with
// a pick id drawn from nextPickId.
constexpr uint32_t kBearCheckInterval = 5000;
constexpr uint32_t kTargetInterval = 10000;
constexpr uint32_t kNoPestsCollection = 6;
constexpr int32_t kTargetSpawnAction = 29;
constexpr uint32_t kMoleUidBase = 9;

uint32_t LevelClockNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time; }

// The level's ring of bears: wider rings on later levels.
float BearRing(uint32_t levelIndex)
{
    // stepDropTriggers multiplies this by 1.5 model widths, so level 60 gives a radius of 4.5
    // widths. Level 0 and levels above 90 give 0, which puts the later bears on the first one's
    // spot.
    if (levelIndex >= 1 && levelIndex <= 25)
        return 1.0f;
    if (levelIndex >= 26 && levelIndex <= 50)
        return 2.0f;
    if (levelIndex >= 51 && levelIndex <= 70)
        return 3.0f;
    if (levelIndex >= 71 && levelIndex <= 90)
        return 4.0f;
    return 0.0f;
}

// The horizontal unit vector of v (zero stays zero).
kel::Vector3f Flat(const kel::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Dividing by a zero length would give NaN. With zero returned, makeFallingTarget gets a dot
    // product of 0 and accepts a fruit straight above its trunk.
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, 0.0f};
}

} // namespace

int32_t SceneGamePlay::ChanceRange(float chance)
{
    // The double is taken from the single-precision value: 0.1f gives 8, not 9.
    return static_cast<int32_t>(std::trunc(10.0 - static_cast<double>(chance) * 10.0));
}

bool SceneGamePlay::RollChance(float chance)
{
    // A chance of 1 makes the range 0, and a draw from 0 to 0 could never equal 1, so certainty
    // needs its own case. A chance of 0.5 gives a range of 5 and hits when the draw from 0 to 5 is
    // 1.
    if (chance == 1.0f)
        return true;
    return kel::RandomInt(0, ChanceRange(chance)) == 1;
}

bool SceneGamePlay::isPestFree() const { return profile && profile->isCollectionActive(kNoPestsCollection); }

void SceneGamePlay::trySpawnBear()
{
    if (!profile || isPestFree() || !profile->isUnlocked(kCreatureBear))
        return;
    const uint32_t now = LevelClockNow();
    if (now - lastBearCheck < kBearCheckInterval)
        return;
    // A chance of 0 has to be caught here: RollChance would still draw from 0 to 10 and could hit
    // 1.
    if (bearChance == 0.0f)
        return;
    if (RollChance(bearChance))
        addCreature(new Creature(kCreatureBear));
    // Stamped whether or not the roll succeeded, so a failed roll also waits the full 5000 ms
    // before the next one.
    lastBearCheck = now;
}

void SceneGamePlay::trySpawnMole(Item* item)
{
    if (!item || isPestFree() || !isMoleSpawnAllowed() || tutorialActive)
        return;
    if (!RollChance(moleChance))
        return;
    // Indexed by mole kind, 0 to 2. At least one count must be non-zero, because the chosen one is
    // decremented below and is unsigned.
    uint32_t* counts[3] = {&moleCountBeginner, &moleCountMature, &moleCountVeteran};
    int32_t nonZero = 0;
    int32_t only = 0;
    for (int32_t k = 0; k < 3; ++k) {
        if (*counts[k] != 0) {
            ++nonZero;
            only = k;
        }
    }
    int32_t kind = only;
    if (nonZero != 1) {
        // The draw picks a starting slot and the loop walks on, wrapping past 2, to the first kind
        // still left. With counts 2, 0, 3 the draw is 0 or 1: 0 takes kind 0, while 1 finds slot 1
        // empty and moves on to kind 2.
        const int32_t r = kel::RandomInt(0, nonZero - 1);
        for (int32_t step = 0; step < 3; ++step) {
            if (*counts[(r + step) % 3] != 0) {
                kind = (r + step) % 3;
                break;
            }
        }
    }
    auto* mole = new Mole(static_cast<uint32_t>(kind));
    mole->setPickId(true, nextPickId);
    nextPickId += 1;
    mole->setTargetItem(item);
    --*counts[kind];
    ++molesSpawned;
    molesAndTargets.emplace_back(mole);
    // Both events follow the bookkeeping, so a listener sees the reduced count and the new total.
    // The uid is 9, 10 or 11 for kinds 0 to 2.
    fire(2, static_cast<int32_t>(kMoleUidBase) + kind, kel::Variable(1));
    fire(4, 0, kel::Variable(molesSpawned));
}

bool SceneGamePlay::spawnMoleAtFirstItem(int32_t armour)
{
    // The first product in play. Grass is passed over: a tuft is never pickable, so a mole sent for it would wait
    // unseen for it and then come up with nothing, away from any product.
    Item* target = nullptr;
    for (auto it = items.begin(); it != items.end() && !target; ++it)
        if ((*it)->itemId != static_cast<uint32_t>(kItemGrass))
            target = it->get();
    if (!target)
        return false;
    // Unlike trySpawnMole, this takes the kind from the caller, leaves the three counts and
    // molesSpawned alone and raises no event.
    auto* mole = new Mole(static_cast<uint32_t>(armour));
    mole->setPickId(true, nextPickId);
    nextPickId += 1;
    mole->setTargetItem(target);
    mole->escapeTime = 0;
    molesAndTargets.emplace_back(mole);
    return true;
}

// Picks a random tree tag, finds the tree model named in it and puts the target at one of that
// model's fruit tags. Null comes back as soon as a step finds nothing, and the caller must accept
// that.
Shooting* SceneGamePlay::makeFallingTarget(int32_t kind)
{
    const size_t t = treeTags.size();
    if (t < 2)
        return nullptr;
    // The draw starts at 1, so the first tag is never used; that is why two tags are needed above.
    kel::MOTag* tag = treeTags[static_cast<size_t>(kel::RandomInt(1, static_cast<int32_t>(t) - 1))];
    if (!tag)
        return nullptr;
    // %s stops only at white space, so the underscores must become spaces to part the word from
    // the number. A tag such as tag_env_tree_oak_3 gives the word oak. A tag without a number
    // passes too, since one conversion is enough.
    std::string spaced = tag->name;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    char word[64] = {0};
    int number = 0;
    if (std::sscanf(spaced.c_str(), "tag env tree %63s %d", word, &number) < 1)
        return nullptr;
    kel::MOModel* tree = nullptr;
    for (kel::MOModel* model : treeModels) {
        if (model && !model->meshes.empty() && model->meshes[0] && model->meshes[0]->mesh &&
            model->meshes[0]->mesh->GetName().find(word) != std::string::npos) {
            tree = model;
            break;
        }
    }
    if (!tree)
        return nullptr;
    const kel::Matrix4f matrix = tag->GetMatrix();
    const kel::Vector3f trunk{matrix.m[12], matrix.m[13], matrix.m[14]};
    const kel::Vector3f towardOrigin = Flat({-trunk.x, -trunk.y, 0.0f});
    kel::Vector3f point = trunk;
    bool found = false;
    // A missing fruit tag uses up an attempt. The loop stops at the first fruit on the side of the
    // trunk facing the origin; if none turns up, the last fruit found is kept. With the trunk at
    // (100, 0) and a fruit at (90, 5), the directions are (-1, 0) and about (-0.89, 0.45), the dot
    // product is 0.89 and the fruit is taken.
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "tag_fruit_%i", kel::RandomInt(1, 12));
        kel::MOTag* fruit = tree->GetTag(name);
        if (!fruit)
            continue;
        found = true;
        point = kel::Vector3TransformCoord(fruit->position, matrix);
        const kel::Vector3f out = Flat({point.x - trunk.x, point.y - trunk.y, 0.0f});
        if (out.x * towardOrigin.x + out.y * towardOrigin.y >= 0.0f)
            break;
    }
    // A tree model without its fruit tags gives no target rather than one inside the trunk.
    if (!found)
        return nullptr;
    Shooting* target = Shooting::create(kind);
    if (target)
        target->position = point;
    return target;
}

void SceneGamePlay::spawnAmbientTarget()
{
    if (levelIndex == 0 || levelIndex == 1 || isLocked(kTargetSpawnAction))
        return;
    if (kel::RandomInt(0, 3) != 1)
        return;
    int32_t targets = 0;
    for (const std::unique_ptr<Entity>& entity : molesAndTargets)
        if (entity->type == kEntityShooting)
            ++targets;
    // Moles share the list but are not counted. Three targets still allow a fourth.
    if (targets > 3)
        return;
    const uint32_t now = LevelClockNow();
    if (now - lastTargetSpawn < kTargetInterval)
        return;
    // Stamped before the target exists, so a failed creation also costs the full interval.
    lastTargetSpawn = now;
    int32_t kind = 0;
    // Draws again until the kind lies in one of the two accepted ranges; values between or outside
    // them are thrown away.
    do
        kind = kel::RandomInt(0, 12);
    while (!((kind >= kShootBird && kind <= kShootButterfly) || (kind >= kShootOwl && kind <= kShootTumbleweed)));
    Shooting* target = nullptr;
    switch (kind) {
    case kShootOwl: {
        // Stays null at a location without an owl path, and then no target appears this time.
        const char* path = nullptr;
        if (sceneKind == kLocationGrandFarm)
            path = "game_grand_farm_owl_path";
        else if (sceneKind == kLocationPlayerFarm)
            path = "game_player_farm_owl_path";
        else if (sceneKind == kLocationVillage)
            path = "game_village_owl_path";
        if (path)
            target = Shooting::create(kind, path);
        break;
    }
    case kShootApple:
    case kShootAshberry:
    case kShootMaple:
        target = makeFallingTarget(kind);
        break;
    default:
        target = Shooting::create(kind);
    }
    if (!target)
        return;
    target->setPickId(true, nextPickId);
    nextPickId += 1;
    target->glow = true;
    molesAndTargets.emplace_back(target);
}

void SceneGamePlay::addDropTrigger(uint32_t time, uint32_t kind, uint32_t count)
{
    DropTrigger trigger;
    trigger.time = time;
    trigger.kind = static_cast<int32_t>(kind);
    trigger.count = count;
    dropTriggers.push_back(trigger);
    // Built and dropped at once so that the creature's model and script are cached before the trigger fires.
    delete new Creature(static_cast<int32_t>(kind));
}

void SceneGamePlay::stepDropTriggers()
{
    // Leaves the triggers unmarked, so those that fall due meanwhile fire once the protection
    // ends.
    if (isPestFree())
        return;
    const uint32_t sinceOpen = LevelClockNow() - openTime;
    for (DropTrigger& trigger : dropTriggers) {
        if (trigger.done || sinceOpen < trigger.time)
            continue;
        // Set on the first pass for bears, so it is never null when later bears are placed around
        // it. Other creatures stay where addCreature leaves them.
        Creature* first = nullptr;
        for (uint32_t i = 0; i < trigger.count; ++i) {
            auto* creature = new Creature(trigger.kind);
            addCreature(creature);
            if (trigger.kind != kCreatureBear)
                continue;
            if (i == 0) {
                first = creature;
                continue;
            }
            kel::Vector3f p0 = first->getPosition();
            p0.z = 0.0f;
            kel::Vector3f d = kel::Vector3Normalize(kel::Vector3f{-p0.x, -p0.y, 0.0f});
            kel::Matrix4f turn;
            // Fans the later bears out from the line between the first bear and the origin. Three
            // bears give steps of pi/5, so the second stands at 36 degrees and the third at 72;
            // the angle stays below 180 for any count.
            kel::MatrixRotationZ(turn, static_cast<float>(i) * kel::kPi / static_cast<float>(trigger.count + 2));
            d = kel::Vector3TransformCoord(d, turn);
            const float w = (creature->model ? creature->model->GetWidth() : 0.0f) * 1.5f * BearRing(levelIndex);
            const float qx = p0.x + d.x * w, qy = p0.y + d.y * w;
            const kel::Rect field = getFieldRect();
            const float z = creature->getPosition().z;
            // Placed at the ring or a random field point, the bear keeps its height and still falls in.
            if (qx >= field.left && qx <= field.right && qy >= field.top && qy <= field.bottom) {
                creature->setPosition(qx, qy, z);
            } else {
                const kel::Vector3f r = getRandomFieldPoint();
                creature->setPosition(r.x, r.y, z);
            }
        }
        trigger.done = true;
    }
}

void SceneGamePlay::RandomPointInRect(const kel::Rect& rect, float& x, float& y)
{
    // Ordering the edges first makes a rectangle with swapped sides give the same range.
    x = kel::RandomFloat(std::max(rect.left, rect.right), std::min(rect.left, rect.right));
    y = kel::RandomFloat(std::max(rect.top, rect.bottom), std::min(rect.top, rect.bottom));
}

} // namespace vdr
