# The debugger link: its per-frame tag list and the fields of its payloads.
vl_add_subsystem(networking
  Files/Debug/Debug_Packet.cpp
  Files/Debug/Debug_Tags.cpp
)
