# General built-ins: the math group (numbers, random draws, strings, arrays),
# the UTF-8 routines, value comparison and the data structures.
vl_add_subsystem(builtins
  Files/Base/UTF8.cpp
  Files/Function/Function_Data_Structures.cpp
  Files/Function/Function_Math.cpp
  Files/Function/Function_MathArray.cpp
  Files/Function/Function_MathString.cpp
  Files/Support/Support_Compare.cpp
  Files/Support/Support_Data_Structures.cpp
  Files/Support/Support_DsGrid.cpp
  Files/Support/Support_DsMap.cpp
  Files/Support/Support_DsMutex.cpp
  Files/Support/Support_DsText.cpp
)
