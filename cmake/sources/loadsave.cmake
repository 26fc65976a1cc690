# Input, files, buffers and OS services: the save area and checked whole-file access.
vl_add_subsystem(io
  Files/IO/LoadSave.cpp)
