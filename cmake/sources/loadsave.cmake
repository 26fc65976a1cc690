# Input, files, buffers and OS services: the save area and checked whole-file access,
# the asynchronous result records.
vl_add_subsystem(io
  Files/IO/LoadSave.cpp
  Files/IO/Async_Request.cpp
  Files/IO/Http_Request.cpp)
