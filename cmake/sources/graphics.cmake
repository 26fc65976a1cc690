vl_add_subsystem(graphics
  Files/Graphics_API/Graphics_Device.cpp
  Files/Graphics_API/GPUState.cpp
  Files/Graphics_API/Graphics_RenderState.cpp
  Files/Graphics_API/Graphics_Matrix.cpp
  Files/Graphics_API/Graphics_View.cpp
  Files/Graphics_API/Graphics_Batch.cpp
  Files/Graphics_API/Graphics_3D.cpp
  Files/Graphics_API/GraphicsRecorder.cpp
  Files/Graphics_API/Graphics_Light.cpp
  Files/Graphics_API/Shader_HLSL.cpp
  Files/Graphics_API/Shader_Functions.cpp
  Files/Graphics/Graphics_3D_Model.cpp
  Files/Graphics/Graphics_TextureDraw.cpp
  Files/Graphics/Graphics_Draw.cpp
  Files/Graphics/Graphics_Surface.cpp
  Files/Graphics/Graphics_Window.cpp
  Files/Graphics/Graphics_WindowViews.cpp
)

# The main window's icon (tools/builtin_images remakes the PNG) is compiled in.
vl_embed_file(graphics ${PROJECT_SOURCE_DIR}/assets/window_icon/WindowIcon.png g_WindowIcon Files/Graphics/Graphics_Window.h)

# The shader reader's fuzz target (clang with -DVL_FUZZ=ON; see fuzz/run_shader_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_shader ${PROJECT_SOURCE_DIR}/fuzz/ShaderFuzz.cpp)
  target_compile_options(fuzz_shader PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_shader PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_shader PRIVATE vl_engine)
endif()
