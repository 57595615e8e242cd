#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
class VehicleController;
}  // namespace engine
class mainSceneScript;
class raceControllerScript;

// What the race screen shows beside position, lap and hit points. Each follows the player's car
// of the moment (mainSceneScript::currentVehicle) and the race controller, holds the labels it
// fills, and writes a label only when the figure on it changes, into the label's own string.

// The player's speed in km/h, a few times a second.
class SpeedDisplay : public engine::Component {
  public:
    static constexpr float kRefreshSeconds = 0.2f;

    engine::Ref<mainSceneScript> scene;
    engine::Ref<engine::Text> speedText;

    void LateUpdate() override;

  private:
    float sinceRefresh_ = kRefreshSeconds;
    int shown_ = -1;
    // The controller of the car last shown, looked up once per car.
    engine::Ref<engine::GameObject> car_;
    engine::Ref<engine::VehicleController> vehicle_;
};

// The race time, the lap being driven and the best lap, to the tenth of a second. On a derby
// track only the race time: lapTimeText and bestLapText stay unset.
class LapTimesDisplay : public engine::Component {
  public:
    // Shown for a lap time there is none of yet.
    static constexpr const char* kNoTime = "-:--.-";

    engine::Ref<mainSceneScript> scene;
    engine::Ref<raceControllerScript> race;
    engine::Ref<engine::Text> raceTimeText;
    engine::Ref<engine::Text> lapTimeText;
    engine::Ref<engine::Text> bestLapText;

    void LateUpdate() override;

  private:
    // Tenths of a second on each label; -1 for kNoTime, -2 before the first write.
    long long shownRace_ = -2, shownLap_ = -2, shownBest_ = -2;
};

// Every car of the race as a dot on the track's map; the player's dot is its own, bigger and
// in a colour of its own, and drawn over the others. The map picture's projection places them.
class TrackMapDisplay : public engine::Component {
  public:
    engine::Ref<mainSceneScript> scene;
    engine::Ref<raceControllerScript> race;
    // From the world (x, z) to the map: u = origin.x + x * scale.x, v = origin.y + z * scale.y,
    // u across from the left, v down from the top, 0..1 over mapSize.
    engine::Vector2 origin{0.5f};
    engine::Vector2 scale{0.0f};
    engine::Vector2 mapSize{0.0f};
    // Anchored at the map's bottom-left corner. One per computer car the race can hold.
    std::vector<engine::Ref<engine::RectTransform>> carDots;
    engine::Ref<engine::RectTransform> playerDot;

    void LateUpdate() override;

  private:
    void Place(engine::RectTransform& dot, const engine::GameObject* car);
};

// The rows of the result panel: every car's place, model name and time (or "WRECKED"), the
// player's row marked. Built again whenever a car finishes or is wrecked, also after the
// player's race is over, while the others race on behind the panel.
class ResultTableDisplay : public engine::Component {
  public:
    struct Row {
        engine::Ref<engine::GameObject> root;
        engine::Ref<engine::Image> background;
        engine::Ref<engine::Text> place;
        engine::Ref<engine::Text> name;
        engine::Ref<engine::Text> time;
        engine::Ref<engine::GameObject> playerMark;
    };
    static constexpr engine::Color kRowColour{0.137f, 0.165f, 0.2f, 0.92f};
    static constexpr engine::Color kPlayerRowColour{1.0f, 0.54f, 0.0f, 0.28f};

    engine::Ref<raceControllerScript> race;
    std::vector<Row> rows;

    void LateUpdate() override;

  private:
    int shownVersion_ = -1;
    int shownPlace_ = -1;
};
