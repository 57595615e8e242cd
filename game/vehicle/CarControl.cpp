/*
 * Builds a car from the choices stored under its name and keeps it ready for the race. Awake and
 * SetTuningIndex both go through AssembleFromStore, which reads the indices, replaces unusable
 * ones with 0 and then sets wheels, skin, panels and driving figures; bumpers are fitted
 * separately, through SetBumpers. SetRandomTuning and SkylinkSetParts bypass the store and work
 * from the index fields. In a single-player race the body panels and bumpers are taken off the
 * car's hierarchy, while the garage and multiplayer keep them attached.
 */
#include "game/vehicle/CarControl.h"

#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/vehicle/AiDriver.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleSounds.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SceneFlow.h"
#include "game/vehicle/CarLinks.h"
#include "game/vehicle/GlassShatter.h"

namespace {

namespace car = PrefKeys::car;

constexpr int kTopTuningLevel = 4;
constexpr const char* kTuningTag = "tuning";

// Engine and brake levels multiply the stock values.
float LevelFactor(int level) {
    // Entry 0 is the stock car. A stock torque of 500 at level 3 becomes 500 * 1.4 = 700, and a
    // level outside 0..4 counts as stock instead of reading past the table.
    constexpr std::array<float, kTopTuningLevel + 1> factors = {1.0f, 1.1f, 1.2f, 1.4f, 1.7f};
    return level >= 0 && level <= kTopTuningLevel ? factors[static_cast<size_t>(level)] : 1.0f;
}

// Index 0 means no bumper and adds nothing; 1..9 add 10 hit points and the armoured ones, from 10
// up, add 15.
float BumperBonus(int index) {
    if (index >= 10) return 15.0f;
    if (index >= 1) return 10.0f;
    return 0.0f;
}

bool IsLevel(int value) {
    return value >= 0 && value <= kTopTuningLevel;
}
bool IsOwnedFlag(int value) {
    return value == 0 || value == 1;
}

// A uniform draw from min to max, both included.
int Draw(engine::Random& random, int min, int max) {
    // Range leaves out its upper bound, hence the + 1: Draw(random, 0, 1) can give 0 or 1.
    return random.Range(min, max + 1);
}

void SwitchOffInterpolation(engine::GameObject& part) {
    if (auto* body = part.GetComponent<engine::Rigidbody>()) {
        body->SetInterpolation(engine::Interpolation::None);
    }
}

}  // namespace

engine::VehicleController* CarControl::carController() const {
    return carController_.get();
}

void CarControl::Awake() {
    AssembleFromStore();
}

void CarControl::Start() {
    fire = transform().Find("fire");
    smoke = transform().Find("Smoke");
    SetupRace();
    SetupLapLabels();
    PrepareSounds();
}

void CarControl::PrepareSounds() {
    const std::string& scene = SceneName();
    if (scene == SceneNames::garage || scene == SceneNames::multiplayer) return;
    if (auto* sounds = GetComponent<engine::VehicleSounds>()) sounds->PrepareImpacts();
    for (const engine::Ref<engine::GameObject>& piece : shatteredParts) {
        // The reference may resolve to nothing, so it is checked before the component is looked
        // up.
        engine::GameObject* object = piece.get();
        if (auto* glass = object ? object->GetComponent<GlassShatter>() : nullptr) {
            glass->PrepareCrash();
        }
    }
}

void CarControl::FixedUpdate() {
    if (engine::VehicleController* controller = carController()) {
        // Taken at the start of the step, so that ImpactSpeed can report how fast the car was
        // going before a collision in that step slowed it.
        speedAtStepStart_ = controller->speed();
        speedNoted_ = true;
    }
    CalculatePosition();
}

float CarControl::ImpactSpeed() const {
    if (speedNoted_) return speedAtStepStart_;
    // Hit before its first step: nothing has slowed it yet.
    engine::VehicleController* controller = carController();
    return controller ? controller->speed() : 0.0f;
}

engine::PreferenceStore* CarControl::Store() const {
    return engine().Get<engine::PreferenceStore>();
}

const std::string& CarControl::SceneName() const {
    // A car that belongs to no scene is judged by the active scene instead.
    if (const engine::Scene* scene = gameObject().scene()) return scene->name();
    return engine().scenes().activeScene().name();
}

bool CarControl::InGarage() const {
    return SceneName() == SceneNames::garage;
}

