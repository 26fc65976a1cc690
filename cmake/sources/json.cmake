# JSON conversion of maps, lists and script values (json-c prints and parses).
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
vl_add_subsystem(io
  Files/IO/JSON_Convert.cpp)
target_link_libraries(vl_io PRIVATE PkgConfig::JSONC)

# The JSON readers' fuzz target: json_decode and secure map texts (clang with
# -DVL_FUZZ=ON; see fuzz/run_json_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_json ${PROJECT_SOURCE_DIR}/fuzz/JsonFuzz.cpp)
  target_compile_options(fuzz_json PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_json PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_json PRIVATE vl_engine)
endif()
