#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/content/cars/CarAssets.h"
#include "game/content/cars/CarSkins.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarDamageCharp.h"
#include "tests/game/vehicle/CarTestSupport.h"

using namespace engine;
using cartest::CarWorld;
using cartest::ShownChildren;

namespace {

// One car template for each shape of the game's assets.
int CarCount() {
    static const int count = cartest::LoadCarShapes().count();
    return count;
}

std::vector<std::string> TemplateNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= CarCount(); ++n) {
        names.push_back("car" + std::to_string(n) + "prefab");
        names.push_back("car" + std::to_string(n) + "prefabSkylink");
    }
    return names;
}

int CarNumberOf(const std::string& templateName) {
    return templateName[3] - '0';
}

bool HasMaterialNamed(const MeshRenderer& renderer, const std::string& part) {
    for (const auto& material : renderer.sharedMaterials) {
        if (material && material->name.find(part) != std::string::npos) return true;
    }
    return false;
}

class CarTemplateTest : public ::testing::TestWithParam<std::string> {
  protected:
    CarWorld world;
};

}  // namespace

TEST_P(CarTemplateTest, BuildsTheTreeTheCarAssemblyReliesOn) {
    world.Enter("garage");
    GameObject* car = world.Spawn(GetParam());
    ASSERT_NE(car, nullptr);
    const int number = CarNumberOf(GetParam());
    const CarModel& model = *world.models.Find(number);

    EXPECT_TRUE(car->CompareTag("Player"));
    auto* control = car->GetComponent<CarControl>();
    auto* controller = car->GetComponent<VehicleController>();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(car->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(control->carName, "car" + std::to_string(number));
    EXPECT_EQ(control->carController(), controller);
    EXPECT_EQ(control->carControler.get(), controller);

    // The model's values, and a fresh store's stock car.
    EXPECT_EQ(control->defaultTorque, model.defaultTorque);
    EXPECT_EQ(control->defaultMaxSpeed, model.defaultMaxSpeed);
    EXPECT_EQ(control->defaultBrakeTorque, model.defaultBrakeTorque);
    EXPECT_FLOAT_EQ(control->hitPoints, model.defaultHitpoints);
    EXPECT_FLOAT_EQ(control->coefficientArmor, model.coefficientArmor);
    EXPECT_FLOAT_EQ(controller->engineTorque, static_cast<float>(model.defaultTorque));
    EXPECT_FLOAT_EQ(controller->maxspeed, static_cast<float>(model.defaultMaxSpeed));
    EXPECT_FLOAT_EQ(controller->brakeTorque, static_cast<float>(model.defaultBrakeTorque));
    EXPECT_FLOAT_EQ(controller->steerAngle, model.steerAngle);
    EXPECT_FLOAT_EQ(car->GetComponent<Rigidbody>()->mass(), model.mass);

    // Four wheel nodes with fifteen variants each, stock wheel shown.
    const std::pair<Transform*, const char*> corners[] = {{controller->FrontLeftWheel, "fl"},
                                                          {controller->FrontRightWheel, "fr"},
                                                          {controller->RearLeftWheel, "rl"},
                                                          {controller->RearRightWheel, "rr"}};
    for (const auto& [node, prefix] : corners) {
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->childCount(), 15) << prefix;
        for (int i = 0; i < 15; ++i) {
            Transform* variant = node->Find(prefix + std::to_string(i));
            ASSERT_NE(variant, nullptr) << prefix << i;
            EXPECT_TRUE(variant->gameObject().CompareTag("tuning"));
        }
        EXPECT_EQ(ShownChildren(*node), std::vector<std::string>{prefix + std::string("0")});
    }
    EXPECT_EQ(controller->wheels().size(), 4u);

    // Eighteen bumpers at each end, each a body of its own with a collider counted as the car's.
    for (const auto& [holder, prefix] : {std::pair{control->frontBumpers.get(), "bf"},
                                         std::pair{control->rearBumpers.get(), "br"}}) {
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->transform().childCount(), 18);
        EXPECT_TRUE(ShownChildren(holder->transform()).empty());
        for (int i = 1; i <= 18; ++i) {
            Transform* variant = holder->transform().Find(prefix + std::to_string(i));
            ASSERT_NE(variant, nullptr) << prefix << i;
            EXPECT_TRUE(variant->gameObject().CompareTag("tuning"));
            EXPECT_NE(variant->gameObject().GetComponent<Rigidbody>(), nullptr);
            EXPECT_NE(variant->gameObject().GetComponent<FixedJoint>(), nullptr);
            Transform* collider = variant->Find("Collider");
            ASSERT_NE(collider, nullptr);
            EXPECT_TRUE(collider->gameObject().CompareTag("Player"));
            EXPECT_NE(collider->gameObject().GetComponent<BoxCollider>(), nullptr);
        }
    }

    // The four panels, shown, each a body held to the car.
    for (GameObject* part :
         {control->hood.get(), control->trunk.get(), control->LDoor.get(), control->RDoor.get()}) {
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(part->activeSelf());
        EXPECT_NE(part->GetComponent<Rigidbody>(), nullptr) << part->name();
        EXPECT_NE(part->GetComponent<FixedJoint>(), nullptr) << part->name();
        EXPECT_TRUE(part->CompareTag("Player"));
    }

    // Skins: at least four, each a picture in the library, taken by "skin" materials.
    ASSERT_GE(control->bodyTextures.size(), 4u);
    for (const std::string& skin : control->bodyTextures) {
        EXPECT_NE(world.sprites.Find(skin), nullptr) << skin;
    }
    ASSERT_FALSE(control->bodyMeshes.empty());
    for (const auto& renderer : control->bodyMeshes) {
        ASSERT_TRUE(renderer);
        EXPECT_TRUE(HasMaterialNamed(*renderer, "skin")) << renderer->gameObject().name();
    }

    // The nodes the damage code looks for, and the glass it shatters.
    EXPECT_NE(car->transform().Find("fire"), nullptr);
    EXPECT_NE(car->transform().Find("Smoke"), nullptr);
    ASSERT_GE(control->shatteredParts.size(), 3u);
    for (const auto& glass : control->shatteredParts) {
        ASSERT_TRUE(glass);
        auto* renderer = glass->GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->sharedMaterials.at(0)->transparent);
    }

    // The collision body: a convex hull on a "Player" object.
    Transform* body = car->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->gameObject().CompareTag("Player"));
    auto* hull = body->gameObject().GetComponent<MeshCollider>();
    ASSERT_NE(hull, nullptr);
    EXPECT_TRUE(hull->convex());

    // What the denting works on: the body with enough vertices to dent, with its lights and
    // trim and the four panels; its hull; the panels and bumper holders as loose parts.
    auto* damage = car->GetComponent<CarDamageCharp>();
    ASSERT_NE(damage, nullptr);
    std::vector<std::string> dented;
    for (const auto& filter : damage->DeformMeshes) {
        ASSERT_TRUE(filter);
        ASSERT_TRUE(filter->mesh);
        dented.push_back(filter->gameObject().name());
    }
    EXPECT_EQ(dented,
              (std::vector<std::string>{"Body", "Details", "hood", "trunk", "LDoor", "RDoor"}));
    EXPECT_GE(damage->DeformMeshes[0]->mesh->vertexCount(), 2000u);
    EXPECT_LE(damage->DeformMeshes[0]->mesh->vertexCount(), 8000u);
    ASSERT_EQ(damage->DeformColliders.size(), 1u);
    EXPECT_EQ(damage->DeformColliders[0].get(), hull);
    std::vector<std::string> nodes;
    for (const auto& node : damage->DeformNodes) {
        ASSERT_TRUE(node);
        nodes.push_back(node->name());
    }
    EXPECT_EQ(nodes, (std::vector<std::string>{"hood", "trunk", "LDoor", "RDoor", "frontBumpers",
                                               "rearBumpers"}));
}

