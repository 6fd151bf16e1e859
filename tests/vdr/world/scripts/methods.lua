-- Fixture AI: keeps its creature as `me` for the tests' chunks and does nothing by itself.
function init(c) me = c end
function process(c) end
function tick(c, ms, freePlay) end
function click(c, ms) end

-- The results of a call as text: "true|userdata|0"; nil shows as "nil", no results as "".
function show(...)
    local out = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = type(v) == "userdata" and "userdata" or tostring(v)
    end
    return table.concat(out, "|")
end

function point(x, y, z)
    local v = Vector3f.new()
    v:setX(x)
    v:setY(y)
    v:setZ(z)
    return v
end

function xyz(v) return string.format("%.2f,%.2f,%.2f", v:getX(), v:getY(), v:getZ()) end
