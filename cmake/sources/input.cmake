# Input: the keyboard and mouse state, recording and playback, virtual
# buttons, the keyboard and mouse event stages, touch gestures, the runner's
# own dialogs and the interaction built-ins.
vl_add_subsystem(io
  Files/IO/IO_Main.cpp
  Files/IO/IO_Dialog.cpp
  Files/IO/Input_Events.cpp
  Files/IO/Gesture_Main.cpp
  Files/IO/Gesture_Functions.cpp
  Files/Function/Function_Dialog.cpp
  Files/Function/Function_Interaction.cpp)

# The playback reader's fuzz target (clang with -DVL_FUZZ=ON; see
# fuzz/run_playback_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_playback ${PROJECT_SOURCE_DIR}/fuzz/PlaybackFuzz.cpp)
  target_compile_options(fuzz_playback PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_playback PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_playback PRIVATE vl_engine vlpack_lib)
endif()
