# Script values: kinds, strings, arrays, conversions, argument getters, text
# form, serialisation and operators.
vl_add_subsystem(foundation
  Files/Code/Code_Value.cpp
  Files/Code/Code_ValueConvert.cpp
  Files/Code/Code_ValueText.cpp
  Files/Code/Code_ValueSerialise.cpp
  Files/Code/Code_ValueOperators.cpp
)
vl_add_subsystem(execution
  Files/Code/Code_Error.cpp
)

# The saved-value reader's fuzz target (clang with -DVL_FUZZ=ON; see fuzz/run_value_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_value ${PROJECT_SOURCE_DIR}/fuzz/ValueFuzz.cpp)
  target_compile_options(fuzz_value PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_value PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_value PRIVATE vl_engine vlpack_lib)
endif()
