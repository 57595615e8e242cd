#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/content/Style.h"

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

// Dims a button while it cannot be pressed, so what is on offer stands out from what is not.
// Needs a FadeGroup on the button (DimWhenLocked adds both).
class LockedDimmer : public engine::Component {
  public:
    float lockedAlpha = 0.35f;
    void LateUpdate() override;
};

// A tab that lights up in the accent colour while `isOn` holds (its panel or mode is the one
// shown) and is plain otherwise.
class TabHighlight : public engine::Component {
  public:
    std::function<bool()> isOn;
    void LateUpdate() override;
};

// The garage scene, built in code one panel at a time. Each builder creates its panel under the
// canvas and fills the garageScript fields that reach it; objects are named after those fields,
// buttons after the handler they call.
namespace GarageParts {

// A dialog's box: opaque, so that its words read over anything.
inline const engine::Color kDialogBox = engine::Color::FromHex(0x181D24);
// What the player already has: a tick and its word in green.
inline const engine::Color kOwned = engine::Color::FromHex(0x5FD17A);

// The garage's own icons ("pointerDown", "bodyPart"), drawn into the SpriteLibrary once.
void ProvideGarageIcons(engine::Engine& e);
// The workshop and shop rooms, the camera pivots and the main camera with its orbit.
void BuildRooms(engine::Engine& e, garageScript& g);
// The showroom: a plinth, a spot light and a camera pivot (garageScript::carCameraPivots) for
// every catalogue car, under garageScript::carShop.
void BuildShopRoom(engine::Engine& e, garageScript& g);
// Puts catalogue car `index` on its plinth, standing still; nullptr when it has no template.
engine::GameObject* BuildShopCar(engine::Engine& e, garageScript& g, int index);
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
// The car's figures inside carSpecsMenu: the "CarSpecs" object with its carSpecsScript.
void BuildCarSpecs(engine::Engine& e, garageScript& g);
// The shop's panel over the showroom: the car's name, price and buy button, the arrows.
void BuildCarShopMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The tuning menu along the top and the engine, brakes and handling panels at the left.
void BuildTuningMenu(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildPerformancePanels(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// Bumpers, wheels and paint in one browsing panel, and the body parts panel.
void BuildBodyTuning(engine::Engine& e, engine::Transform* canvas, garageScript& g);
void BuildPartsTuning(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The purchase confirmation "SureBuyMenu" and the notice "NotEnoughMoney", over every panel;
// the garage binds their buttons for each purchase.
void BuildPurchaseDialogs(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The money shop "MoneyShop" with its open button at the top, and the run's advertising
// controller.
void BuildMoneyShop(engine::Engine& e, engine::Transform* canvas, garageScript& g);
// The full-screen overlay of the room switch, over everything and switched off.
void BuildFadeEffect(engine::Engine& e, engine::Transform* canvas, garageScript& g);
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
// A full-screen hidden panel that darkens the screen behind a box, its child "Box", far enough
// that nothing behind it reads; while shown it takes every press that misses the box's buttons.
engine::GameObject* ModalPanel(engine::Engine& e, engine::Transform* canvas, std::string name,
                               engine::Vector2 boxSize);
// A price with its currency icon at its left: the label "Price" in bold, grey for money and
// gold for gold, and the icon "MoneyIcon", with the tick "OwnedIcon" (switched off) in its place
// for when the item is owned. Returns the label.
engine::Text* PriceTag(engine::Engine& e, engine::Transform* parent, const engine::UiRect& rect,
                       std::string price, bool gold, int size = Style::labelSize);
// Dims the button while it is not interactable (LockedDimmer).
void DimWhenLocked(engine::GameObject* button);
// A slider in the game's colours with a caption above it and its value shown at its right.
engine::Slider* CaptionedSlider(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, std::string caption, float min,
                                float max, std::function<std::string(float)> format);
// A toggle box with its caption to the right.
engine::Toggle* CaptionedToggle(engine::Engine& e, engine::Transform* parent, std::string name,
                                const engine::UiRect& rect, std::string caption);

}  // namespace GarageParts
