vl_add_subsystem(graphics
  Files/Graphics_API/Graphics_Device.cpp
  Files/Graphics_API/GPUState.cpp
  Files/Graphics_API/Graphics_RenderState.cpp
  Files/Graphics_API/Graphics_Matrix.cpp
  Files/Graphics_API/Graphics_View.cpp
  Files/Graphics_API/Graphics_Batch.cpp
  Files/Graphics/Graphics_TextureDraw.cpp
  Files/Graphics/Graphics_Draw.cpp
  Files/Graphics/Graphics_Surface.cpp
  Files/Graphics/Graphics_Window.cpp
  Files/Graphics/Graphics_WindowViews.cpp
)

# The main window's icon (tools/builtin_images remakes the PNG) is compiled in.
set(window_icon_png ${PROJECT_SOURCE_DIR}/assets/window_icon/WindowIcon.png)
set(window_icon_cpp ${PROJECT_BINARY_DIR}/generated/WindowIcon.cpp)
add_custom_command(OUTPUT ${window_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${window_icon_png} -DOUTPUT=${window_icon_cpp}
          -DSYMBOL=g_WindowIcon -DHEADER=Files/Graphics/Graphics_Window.h
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${window_icon_png} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
  COMMENT "Embedding the window icon")
target_sources(vl_graphics PRIVATE ${window_icon_cpp})
