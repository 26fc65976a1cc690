# General built-ins: the math group (numbers, random draws, strings, arrays),
# the UTF-8 routines, value comparison and the data structures.
vl_add_subsystem(builtins
  Files/Base/UTF8.cpp
  Files/Function/Function_Math.cpp
  Files/Function/Function_MathArray.cpp
  Files/Function/Function_MathString.cpp
  Files/Support/Support_Compare.cpp
)
