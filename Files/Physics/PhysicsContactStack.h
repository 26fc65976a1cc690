#pragma once
// The contacts recorded while the world steps, waiting for their collision
// events at the end of the frame's update. Private to Files/Physics.
#include <cstdint>

#include <box2d/box2d.h>

constexpr int kContactManifolds = 8;

struct PhysicsContactSummary {
    b2Vec2 normal;
    b2Vec2 points[2];
};

struct PhysicsContact {
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr; // null once removed
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kContactManifolds];
    PhysicsContactSummary summaries[kContactManifolds];
};
