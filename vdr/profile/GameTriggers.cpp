// Named trigger registry: hashing, re-arming, prefix removal and the grouped event tests of fire.
#include "profile/GameTriggers.h"

#include "core/MurmurHash3.h"
#include "core/Timer.h"

#include <iterator>

namespace vdr {

namespace {

// Holds named triggers in a map keyed by the hash of their name and tests them against game
// events. fire looks up the event type's group, which decides how a trigger is compared and where
// the event's id and value are recorded, then marks the match as fired and calls its handler. A
// fired record stays silent until its mark is cleared, by the handler or by adding the same name
// again. Handlers may add and remove triggers while fire runs: removed records are kept alive
// until the outermost handler returns.
enum Group { GROUP_NONE, GROUP_TIMER, GROUP_A, GROUP_B, GROUP_C };

// Event type -> how its triggers are tested and what a firing records.
const Group kGroups[GameTriggers::kEventTypes] = {
    GROUP_TIMER,                            // 0 timer tick
    GROUP_A,     GROUP_A,                   // 1 count changed, 2 item appeared
    GROUP_B,                                // 3 combo and bonus
    GROUP_A,                                // 4 moles
    GROUP_C,     GROUP_C,                   // 5 target shot, 6 bear left
    GROUP_A,     GROUP_A,     GROUP_A,      // 7 HUD control, 8 shop and transports, 9 load line
    GROUP_C,                                // 10 story hub
    GROUP_A,                                // 11 level life
    GROUP_C,     GROUP_C,     GROUP_C,      // 12 money, 13 building bought, 14 item vanished
    GROUP_C,                                // 15 transport level bought
    GROUP_B,                                // 16 level result
    GROUP_A,                                // 17 production started
    GROUP_C,     GROUP_C,                   // 18 product clicked, 19 no grass
    GROUP_B,                                // 20 production started (second report)
    GROUP_A,                                // 21 animal bought
};

// The seed must stay the same for all lookups. The signed result is the map key, so triggers are
// visited in hash order, not by name or age.
int32_t HashName(const std::string& name)
{
    uint32_t hash = 0;
    MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &hash);
    return static_cast<int32_t>(hash);
}

// Applies an op to two values of one type; an op it does not know never holds.
template <typename T>
bool Order(uint32_t op, const T& left, const T& right)
{
    switch (op) {
    case TRIGGER_OP_EQUAL:
        return left == right;
    case TRIGGER_OP_NOT_EQUAL:
        return left != right;
    case TRIGGER_OP_LESS:
        return left < right;
    case TRIGGER_OP_GREATER:
        return left > right;
    case TRIGGER_OP_LESS_EQUAL:
        return left <= right;
    case TRIGGER_OP_GREATER_EQUAL:
        return left >= right;
    case TRIGGER_OP_ALWAYS:
        return true;
    default:
        return false;
    }
}

// Only an int or a text left side is ordered; the right side is read as the left side's kind.
bool Compare(uint32_t op, const kel::Variable& left, const kel::Variable& right)
{
    // Comes before the type checks so that an always trigger accepts values of any kind.
    if (op == TRIGGER_OP_ALWAYS)
        return true;
    if (op > TRIGGER_OP_ALWAYS)
        return false;
    if (left.type() == kel::Variable::TYPE_INT) {
        int32_t r = 0;
        switch (right.type()) {
        case kel::Variable::TYPE_INT:
        case kel::Variable::TYPE_UINT:
        case kel::Variable::TYPE_FLOAT:
            r = right.getInt();
            break;
        default:
            break; // text and the rest count as 0
        }
        return Order(op, left.getInt(), r);
    }
    if (left.type() == kel::Variable::TYPE_STRING) {
        static const std::string empty;
        // A right side that is not text is read as empty text. The static string outlives the
        // reference bound to it.
        const std::string& r = right.type() == kel::Variable::TYPE_STRING ? right.getString() : empty;
        // std::string compares bytes as unsigned chars.
        return Order(op, left.getString().compare(r), 0);
    }
    return false;
}

} // namespace

GameTriggers::~GameTriggers() = default;

// Registers a trigger, or only re-arms it if the name is taken: type, op, value, stored and
// handler then stay as they were. The map owns the record, and the returned pointer lasts until
// the record is removed.
TriggerRecord* GameTriggers::add(const std::string& name, uint32_t type, uint32_t op, int32_t value,
                                 kel::Variable stored)
{
    int32_t key = HashName(name);
    Map::iterator it = triggers.find(key);
    if (it != triggers.end()) {
        it->second->fired = false;
        return it->second.get();
    }
    std::unique_ptr<TriggerRecord> record(new TriggerRecord);
    record->name = name;
    record->hash = static_cast<uint32_t>(key);
    record->type = type;
    record->op = op;
    record->value = value;
    // A timer trigger starts counting now, so the game clock replaces whatever the caller passed
    // as stored.
    if (type == 0)
        record->stored = kel::Variable(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time);
    else
        record->stored = std::move(stored);
    record->fired = false;
    record->handler = nullptr;
    // Taken before the move, which leaves the local pointer empty.
    TriggerRecord* out = record.get();
    triggers.emplace(key, std::move(record));
    return out;
}

