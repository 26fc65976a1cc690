#pragma once
// Object indices that the compiled code uses as literals.
enum GameObjectIndex : int {
    OBJ_world = 2,
    OBJ_editor = 7,
    OBJ_o_camera = 8,
    OBJ_intro = 111,
};
