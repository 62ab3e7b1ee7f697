#pragma once
// The physics module: rigid bodies and colliders in the ground plane, run by a PhysicsWorld.
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
