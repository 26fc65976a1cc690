# Input: the keyboard and mouse state, recording and playback, virtual
# buttons, the keyboard and mouse event stages and the interaction built-ins.
vl_add_subsystem(io
  Files/IO/IO_Main.cpp
  Files/IO/Input_Events.cpp
  Files/Function/Function_Interaction.cpp)
