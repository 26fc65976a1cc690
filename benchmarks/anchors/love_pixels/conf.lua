-- The anchor scene of benchmarks/game_window_vs_love.sh for LOVE 11 (Debian
-- package love): a 1280 x 720 window without vertical sync, audio off.
function love.conf(t)
    t.window.width = 1280
    t.window.height = 720
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
