-- LOVE's idle loop at 60 frames a second: each frame pumps the events, clears,
-- presents and sleeps the rest of its slot (love.timer.sleep), as love.run does
-- with vertical sync off, but paced. Prints the main thread's CPU time per
-- frame and the frames a second, and quits.
--   xvfb-run -a -s "-screen 0 1280x1024x24" love benchmarks/anchors/love_idle [frames]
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

function love.run()
    local frames = tonumber(arg[2]) or 600
    local slot = 1 / 60
    -- The first frames settle the window; the count starts after them.
    local warm = 30
    local cpu0, wall0
    local next = love.timer.getTime()
    for frame = 1, warm + frames do
        if frame == warm + 1 then
            cpu0, wall0 = threadSeconds(), love.timer.getTime()
        end
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return function() return 0 end
            end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        love.graphics.present()
        next = next + slot
        local left = next - love.timer.getTime()
        if left > 0 then
            love.timer.sleep(left)
        end
    end
    local cpu, wall = threadSeconds() - cpu0, love.timer.getTime() - wall0
    print(string.format("love cpu_us=%.1f fps=%.1f", cpu / frames * 1e6, frames / wall))
    return function() return 0 end
end
