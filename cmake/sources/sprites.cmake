# Sprites: the sprite table, frames, masks, precise collisions and drawing;
# vector sprites (their data and drawing).
vl_add_subsystem(assets
  Files/Sprite/Sprite_Main.cpp
  Files/Sprite/Sprite_Class.cpp
  Files/Sprite/Sprite_Mask.cpp
  Files/Sprite/Sprite_Collision.cpp
  Files/Sprite/Sprite_Draw.cpp
  Files/Sprite/Sprite_Vector.cpp
  Files/Sprite/Sprite_VectorDraw.cpp)

# The vector data reader's fuzz target (clang with -DVL_FUZZ=ON; see fuzz/run_vector_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_vector ${PROJECT_SOURCE_DIR}/fuzz/VectorFuzz.cpp)
  target_compile_options(fuzz_vector PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_vector PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_vector PRIVATE vl_engine)
endif()
