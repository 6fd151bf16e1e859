-- The animals' behaviour: each kind's body, voices and sparkle, and what it does next whenever it stands idle.
-- Every animal runs this script in its own Lua state, so the globals below belong to one animal.

local CHICKEN, COW, DOG, PIG, BEAR, CAT, SHEEP = 1, 2, 3, 4, 5, 6, 7
local IDLE, WALK, ANIMATION, EAT, CARRIED, DROP_WALK = 0, 1, 4, 5, 12, 10

-- name, walking speed (hundreds of units per second), product, voice files, milliseconds between drops; a find
-- is what the animal drops the first time, before its product (the engine turns a dropped find into an egg, so
-- the script gives the product back itself)
local kinds = {
    [CHICKEN] = {name = "chicken", speed = 0.9, product = 301, voices = {"sfx_chicken", "sfx_chicken_2"}, dropEvery = 9000},
    [COW] = {name = "cow", speed = 0.7, product = 303, voices = {"sfx_cow_1", "sfx_cow_2"}, dropEvery = 14000},
    [DOG] = {name = "dog", speed = 1.4, voices = {"sfx_dog_1", "sfx_dog_1"}, follows = {COW, SHEEP, PIG, CHICKEN}},
    [PIG] = {name = "pig", speed = 0.8, product = 309, find = 326, voices = {"sfx_pig_1", "sfx_pig_1"},
        dropEvery = 12000},
    [BEAR] = {name = "bear", speed = 0.6, voices = {"sfx_bear_1", "sfx_bear_1"}},
    [CAT] = {name = "cat", speed = 1.2, voices = {"sfx_cat_2", "sfx_cat_2"}, follows = {CHICKEN, DOG}},
    [SHEEP] = {name = "sheep", speed = 0.7, product = 305, voices = {"sfx_sheep_1", "sfx_sheep_1"}, dropEvery = 13000},
}

local clips = {"appearance", "idle", "walk", "eat", "sleep", "drop", "fear_2", "attack_animals"}

local kind, info
local sinceDrop, hunger, awake, eating, sinceHearts, sleptFor = 0, 0, 0, 0, 0, 0
local sleeping = false
local findDropping, findDropped = false, false

local function farmAnimal() return info and info.product ~= nil end

local function walkTo(c, point)
    c:goTo(point)
    if c:getAction() == WALK then
        c:playAnim("walk", true, 0)
        return true
    end
    return false
end

local function wander(c)
    if not walkTo(c, c:randomViewPoint()) then
        c:playAnim("idle", true, 0)
    end
end

local function distance(a, b)
    local dx, dy = a:getX() - b:getX(), a:getY() - b:getY()
    return math.sqrt(dx * dx + dy * dy)
end

function init(c)
    kind = c:getType()
    info = kinds[kind]
    if not info then return end
    local name = info.name
    c:loadModel("store/models/" .. name .. ".mob")
    for _, clip in ipairs(clips) do
        c:loadAnimation("store/models/animation/" .. name .. "_" .. clip .. ".mobsa")
    end
    c:loadSound3D("store/sounds/" .. info.voices[1] .. ".wav", "s1")
    c:loadSound3D("store/sounds/" .. info.voices[2] .. ".wav", "s2")
    c:addParticlesEmitter("sparkle", "tag_foot_l", "magic_light")
    c:setSpeed(info.speed)
    if info.find then
        c:setItemType(info.find)
    elseif info.product then
        c:setItemType(info.product)
    end
    c:setCollisionFilter(1)
    -- Animals of one level drop at different moments.
    sinceDrop = c:rand() % 4000
    hunger = 4000 + c:rand() % 2000
end

-- A farm animal nearby that also wants company gets hearts.
local function seekPartner(c)
    if sinceHearts < 20000 or not c:handleBonus() then return false end
    c:handleBonus(false) -- not ourselves
    local found, other, d = c:findBonuseCreature(kind)
    c:handleBonus(true)
    if not found or d > 400 then return false end
    sinceHearts = 0
    c:heartCommand(1, other:getPosition())
    c:playSound3D("s1")
    c:particlesPlay("sparkle")
    other:sendEvent("partner")
    return true
end

local function farmStep(c)
    if c:availableEvent("partner") then
        c:getEvent()
        c:heartCommand(0)
    end
    if sinceDrop >= info.dropEvery then
        sinceDrop = 0
        if info.find and not findDropped then findDropping = true end
        c:playAnim("drop", true, 1)
        c:setAction(DROP_WALK)
        return
    end
    if hunger >= 6000 and c:findFood() then
        eating = 0
        c:playAnim("walk", true, 0)
        c:setAction(EAT)
        return
    end
    if awake > 45000 then
        awake, sleptFor, sleeping = 0, 0, true
        c:setSleep(true)
        c:playAnim("sleep", true, 1)
        c:setAction(ANIMATION)
        return
    end
    if seekPartner(c) then return end
    wander(c)
end

local function followStep(c)
    for _, wanted in ipairs(info.follows) do
        local found, other, d = c:findCreature(wanted)
        if found and d > 150 then
            c:goToCreature(other)
            if c:getAction() == WALK then
                c:playAnim("walk", true, 0)
                return
            end
        end
    end
    wander(c)
end

local function bearStep(c)
    -- Boxed: stay where the box holds it; the box events come every frame while it stands.
    if c:availableEvent("bearInBox") or c:availableEvent("bearInBoxNoMove") or c:availableEvent("bearInBoxNoAction") then
        c:clearAllEvent()
        return
    end
    if c:availableEvent("bearNormal") then
        c:clearAllEvent()
        c:playSound3D("s1")
    end
    c:clearAllEvent()
    local corner = c:getMapPoint() % 4 + 1
    if not walkTo(c, c:getMapPoint(corner)) then wander(c) end
end

function process(c)
    if not info then return end
    if c:availableEvent("click") then
        c:getEvent()
        c:playSound3D("s2")
    end
    if kind == BEAR then
        bearStep(c)
    elseif info.follows then
        followStep(c)
    elseif farmAnimal() then
        if not sleeping then farmStep(c) end -- asleep until the tick wakes it
    end
end

function tick(c, ms, freePlay)
    if not info then return end
    local action = c:getAction()
    if kind == BEAR then
        -- The box stops it; a bear carried off is the engine's.
        if action == WALK and c:availableEvent("bearInBox") then
            c:setAction(IDLE)
            c:playAnim("idle", true, 0)
        end
        return
    end
    if not farmAnimal() then return end
    -- The find has left once the drop is over: from now on the animal drops its product.
    if findDropping and action ~= DROP_WALK then
        findDropping, findDropped = false, true
        c:setItemType(info.product)
    end
    sinceDrop = sinceDrop + ms
    hunger = hunger + ms
    sinceHearts = sinceHearts + ms
    if sleeping then
        sleptFor = sleptFor + ms
        if sleptFor >= 6000 then
            sleeping = false
            c:setSleep(false)
        end
        return
    end
    awake = awake + ms
    if action == EAT then
        -- getFoodPosition refuses a field without grass: ask first.
        if c:findFood() and distance(c:getPosition(), c:getFoodPosition()) < 120 then
            eating = eating + ms
            if eating >= 3000 then
                c:ateFood()
                hunger, eating = 0, 0
                c:setAction(IDLE)
                c:playAnim("idle", true, 0)
            end
        end
    end
end

function click(c, ms)
    if not info then return end
    if kind ~= BEAR and c:getAction() ~= CARRIED then
        c:playSound3D("s2")
    end
end
