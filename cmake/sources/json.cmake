# JSON conversion of maps, lists and script values (json-c prints and parses).
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
vl_add_subsystem(io
  Files/IO/JSON_Convert.cpp)
target_link_libraries(vl_io PRIVATE PkgConfig::JSONC)
