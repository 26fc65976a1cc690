# Images and textures: bitmaps and decoders (PNG, JPEG, GIF, BMP, DDS), the
# PNG writer and colour functions, native textures and render targets, the
# texture table, pixel read-back and the built-in images.
vl_add_subsystem(graphics
  Files/Platform/TBitmap.cpp
  Files/Graphics/Graphics_Bitmap32.cpp
  Files/Graphics/Graphics_PNG.cpp
  Files/Graphics/Graphics_Support.cpp
  Files/Graphics/Graphics_BuiltinTexture.cpp
  Files/Graphics_API/DXT5_Encode.cpp
  Files/Graphics_API/JPEG_Main.cpp
  Files/Graphics_API/Graphics_ImageFile.cpp
  Files/Graphics_API/Graphics_ImageLimit.cpp
  Files/Graphics_API/TexturesM.cpp
  Files/Graphics_API/Graphics_FunctionsM.cpp)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBGIF REQUIRED IMPORTED_TARGET libgif)
target_link_libraries(vl_graphics PRIVATE PkgConfig::LIBPNG PkgConfig::LIBJPEG PkgConfig::LIBGIF)

# The built-in image table (tools/builtin_images remakes the .bin) is compiled in.
vl_embed_file(graphics ${PROJECT_SOURCE_DIR}/assets/builtin_images/BuiltinTextures.bin g_BuiltinTextureTable
              Files/Graphics/Graphics_BuiltinTexture.h)
