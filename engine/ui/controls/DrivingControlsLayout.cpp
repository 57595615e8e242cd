/*
 * Builds the object tree for one control scheme and hands back its root. CreateDrivingControls
 * makes a root that fills the canvas, then the switch calls helpers that add images carrying a
 * control component, with a label or a moving part on top. Positions are hand-set offsets from the
 * two bottom corners, so a changed size has to be checked against its neighbours. Nothing is kept
 * here afterwards; the components do the work from then on.
 */
#include "engine/ui/controls/DrivingControlsLayout.h"

#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/DrivingControls.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/controls/DriveButton.h"
#include "engine/ui/controls/Joystick.h"
#include "engine/ui/controls/SteeringWheel.h"
#include "engine/ui/controls/TouchControlsVisibility.h"

namespace engine {

namespace {

const Color kControlColor{1, 1, 1, 0.3f};
const Color kPartColor{1, 1, 1, 0.7f};

constexpr Vector2 kBottomLeft{0, 0};
constexpr Vector2 kBottomRight{1, 0};

UiRect Place(Vector2 anchor, Vector2 position, Vector2 size) {
    UiRect rect;
    rect.anchor = anchor;
    rect.position = position;
    rect.size = size;
    return rect;
}

// A plain image on top of a control that shows its state but lets the pointer through.
GameObject* AddPart(Engine& engine, GameObject& control, std::string name, Vector2 size) {
    // Anchored at the centre because SteeringWheel and Joystick place their part by its offset
    // from the control's centre.
    GameObject* part = CreateImage(engine, &control.transform(), std::move(name),
                                   Place({0.5f, 0.5f}, {0, 0}, size), "", kPartColor);
    part->GetComponent<Image>()->raycastTarget = false;
    return part;
}

void AddLabel(Engine& engine, GameObject& control, std::string text) {
    UiRect fill;
    fill.stretch = true;
    GameObject* label = CreateText(engine, &control.transform(), "Text", fill, std::move(text), 32);
    // The label is stretched over the whole button, and a press counts only where the button
    // itself is the input target, so the text must not take the pointer.
    label->GetComponent<Text>()->raycastTarget = false;
}

void AddButton(Engine& engine, Transform& root, std::string name, DriveButton::Action action,
               const UiRect& rect, std::string label) {
    GameObject* object = CreateImage(engine, &root, std::move(name), rect, "", kControlColor);
    // Setting the action after AddComponent is early enough: Awake only picks a colour, and action
    // is first read in Wish while the button is held.
    object->AddComponent<DriveButton>()->action = action;
    AddLabel(engine, *object, std::move(label));
}

void AddPedals(Engine& engine, Transform& root) {
    // Both pedals are 200 wide and placed 240 apart, which leaves 40 between them.
    AddButton(engine, root, "Gas", DriveButton::Action::Gas,
              Place(kBottomRight, {-60, 60}, {200, 300}), "GAS");
    AddButton(engine, root, "Brake", DriveButton::Action::Brake,
              Place(kBottomRight, {-300, 60}, {200, 220}), "BRAKE");
}

// Above the brake pedal where there are pedals; in the corner where the stick does the rest.
void AddHandbrake(Engine& engine, Transform& root, Vector2 position) {
    AddButton(engine, root, "Handbrake", DriveButton::Action::Handbrake,
              Place(kBottomRight, position, {200, 140}), "HAND");
}

// Above the gas pedal, or above the handbrake where the stick does the pedals.
void AddBoost(Engine& engine, Transform& root, Vector2 position) {
    AddButton(engine, root, "Boost", DriveButton::Action::Boost,
              Place(kBottomRight, position, {200, 160}), "BOOST");
}

// Every scheme with pedals keeps the handbrake and the boost within the right thumb's reach.
void AddPedalsAndExtras(Engine& engine, Transform& root) {
    AddPedals(engine, root);
    // The heights follow from the pedals: 320 is the brake's offset of 60 plus its height of 220
    // plus a gap of 40, and 400 is the gas pedal's 60 + 300 + 40. A taller pedal needs a new value
    // here.
    AddHandbrake(engine, root, {-300, 320});
    AddBoost(engine, root, {-60, 400});
}

void AddSteeringWheel(Engine& engine, Transform& root) {
    GameObject* object = CreateImage(engine, &root, "SteeringWheel",
                                     Place(kBottomLeft, {60, 60}, {400, 400}), "", kControlColor);
    auto* wheel = object->AddComponent<SteeringWheel>();
    // The wheel exists before its marker does. PlaceMarker does nothing while marker is unset, and
    // Step calls it on each read, so the marker finds its place without further setup.
    wheel->marker = AddPart(engine, *object, "Marker", {60, 60})->GetComponent<RectTransform>();
}

void AddJoystick(Engine& engine, Transform& root) {
    GameObject* object = CreateImage(engine, &root, "Joystick",
                                     Place(kBottomLeft, {60, 60}, {360, 360}), "", kControlColor);
    auto* stick = object->AddComponent<Joystick>();
    stick->thumb = AddPart(engine, *object, "Thumb", {140, 140})->GetComponent<RectTransform>();
}

}  // namespace

GameObject* CreateDrivingControls(Engine& engine, Transform* canvas, int scheme) {
    UiRect fill;
    fill.stretch = true;
    GameObject* root = engine.CreateObject("DrivingControls", canvas);
    ApplyUiRect(*root->AddComponent<RectTransform>(), fill);
    root->AddComponent<TouchControlsVisibility>();
    Transform& parent = root->transform();

    switch (ControlSchemeFromSetting(scheme)) {
        case ControlScheme::Tilt:
            // No steering control is built for tilt, and these buttons leave steer at its default.
            AddPedalsAndExtras(engine, parent);
            break;
        case ControlScheme::SteeringWheel:
            AddSteeringWheel(engine, parent);
            AddPedalsAndExtras(engine, parent);
            break;
        case ControlScheme::Joystick:
            AddJoystick(engine, parent);
            // The stick's vertical axis already gives gas and brake, so the handbrake takes the
            // corner. The boost's 240 is the handbrake's 60 + 140 plus a gap of 40.
            AddHandbrake(engine, parent, {-60, 60});
            AddBoost(engine, parent, {-60, 240});
            break;
        case ControlScheme::TouchButtons:
            AddButton(engine, parent, "SteerLeft", DriveButton::Action::SteerLeft,
                      Place(kBottomLeft, {60, 60}, {220, 220}), "<");
            // 320 is the left button's offset of 60 plus its width of 220 plus a gap of 40.
            AddButton(engine, parent, "SteerRight", DriveButton::Action::SteerRight,
                      Place(kBottomLeft, {320, 60}, {220, 220}), ">");
            AddPedalsAndExtras(engine, parent);
            break;
    }
    return root;
}

}  // namespace engine
