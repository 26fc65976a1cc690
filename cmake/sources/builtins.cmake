# General built-ins: the math group (numbers, random draws, strings, arrays),
# the UTF-8 routines, value comparison, the data structures and the pixel
# block operations of the image savers.
vl_add_subsystem(builtins
  Files/Base/UTF8.cpp
  Files/Function/Function_Data_Structures.cpp
  Files/Function/Function_DsSecure.cpp
  Files/Function/Function_Math.cpp
  Files/Function/Function_MathArray.cpp
  Files/Function/Function_MathString.cpp
  Files/Support/Support_Compare.cpp
  Files/Support/Support_Data_Structures.cpp
  Files/Support/Support_DsTables.cpp
  Files/Support/Support_DsGrid.cpp
  Files/Support/Support_DsMap.cpp
  Files/Support/Support_DsMutex.cpp
  Files/Support/Support_DsText.cpp
  Files/Support/Support_PixelBlock.cpp
)

# The data-structure text readers' fuzz target (clang with -DVL_FUZZ=ON; see
# fuzz/run_ds_text_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_ds_text ${PROJECT_SOURCE_DIR}/fuzz/DsTextFuzz.cpp)
  target_compile_options(fuzz_ds_text PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_ds_text PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_ds_text PRIVATE vl_engine vlpack_lib)
endif()
