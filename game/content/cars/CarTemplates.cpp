#include "game/content/cars/CarTemplates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/content/cars/CarAssets.h"
#include "game/content/cars/CarBumpers.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/content/cars/CarShapes.h"
#include "game/content/cars/CarWheels.h"
#include "game/foundation/CarModels.h"
#include "game/foundation/PrefKeys.h"
#include "game/lobby/Motra_SkylinkNetwork.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/NetworkIdentity.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarDamageCharp.h"
#include "game/vehicle/GlassShatter.h"

using namespace engine;

namespace {

constexpr const char* kPlayerTag = "Player";
constexpr const char* kTuningTag = "tuning";

// Suspension travel, and where the wheel rests along it: the mounts sit this far above the
// wheels' centres so that a car at rest stands on its tyres with its origin on the ground.
constexpr float kSuspensionTravel = 0.2f;
constexpr float kRestingShare = 0.5f;

// A loose part comes away when a step pushes or twists it harder than this: a solid hit on it,
// or a crash the car itself barely survives; driving, jumps and scrapes keep it on.
constexpr float kPanelBreakForce = 25000.0f;
constexpr float kPanelBreakTorque = 8000.0f;
constexpr float kBumperBreakForce = 40000.0f;
constexpr float kBumperBreakTorque = 12000.0f;

GameObject* Drawn(Engine& e, Transform* parent, const std::string& name,
                  const std::shared_ptr<Mesh>& mesh,
                  std::vector<std::shared_ptr<Material>> materials, const Vector3& at) {
    GameObject* object = e.CreateObject(name, parent);
    object->transform().SetLocalPosition(at);
    object->AddComponent<MeshFilter>()->mesh = mesh;
    object->AddComponent<MeshRenderer>()->sharedMaterials = std::move(materials);
    return object;
}

void HoldOn(GameObject& part, Rigidbody& car, float mass, float force, float torque) {
    auto* body = part.AddComponent<Rigidbody>();
    body->SetMass(mass);
    body->SetInterpolation(Interpolation::Interpolate);
    auto* joint = part.AddComponent<FixedJoint>();
    joint->SetConnectedBody(&car);
    joint->SetBreakForce(force);
    joint->SetBreakTorque(torque);
    joint->SetWeldable(true);  // rides in the car's body until it breaks: no joint to solve
}

// A box a little inside the mesh's bounds: while the part is on, the car's own hull takes the
// hits; once it has come away it collides as itself.
void InsetBox(GameObject& object, const Bounds& bounds, const Vector3& inset) {
    auto* box = object.AddComponent<BoxCollider>();
    box->SetCenter(bounds.center - inset);
    box->SetSize(glm::max(bounds.size() * Vector3(0.85f, 0.8f, 0.85f), Vector3(0.05f)));
}

// A tailgate's box covers only the panel itself, not what hangs behind it (a spare wheel), so
// it never meets the rear bumper.
void TailgateBox(GameObject& object, const Bounds& bounds) {
    auto* box = object.AddComponent<BoxCollider>();
    constexpr float kThickness = 0.06f;
    // The panel faces backwards: the car's inside is towards +Z of its face.
    box->SetCenter({bounds.center.x, bounds.center.y, bounds.max().z + kThickness * 0.5f});
    box->SetSize({bounds.size().x * 0.85f, bounds.size().y * 0.8f, kThickness});
}

// A detachable panel. Its box sinks towards the car's inside by `inset` (down for the lids,
// inwards for the doors); a zero inset marks a tailgate.
GameObject* Panel(Engine& e, Transform* car, Rigidbody& body, const std::string& name,
                  const CarAssets::Placed& placed, const std::shared_ptr<Material>& paint,
                  float mass, const Vector3& inset) {
    GameObject* panel = Drawn(e, car, name, placed.mesh, {paint}, placed.at);
    panel->SetTag(kPlayerTag);
    HoldOn(*panel, body, mass, kPanelBreakForce, kPanelBreakTorque);
    if (inset == Vector3(0.0f)) {
        TailgateBox(*panel, placed.mesh->bounds());
    } else {
        InsetBox(*panel, placed.mesh->bounds(), inset);
    }
    return panel;
}

GameObject* BumperHolder(Engine& e, Transform* car, Rigidbody& body, const char* name,
                         const char* prefix, const std::vector<CarAssets::Placed>& variants,
                         const Vector3& at, float yaw) {
    GameObject* holder = e.CreateObject(name, car);
    holder->transform().SetLocalPosition(at);
    holder->transform().SetLocalRotation(glm::angleAxis(glm::radians(yaw), Vector3(0, 1, 0)));
    const CarAssets::SharedMaterials& shared = CarAssets::Materials();
    for (int variant = 1; variant <= static_cast<int>(variants.size()); ++variant) {
        const CarAssets::Placed& placed = variants[static_cast<size_t>(variant - 1)];
        const bool premium = CarBumpers::IsPremium(variant);
        GameObject* bumper =
            Drawn(e, &holder->transform(), prefix + std::to_string(variant), placed.mesh,
                  {premium ? shared.goldBumper : shared.bumper}, placed.at);
        bumper->SetTag(kTuningTag);
        HoldOn(*bumper, body, premium ? 32.0f : 25.0f, kBumperBreakForce, kBumperBreakTorque);
        // The variant is tagged for the garage's selection; its collider counts as the car's.
        GameObject* collider = e.CreateObject("Collider", &bumper->transform());
        collider->SetTag(kPlayerTag);
        auto* box = collider->AddComponent<BoxCollider>();
        box->SetCenter(placed.mesh->bounds().center);
        box->SetSize(glm::max(placed.mesh->bounds().size(), Vector3(0.05f)));
        bumper->SetActive(false);
    }
    return holder;
}

// Gives a wheel variant its mesh when the car first shows it: a car wears one of the fifteen
// styles, and a style nobody picks is never built.
class WheelStyleMesh : public Component {
  public:
    const CarAssets::ModelAssets* assets = nullptr;
    int style = 0;
    bool front = true;

