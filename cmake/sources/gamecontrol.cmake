# Game-control built-ins: the motion-and-instance group (activation, motion,
# collisions, room and game control), the event-and-variable group and the
# drag-and-drop actions, with the stepping cores of the motion built-ins.
vl_add_subsystem(gamecontrol
  Files/Function/Function_Action.cpp
  Files/Function/Function_ActionDraw.cpp
  Files/Function/Function_Activation.cpp
  Files/Function/Function_Date.cpp
  Files/Function/Function_External.cpp
  Files/Function/Function_Misc.cpp
  Files/Function/Function_Motion.cpp
  Files/Function/Function_OS.cpp
  Files/Function/Function_MotionPlanning.cpp
  Files/Function/Function_RoomControl.cpp
)
vl_add_subsystem(container
  Files/Motion/Motion_Grid.cpp
  Files/Run/Run_Motion.cpp
)
