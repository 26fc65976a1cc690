vl_add_subsystem(container
  Files/Room/Room_Class.cpp
  Files/Run/Run_Command.cpp
  Files/Run/Run_Room.cpp
)