    void Awake() override {
        auto* filter = GetComponent<MeshFilter>();
        if (filter && !filter->mesh && assets) filter->mesh = assets->Wheel(style, front);
    }
};

struct WheelCorner {
    const char* node;
    const char* prefix;
    float side;  // -1 left, +1 right
    bool front;
};
constexpr WheelCorner kCorners[] = {{"FrontLeftWheel", "fl", -1.0f, true},
                                    {"FrontRightWheel", "fr", 1.0f, true},
                                    {"RearLeftWheel", "rl", -1.0f, false},
                                    {"RearRightWheel", "rr", 1.0f, false}};

Transform* Wheel(Engine& e, Transform* car, const WheelCorner& corner,
                 const CarShapes::CarShape& shape, const CarAssets::ModelAssets& assets,
                 float carMass) {
    const float radius = corner.front ? shape.frontWheelRadius : shape.rearWheelRadius;
    const Vector3 centre(corner.side * CarShapes::WheelX(shape), radius,
                         corner.front ? shape.frontAxleZ : shape.rearAxleZ);
    GameObject* node = e.CreateObject(corner.node, car);
    node->transform().SetLocalPosition(centre);
    for (int style = 0; style < CarWheels::kVariantCount; ++style) {
        GameObject* variant =
            e.CreateObject(corner.prefix + std::to_string(style), &node->transform());
        // First, so the mesh is in place before the renderer is shown.
        auto* lazy = variant->AddComponent<WheelStyleMesh>();
        lazy->assets = &assets;
        lazy->style = style;
        lazy->front = corner.front;
        variant->AddComponent<MeshFilter>();
        variant->AddComponent<MeshRenderer>()->sharedMaterials = {CarAssets::Materials().wheel};
        variant->SetTag(kTuningTag);
        variant->SetActive(false);
    }
    GameObject* mount = e.CreateObject(std::string(corner.node) + "Collider", car);
    mount->transform().SetLocalPosition(
        centre + Vector3(0.0f, kSuspensionTravel * (1.0f - kRestingShare), 0.0f));
    auto* wheel = mount->AddComponent<WheelCollider>();
    wheel->radius = radius;
    wheel->suspensionDistance = kSuspensionTravel;
    wheel->targetPosition = kRestingShare;
    // Springs and dampers follow the weight, so every model rides alike.
    wheel->spring = carMass * 30.0f;
    wheel->damper = carMass * 3.0f;
    wheel->SetWheelModel(&node->transform());
    return &node->transform();
}

VehicleController::WheelType DriveOf(const CarModel& model) {
    if (model.drive == "FWD") return VehicleController::WheelType::FWD;
    if (model.drive == "AWD") return VehicleController::WheelType::AWD;
    return VehicleController::WheelType::RWD;
}

GameObject* BuildCar(Engine& e, int carNumber, const std::string& templateName) {
    const CarModels* models = e.Get<CarModels>();
    const CarModel* model = models ? models->Find(carNumber) : nullptr;
    if (!model) {
        Log::Error(templateName + " cannot be built: there are no values for car " +
                   std::to_string(carNumber) + " (" + CarModels::kFileName + ")");
        return nullptr;
    }
    const CarShapes::Library* shapes = e.Get<CarShapes::Library>();
    const CarShapes::CarShape* found = shapes ? shapes->Find(carNumber) : nullptr;
    if (!found) {
        Log::Error(templateName + " cannot be built: there is no shape for car " +
                   std::to_string(carNumber) + " (" + CarShapes::Library::kFileName + ")");
        return nullptr;
    }
    const CarShapes::CarShape& shape = *found;
    const CarAssets::ModelAssets& assets = CarAssets::Of(carNumber, shape);
    const CarAssets::SharedMaterials& shared = CarAssets::Materials();
    if (auto* sprites = e.Get<SpriteLibrary>()) CarAssets::ProvideSkins(*sprites, assets);

    GameObject* root = e.CreateObject(templateName);
    root->SetTag(kPlayerTag);
    Transform* car = &root->transform();
    auto* body = root->AddComponent<Rigidbody>();
    body->SetMass(model->mass);
    body->SetInterpolation(Interpolation::Interpolate);
    auto* controller = root->AddComponent<VehicleController>();
    auto* control = root->AddComponent<CarControl>();
    auto* damage = root->AddComponent<CarDamageCharp>();

    GameObject* shell =
        Drawn(e, car, "Body", assets.body.body, {assets.skin, shared.cavity}, Vector3(0));
    shell->SetTag(kPlayerTag);
    auto* hull = shell->AddComponent<MeshCollider>();
    hull->SetSharedMesh(assets.body.hull);
    hull->SetConvex(true);
    GameObject* details = Drawn(e, car, "Details", assets.body.details,
                                {shared.trim, shared.headLight, shared.tailLight}, Vector3(0));

    GameObject* glassHolder = e.CreateObject("Glass", car);
    const std::pair<const char*, std::shared_ptr<Mesh>> panes[] = {
        {"WindshieldGlass", assets.body.windshield},
        {"RearGlass", assets.body.rearWindow},
        {"LeftGlass", assets.body.leftWindow},
        {"RightGlass", assets.body.rightWindow}};
    for (const auto& [name, mesh] : panes) {
        GameObject* pane =
            Drawn(e, &glassHolder->transform(), name, mesh, {shared.glass}, Vector3(0));
        pane->GetComponent<MeshRenderer>()->castShadows = false;
        pane->AddComponent<GlassShatter>();
        control->shatteredParts.emplace_back(pane);
    }

    const Vector3 lidInset(0.0f, 0.04f, 0.0f);
    const Vector3 tailInset = shape.trunkOnTop ? lidInset : Vector3(0.0f);
    const auto& paint = assets.panelSkin;
    GameObject* hood = Panel(e, car, *body, "hood", assets.hood, paint, 12.0f, lidInset);
    GameObject* trunk = Panel(e, car, *body, "trunk", assets.trunk, paint, 12.0f, tailInset);
    GameObject* leftDoor =
        Panel(e, car, *body, "LDoor", assets.leftDoor, paint, 18.0f, {-0.05f, 0, 0});
    GameObject* rightDoor =
        Panel(e, car, *body, "RDoor", assets.rightDoor, paint, 18.0f, {0.05f, 0, 0});

    GameObject* frontBumpers = BumperHolder(e, car, *body, "frontBumpers", "bf",
                                            assets.frontBumpers, {0, 0, shape.front()}, 0.0f);
    GameObject* rearBumpers = BumperHolder(e, car, *body, "rearBumpers", "br", assets.rearBumpers,
                                           {0, 0, shape.rear()}, 180.0f);

    Transform* nodes[4];
    for (int i = 0; i < 4; ++i) nodes[i] = Wheel(e, car, kCorners[i], shape, assets, model->mass);

    // Fire and smoke come out of the engine bay.
    const float engineZ = shape.engineAtRear ? (shape.trunkFront + shape.trunkRear) * 0.5f
                                             : (shape.hoodFront + shape.hoodRear) * 0.5f;
    const float engineY = CarShapes::LineAt(shape.deck, engineZ);
    e.CreateObject("fire", car)->transform().SetLocalPosition({0.0f, engineY + 0.05f, engineZ});
    e.CreateObject("Smoke", car)->transform().SetLocalPosition({0.0f, engineY + 0.15f, engineZ});

    controller->FrontLeftWheel = nodes[0];
    controller->FrontRightWheel = nodes[1];
    controller->RearLeftWheel = nodes[2];
    controller->RearRightWheel = nodes[3];
    controller->engineTorque = static_cast<float>(model->defaultTorque);
    controller->maxspeed = static_cast<float>(model->defaultMaxSpeed);
    controller->brakeTorque = static_cast<float>(model->defaultBrakeTorque);
    controller->steerAngle = model->steerAngle;
    controller->highspeedsteerAngle = std::min(controller->highspeedsteerAngle, model->steerAngle);
    controller->_wheelTypeChoise = DriveOf(*model);
    controller->exhaustPosition = {shape.engineAtRear ? 0.0f : 0.45f, shape.clearance + 0.06f,
                                   shape.rear()};

    control->carName = PrefKeys::Car(carNumber, "");
    control->defaultTorque = model->defaultTorque;
    control->defaultMaxSpeed = model->defaultMaxSpeed;
    control->defaultBrakeTorque = model->defaultBrakeTorque;
    control->defaultHitpoints = model->defaultHitpoints;
    control->hitPoints = model->defaultHitpoints;
    control->coefficientArmor = model->coefficientArmor;
    control->bodyTextures = assets.skins;
    control->bodyMeshes = {shell->GetComponent<MeshRenderer>(), hood->GetComponent<MeshRenderer>(),
                           trunk->GetComponent<MeshRenderer>(),
                           leftDoor->GetComponent<MeshRenderer>(),
                           rightDoor->GetComponent<MeshRenderer>()};
    control->frontBumpers = frontBumpers;
    control->rearBumpers = rearBumpers;
    control->hood = hood;
    control->trunk = trunk;
    control->LDoor = leftDoor;
    control->RDoor = rightDoor;

    // The shell dents with its lights and trim, and the panels with it: each panel in its own
    // frame, so it dents alike whether it hangs on the car or rides beside it on its joint.
    for (GameObject* part : {shell, details, hood, trunk, leftDoor, rightDoor}) {
        damage->DeformMeshes.emplace_back(part->GetComponent<MeshFilter>());
    }
    damage->DeformColliders = {hull};
    damage->DeformNodes = {hood, trunk, leftDoor, rightDoor, frontBumpers, rearBumpers};
    return root;
}

}  // namespace

void RegisterCarTemplates(Engine& engine) {
    const CarShapes::Library* shapes = engine.Get<CarShapes::Library>();
    const int count = shapes ? shapes->count() : 0;
    for (int n = 1; n <= count; ++n) {
        const std::string name = PrefKeys::CarTemplate(n);
        engine.templates().Register(name, [n, name](Engine& e) { return BuildCar(e, n, name); });
        // The networked twin is the same car with its identity in the room and the component
        // that keeps its copies in step with it.
        const std::string twin = RoomVocabulary::NetworkedCarTemplate(n);
        engine.templates().Register(twin, [n, twin](Engine& e) {
            GameObject* car = BuildCar(e, n, twin);
            if (car) {
                car->AddComponent<NetworkIdentity>();
                car->AddComponent<Motra_SkylinkNetwork>();
            }
            return car;
        });
    }
}
