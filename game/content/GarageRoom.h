#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

// The garage workshop at dusk: concrete floor, tool walls, a neon strip and a turntable under a
// spot light where the car on show stands. Built under the room object; returns the spawn
// point on the turntable.
engine::GameObject* BuildGarageRoom(engine::Engine& e, engine::GameObject& room);
