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
