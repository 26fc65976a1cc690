# Memory manager, containers, hashing, random numbers, codecs, streams and text routines.
vl_add_subsystem(foundation
  Platform/MemoryManager.cpp
  Platform/Hash.cpp
  Files/Base/CRC32.cpp
  Files/Base/Random.cpp
  Files/Base/Base64.cpp
  Files/Base/Csv.cpp
  Files/Base/JsonGrammar.cpp
  Files/Base/UsagePing.cpp
  Files/Support/Support_Stream.cpp
  Files/Support/TextBuilder.cpp
)
target_link_libraries(vl_foundation PUBLIC ZLIB::ZLIB)
