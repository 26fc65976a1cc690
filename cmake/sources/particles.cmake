# Particle types, systems and emitters, effects and the particle built-ins.
vl_add_subsystem(particles
  Files/Particle/Particle_Effect.cpp
  Files/Particle/Particle_Functions.cpp
  Files/Particle/Particle_System.cpp
  Files/Particle/Particle_Type.cpp
)
