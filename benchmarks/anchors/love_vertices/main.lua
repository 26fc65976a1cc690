-- The scene of bench_vertex_buffer in LOVE: 100,000 coloured, textured
-- vertices (small triangles placed by the same linear congruential walk) in a
-- Mesh of the same 20-byte vertices, drawn each frame with present.
--   "frozen": the mesh is filled once ("static") and drawn each frame;
--   "built": each frame moves the vertices in their tables and hands them to
--   Mesh:setVertices ("stream") before drawing.
-- Prints per frame the main thread's CPU of the whole frame, the frame's wall
-- time and the CPU from the first vertex written to the flush, and quits.
--   xvfb-run -a -s "-screen 0 1280x1024x24" love benchmarks/anchors/love_vertices frozen|built [frames]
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
local VERTICES = 100000

local function checker()
    local data = love.image.newImageData(16, 16)
    data:mapPixel(function(x, y)
        if (math.floor(x / 4) + math.floor(y / 4)) % 2 == 1 then return 1, 1, 1, 1 end
        return 0x80 / 255, 0x80 / 255, 0x80 / 255, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

-- seed * 1103515245 + 12345 modulo 2^32, exactly in doubles.
local seed = 1
local function nextValue()
    local a = 1103515245
    local lo, hi = seed % 65536, math.floor(seed / 65536)
    seed = (lo * a + ((hi * a) % 65536) * 65536 + 12345) % 4294967296
    return math.floor(seed / 65536) % 32768
end

function love.run()
    local mode = arg[2] or "frozen"
    local frames = tonumber(arg[3]) or 300
    local dx, dy = {0, 6, 0}, {0, 0, 6}
    local vertices = {}
    local t = 1
    while t + 2 <= VERTICES do
        local x, y = nextValue() % 794, nextValue() % 594
        local colour = (nextValue() + nextValue() * 32768) % 16777216
        local r, g, b = colour % 256, math.floor(colour / 256) % 256, math.floor(colour / 65536) % 256
        for k = 1, 3 do
            vertices[t] = {x + dx[k], y + dy[k], dx[k] / 6, dy[k] / 6, r / 255, g / 255, b / 255, 1}
            t = t + 1
        end
    end
    vertices[VERTICES] = {vertices[1][1], vertices[1][2], 0, 0, vertices[1][5], vertices[1][6], vertices[1][7], 1}
    local xs = {}
    for i = 1, VERTICES do xs[i] = vertices[i][1] end
    local format = {{"VertexPosition", "float", 2}, {"VertexTexCoord", "float", 2}, {"VertexColor", "byte", 4}}
    local mesh = love.graphics.newMesh(format, vertices, "triangles", mode == "frozen" and "static" or "stream")
    mesh:setTexture(checker())
    local cpu, wall, draw = 0, 0, 0
    for frame = 0, frames - 1 do
        local w0, t0 = seconds(MONOTONIC), seconds(THREAD)
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        local t1 = seconds(THREAD)
        if mode == "built" then
            local shift = frame % 8
            for i = 1, VERTICES do vertices[i][1] = xs[i] + shift end
            mesh:setVertices(vertices)
        end
        love.graphics.draw(mesh)
        love.graphics.flushBatch()
        local t2 = seconds(THREAD)
        love.graphics.present()
        cpu = cpu + seconds(THREAD) - t0
        wall = wall + seconds(MONOTONIC) - w0
        draw = draw + (t2 - t1)
    end
    print(string.format("love mode=%s cpu_us=%.1f wall_us=%.1f draw_us=%.1f", mode, cpu / frames * 1e6,
        wall / frames * 1e6, draw / frames * 1e6))
    return function() return 0 end
end
