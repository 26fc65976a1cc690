# Bounding boxes, shape tests and motion of instances; the collision tree,
# collision tracking and the collision pass; instance queries; paths.
vl_add_subsystem(objects
  Files/Motion/Motion_Instance.cpp
  Files/Motion/Motion_Mask.cpp)
vl_add_subsystem(container
  Files/Room/RTree.cpp
  Files/Run/Run_Collision.cpp
  Files/Run/Run_CollisionQuery.cpp)
vl_add_subsystem(gamecontrol
  Files/Path/Path_Class.cpp)
