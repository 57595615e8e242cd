#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace engine {
class Engine;
class GameObject;
class Slider;
class Toggle;
class Transform;
}  // namespace engine
class garageScript;

// Lines up the shown children of its object side by side, centred, `spacing` apart.
class CentredRow : public engine::Component {
  public:
    float spacing = 340.0f;
    void LateUpdate() override;
};

// The garage scene, built in code one panel at a time. Each builder creates its panel under the
// canvas and fills the garageScript fields that reach it; objects are named after those fields,
// buttons after the handler they call.
namespace GarageParts {

// The workshop and shop rooms, the camera pivots and the main camera with its orbit.
void BuildRooms(engine::Engine& e, garageScript& g);
// Name, money and gold along the top of the screen.
void BuildTopBar(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildPlayerNameMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildMainMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The new-game confirmation, over everything else.
void BuildNewGameDialog(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildOptionsMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildRaceTypeMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The garage panel round the car on show, the first-car prompt and the place of the specs.
void BuildGarageMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildSelectTrack(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildCarrierMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The music player, kept for the whole run by the first garage that builds it.
void BuildMusicPlayer(engine::Engine& e);

// Pieces the panels share.
engine::Text* Label(engine::Engine& e, engine::Transform* parent, std::string name,
                    const engine::UiRect& rect, std::string text, int size, engine::Color color,
                    engine::Text::Align align = engine::Text::Align::Center);
// A bold title along the top of a panel.
engine::Text* PanelTitle(engine::Engine& e, engine::Transform* panel, std::string text);
// A picture that lets the pointer through.
engine::GameObject* Icon(engine::Engine& e, engine::Transform* parent, std::string name,
                         const engine::UiRect& rect, std::string sprite,
                         engine::Color tint = engine::Color{});
// A full-screen hidden panel that dims the screen behind a box, its child "Box".
engine::GameObject* ModalPanel(engine::Engine& e, engine::Transform* canvas, std::string name,
                               engine::Vector2 boxSize);
// A slider in the game's colours with a caption above it and its value shown at its right.
engine::Slider* CaptionedSlider(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, std::string caption, float min,
                                float max, std::function<std::string(float)> format);
// A toggle box with its caption to the right.
engine::Toggle* CaptionedToggle(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, std::string caption);

}  // namespace GarageParts
