# Frame profiler; frame clock, debug overlay timing and the high-score table.
vl_add_subsystem(foundation
  Files/Debug/Debug_Profiler.cpp
)
vl_add_subsystem(container
  Files/Debug/Debug_Overlay.cpp
  Files/Debug/Debug_OverlayBars.cpp
  Files/Debug/Debug_OverlayText.cpp
  Files/Run/Run_FrameClock.cpp
  Files/Run/Run_Score.cpp
)
