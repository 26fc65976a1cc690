vl_add_subsystem(container
  Files/Room/Layer_Functions.cpp
  Files/Room/Layer_Load.cpp
  Files/Room/Layer_Main.cpp
  Files/Room/Room_Class.cpp
  Files/Run/Run_Command.cpp
  Files/Run/Run_Room.cpp
)