// In this order: the game mode, the controller, the eleven stored indices, the wheels, skin and
// panels, the tuning, then the scene's objects (the garage's panel is shown the tuned car).
void CarControl::AssembleFromStore() {
    engine::PreferenceStore* store = Store();
    isMultiplayer = store && store->GetInt(PrefKeys::isMultiplayer) != 0;
    carControler = GetComponent<engine::VehicleController>();
    raceType = store ? store->GetInt(PrefKeys::isCarrier) : 0;

    wheelIndex = ReturnIndex(car::wheelIndex);
    engineTuningIndex = ReturnIndex(car::engineTuningIndex);
    brakesTuningIndex = ReturnIndex(car::brakesTuningIndex);
    controlTuningIndex = ReturnIndex(car::controlTuningIndex);
    frontBumperIndex = ReturnIndex(car::frontBumperIndex);
    rearBumperIndex = ReturnIndex(car::rearBumperIndex);
    bodyTextureIndex = ReturnIndex(car::bodyTextureIndex);
    hoodIndex = ReturnIndex(car::hoodIndex);
    trunkIndex = ReturnIndex(car::trunkIndex);
    LDoorIndex = ReturnIndex(car::LDoorIndex);
    RDoorIndex = ReturnIndex(car::RDoorIndex);

    // Has to run before any index is used. With a wheel index the car lacks, SetupWheels would
    // hide the tagged wheels and find none to show in their place.
    DropUnknownIndices();

    SetupWheels(wheelIndex);
    SetTexture(bodyTextureIndex);
    SetParts();
    // ApplyTuning reads the controller through carController(), which returns this field and not
    // carControler, so it must be set before the tuning is applied.
    carController_ = carControler.get();

    mainSceneObject = engine().Find("mainSceneScript");
    mainScene = mainSceneObject ? mainSceneObject->GetComponent<RaceSceneLink>() : nullptr;
    ApplyTuning();
    if (engine::GameObject* specs = engine().Find("CarSpecs")) {
        if (auto* panel = specs->GetComponent<CarSpecsLink>()) panel->UpdateSpecs(gameObject());
    }
    const std::string& scene = SceneName();
    if (scene != SceneNames::garage && scene != SceneNames::multiplayer) {
        engine::GameObject* controllerObject = engine().Find("RaceController");
        raceController =
            controllerObject ? controllerObject->GetComponent<RaceControllerLink>() : nullptr;
    }
}

// The store may have been changed by other means: a value the car has no variant or level for
// is logged and built as the stock choice, so nothing unseen adds hit points.
void CarControl::DropUnknownIndices() {
    // Read from carControler because carController_ is not yet set during the first assembly.
    engine::VehicleController* controller = carControler.get();
    const engine::GameObject* frontLeft = controller && controller->FrontLeftWheel
                                              ? &controller->FrontLeftWheel->gameObject()
                                              : nullptr;
    // Only the front left wheel is asked; SetupWheels warns if another corner lacks the variant. A
    // car without that wheel node keeps its stored index unchecked.
    wheelIndex = CheckStored(car::wheelIndex, wheelIndex,
                             !frontLeft || HasVariant(frontLeft, "fl", wheelIndex));
    engineTuningIndex =
        CheckStored(car::engineTuningIndex, engineTuningIndex, IsLevel(engineTuningIndex));
    brakesTuningIndex =
        CheckStored(car::brakesTuningIndex, brakesTuningIndex, IsLevel(brakesTuningIndex));
    controlTuningIndex =
        CheckStored(car::controlTuningIndex, controlTuningIndex, IsLevel(controlTuningIndex));
    // Index 0 has no node to look for and passes at once. A missing holder fails every other
    // index.
    frontBumperIndex = CheckStored(
        car::frontBumperIndex, frontBumperIndex,
        frontBumperIndex == 0 || HasVariant(frontBumpers.get(), "bf", frontBumperIndex));
    rearBumperIndex =
        CheckStored(car::rearBumperIndex, rearBumperIndex,
                    rearBumperIndex == 0 || HasVariant(rearBumpers.get(), "br", rearBumperIndex));
    // Skin 0 passes even when the list is empty, as it is also the value a rejected index falls
    // back to.
    bodyTextureIndex = CheckStored(
        car::bodyTextureIndex, bodyTextureIndex,
        bodyTextureIndex == 0 ||
            (bodyTextureIndex > 0 && static_cast<size_t>(bodyTextureIndex) < bodyTextures.size()));
    hoodIndex = CheckStored(car::hoodIndex, hoodIndex, IsOwnedFlag(hoodIndex));
    trunkIndex = CheckStored(car::trunkIndex, trunkIndex, IsOwnedFlag(trunkIndex));
    LDoorIndex = CheckStored(car::LDoorIndex, LDoorIndex, IsOwnedFlag(LDoorIndex));
    RDoorIndex = CheckStored(car::RDoorIndex, RDoorIndex, IsOwnedFlag(RDoorIndex));
}

