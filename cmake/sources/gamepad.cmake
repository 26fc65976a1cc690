# Gamepads: the controller mapping database, the gamepad slots over the
# host's controllers and joysticks, and the gamepad built-ins.
vl_add_subsystem(io
  Files/IO/Gamepad_Mapping.cpp
  Files/IO/Gamepad_Class.cpp
  Files/Function/Function_Gamepad.cpp)

# The mapping-line parser's fuzz target (clang with -DVL_FUZZ=ON; see
# fuzz/run_gamepad_mapping_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_gamepad_mapping ${PROJECT_SOURCE_DIR}/fuzz/GamepadMappingFuzz.cpp)
  target_compile_options(fuzz_gamepad_mapping PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_gamepad_mapping PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_gamepad_mapping PRIVATE vl_engine)
endif()
