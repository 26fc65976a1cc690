# The debugger link: its server, packets and commands, the game structure,
# the pause loop and stepping, its per-frame tag list and the fields of its payloads.
vl_add_subsystem(networking
  Files/Debug/Debug_GameData.cpp
  Files/Debug/Debug_Link.cpp
  Files/Debug/Debug_NetworkInterface.cpp
  Files/Debug/Debug_Packet.cpp
  Files/Debug/Debug_Tags.cpp
)
