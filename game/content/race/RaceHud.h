#pragma once

namespace engine {
class Engine;
class Transform;
}  // namespace engine
class mainSceneScript;
class raceControllerScript;

// The race screen, built in code: lap and position, the race and lap times, the speed, the
// track's map with every car, the player's hit points, the countdown, the pause button and pause
// menu, the result panel with every car's place and the on-screen driving controls of the stored
// scheme. Objects carry the names the race controllers look up; buttons are named after
// the handler they call.
namespace RaceHud {

void Build(engine::Engine& e, engine::Transform* canvas, mainSceneScript& scene,
           raceControllerScript& race);

}  // namespace RaceHud