// The key is the car's name followed by the suffix, so each car name has its own set. A missing
// key is written as 0, which leaves every index present in the store after the first assembly;
// without a store the answer is 0 and nothing is written.
int CarControl::ReturnIndex(std::string_view indexName) {
    engine::PreferenceStore* store = Store();
    if (!store) return 0;
    const std::string key = carName + std::string(indexName);
    if (!store->HasKey(key)) store->SetInt(key, 0);
    return store->GetInt(key);
}

// Only the returned value becomes 0. The store keeps the odd one, so the warning comes back at
// each assembly until a valid index is saved.
int CarControl::CheckStored(std::string_view suffix, int value, bool valid) {
    if (valid) return value;
    engine::Log::Warning(gameObject().name() + ": stored " + carName + std::string(suffix) + " = " +
                         std::to_string(value) + " names nothing this car has; it is built with 0");
    return 0;
}

bool CarControl::HasVariant(const engine::GameObject* holder, const char* prefix, int index) const {
    // Variant nodes are named prefix plus index, such as "bf12". SetupBumper builds the same name,
    // so the two must change together.
    return holder && holder->transform().Find(prefix + std::to_string(index)) != nullptr;
}

// Walks the whole subtree and goes on below hidden nodes. activeSelf is the node's own flag, so a
// tagged node under a hidden parent is switched off too and does not reappear when that parent is
// shown.
void CarControl::HideTuningNodes(engine::Transform& root) {
    engine::GameObject& object = root.gameObject();
    if (object.activeSelf() && object.CompareTag(kTuningTag)) object.SetActive(false);
    for (engine::Transform* child : root.children()) HideTuningNodes(*child);
}

void CarControl::SetupWheels(int index) {
    engine::VehicleController* controller = carControler.get();
    if (!controller) return;
    struct Corner {
        engine::Transform* node;
        const char* prefix;
    };
    const Corner corners[] = {{controller->FrontLeftWheel, "fl"},
                              {controller->RearLeftWheel, "rl"},
                              {controller->FrontRightWheel, "fr"},
                              {controller->RearRightWheel, "rr"}};
    // Hiding comes before showing; the other way round, a chosen variant that carries the tag
    // would be switched off again.
    for (const Corner& corner : corners) {
        if (corner.node) HideTuningNodes(*corner.node);
    }
    bool missing = false;
    for (const Corner& corner : corners) {
        if (!corner.node) continue;
        engine::Transform* variant = corner.node->Find(corner.prefix + std::to_string(index));
        if (variant) {
            variant->gameObject().SetActive(true);
        } else {
            missing = true;
        }
    }
    // One warning covers all four corners. The corners that do have the variant are still fitted.
    if (missing) {
        engine::Log::Warning(gameObject().name() + ": no wheel variant " + std::to_string(index));
    }
}

void CarControl::SetTexture(int index) {
    // A bad index leaves the current skin in place.
    if (index < 0 || static_cast<size_t>(index) >= bodyTextures.size()) {
        engine::Log::Warning(gameObject().name() + ": no skin " + std::to_string(index));
        return;
    }
    const std::string& skin = bodyTextures[static_cast<size_t>(index)];
    for (const engine::Ref<engine::MeshRenderer>& ref : bodyMeshes) {
        engine::MeshRenderer* renderer = ref.get();
        if (!renderer) continue;
        for (const std::shared_ptr<engine::Material>& material : renderer->materials()) {
            // Only materials with "skin" in their name are repainted, so others on the same meshes
            // keep their texture.
            if (material && material->name.find("skin") != std::string::npos) {
                material->mainTexture = skin;
            }
        }
    }
}

