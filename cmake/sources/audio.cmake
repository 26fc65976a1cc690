# OBOpenAL: the engine's own OpenAL-like library (contexts, sources, buffers,
# panning, the mixer, the output devices) and WAV images into buffers.
vl_add_subsystem(audio
  Files/Sound/OBOpenAL/ALBuffer.cpp
  Files/Sound/OBOpenAL/ALCdevice.cpp
  Files/Sound/OBOpenAL/ALCdevice_host.cpp
  Files/Sound/OBOpenAL/ALCdevice_capture.cpp
  Files/Sound/OBOpenAL/ALCdevice_null.cpp
  Files/Sound/OBOpenAL/ALContext.cpp
  Files/Sound/OBOpenAL/ALPanning.cpp
  Files/Sound/OBOpenAL/ALu.cpp
  Files/Sound/OBOpenAL/alut.cpp
)
# Ogg Vorbis sounds are decoded by Tremor, the integer decoder.
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)
target_link_libraries(vl_audio PUBLIC PkgConfig::TREMOR)
# MPEG audio (MP3) images are decoded by libmpg123.
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
target_link_libraries(vl_audio PUBLIC PkgConfig::MPG123)
# AU images are decoded by libsndfile.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(vl_audio PUBLIC PkgConfig::SNDFILE)

# The WAV image reader's fuzz target (clang with -DVL_FUZZ=ON; see
# fuzz/run_wav_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_wav ${PROJECT_SOURCE_DIR}/fuzz/WavFuzz.cpp)
  target_compile_options(fuzz_wav PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_wav PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_wav PRIVATE vl_engine vlpack_lib)
endif()

# The sound chunks' fuzz target (the audio engine reading SOND, AGRP and AUDO,
# then playing) and its seeds; see fuzz/run_audio_fuzz.sh.
if(VL_FUZZ)
  add_executable(fuzz_audio ${PROJECT_SOURCE_DIR}/fuzz/AudioFuzz.cpp)
  target_compile_options(fuzz_audio PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_audio PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_audio PRIVATE vl_engine)
  add_executable(fuzz_audio_seeds ${PROJECT_SOURCE_DIR}/fuzz/MakeAudioSeeds.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/WavImage.cpp)
  target_include_directories(fuzz_audio_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_audio_seeds PRIVATE vl_engine vlpack_lib)
endif()

# The Ogg Vorbis reader's fuzz target; see fuzz/run_ogg_fuzz.sh.
if(VL_FUZZ)
  add_executable(fuzz_ogg ${PROJECT_SOURCE_DIR}/fuzz/OggFuzz.cpp)
  target_compile_options(fuzz_ogg PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_ogg PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_ogg PRIVATE vl_engine vlpack_lib)
endif()

# The MP3 reader's fuzz target; see fuzz/run_mp3_fuzz.sh.
if(VL_FUZZ)
  add_executable(fuzz_mp3 ${PROJECT_SOURCE_DIR}/fuzz/MP3Fuzz.cpp)
  target_compile_options(fuzz_mp3 PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_mp3 PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_mp3 PRIVATE vl_engine vlpack_lib)
endif()

# The AU reader's fuzz target; see fuzz/run_au_fuzz.sh.
if(VL_FUZZ)
  add_executable(fuzz_au ${PROJECT_SOURCE_DIR}/fuzz/AUFuzz.cpp)
  target_compile_options(fuzz_au PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_au PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_au PRIVATE vl_engine vlpack_lib)
endif()
