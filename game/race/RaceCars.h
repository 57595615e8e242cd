#pragma once

namespace engine {
class GameObject;
class VehicleController;
}  // namespace engine

// What the race scene and the race controller both do to a race car.

// The car's vehicle controller; null for no car.
engine::VehicleController* VehicleOf(engine::GameObject* car);
// Held on the grid until the start: no control, the handbrake on with that strength.
void HoldOnGrid(engine::GameObject* car, float handbrake);
// The car's computer driver goes for target from now on (null: for nothing).
void ChaseCar(engine::GameObject& car, engine::GameObject* target);
