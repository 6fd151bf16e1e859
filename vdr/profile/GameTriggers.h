// Named one-shot triggers keyed by name hash: registered with a test, fired by game events.
#pragma once

#include "core/Variable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vdr {

enum TriggerOp : uint32_t {
    TRIGGER_OP_EQUAL = 0,
    TRIGGER_OP_NOT_EQUAL = 1,
    TRIGGER_OP_LESS = 2,
    TRIGGER_OP_GREATER = 3,
    TRIGGER_OP_LESS_EQUAL = 4,
    TRIGGER_OP_GREATER_EQUAL = 5,
    TRIGGER_OP_ALWAYS = 6,
};

class ITriggerHandler;

struct TriggerRecord {
    std::string name;
    uint32_t hash;
    uint32_t type;
    uint32_t op;
    int32_t value;
    // Compared with the event's value; a timer's start time on the game clock.
    kel::Variable stored;
    bool fired;
    kel::Variable data1;
    kel::Variable data2;
    ITriggerHandler* handler; // not owned
};

class ITriggerHandler {
public:
    virtual ~ITriggerHandler() = default;
    virtual void onTrigger(TriggerRecord& record) = 0;
};

class GameTriggers {
public:
    enum { kEventTypes = 22 };

    GameTriggers() = default;
    virtual ~GameTriggers();

    // Registers an armed trigger; a name whose hash is held already only re-arms that trigger.
    virtual TriggerRecord* add(const std::string& name, uint32_t type, uint32_t op, int32_t value,
                               kel::Variable stored);
    virtual TriggerRecord* find(const std::string& name);
    virtual bool setHandler(const std::string& name, ITriggerHandler* handler);
    virtual bool remove(const std::string& name);
    virtual void clear();
    // Removes every trigger whose name and the prefix agree over the shorter of the two.
    virtual void removeByPrefix(const std::string& prefix);

    // Fires every armed trigger of the type whose test holds, in ascending signed-hash order.
    // Handlers may add, re-arm and remove triggers, their own included.
    void fire(uint32_t type, int32_t id, kel::Variable value);

    size_t size() const { return triggers.size(); }

private:
    GameTriggers(const GameTriggers&) = delete;
    GameTriggers& operator=(const GameTriggers&) = delete;

    using Map = std::map<int32_t, std::unique_ptr<TriggerRecord>>;
    void release(Map::iterator it);

    Map triggers;
    // While a handler runs, removed records wait here: the handler (or one further out, when fire
    // is re-entered) may still hold its record.
    int handlerDepth = 0;
    std::vector<std::unique_ptr<TriggerRecord>> removed;
};

} // namespace vdr
