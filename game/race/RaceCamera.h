#pragma once

namespace engine {
class ChaseCamera;
class Engine;
class GameObject;
}  // namespace engine

// The track's chase camera, on its "MotraCamera" object; null in a scene without one.
engine::ChaseCamera* RaceChaseCamera(engine::Engine& engine);
// The chase camera follows this car from now on: the player's car at the start and each car
// that replaces it. Null leaves the camera without a car.
void FollowWithChaseCamera(engine::Engine& engine, engine::GameObject* car);
