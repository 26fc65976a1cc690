# Fonts and text: the font class with its FreeType glyph cache, and text
# layout and drawing (the font table's chunk reader is listed with the
# container's readers).
find_package(Freetype REQUIRED)
vl_add_subsystem(assets
  Files/Font/Font_Class.cpp
  Files/Graphics/Graphics_Text.cpp)
target_link_libraries(vl_assets PRIVATE Freetype::Freetype)
