# Saved games: the typed state stream, the instance and room states, and the
# game's save and load.
vl_add_subsystem(objects
  Files/Object/Instance_State.cpp
)
vl_add_subsystem(container
  Files/Room/Room_State.cpp
  Files/Run/Run_SaveLoad.cpp
  Files/Run/Run_SaveStream.cpp
)
