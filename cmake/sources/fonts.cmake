# Fonts and text: the font class with its FreeType glyph cache, and text
# layout and drawing (the font table's chunk reader is listed with the
# container's readers).
find_package(Freetype REQUIRED)
vl_add_subsystem(assets
  Files/Font/Font_Class.cpp
  Files/Font/Font_Draw.cpp
  Files/Graphics/Graphics_Text.cpp)
target_link_libraries(vl_assets PRIVATE Freetype::Freetype)

# The font readers' fuzz target (clang with -DVL_FUZZ=ON; see fuzz/run_font_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_font ${PROJECT_SOURCE_DIR}/fuzz/FontFuzz.cpp)
  target_compile_options(fuzz_font PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_font PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_font PRIVATE vl_engine vlpack_lib)
endif()
