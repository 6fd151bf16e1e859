-- Fixture AI: counts the engine's calls, keeps the creature values it is given and raises where the global failIn says.
topLevelSees = Creature ~= nil and Scene ~= nil and Profile ~= nil
inits, processes, ticks, clicks = 0, 0, 0, 0
lastTickMs, lastFreePlay, lastClickMs = -1, nil, -1
kept = {}

function init(c)
    inits = inits + 1
    perState = (perState or 0) + 1
    kept[#kept + 1] = c
    if failIn == "init" then error("init refused") end
end

function process(c)
    processes = processes + 1
    kept[#kept + 1] = c
    if failIn == "process" then error("process refused") end
end

function tick(c, ms, freePlay)
    ticks = ticks + 1
    lastTickMs, lastFreePlay = ms, freePlay
    kept[#kept + 1] = c
    if failIn == "tick" then error("tick refused") end
end

function click(c, ms)
    clicks = clicks + 1
    lastClickMs = ms
    if failIn == "click" then error("click refused") end
end

-- The values of the last two calls: both userdata, not the same value.
function lastTwoDistinct()
    local a, b = kept[#kept - 1], kept[#kept]
    return type(a) == "userdata" and type(b) == "userdata" and not rawequal(a, b)
end
