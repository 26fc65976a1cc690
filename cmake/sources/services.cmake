# The maker's service built-ins: OS queries, URLs, virtual keys, GUI size,
# digests and Base64, the achievement cache with the achievement and cloud
# built-ins, the services absent on this platform, the per-step update with
# the pause event, and the script-callback drain.
vl_add_subsystem(networking
  Files/Function/Ombra_Absent.cpp
  Files/Function/Ombra_Achievements.cpp
  Files/Function/Ombra_Digests.cpp
  Files/Function/Ombra_Functions.cpp
)

# The Steam layer: the library bound at run time, its start-up, step and
# shutdown, statistics and leaderboards, cloud, screenshots, overlay and user,
# and the steam_* built-ins.
vl_add_subsystem(networking
  Files/Steam/Steam_Binding.cpp
  Files/Steam/Steam_Functions.cpp
  Files/Steam/Steam_Main.cpp
  Files/Steam/steam_remotestorage.cpp
  Files/Steam/steam_ugc.cpp
  Files/Steam/steam_userstats.cpp
)

if(VL_FUZZ)
  # The achievement cache's reader: a cache file of any bytes.
  add_executable(fuzz_achievement_cache ${PROJECT_SOURCE_DIR}/fuzz/AchievementCacheFuzz.cpp)
  target_compile_options(fuzz_achievement_cache PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_achievement_cache PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_achievement_cache PRIVATE vl_engine)
endif()
