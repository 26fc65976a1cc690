# Object base and object table, instances and their room lists, object
# definitions with event lookup, the built-in variable table, variable access
# by id and the built-in instance and global variables.
vl_add_subsystem(objects
  Files/Object/Object_Base.cpp
  Files/Object/Object_Class.cpp
  Files/Object/Object_Main.cpp
  Files/Object/Instance_Class.cpp
)
vl_add_subsystem(objects
  Files/Variable/Variable_Access.cpp
  Files/Variable/Variable_BuiltIn.cpp
  Files/Variable/Variable_BuiltInGlobal.cpp
)