TriggerRecord* GameTriggers::find(const std::string& name)
{
    Map::iterator it = triggers.find(HashName(name));
    return it == triggers.end() ? nullptr : it->second.get();
}

// Stores the bare pointer, so the handler must outlive the record or be replaced first.
bool GameTriggers::setHandler(const std::string& name, ITriggerHandler* handler)
{
    TriggerRecord* record = find(name);
    if (!record)
        return false;
    record->handler = handler;
    return true;
}

// While a handler runs, the record it was given may be the one being removed, so ownership moves
// to the removed list and only the map entry goes. Outside handlers, erasing destroys the record
// at once.
void GameTriggers::release(Map::iterator it)
{
    if (handlerDepth > 0)
        removed.push_back(std::move(it->second));
    triggers.erase(it);
}

bool GameTriggers::remove(const std::string& name)
{
    Map::iterator it = triggers.find(HashName(name));
    if (it == triggers.end())
        return false;
    release(it);
    return true;
}

void GameTriggers::clear()
{
    // Goes through release one by one, so a handler can clear the registry and still use its own
    // record.
    while (!triggers.empty())
        release(triggers.begin());
}

void GameTriggers::removeByPrefix(const std::string& prefix)
{
    for (Map::iterator it = triggers.begin(); it != triggers.end();) {
        const std::string& name = it->second->name;
        size_t n = name.size() < prefix.size() ? name.size() : prefix.size();
        // Fetched before release erases the current entry and invalidates its iterator.
        Map::iterator next = std::next(it);
        if (name.compare(0, n, prefix, 0, n) == 0)
            release(it);
        it = next;
    }
}

void GameTriggers::fire(uint32_t type, int32_t id, kel::Variable value)
{
    // Keeps the type within the kGroups table; unknown events are ignored.
    if (type >= kEventTypes)
        return;
    const Group group = kGroups[type];
    const kel::Variable idValue(id);
    // Read once, so all timers in this pass are measured against the same moment.
    uint32_t now = 0;
    if (group == GROUP_TIMER)
        now = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time;

    for (Map::iterator it = triggers.begin(); it != triggers.end();) {
        TriggerRecord& r = *it->second;
        if (r.type != type || r.fired) {
            ++it;
            continue;
        }
        bool holds = false;
        switch (group) {
        case GROUP_TIMER: {
            // Unsigned subtraction stays right when the clock wraps: start 4294967290 and now 10
            // give 16.
            const uint32_t elapsed = now - (r.stored.type() == kel::Variable::TYPE_UINT ? r.stored.getUInt() : 0u);
            const uint32_t limit = static_cast<uint32_t>(r.value);
            holds = (r.op == TRIGGER_OP_LESS_EQUAL && elapsed <= limit) ||
                    (r.op == TRIGGER_OP_GREATER_EQUAL && elapsed >= limit);
            break;
        }
        case GROUP_A:
            // The id must match exactly and the op then judges the value: with value 3, stored 0
            // and greater-than, id 3 with count 1 fires and with count 0 does not.
            holds = r.value == id && Compare(r.op, value, r.stored);
            break;
        default: // B and C
            // Here the op orders the id itself, so a greater-or-equal trigger with value 10000
            // fires at id 10000 and above; stored is not read.
            holds = Order(r.op, id, r.value);
            break;
        }
        if (!holds) {
            ++it;
            continue;
        }
        // Set before the handler runs, so an event fired from inside it skips this record, and the
        // handler can still clear the mark to re-arm.
        r.fired = true;
        switch (group) {
        case GROUP_TIMER:
            r.data1 = kel::Variable(now);
            break;
        case GROUP_A:
            r.data1 = value;
            break;
        case GROUP_B:
            r.data1 = value;
            r.data2 = idValue;
            break;
        default:
            // The reverse of group B: the id goes to data1 and the value to data2. Handlers depend
            // on knowing which group their event is in.
            r.data1 = idValue;
            r.data2 = value;
            break;
        }
        if (!r.handler) {
            ++it;
            continue;
        }
        // The handler may change the map in any way: go on from the key, not the iterator.
        const int32_t key = it->first;
        ++handlerDepth;
        r.handler->onTrigger(r);
        // Handlers may fire further events, so only the outermost return frees removed records; an
        // outer handler may still be using one.
        if (--handlerDepth == 0)
            removed.clear();
        // Resumes at the next higher key, even if this record is gone. A re-armed record is not
        // visited twice, and a trigger added by the handler is seen in this pass only if its key
        // is higher.
        it = triggers.upper_bound(key);
    }
}

} // namespace vdr
