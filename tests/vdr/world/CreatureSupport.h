// Test support for creatures: a kind's store model with its clips, and a fixture AI script in place of the game's.
#pragma once

#include "LogCapture.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "script/LuaState.h"
#include "script/Script.h"
#include "world/Creature.h"

#include <cstdlib>
#include <string>

namespace creature_test {

// An instance of the kind's model with the clips the engine selects; null for a kind without one.
inline kel::MOModel* KindModel(int32_t kind)
{
    const char* name = vdr::Creature::kindName(kind);
    if (!name)
        return nullptr;
    kel::ContentManager& cm = kel::ContentManager::instance();
    kel::MOModel* source = cm.LoadModel(std::string("store/models/") + name + ".mob");
    if (!source)
        return nullptr;
    kel::MOModel* model = source->CreateInstance();
    for (const char* clip : {"appearance", "idle", "walk", "eat", "sleep", "drop", "fear_2", "attack_animals"})
        if (kel::MOAnimation* a = cm.LoadAnimation(std::string("store/models/animation/") + name + "_" + clip + ".mobsa"))
            model->AddAnimation(a);
    return model;
}

// Replaces the creature's script by a fixture of tests/vdr/world/scripts, not yet run.
inline void UseScript(vdr::Creature& c, const std::string& fixture)
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    const std::string text =
        testing_support::ReadFile(std::string(source ? source : "") + "/tests/vdr/world/scripts/" + fixture + ".lua");
    delete c.script;
    c.script = kel::Script::CreateFromResource(nullptr);
    c.script->setText(text.c_str());
}

// A creature of the kind with its model and, unless empty, a fixture script; not yet in a scene.
inline vdr::Creature* MakeCreature(int32_t kind, const std::string& fixture = "recorder")
{
    auto* c = new vdr::Creature(kind);
    c->model = KindModel(kind);
    if (fixture.empty()) {
        delete c->script;
        c->script = nullptr;
    } else {
        UseScript(*c, fixture);
    }
    return c;
}

inline ScriptBridge::LuaValue Global(const vdr::Creature& c, const char* name)
{
    return c.script ? (*c.script)[name].value() : ScriptBridge::LuaValue();
}

inline double Number(const vdr::Creature& c, const char* name)
{
    const ScriptBridge::LuaValue v = Global(c, name);
    return v.isNil() ? -1.0 : v.getNumber();
}

} // namespace creature_test
