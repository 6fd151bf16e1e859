-- Stand-ins for the level scene's and the profile's script methods: each checks its count, types and ranges as the
-- game does (same texts, nothing changed on a refusal) and records what the level script sets up in `record`.
record = {
    buildings = {}, creatures = {}, items = {}, stock = {}, goals = {}, unlocks = {}, drops = {}, events = {},
    money = 0, truck = 0, plane = 0, gold = 0, silver = 0, bearChance = 0, moleChance = 0,
    moleBeginner = 0, moleMature = 0, moleVeteran = 0, calls = {},
}

local function fail(text) error(text, 0) end

local function note(name) record.calls[name] = (record.calls[name] or 0) + 1 end

local function exactly(method, n, text, ...)
    if select("#", ...) ~= n then fail(text or (method .. "() " .. n .. " parameters were expected.")) end
end

local function number(method, v)
    if type(v) ~= "number" then
        fail(method .. "() Type mismatch: 'number' was expected but '" .. type(v) .. "' was found.")
    end
    return v
end

local function int(method, v)
    v = number(method, v)
    return v >= 0 and math.floor(v) or -math.floor(-v)
end

local function range(method, what, v, low, high)
    if v < low or v > high then fail(method .. "() " .. what .. " " .. v .. " is outside " .. low .. ".." .. high .. ".") end
end

local function itemHasModel(uid) return (uid >= 301 and uid <= 328 and uid ~= 306) or uid == 401 end

local function ignoring(name) return function(self, ...) note(name) end end

Scene = {
    getPlayer = ignoring("getPlayer"), getCreature = ignoring("getCreature"), getBuilding = ignoring("getBuilding"),
    getTransport = ignoring("getTransport"), addTransport = ignoring("addTransport"),
}

function Scene:getRandomPoint() note("getRandomPoint"); return { x = 0, y = 0, z = 0 } end

function Scene:addCreature(...)
    local m = "SceneFarm::luaAddCreature"
    exactly(m, 1, "SceneFarm::luaAddCreature() Exactly one parameter was expected.", ...)
    local kind = int(m, ...)
    range(m, "creature kind", kind, 1, 7)
    note("addCreature")
    table.insert(record.creatures, kind)
end

function Scene:addBuilding(...)
    local m = "SceneFarm::luaAddBuilding"
    exactly(m, 3, "SceneFarm::luaAddBuilding() Three parameteres was expected.\n", ...)
    local a, b, c = ...
    local uid, level, place = int(m, a), int(m, b), int(m, c)
    range(m, "type uid", uid, 100, 184)
    range(m, "level", level, 1, 4)
    range(m, "place", place, 1, 11)
    note("addBuilding")
    table.insert(record.buildings, { uid = uid, level = level, place = place })
end

function Scene:addItem(...)
    local m = "SceneFarm::luaAddItem"
    exactly(m, 1, "SceneFarm::luaAddItem() One parameteres was expected.\n", ...)
    local uid = int(m, ...)
    if not itemHasModel(uid) then fail(m .. "() Item " .. uid .. " has no item model.") end
    note("addItem")
    table.insert(record.items, uid)
end

function Scene:addDropTrigger(...)
    local m = "SceneFarm::luaAddDropTrigger"
    exactly(m, 3, "SceneFarm::luaAddDropTrigger() Three parameteres was expected.\n", ...)
    local a, b, c = ...
    local time, kind, count = int(m, a), int(m, b), int(m, c)
    if time < 0 then fail(m .. "() Negative drop time.") end
    range(m, "creature kind", kind, 1, 7)
    range(m, "count", count, 0, 100)
    note("addDropTrigger")
    table.insert(record.drops, { time = time, kind = kind, count = count })
end

function Scene:sendGlobalEvent(...)
    local m = "SceneFarm::luaSendGlobalEvent"
    local n = select("#", ...)
    if n == 0 then fail("SceneFarm::luaSendGlobalEvent() One parameteres was expected.\n") end
    local args = { ... }
    note("sendGlobalEvent")
    for i = 1, n - 1, 2 do
        local name, value = args[i], args[i + 1]
        if type(name) ~= "string" then
            fail(m .. "() Type mismatch: 'string' was expected but '" .. type(name) .. "' was found.")
        end
        record.events[name] = number(m, value)
    end
end

function Scene:getGlobalEvent(...)
    if select("#", ...) == 0 then fail("SceneFarm::luaGetGloabEvent() One parameteres was expected.\n") end
    local name = ...
    if type(name) ~= "string" then
        fail("SceneFarm::luaGetGloabEvent() Type mismatch: 'string' was expected but '" .. type(name) .. "' was found.")
    end
    note("getGlobalEvent")
    local v = record.events[name]
    if v == nil then return false, 0 end
    return true, v
