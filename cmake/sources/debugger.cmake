# The debugger link: its per-frame tag list.
vl_add_subsystem(networking
  Files/Debug/Debug_Tags.cpp
)
