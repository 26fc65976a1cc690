# Files of scripts: the memory-backed file object, the ini files, the "File.."
# built-in group and the runner's own options in "options.ini".
vl_add_subsystem(io
  Files/Base/IniFile.cpp
  Files/Function/Function_File.cpp
  Files/Function/Function_Http.cpp
  Files/IO/LoadSaveFOpen.cpp
  Files/Language/Language_Manager.cpp)

# The ini reader's fuzz target (clang with -DVL_FUZZ=ON; see fuzz/run_ini_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_ini ${PROJECT_SOURCE_DIR}/fuzz/IniFuzz.cpp)
  target_compile_options(fuzz_ini PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_ini PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_ini PRIVATE vl_engine vlpack_lib)
endif()

# The zip and CSV readers' fuzz target (see fuzz/run_archive_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_archive ${PROJECT_SOURCE_DIR}/fuzz/ArchiveFuzz.cpp)
  target_compile_options(fuzz_archive PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_archive PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_archive PRIVATE vl_engine vlpack_lib)
endif()
