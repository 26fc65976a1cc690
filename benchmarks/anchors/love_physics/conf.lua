-- The anchor scene of bench_physics for LOVE 11 (Debian package love): no
-- window, no audio; only the physics module works.
function love.conf(t)
    t.window = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.graphics = false
end
