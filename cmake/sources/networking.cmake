# Sockets and servers with the connect handshake and framed messages, the
# socket table with the per-step poll and the networking events, reliable
# datagrams, and the network built-ins.
vl_add_subsystem(networking
  Files/Networking/Network.cpp
  Files/Networking/Network_Rely.cpp
  Files/Networking/obServer.cpp
  Files/Networking/obSocket.cpp
  Files/Function/Function_Network.cpp
)

if(VL_FUZZ)
  # What peers send: the frame reader and the debugger's command reader.
  add_executable(fuzz_network ${PROJECT_SOURCE_DIR}/fuzz/NetworkFuzz.cpp)
  target_include_directories(fuzz_network PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_options(fuzz_network PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_network PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_network PRIVATE vl_engine vlpack_lib)
endif()
