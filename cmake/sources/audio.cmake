# OBOpenAL: the engine's own OpenAL-like library (contexts, sources, buffers,
# panning, the mixer, the output devices) and WAV images into buffers.
vl_add_subsystem(audio
  Files/Sound/OBOpenAL/ALBuffer.cpp
  Files/Sound/OBOpenAL/ALCdevice.cpp
  Files/Sound/OBOpenAL/ALCdevice_host.cpp
  Files/Sound/OBOpenAL/ALCdevice_null.cpp
  Files/Sound/OBOpenAL/ALContext.cpp
  Files/Sound/OBOpenAL/ALPanning.cpp
  Files/Sound/OBOpenAL/ALu.cpp
  Files/Sound/OBOpenAL/alut.cpp
)

# The WAV image reader's fuzz target (clang with -DVL_FUZZ=ON; see
# fuzz/run_wav_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_wav ${PROJECT_SOURCE_DIR}/fuzz/WavFuzz.cpp)
  target_compile_options(fuzz_wav PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_wav PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_wav PRIVATE vl_engine)
endif()
