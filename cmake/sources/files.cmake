# Files of scripts: the memory-backed file object, the ini files, the "File.."
# built-in group and the runner's own options in "options.ini".
vl_add_subsystem(io
  Files/Base/IniFile.cpp
  Files/Function/Function_File.cpp
  Files/IO/LoadSaveFOpen.cpp
  Files/Language/Language_Manager.cpp)
