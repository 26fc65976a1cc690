# Byte buffers, their table and built-ins, and the message digests (SHA-1, MD5).
vl_add_subsystem(io
  Files/Buffer/Buffer_Digest.cpp
  Files/Buffer/Buffer_Manager.cpp
  Files/Buffer/IBuffer.cpp)
target_link_libraries(vl_io PRIVATE PkgConfig::NETTLE)
