# Platform services: URL opening, OS version, locale, machine and system facts,
# the online-service hooks and the device-mouse built-ins.
vl_add_subsystem(foundation
  Files/Runner/Platform_Services.cpp)
# Run commands that unpack zip archives and save the screen as PNG.
vl_add_subsystem(container
  Files/Run/Run_Unzip.cpp
  Files/Run/Run_ScreenSave.cpp)
target_link_libraries(vl_container PRIVATE PkgConfig::LIBZIP PkgConfig::LIBPNG)