INSTANTIATE_TEST_SUITE_P(EveryCar, CarTemplateTest, ::testing::ValuesIn(TemplateNames()),
                         [](const auto& info) { return info.param; });

TEST(CarTemplatesTest, AnotherCarOfAModelSharesItsMeshesAndPictures) {
    CarWorld world;
    world.Enter("garage");
    GameObject* first = world.Spawn("car3prefab");
    const uint64_t pictures = world.sprites.version();
    GameObject* second = world.Spawn("car3prefab", {5, 0, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(world.sprites.version(), pictures);
    auto meshOf = [](GameObject* car, const char* path) {
        return car->transform().Find(path)->gameObject().GetComponent<MeshFilter>()->mesh.get();
    };
    EXPECT_EQ(meshOf(first, "FrontLeftWheel/fl0"), meshOf(second, "FrontLeftWheel/fl0"));
    EXPECT_EQ(meshOf(first, "Glass/WindshieldGlass"), meshOf(second, "Glass/WindshieldGlass"));
    // The body is the exception: each car draws its own copy of the model's body, to dent.
    EXPECT_NE(meshOf(first, "Body"), meshOf(second, "Body"));
    EXPECT_EQ(meshOf(first, "Body")->vertices(), meshOf(second, "Body")->vertices());
    auto hullOf = [](GameObject* car) {
        return car->transform().Find("Body")->gameObject().GetComponent<MeshCollider>();
    };
    EXPECT_EQ(hullOf(first)->sharedMesh(), hullOf(second)->sharedMesh());
    // The skin material is each car's own, so one car's paint never changes another's.
    auto skinOf = [](GameObject* car) {
        return car->GetComponent<CarControl>()->bodyMeshes[0]->sharedMaterials[0].get();
    };
    EXPECT_NE(skinOf(first), skinOf(second));
}

// The hull is rebuilt from its vertices after every dent: it holds each place once, and still
// wraps the shell from nose to tail.
TEST(CarTemplatesTest, EachHullHoldsEveryPlaceOnceAndSpansTheBody) {
    const CarShapes::Library shapes = cartest::LoadCarShapes();
    for (int n = 1; n <= shapes.count(); ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        const CarBody::BodyMeshes& body = CarAssets::Of(n, *shapes.Find(n)).body;
        const std::vector<Vector3>& places = body.hull->vertices();
        std::set<std::tuple<float, float, float>> distinct;
        for (const Vector3& p : places) distinct.insert({p.x, p.y, p.z});
        EXPECT_EQ(distinct.size(), places.size());
        EXPECT_GT(body.hull->triangleCount(), 0u);
        EXPECT_NEAR(body.hull->bounds().max().z, body.body->bounds().max().z, 1e-4f);
        EXPECT_NEAR(body.hull->bounds().min().z, body.body->bounds().min().z, 1e-4f);
    }
}

// The assets outlive the shapes they were built from (one library per game, the assets kept
// for the run): a skin first painted after its shape is gone paints as it would have before.
TEST(CarTemplatesTest, SkinsPaintTheSameAfterTheShapeTheyCameFromIsGone) {
    const CarShapes::Library shapes = cartest::LoadCarShapes();
    // A car number of its own: the assets are kept per number for the whole run.
    constexpr int kNumber = 4242;
    auto shape = std::make_unique<CarShapes::CarShape>(*shapes.Find(1));
    const CarAssets::ModelAssets& assets = CarAssets::Of(kNumber, *shape);
    // What remains where the shape was is anything at all: here, another car's shape.
    *shape = *shapes.Find(shapes.count());
    shape.reset();
    ASSERT_FALSE(assets.pictures.empty());
    const engine::Bitmap& painted = assets.pictures.front()->bitmap();
    EXPECT_EQ(painted.rgba, CarSkins::Draw(*shapes.Find(1), CarSkins::kSchemes[0]).rgba);
}

// A car number beyond either data file builds no car, and the log names the file it lacks.
TEST(CarTemplatesTest, WithoutCarValuesOrAShapeNoCarIsBuilt) {
    for (const bool valuesMissing : {true, false}) {
        SCOPED_TRACE(valuesMissing ? "values" : "shape");
        CarWorld world;
        if (valuesMissing) {
            world.models.cars.resize(2);
        } else {
            world.shapes.shapes.resize(2);
        }
        world.Enter("garage");
        EXPECT_NE(world.Spawn("car2prefab"), nullptr);
        EXPECT_EQ(world.Spawn("car3prefab"), nullptr);
        const std::string lack = valuesMissing ? "there are no values for car 3 (cars.json)"
                                               : "there is no shape for car 3 (carshapes.json)";
        EXPECT_TRUE(world.log.Contains("car3prefab cannot be built: " + lack));
    }
}

TEST(CarTemplatesTest, TheModelsAreToldApartByTheirShape) {
    CarWorld world;
    world.Enter("garage");
    std::set<std::tuple<int, int, int>> sizes;  // length, width, height in centimetres
    for (int n = 1; n <= CarCount(); ++n) {
        GameObject* car = world.Spawn("car" + std::to_string(n) + "prefab");
        const Bounds b =
            car->transform().Find("Body")->gameObject().GetComponent<MeshFilter>()->mesh->bounds();
        const Vector3 size = b.size() * 100.0f;
        sizes.insert(
            {static_cast<int>(size.z), static_cast<int>(size.x), static_cast<int>(size.y)});
    }
    EXPECT_EQ(sizes.size(), static_cast<size_t>(CarCount()));
}

TEST(CarTemplatesTest, EveryWheelStyleAndBumperLooksDifferent) {
    CarWorld world;
    world.Enter("garage");
    GameObject* car = world.Spawn("car1prefab");
    auto* controller = car->GetComponent<VehicleController>();
    // A mesh's look: its vertex count, its size and its colours.
    auto look = [](const Mesh& mesh) {
        std::set<std::tuple<int, int, int>> colours;
        for (const Color& c : mesh.colors()) {
            colours.insert({static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                            static_cast<int>(c.b * 255)});
        }
        const Vector3 size = mesh.bounds().size() * 1000.0f;
        return std::tuple{mesh.vertexCount(), static_cast<int>(size.y), static_cast<int>(size.x),
                          colours};
    };
    auto* control = car->GetComponent<CarControl>();
    // A wheel style's mesh is built when the car first shows it, as the garage does.
    std::set<decltype(look(std::declval<Mesh&>()))> wheels;
    for (Transform* variant : controller->FrontLeftWheel->children()) {
        control->SetupWheels(std::stoi(variant->gameObject().name().substr(2)));
        ASSERT_TRUE(variant->gameObject().activeSelf());
        wheels.insert(look(*variant->gameObject().GetComponent<MeshFilter>()->mesh));
    }
    EXPECT_EQ(wheels.size(), 15u);

    std::set<decltype(look(std::declval<Mesh&>()))> bumpers;
    for (Transform* variant : control->frontBumpers->transform().children()) {
        bumpers.insert(look(*variant->gameObject().GetComponent<MeshFilter>()->mesh));
        const int number = std::stoi(variant->gameObject().name().substr(2));
        auto* renderer = variant->gameObject().GetComponent<MeshRenderer>();
        EXPECT_EQ(HasMaterialNamed(*renderer, "Gold"), number >= 10) << number;
    }
    EXPECT_EQ(bumpers.size(), 18u);
}

// A car carries every wheel style for the garage, but only the styles shown are built: the
// first car to show one builds it, every later car of the model shares it, and each axle has
// its own size.
TEST(CarTemplatesTest, AWheelStyleIsBuiltWhenFirstShownAndSharedAfter) {
    CarWorld world;
    world.Enter("garage");
    GameObject* first = world.Spawn("car2prefab");
    GameObject* second = world.Spawn("car2prefab", {5, 0, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto meshOf = [](GameObject* car, const std::string& path) {
        return car->transform().Find(path)->gameObject().GetComponent<MeshFilter>()->mesh.get();
    };
    const std::string corners[][2] = {{"FrontLeftWheel/", "fl"},
                                      {"FrontRightWheel/", "fr"},
                                      {"RearLeftWheel/", "rl"},
                                      {"RearRightWheel/", "rr"}};
    for (const auto& [node, prefix] : corners) {
        SCOPED_TRACE(prefix);
        EXPECT_NE(meshOf(first, node + prefix + "0"), nullptr);
        EXPECT_EQ(meshOf(first, node + prefix + "7"), nullptr);
        EXPECT_EQ(meshOf(second, node + prefix + "7"), nullptr);
    }
    first->GetComponent<CarControl>()->SetupWheels(7);
    const Mesh* frontSeven = meshOf(first, "FrontLeftWheel/fl7");
    ASSERT_NE(frontSeven, nullptr);
    EXPECT_EQ(frontSeven->name, "Wheel7");
    EXPECT_EQ(meshOf(first, "FrontRightWheel/fr7"), frontSeven);
    EXPECT_NE(meshOf(first, "RearLeftWheel/rl7"), nullptr);
    EXPECT_NE(meshOf(first, "RearLeftWheel/rl7"), frontSeven);
    EXPECT_EQ(meshOf(second, "FrontLeftWheel/fl7"), nullptr);
    second->GetComponent<CarControl>()->SetupWheels(7);
    EXPECT_EQ(meshOf(second, "FrontLeftWheel/fl7"), frontSeven);
    EXPECT_EQ(meshOf(second, "RearRightWheel/rr7"), meshOf(first, "RearLeftWheel/rl7"));
}

TEST(CarTemplatesTest, EachSkinOfAModelIsADifferentPicture) {
    CarWorld world;
    world.Enter("garage");
    const auto* control = world.Spawn("car4prefab")->GetComponent<CarControl>();
    std::set<std::vector<uint8_t>> pictures;
    for (const std::string& skin : control->bodyTextures)
        pictures.insert(world.sprites.Find(skin)->rgba);
    EXPECT_EQ(pictures.size(), control->bodyTextures.size());
}

// Every model driven flat out on a race track with its biggest bumpers: panels and bumpers hold
// on and stay in place (nothing of the car pushes against another part of it), and the car stays
// on its wheels.
TEST(CarTemplatesTest, EveryCarDrivesFlatOutWithAllItsPartsOn) {
    for (int n = 1; n <= CarCount(); ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        CarWorld world;
        world.Enter(cartest::kRaceScene);
        GameObject* ground = world.engine.CreateObject("Ground");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<BoxCollider>()->SetSize({300.0f, 1.0f, 300.0f});
        GameObject* car = world.Spawn("car" + std::to_string(n) + "prefab", {0.0f, 0.02f, -120.0f});
        auto* control = car->GetComponent<CarControl>();
        control->frontBumperIndex = 18;
        control->rearBumperIndex = 17;
        control->SetBumpers();
        // A joint that breaks removes itself.
        std::vector<Ref<FixedJoint>> joints;
        for (GameObject* part : {control->hood.get(), control->trunk.get(), control->LDoor.get(),
                                 control->RDoor.get()}) {
            joints.push_back(part->GetComponent<FixedJoint>());
        }
        for (const char* bumper : {"bf18", "br17"}) {
            joints.push_back(world.engine.Find(bumper)->GetComponent<FixedJoint>());
        }
        auto* controller = car->GetComponent<VehicleController>();
        controller->externalController = true;
        controller->gasInput = 1.0f;
        auto* body = car->GetComponent<Rigidbody>();
        // Where each part sits on the car; a part that something of the car pushes moves off it.
        auto placeOnCar = [&](size_t i) {
            return car->transform().InverseTransformPoint(joints[i]->transform().position());
        };
        std::vector<Vector3> rest;
        for (size_t i = 0; i < joints.size(); ++i) rest.push_back(placeOnCar(i));
        float lowestUp = 1.0f, largestShift = 0.0f;
        for (int step = 0; step < 300; ++step) {
            world.engine.Frame(0.02f);
            lowestUp = std::min(lowestUp, (body->rotation() * Vector3(0, 1, 0)).y);
            for (size_t i = 0; i < joints.size(); ++i) {
                if (joints[i])
                    largestShift = std::max(largestShift, glm::distance(placeOnCar(i), rest[i]));
            }
        }
        EXPECT_LT(largestShift, 0.03f);
        for (size_t i = 0; i < joints.size(); ++i) {
            EXPECT_TRUE(joints[i] && !joints[i]->broken()) << "part " << i;
        }
        EXPECT_GT(lowestUp, 0.95f);
        EXPECT_GT(controller->speed(), 60.0f);
    }
}
