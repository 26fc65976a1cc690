#pragma once
// The particle and effect built-ins (part_type_*, part_system_*,
// part_particles_*, part_emitter_*, effect_*): thin handlers over
// Particle_Type.h, Particle_System.h and Particle_Effect.h.

// Registers the group (the three layer names only in games with layers).
void Function_Particle_Init();
