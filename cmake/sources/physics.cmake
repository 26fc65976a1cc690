# The room's physics world over Box2D, physics objects and fixtures, contacts and
# collision events, joints, debug drawing and
# the engine's own physics particles; the physics built-ins. The library stays private to these files.
find_package(box2d REQUIRED)
vl_add_subsystem(physics
  Files/Physics/PhysicsWorld_Class.cpp
  Files/Physics/PhysicsFixture_Class.cpp
  Files/Physics/PhysicsJoint_Class.cpp
  Files/Physics/PhysicsDebug_Render.cpp
  Files/Physics/PhysicsParticle_Class.cpp
  Files/Function/Function_Physics.cpp)
target_link_libraries(vl_physics PRIVATE box2d::box2d)
