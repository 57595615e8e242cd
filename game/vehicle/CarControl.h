#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/vehicle/TransformRef.h"

namespace engine {
class AiDriver;
class Collider;
struct Collision;
class MeshRenderer;
class PreferenceStore;
class Rigidbody;
class Text;
class VehicleController;
}  // namespace engine
class CarSpecsLink;
class GameConstants;
class RaceControllerLink;
class RaceSceneLink;

// The component every drivable car carries, on the car's root beside its vehicle controller.
// It builds the car from the player's stored choices for this model (wheels, bumpers, skin,
// body parts) and turns the bought tuning levels into engine, speed, brake and hit-point values.
// The race behaviour uses the same fields: impacts, death triggers and the death itself in
// CarDamage.cpp, checkpoints, laps and the race score in CarLaps.cpp.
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

    // A lap race is this many laps; the lap counter reaching one more means it is complete.
    static constexpr int kRaceLaps = 6;

    // The same controller as carControler, held for the tuning, damage and death code.
    engine::VehicleController* carController() const;

    void Awake() override;
    void Start() override;
    // Each physics step: notes the speed the step starts with, then CalculatePosition.
    void FixedUpdate() override;
    // Impacts: hit points, glass, smoke, fire and death; a computer car hit by another car
    // picks a new one to chase.
    void OnCollisionEnter(const engine::Collision& collision) override;
    // "deathTrigger" volumes kill the car at once; "checkpoint" volumes count laps.
    void OnTriggerEnter(engine::Collider& other) override;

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

    // Another player's car: its health is its owner's. A local impact still costs hit points
    // until the owner's next word replaces them, but smoke, fire and death follow the owner's
    // health alone, so no car dies on one screen and drives on another.
    void FollowOwnersHealth();
    bool healthFromOwner() const { return healthFromOwner_; }
    // The owner's health for a car that follows it: below 0 the car dies here too.
    void TakeOwnersHealth(float ownersHitPoints);

    // The dying car's effects: an explosion at the smoke node, the wheels thrown off as loose
    // bodies (gone 3 s later) and, on a battle royal track, the whole car removed 3 s later.
    void DeathExplosion();
    // Copies the race controller's checkpoints, on a lap race only.
    void SetupRace();
    // The race score from laps, checkpoints and the distance to the next one; on the player's
    // car also the lap and position labels.
    void CalculatePosition();
    // The speed (km/h) this car's vehicle controller reported when the current physics step
    // began: what another car is struck with, before the impact slowed it.
    float ImpactSpeed() const;

  private:
    engine::PreferenceStore* Store() const;
    const std::string& SceneName() const;
    bool InGarage() const;
    // Off the shown cars (garage, lobby): the sounds a crash plays built ahead, off the step.
    void PrepareSounds();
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

    // Damage and death (CarDamage.cpp).
    void ApplyImpactDamage(const engine::Collision& collision);
    // Below 0 hit points the car dies; smoke and fire follow the health it has.
    void DieWhenOutOfHitPoints();
    void ShatterGlass();
    // The engine stops, control goes and the car counts as dead.
    void StopAsWreck();
    void ReportDeath();
    // Creates an effect of the catalogue at a node of the car, attached to the car.
    void StartEffect(const std::string& effect, engine::Transform* at);
    void ThrowOffWheels();
    // One wheel model becomes a loose body of its own, removed a while later.
    void ThrowOff(engine::Transform& model, const engine::Rigidbody* carBody);
    bool OnBattleRoyalTrack() const;
    const GameConstants* Catalogue() const;
    engine::Routine RemoveCarAfter(double seconds);

    // Laps (CarLaps.cpp).
    void SetupLapLabels();
    void HandleCheckpoint(engine::Collider& trigger);
    void ShowLapAndPosition();

    engine::Ref<engine::VehicleController> carController_;
    engine::Ref<engine::AiDriver> aiDriver_;  // found on first use: the race adds it later
    // Parts and bumpers taken out of the car's hierarchy: they go when the car is removed.
    std::vector<engine::Ref<engine::GameObject>> looseParts_;
    float speedAtStepStart_ = 0.0f;
    bool speedNoted_ = false;  // a physics step has begun since the car woke
    bool healthFromOwner_ = false;
};

// The hit points bumpers and body parts add to a car: 10 for an ordinary bumper (1..9), 15 for
// an armoured one (10 and up), 5 for each of hood, trunk and doors owned (index not 0). The car
// shop shows a car's figure with the same bonus, so both screens agree.
float PartsHitPoints(int frontBumperIndex, int rearBumperIndex, int hoodIndex, int trunkIndex,
                     int LDoorIndex, int RDoorIndex);
