#pragma once

namespace engine {
class Engine;
}

// The car templates: "car" + N + "prefab" for each car model of the CarShapes::Library service
// (one for each body shape of assets/carshapes.json), and the networked twins
// "car" + N + "prefab" + "Skylink" (the same car with a NetworkIdentity and the
// Motra_SkylinkNetwork that keeps its copies in step; the online race creates those). The values
// of each model come from the CarModels service (assets/cars.json).
//
// A car's tree, as its CarControl and the race code rely on it:
//   car root (tag "Player"): Rigidbody, VehicleController, CarControl, CarDamageCharp
//     Body (tag "Player"): the painted shell and its convex collision hull
//     Details, Glass/{WindshieldGlass, RearGlass, LeftGlass, RightGlass}: each a GlassShatter
//     hood, trunk, LDoor, RDoor (tag "Player"): panels with rigid bodies, held by fixed joints
//     frontBumpers/bf1..bf18, rearBumpers/br1..br18 (tag "tuning"): rigid bodies held by fixed
//       joints, each with a "Collider" child tagged "Player"
//     FrontLeftWheel/fl0..fl14, FrontRightWheel/fr.., RearLeftWheel/rl.., RearRightWheel/rr..
//       (tag "tuning"), and the wheel colliders' mounts beside them
//     fire, Smoke: where fire, smoke and the death explosion appear
void RegisterCarTemplates(engine::Engine& engine);
