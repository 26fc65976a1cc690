-- A frame of LOVE that shades PIXELS pixels at 60 frames a second: the window
-- cleared, then a half-transparent texture stretched over the whole window as
-- many times as PIXELS holds a window and once over the rest's rows, blended
-- as the game blends its sprites; paced as love.run paces without vertical
-- sync. Prints the process's CPU over all its threads a frame and the frames a
-- second, and quits.
--   love benchmarks/anchors/love_pixels PIXELS [frames]
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } vl_timespec;
int clock_gettime(int clock, vl_timespec* out);
]]
local now = ffi.new("vl_timespec")
local function processSeconds()
    ffi.C.clock_gettime(2, now) -- CLOCK_PROCESS_CPUTIME_ID
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end

local function texture()
    local data = love.image.newImageData(64, 64)
    data:mapPixel(function(x, y)
        return (x % 16) / 15, (y % 16) / 15, 0.5, 0.5
    end)
    return love.graphics.newImage(data)
end

function love.run()
    local pixels = tonumber(arg[2]) or 1000000
    local frames = tonumber(arg[3]) or 600
    local width, height = love.graphics.getDimensions()
    local image = texture()
    local whole = math.floor(pixels / (width * height))
    local rows = math.floor((pixels - whole * width * height) / width)
    local slot = 1 / 60
    -- The first frames settle the window; the count starts after them.
    local warm = 60
    local cpu0, wall0
    local next = love.timer.getTime()
    for frame = 1, warm + frames do
        if frame == warm + 1 then
            cpu0, wall0 = processSeconds(), love.timer.getTime()
        end
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return function() return 0 end
            end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        for _ = 1, whole do
            love.graphics.draw(image, 0, 0, 0, width / 64, height / 64)
        end
        if rows > 0 then
            love.graphics.draw(image, 0, 0, 0, width / 64, rows / 64)
        end
        love.graphics.present()
        next = next + slot
        local left = next - love.timer.getTime()
        if left > 0 then
            love.timer.sleep(left)
        else
            next = love.timer.getTime()
        end
    end
    local cpu, wall = processSeconds() - cpu0, love.timer.getTime() - wall0
    print(string.format("love cpu_ms=%.2f steps=%.1f", cpu / frames * 1e3, frames / wall))
    return function() return 0 end
end
