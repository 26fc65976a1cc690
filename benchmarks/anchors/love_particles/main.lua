-- The scene of bench_particles in LOVE's ParticleSystem: 10,000 live sphere
-- particles of one kind (three colours with a fade, growing, turning, moving
-- at 0.5 to 2 pixels a step in every direction from a 600 x 400 area), kept
-- at that count by emission, 60 steps a second. Prints the main thread's CPU
-- time per frame of the update (ParticleSystem:update) and of the drawing
-- (love.graphics.draw up to the flush of the batch), and quits.
--   xvfb-run -a -s "-screen 0 1280x1024x24" love benchmarks/anchors/love_particles [frames]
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

local LIFE, COUNT, STEP = 100, 10000, 1 / 60

local function sphere()
    local data = love.image.newImageData(64, 64)
    data:mapPixel(function(x, y)
        local dx, dy = (x + 0.5 - 32) / 32, (y + 0.5 - 32) / 32
        local r = math.sqrt(dx * dx + dy * dy)
        local a = r < 0.95 and math.sqrt(1 - r / 0.95) or 0
        return 1, 1, 1, a
    end)
    return love.graphics.newImage(data)
end

function love.run()
    local frames = tonumber(arg[2]) or 600
    love.math.setRandomSeed(1)
    local ps = love.graphics.newParticleSystem(sphere(), COUNT)
    ps:setParticleLifetime(LIFE * STEP, LIFE * STEP)
    ps:setEmissionRate(COUNT / LIFE / STEP)
    ps:setEmissionArea("uniform", 300, 200)
    ps:setPosition(400, 300)
    ps:setSpeed(0.5 / STEP, 2 / STEP)
    ps:setSpread(2 * math.pi)
    ps:setSizes(0.15, 0.35)
    ps:setSizeVariation(0.25)
    ps:setRotation(0, 2 * math.pi)
    ps:setSpin(math.rad(2) / STEP)
    ps:setColors(1, 0.63, 0.25, 1, 0.25, 1, 0.25, 0.8, 0.25, 0.25, 1, 0)
    for _ = 1, LIFE do
        ps:update(STEP)
    end
    local update, draw = 0, 0
    for _ = 1, frames do
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local t0 = threadSeconds()
        ps:update(STEP)
        local t1 = threadSeconds()
        love.graphics.draw(ps)
        love.graphics.flushBatch()
        local t2 = threadSeconds()
        love.graphics.present()
        update = update + (t1 - t0)
        draw = draw + (t2 - t1)
    end
    print(string.format("love particles=%d update_us=%.1f draw_us=%.1f ns_per_particle=%.1f", ps:getCount(),
        update / frames * 1e6, draw / frames * 1e6, (update + draw) / frames / ps:getCount() * 1e9))
    return function() return 0 end
end
