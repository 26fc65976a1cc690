vl_add_subsystem(execution
  Files/Code/Code_Execute.cpp
  Files/Code/Code_ErrorReport.cpp
  Files/Event/Event_Class.cpp
  Files/Function/Function_Resource.cpp
  Files/Event/Event_Names.cpp
  Files/Event/Event_Perform.cpp
)
