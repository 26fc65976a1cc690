# Saved games: the typed state stream, the instance and room states, and the
# game's save and load.
vl_add_subsystem(objects
  Files/Object/Instance_State.cpp
)
vl_add_subsystem(container
  Files/Room/Room_State.cpp
  Files/Run/Run_SaveLoad.cpp
  Files/Run/Run_SaveStream.cpp
)

# The saved-game reader's fuzz target and its seeds (clang with -DVL_FUZZ=ON;
# see fuzz/run_saveload_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_saveload ${PROJECT_SOURCE_DIR}/fuzz/SaveLoadFuzz.cpp)
  target_compile_options(fuzz_saveload PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_saveload PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_saveload PRIVATE vl_engine vlpack_lib)
  add_executable(fuzz_save_seeds ${PROJECT_SOURCE_DIR}/fuzz/MakeSaveSeeds.cpp)
  target_link_libraries(fuzz_save_seeds PRIVATE vl_engine vlpack_lib)
endif()
