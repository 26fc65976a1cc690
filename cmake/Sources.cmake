# Each file under cmake/sources/ adds the sources of one area to its subsystem's
# library with vl_add_subsystem(<subsystem> <files...>). Subsystem library names:
#   foundation (1), objects (2), execution (3), container (4), graphics (5),
#   assets (6), drawing (7), builtins (8), gamecontrol (9), io (10), audio (11),
#   game (12-24), physics (25), javascript (26), networking (27).
file(GLOB VL_SOURCE_LISTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/sources/*.cmake)
list(SORT VL_SOURCE_LISTS)
foreach(list_file IN LISTS VL_SOURCE_LISTS)
  include(${list_file})
endforeach()
vl_finish_engine()