void CarControl::DetachFromCar(engine::GameObject& part) {
    // A part without a parent is already loose. Leaving here lets the car be assembled repeatedly
    // without listing the part in looseParts_ twice.
    if (!part.transform().parent()) return;
    part.transform().SetParent(nullptr, true);
    looseParts_.emplace_back(&part);
    // A part taken out while the car is still being woken up is no longer below the car when
    // the wake-up reaches the children; switching it off and on wakes it (and its rigid body)
    // on its own.
    if (part.activeSelf()) {
        part.SetActive(false);
        part.SetActive(true);
    }
}

void CarControl::SetParts() {
    engine::GameObject* parts[] = {hood.get(), trunk.get(), LDoor.get(), RDoor.get()};
    const bool garage = InGarage();
    for (engine::GameObject* part : parts) {
        if (!part) continue;
        // Shown whatever hoodIndex, trunkIndex and the door indices hold; in this class those
        // flags count towards hit points and do not choose a mesh.
        part->SetActive(true);
        if (!garage) {
            // Multiplayer keeps the panels under the car and turns their interpolation off; a
            // single-player race detaches them.
            if (isMultiplayer) {
                SwitchOffInterpolation(*part);
            } else {
                DetachFromCar(*part);
            }
        } else if (isMultiplayer) {
            SwitchOffInterpolation(*part);
        }
    }
}

// Needed after AssembleFromStore or SetTuningIndex for a changed bumper to appear, since neither
// of them fits bumpers.
void CarControl::SetBumpers() {
    SetupFrontBumper(frontBumperIndex);
    SetupRearBumper(rearBumperIndex);
}

void CarControl::SetupFrontBumper(int frontIndex) {
    SetupBumper(frontBumpers.get(), "bf", frontIndex);
}

void CarControl::SetupRearBumper(int rearIndex) {
    SetupBumper(rearBumpers.get(), "br", rearIndex);
}

void CarControl::SetupBumper(engine::GameObject* holder, const char* prefix, int index) {
    if (!holder) return;
    // Clears the bumper shown before. For index 0 this is all there is to do, and for an index
    // without a node the car ends up with no bumper from this holder.
    HideTuningNodes(holder->transform());
    if (index == 0) return;
    engine::Transform* variant = holder->transform().Find(prefix + std::to_string(index));
    if (!variant) {
        engine::Log::Warning(gameObject().name() + ": no bumper " + prefix + std::to_string(index));
        return;
    }
    engine::GameObject& bumper = variant->gameObject();
    bumper.SetActive(true);
    // In the garage the bumper stays below its holder, where the next call can hide it and find
    // another variant.
    if (InGarage()) return;
    if (isMultiplayer) {
        SwitchOffInterpolation(bumper);
    } else {
        DetachFromCar(bumper);
    }
}

void CarControl::ApplyTuning() {
    engine::VehicleController* controller = carController();
    // The sums start from the default figures, not from the controller's current ones, so applying
    // the tuning repeatedly does not compound it: engine level 2 gives a factor of 1.2 after two
    // calls, not 1.44.
    float torque = static_cast<float>(defaultTorque);
    float maxSpeed = static_cast<float>(defaultMaxSpeed);
    float brakeTorque = static_cast<float>(defaultBrakeTorque);

    // Sets the full total anew on each call, whatever was left before. With a default of 100,
    // front bumper 12, rear bumper 3, a hood and a left door it comes to 100 + 15 + 10 + 5 + 5 =
    // 135.
    hitPoints = defaultHitpoints + PartsHitPoints(frontBumperIndex, rearBumperIndex, hoodIndex,
                                                  trunkIndex, LDoorIndex, RDoorIndex);

    const float engineFactor = LevelFactor(engineTuningIndex);
    torque *= engineFactor;
    maxSpeed *= engineFactor;
    brakeTorque *= LevelFactor(brakesTuningIndex);
    // The handling level is bought, stored and shown; it changes nothing on the car.
    if (!controller) return;
    controller->engineTorque = torque;
    controller->maxspeed = maxSpeed;
    controller->brakeTorque = brakeTorque;
    // Switched on here only, never off: a computer car keeps what its first assembly gave it.
    if (engineTuningIndex >= 3) controller->useNOS = true;
    // Level 4 passes both tests, so it turns on useNOS and useTurbo together.
    if (engineTuningIndex >= 4) controller->useTurbo = true;
}

