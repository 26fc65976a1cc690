# The skeleton runtime: atlases, skeleton JSON, posing, animation state and
# bounds (json-c parses). A library of its own below the engine's skeletons.
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
vl_add_subsystem(skelruntime
  Files/Animation/Runtime/SkelAnimation.cpp
  Files/Animation/Runtime/SkelAtlas.cpp
  Files/Animation/Runtime/SkelJson.cpp
  Files/Animation/Runtime/SkelSkeleton.cpp
)
target_link_libraries(vl_skelruntime PRIVATE PkgConfig::JSONC)

# Skeleton sprites, skeleton instances and their drawing over the runtime.
vl_add_subsystem(physics
  Files/Animation/SkeletonAnimation_Class.cpp
)

# The skeleton readers' fuzz target: atlas and JSON texts, then the runtime
# drives what they made (clang with -DVL_FUZZ=ON; see fuzz/run_skeleton_fuzz.sh).
if(VL_FUZZ)
  add_executable(fuzz_skeleton ${PROJECT_SOURCE_DIR}/fuzz/SkeletonFuzz.cpp)
  target_compile_options(fuzz_skeleton PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_skeleton PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_skeleton PRIVATE vl_skelruntime)
endif()
