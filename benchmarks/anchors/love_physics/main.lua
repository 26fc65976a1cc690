-- The scene of bench_physics in LOVE's love.physics (Box2D): 1,000 boxes of
-- 12 x 12 pixels falling into a walled pit, ten pixels a metre, gravity 10
-- metres per second squared, density 1, friction 0.5, 600 steps of 1/60 s.
-- Prints the main thread's CPU time per step (World:update) and quits. The
-- solver's velocity and position iterations are LOVE's own (8 and 3) unless
-- given (the room's world runs 10 and 10).
--   love benchmarks/anchors/love_physics [velocity-iterations position-iterations]
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } vl_timespec;
int clock_gettime(int clock, vl_timespec* out);
]]
local now = ffi.new("vl_timespec")
local function threadSeconds()
    ffi.C.clock_gettime(3, now) -- CLOCK_THREAD_CPUTIME_ID
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end

local COLUMNS, ROWS, STEPS, HALF = 40, 25, 600, 6
local VELOCITY, POSITION = tonumber(arg[2]) or 8, tonumber(arg[3]) or 3

function love.run()
    love.physics.setMeter(10)
    local world = love.physics.newWorld(0, 10 * 10, true)
    local function add(x, y, hw, hh, dynamic)
        local body = love.physics.newBody(world, x, y, dynamic and "dynamic" or "static")
        local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(hw * 2, hh * 2), dynamic and 1 or 0)
        fixture:setFriction(0.5)
    end
    add(400, 590, 400, 10, false)
    add(10, 300, 10, 300, false)
    add(790, 300, 10, 300, false)
    for i = 0, COLUMNS * ROWS - 1 do
        local column, row = i % COLUMNS, math.floor(i / COLUMNS)
        add(120 + column * 14 + (row % 2) * 7, 40 + row * 14, HALF, HALF, true)
    end
    local t0 = threadSeconds()
    for _ = 1, STEPS do
        world:update(1 / 60, VELOCITY, POSITION)
    end
    local seconds = threadSeconds() - t0
    print(string.format("love bodies=%d iterations=%d/%d us_per_step=%.1f", world:getBodyCount(), VELOCITY, POSITION,
        seconds / STEPS * 1e6))
    return function() return 0 end
end