void CarControl::SetTuningIndex(std::string_view tuningType, int index) {
    bool known = false;
    // The name must match a known suffix exactly, which keeps a mistyped one from creating a stray
    // key in the store.
    for (const char* suffix : car::levelAndStyleSuffixes) known = known || tuningType == suffix;
    for (const char* suffix : car::bodyPartSuffixes) known = known || tuningType == suffix;
    if (!known) {
        engine::Log::Warning(gameObject().name() + ": " + std::string(tuningType) +
                             " is not a per-car index; nothing stored");
        return;
    }
    engine::Log::Info(gameObject().name() + ": tuning " + std::string(tuningType) + " = " +
                      std::to_string(index));
    // The new index reaches the car only by way of the store, because AssembleFromStore reads all
    // the indices back from there and checks them. Setting the field directly would be undone by
    // that call, and without a store the car is rebuilt with zeros.
    if (engine::PreferenceStore* store = Store()) {
        store->SetInt(carName + std::string(tuningType), index);
    }
    AssembleFromStore();
}

// The draws live in the fields only. Nothing is stored, so a later AssembleFromStore replaces them
// with the saved choices.
void CarControl::SetRandomTuning() {
    engine::Random& random = engine().random();
    // The draw ends at 16, so the last two bumper variants, 17 and 18, do not come up.
    frontBumperIndex = Draw(random, 0, 16);
    rearBumperIndex = Draw(random, 0, 16);
    wheelIndex = Draw(random, 0, 13);
    const int skins = static_cast<int>(bodyTextures.size());
    // The last skin is left out: five skins give a draw from 0 to 3. With one skin or none the
    // upper bound would be negative, so 0 is used without a draw.
    bodyTextureIndex = skins > 1 ? Draw(random, 0, skins - 2) : 0;
    hoodIndex = Draw(random, 0, 1);
    LDoorIndex = Draw(random, 0, 1);
    RDoorIndex = Draw(random, 0, 1);
    trunkIndex = Draw(random, 0, 1);
    engineTuningIndex = Draw(random, 0, kTopTuningLevel);
    brakesTuningIndex = Draw(random, 0, kTopTuningLevel);
    controlTuningIndex = Draw(random, 0, kTopTuningLevel);

    SetupFrontBumper(frontBumperIndex);
    SetupRearBumper(rearBumperIndex);
    SetupWheels(wheelIndex);
    SetTexture(bodyTextureIndex);
    SetParts();
    ApplyTuning();
}

// Expects the index fields to be filled in beforehand, and neither reads the store nor checks
// them. ApplyTuning is not called, so hit points, torque, top speed and braking stay as they were.
void CarControl::SkylinkSetParts() {
    SetupFrontBumper(frontBumperIndex);
    SetupRearBumper(rearBumperIndex);
    SetupWheels(wheelIndex);
    SetTexture(bodyTextureIndex);
    SetParts();
}

void CarControl::SetTarget() {
    if (human || isMultiplayer) return;
    RaceControllerLink* race = raceController.get();
    if (!race) return;
    const int count = race->RaceCarCount();
    if (count <= 0) return;
    engine::GameObject* chosen = race->RaceCar(engine().random().Range(0, count));
    // Falls back to the first car instead of drawing again, so that car is chosen more often. With
    // four cars and this one at index 2, car 0 has two chances in four and the others one each.
    if (chosen == &gameObject()) chosen = race->RaceCar(0);
    // Even the first car may be this one once the ranking has moved it there.
    if (!chosen || chosen == &gameObject()) return;
    // Looked up on first use and kept; if no driver is found, the next call tries again.
    if (!aiDriver_) aiDriver_ = GetComponent<engine::AiDriver>();
    if (engine::AiDriver* driver = aiDriver_.get()) driver->target = &chosen->transform();
}

float PartsHitPoints(int frontBumperIndex, int rearBumperIndex, int hoodIndex, int trunkIndex,
                     int LDoorIndex, int RDoorIndex) {
    float bonus = BumperBonus(frontBumperIndex) + BumperBonus(rearBumperIndex);
    // Any nonzero flag counts as a fitted part worth 5. Two armoured bumpers and all four parts
    // give the highest bonus, 15 + 15 + 4 * 5 = 50.
    for (int part : {hoodIndex, trunkIndex, LDoorIndex, RDoorIndex}) {
        if (part != 0) bonus += 5.0f;
    }
    return bonus;
}
