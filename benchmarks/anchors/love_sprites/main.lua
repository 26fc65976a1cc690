-- The scene of bench_sprites in LOVE: N rotated 16 x 16 sprites of one image
-- (LOVE batches them itself), at the places and angles of the same linear
-- congruential walk, whole frames with present. Prints per frame the main
-- thread's CPU of the whole frame, the frame's wall time and the CPU of the
-- draw calls up to the flush of the batch, and quits.
--   xvfb-run -a -s "-screen 0 1280x1024x24" love benchmarks/anchors/love_sprites N [frames]
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } vl_timespec;
int clock_gettime(int clock, vl_timespec* out);
]]
local now = ffi.new("vl_timespec")
local function seconds(clock)
    ffi.C.clock_gettime(clock, now)
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end
local THREAD, MONOTONIC = 3, 1

local function square()
    local data = love.image.newImageData(16, 16)
    data:mapPixel(function(x, y)
        if x == 0 or y == 0 or x == 15 or y == 15 then return 0xA0 / 255, 0x60 / 255, 0x40 / 255, 1 end
        return 0x40 / 255, 0xC0 / 255, 0xF0 / 255, 1
    end)
    return love.graphics.newImage(data)
end

function love.run()
    local count = tonumber(arg[2]) or 1000
    local frames = tonumber(arg[3]) or 600
    local image = square()
    local xs, ys, angles = {}, {}, {}
    local seed = 1
    local function nextValue()
        seed = (seed * 1103515245 + 12345) % 4294967296
        return math.floor(seed / 65536) % 32768
    end
    for i = 1, count do
        xs[i] = nextValue() % 800
        ys[i] = nextValue() % 600
        angles[i] = nextValue() % 360
    end
    local cpu, wall, draw = 0, 0, 0
    for frame = 0, frames - 1 do
        local w0, t0 = seconds(MONOTONIC), seconds(THREAD)
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local t1 = seconds(THREAD)
        for i = 1, count do
            love.graphics.draw(image, xs[i], ys[i], math.rad((angles[i] + 2 * frame) % 360), 1, 1, 8, 8)
        end
        love.graphics.flushBatch()
        local t2 = seconds(THREAD)
        love.graphics.present()
        cpu = cpu + seconds(THREAD) - t0
        wall = wall + seconds(MONOTONIC) - w0
        draw = draw + (t2 - t1)
    end
    print(string.format("love sprites=%d cpu_us=%.1f wall_us=%.1f draw_us=%.1f", count, cpu / frames * 1e6,
        wall / frames * 1e6, draw / frames * 1e6))
    return function() return 0 end
end