end

function Scene:deleteGlobalEvent(...)
    if select("#", ...) == 0 then fail("SceneFarm::luaDeleteGloabEvent() One parameteres was expected.\n") end
    local name = ...
    if type(name) ~= "string" then
        fail("SceneFarm::luaDeleteGloabEvent() Type mismatch: 'string' was expected but '" .. type(name) .. "' was found.")
    end
    note("deleteGlobalEvent")
    record.events[name] = nil
end

local function medal(field, member)
    return function(self, ...)
        local m = "SceneFarm::" .. member
        exactly(m, 2, m .. "() Two parameteres was expected.\n", ...)
        local a, b = ...
        local minutes, seconds = int(m, a), int(m, b)
        note(field)
        record[field] = (minutes * 60 + seconds) * 1000
    end
end
Scene.setGoldTime = medal("gold", "luaSetGoldTime")
Scene.setSilverTime = medal("silver", "luaSetSilverTime")

local function chance(field, member)
    return function(self, ...)
        local m = "SceneFarm::" .. member
        exactly(m, 1, m .. "() One parameteres was expected.\n", ...)
        local v = number(m, ...)
        note(field)
        record[field] = v
    end
end
Scene.setBearChance = chance("bearChance", "luaSetBearChance")
Scene.setMoleChance = chance("moleChance", "luaSetMoleChance")

local function moleCount(field, member)
    return function(self, ...)
        local m = "SceneFarm::" .. member
        exactly(m, 1, m .. "() One parameteres was expected.\n", ...)
        local v = int(m, ...)
        range(m, "count", v, 0, 100)
        note(field)
        record[field] = v
    end
end
Scene.setMoleCountBeginner = moleCount("moleBeginner", "luaSetMoleCountBeginner")
Scene.setMoleCountMature = moleCount("moleMature", "luaSetMoleCountMature")
Scene.setMoleCountVeteran = moleCount("moleVeteran", "luaSetMoleCountVeteran")

function Scene:isCollectionEffectActive(...)
    local m = "SceneFarm::luaIsCollectionEffectActive"
    if select("#", ...) == 0 then fail(m .. "() One parameteres was expected.\n") end
    int(m, (...))
    note("isCollectionEffectActive")
    return false
end

local function uidOf(method, v)
    local uid = int(method, v)
    if uid < 0 or uid > 517 then fail(method .. "() Unknown uid.") end
    return uid
end

Profile = {}

function Profile:setMoneyCount(...)
    local m = "ProfileManager::luaSetMoneyCount"
    exactly(m, 1, m .. "() One parameteres was expected.", ...)
    local money = int(m, ...)
    if money < 0 then fail(m .. "() Negative money.") end
    note("setMoneyCount")
    record.money = money
end

function Profile:setItemCount(...)
    local m = "ProfileManager::luaSetItemCount"
    exactly(m, 2, m .. "() Two parameteres was expected.", ...)
    local a, b = ...
    local uid, count = uidOf(m, a), int(m, b)
    note("setItemCount")
    table.insert(record.stock, { uid = uid, count = count, after = #record.buildings })
end

function Profile:addGoal(...)
    local m = "ProfileManager::luaAddGoal"
    exactly(m, 2, m .. "() Two parameteres was expected.", ...)
    local a, b = ...
    local uid, target = uidOf(m, a), int(m, b)
    note("addGoal")
    table.insert(record.goals, { uid = uid, target = target })
end

function Profile:setTransportLevel(...)
    local m = "ProfileManager::luaSetTransportLevel"
    exactly(m, 2, m .. "() Two parameteres was expected.", ...)
    local a, b = ...
    local kind = int(m, a)
    if kind < 0 or kind > 2 then fail(m .. "() Unknown transport type.") end
    local level = int(m, b)
    -- The game keeps the low byte, but a level above 4 has no trip time and no capacity: a transport that never goes.
    range(m, "transport level", level, 0, 4)
    note("setTransportLevel")
    if kind == 1 then record.truck = level elseif kind == 2 then record.plane = level end
end

function Profile:unlockEntity(...)
    local m = "ProfileManager::luaUnlockBuy"
    exactly(m, 1, m .. "() One parameteres was expected.", ...)
    local uid = uidOf(m, ...)
    note("unlockEntity")
    table.insert(record.unlocks, uid)
end
