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
  Files/Graphics_API/Graphics_LightState.cpp
  Files/Graphics_API/Shader_HLSL.cpp
  Files/Graphics_API/Shader_Functions.cpp
  Files/Graphics/Graphics_3D_Model.cpp
  Files/Graphics/Graphics_TextureDraw.cpp
  Files/Graphics/Graphics_Draw.cpp
  Files/Graphics/Graphics_DrawState.cpp
  Files/Graphics/Graphics_Surface.cpp
  Files/Graphics/Graphics_Window.cpp
  Files/Graphics/Graphics_WindowViews.cpp
)

# The main window's icon (tools/builtin_images remakes the PNG) is compiled in.
vl_embed_file(graphics ${PROJECT_SOURCE_DIR}/assets/window_icon/WindowIcon.png g_WindowIcon Files/Graphics/Graphics_Window.h)

# The shader and 3D model readers' fuzz targets (clang with -DVL_FUZZ=ON; see
# fuzz/run_shader_fuzz.sh and fuzz/run_model_fuzz.sh).
if(VL_FUZZ)
  foreach(name IN ITEMS Shader Model)
    string(TOLOWER ${name} lower)
    add_executable(fuzz_${lower} ${PROJECT_SOURCE_DIR}/fuzz/${name}Fuzz.cpp)
    target_compile_options(fuzz_${lower} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${lower} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${lower} PRIVATE vl_engine)
  endforeach()
endif()
