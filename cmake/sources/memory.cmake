# Memory manager, containers, hashing, random numbers, codecs, streams and text routines.
vl_add_subsystem(foundation
  Platform/MemoryManager.cpp
)
