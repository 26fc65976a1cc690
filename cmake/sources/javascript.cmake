# The object layer: conversions and number text, the object model, functions,
# exceptions, operators, enumeration and the standard objects.
vl_add_subsystem(javascript
  files/javascript/JS_Array.cpp
  files/javascript/JS_ArrayMethods.cpp
  files/javascript/JS_ArraySort.cpp
  files/javascript/JS_Conversions.cpp
  files/javascript/JS_Date.cpp
  files/javascript/JS_Enumerate.cpp
  files/javascript/JS_Exception.cpp
  files/javascript/JS_Function.cpp
  files/javascript/JS_FunctionCtor.cpp
  files/javascript/JS_Global.cpp
  files/javascript/JS_GlobalFunctions.cpp
  files/javascript/JS_Math.cpp
  files/javascript/JS_Method.cpp
  files/javascript/JS_NumberBoolean.cpp
  files/javascript/JS_NumberText.cpp
  files/javascript/JS_Object.cpp
  files/javascript/JS_ObjectCtor.cpp
  files/javascript/JS_Operators.cpp
  files/javascript/JS_RegExp.cpp
  files/javascript/JS_String.cpp
  files/javascript/JS_StringMethods.cpp
  files/javascript/JS_ToObject.cpp
)
# The white-space test and the case mappings read Unicode tables; JSON goes
# through json-c, regular expressions through PCRE.
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
if(NOT TARGET PkgConfig::JSONC)
  pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
endif()
pkg_check_modules(PCRE REQUIRED IMPORTED_TARGET libpcre)
target_link_libraries(vl_javascript PUBLIC PkgConfig::UTF8PROC PRIVATE PkgConfig::JSONC PkgConfig::PCRE)

# The object layer's fuzz targets: JSON.parse and RegExp construction (clang
# with -DVL_FUZZ=ON; see fuzz/run_json_parse_fuzz.sh and fuzz/run_regexp_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_json_parse ${PROJECT_SOURCE_DIR}/fuzz/JsonParseFuzz.cpp)
  add_executable(fuzz_regexp ${PROJECT_SOURCE_DIR}/fuzz/RegExpFuzz.cpp)
  foreach(target fuzz_json_parse fuzz_regexp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE vl_engine)
  endforeach()
endif()
