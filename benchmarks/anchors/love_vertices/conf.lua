-- The anchor scene of bench_vertex_buffer for LOVE 11 (Debian package love):
-- an 800 x 600 window without vertical sync, audio off.
function love.conf(t)
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
