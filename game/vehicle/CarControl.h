#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {
class AiDriver;
class MeshRenderer;
class PreferenceStore;
class Text;
class VehicleController;
}  // namespace engine
class CarSpecsLink;
class RaceControllerLink;
class RaceSceneLink;

// The component every drivable car carries, on the car's root beside its vehicle controller.
// It builds the car from the player's stored choices for this model (wheels, bumpers, skin,
// body parts) and turns the bought tuning levels into engine, speed, brake and hit-point values.
// The race behaviour (damage, laps, position) uses the same fields.
//
// A car assembles itself when it is created, before its creator sees it. Its creator then sets
// what it needs: the garage, the online room and the race call SetBumpers; the race sets human
// on the player's car and gives computer cars random parts with SetRandomTuning.
class CarControl : public engine::Component {
  public:
    // Prefix of this model's per-car store keys: "car" + N for catalogue vehicle N.
    std::string carName;
    int wheelIndex = 0;        // 0..14
    int frontBumperIndex = 0;  // 0 none, 1..9 ordinary, 10..18 premium
    int rearBumperIndex = 0;
    int engineTuningIndex = 0;  // levels 0..4
    int defaultTorque = 100;
    int defaultMaxSpeed = 120;  // km/h
    int brakesTuningIndex = 0;
    int defaultBrakeTorque = 1500;
    int controlTuningIndex = 0;
    int bodyTextureIndex = 0;  // into bodyTextures
    // 1 when that body-part upgrade is owned: each adds hit points.
    int hoodIndex = 0;
    int LDoorIndex = 0;
    int RDoorIndex = 0;
    int trunkIndex = 0;
    float defaultHitpoints = 100.0f;
    // Renderers whose "skin" materials take the chosen skin.
    std::vector<engine::Ref<engine::MeshRenderer>> bodyMeshes;
    // The skins: pictures by name in the SpriteLibrary.
    std::vector<std::string> bodyTextures;
    // Holders of the bumper variants "bf1".."bf18" and "br1".."br18".
    engine::Ref<engine::GameObject> frontBumpers;
    engine::Ref<engine::GameObject> rearBumpers;
    // The four detachable body parts, each with its own rigid body.
    engine::Ref<engine::GameObject> hood;
    engine::Ref<engine::GameObject> LDoor;
    engine::Ref<engine::GameObject> RDoor;
    engine::Ref<engine::GameObject> trunk;
    engine::Ref<engine::VehicleController> carControler;
    bool human = false;  // the local player's car; set by its creator
    bool isAlife = true;
    float hitPoints = 100.0f;
    float coefficientArmor = 1.0f;  // multiplies impact damage
    bool isMultiplayer = false;
    // Glass-like pieces that shatter on hard impacts.
    std::vector<engine::Ref<engine::GameObject>> shatteredParts;
    // The race scene's objects; absent outside race scenes.
    engine::Ref<engine::GameObject> mainSceneObject;
    engine::Ref<RaceSceneLink> mainScene;
    engine::Ref<RaceControllerLink> raceController;
    std::vector<engine::TransformRef> checkpoints;
    int currentLap = 0;
    engine::TransformRef nextCheckPoint;
    int nextCheckpointIndex = 0;
    float resultPosition = 0.0f;
    int racePosition = 6;
    engine::Ref<engine::Text> lapText;
    engine::Ref<engine::Text> posText;
    bool isDerby = true;
    engine::TransformRef fire;   // child "fire": where fire appears
    engine::TransformRef smoke;  // child "Smoke": where smoke and the death explosion appear
    bool isFire = false;
    bool isSmoke = false;
    int raceType = 0;  // copy of "isCarrier"

    // The same controller as carControler, held for the tuning, damage and death code.
    engine::VehicleController* carController() const;

    void Awake() override;
    void Start() override;

    // Builds the car from the store (see the order in the source).
    void AssembleFromStore();
    // The stored per-car index carName + indexName; a missing key is written as 0 first.
    int ReturnIndex(std::string_view indexName);
    // Show one option: the wheel variant on all four wheels, the skin, a bumper.
    void SetupWheels(int index);
    void SetTexture(int index);
    void SetupFrontBumper(int frontIndex);
    void SetupRearBumper(int rearIndex);
    // Shows the hood, trunk and doors; in a single-player race they leave the car's hierarchy
    // so that they move as bodies of their own.
    void SetParts();
    // Shows the bumpers held in frontBumperIndex and rearBumperIndex.
    void SetBumpers();
    // Resets and re-applies torque, maximum speed, brake torque and hit points from the held
    // indices; applying the same indices twice gives the same values.
    void ApplyTuning();
    // Stores one per-car index (tuningType is one of the per-car key suffixes) and re-assembles.
    void SetTuningIndex(std::string_view tuningType, int index);
    // Random parts and levels for a computer car; nothing is stored.
    void SetRandomTuning();
    // Shows bumpers, wheels, skin and parts from the held indices, without the store and
    // without re-applying tuning (other players' cars online).
    void SkylinkSetParts();
    // A computer car picks a new car of the race to chase.
    void SetTarget();

  private:
    engine::PreferenceStore* Store() const;
    const std::string& SceneName() const;
    bool InGarage() const;
    // Switches off every shown node below root (root included) tagged "tuning".
    static void HideTuningNodes(engine::Transform& root);
    void SetupBumper(engine::GameObject* holder, const char* prefix, int index);
    // Takes a part out of the car's hierarchy, keeping where it is in the world.
    void DetachFromCar(engine::GameObject& part);
    // Indices read from the store that name nothing the car has become 0.
    void DropUnknownIndices();
    // A stored index the car has no variant for: one log line, and the stock choice instead.
    int CheckStored(std::string_view suffix, int value, bool valid);
    bool HasVariant(const engine::GameObject* holder, const char* prefix, int index) const;

    engine::Ref<engine::VehicleController> carController_;
    engine::Ref<engine::AiDriver> aiDriver_;  // found on first use: the race adds it later
};
