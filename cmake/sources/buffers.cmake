# Byte buffers, their table and built-ins with the asynchronous saves and loads, the message digests (SHA-1, MD5),
# and the vertex formats and vertex buffers of scripts.
vl_add_subsystem(io
  Files/Buffer/Buffer_Async.cpp
  Files/Buffer/Buffer_Digest.cpp
  Files/Buffer/Buffer_Manager.cpp
  Files/Buffer/Buffer_Functions.cpp
  Files/Buffer/Buffer_Vertex.cpp
  Files/Buffer/IBuffer.cpp)
target_link_libraries(vl_io PRIVATE PkgConfig::NETTLE)

# buffer_load of saved buffers, fuzzed (clang with -DVL_FUZZ=ON; see fuzz/run_buffer_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_buffer_load ${PROJECT_SOURCE_DIR}/fuzz/BufferLoadFuzz.cpp)
  target_compile_options(fuzz_buffer_load PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_buffer_load PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_buffer_load PRIVATE vl_engine vlpack_lib)
endif()
