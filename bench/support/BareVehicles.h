/*
 * The constructor lays the ground, sets the cars out on a grid and runs them in, so that a
 * caller's first Step() already meets moving cars. Step() gives the wheels the same drive and
 * steering each time, then advances the Bullet world once. The world keeps plain pointers to
 * bodies and vehicles that this class owns, so the destructor takes them out before the members
 * are destroyed.
 */
#pragma once

// The bare reference for a step of cars: Bullet alone, five ray-cast vehicles (1200 kg boxes on
// four ray wheels) circling on a flat triangle-mesh ground, crossing each other's circles as the
// game's cars in bench_vehicle do. No engine, no components: what one step of the same job
// costs with nothing round it.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace benchsupport {

class BareVehicles {
  public:
    explicit BareVehicles(int cars = 5) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        BuildGround();
        // Five cars give 3 columns: cars 0 to 2 stand at x 0, 5 and 10 with z 0, cars 3 and 4 at x
        // 0 and 5 with z 7. With no cars the loop does not run, so the zero column count is not
        // divided by.
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))));
        for (int i = 0; i < cars; ++i) {
            AddCar(btVector3(5.0f * static_cast<float>(i % columns), 0.9f,
                             7.0f * static_cast<float>(i / columns)),
                   0.7f * static_cast<float>(i), i % 2 == 0 ? 0.4f : -0.4f);
        }
        for (int i = 0; i < 100; ++i) Step();  // settled and under way
    }
    ~BareVehicles() {
        for (auto& car : cars_) world_.removeVehicle(car.vehicle.get());
        for (auto& car : cars_) world_.removeRigidBody(car.body.get());
        world_.removeRigidBody(ground_.get());
    }
    // Members point at one another, and a copy's pointers would still lead into the original.
    BareVehicles(const BareVehicles&) = delete;
    BareVehicles& operator=(const BareVehicles&) = delete;

    // One fixed step of 20 ms.
    void Step() {
        for (Car& car : cars_) {
            for (int w = 0; w < 4; ++w) {
                // Wheels 2 and 3, the rear pair, drive and wheels 0 and 1 steer, in the order
                // AddCar() adds them.
                car.vehicle->applyEngineForce(w >= 2 ? 2400.0f : 0.0f, w);
                car.vehicle->setSteeringValue(w < 2 ? car.steer : 0.0f, w);
            }
        }
        // The time passed equals the fixed step and one substep is allowed, so each call simulates
        // exactly one step, with no interpolation or catching up.
        world_.stepSimulation(0.02f, 1, 0.02f);
    }

  private:
    // Members are destroyed in reverse order: the vehicle before the body it points to, and the
    // body before its motion state.
    struct Car {
        std::unique_ptr<btDefaultMotionState> motion;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btRaycastVehicle> vehicle;
        float steer = 0.0f;
    };

    void BuildGround() {
        constexpr int kCells = 30;
        constexpr float kSize = 3000.0f;
        for (int z = 0; z < kCells; ++z) {
            for (int x = 0; x < kCells; ++x) {
                auto at = [&](int i, int j) {
                    // Centres the ground on the origin: corner 0 lies at -1500 and corner 30 at
                    // 1500, so a cell is 100 wide.
                    return btVector3(kSize * (static_cast<float>(i) / kCells - 0.5f), 0.0f,
                                     kSize * (static_cast<float>(j) / kCells - 0.5f));
                };
                mesh_.addTriangle(at(x, z), at(x, z + 1), at(x + 1, z + 1));
                mesh_.addTriangle(at(x, z), at(x + 1, z + 1), at(x + 1, z));
            }
        }
        // The shape builds its tree from the triangles already in the mesh and keeps a pointer to
        // it, so it comes after the loop and the mesh must outlive it.
        groundShape_ = std::make_unique<btBvhTriangleMeshShape>(&mesh_, true);
        // Zero mass makes the body static.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, groundShape_.get());
        ground_ = std::make_unique<btRigidBody>(info);
        world_.addRigidBody(ground_.get());
    }

    void AddCar(const btVector3& at, float yaw, float steer) {
        Car car;
        car.steer = steer;
        btTransform start;
        start.setIdentity();
        start.setOrigin(at);
        start.setRotation(btQuaternion(btVector3(0, 1, 0), yaw));
        car.motion = std::make_unique<btDefaultMotionState>(start);
        btVector3 inertia;
        chassisShape_.calculateLocalInertia(1200.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1200.0f, car.motion.get(), &chassisShape_,
                                                      inertia);
        car.body = std::make_unique<btRigidBody>(info);
        // Bullet would otherwise put a slow car to sleep, and a step would then cost less than the
        // job being measured.
        car.body->setActivationState(DISABLE_DEACTIVATION);
        world_.addRigidBody(car.body.get());
        btRaycastVehicle::btVehicleTuning tuning;
        car.vehicle = std::make_unique<btRaycastVehicle>(tuning, car.body.get(), &raycaster_);
        // Right is x, up is y and forward is z; Bullet's own default takes z as up.
        car.vehicle->setCoordinateSystem(0, 1, 2);
        for (int w = 0; w < 4; ++w) {
            const btVector3 mount(w % 2 == 0 ? -0.8f : 0.8f, -0.2f, w < 2 ? 1.35f : -1.35f);
            // The wheel ray is rest length plus radius, 0.3 + 0.35 = 0.65. A car starts with its
            // centre at 0.9 and its mounts at 0.7, so it drops slightly before the wheels touch.
            btWheelInfo& wheel = car.vehicle->addWheel(
                mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f, tuning, w < 2);
            // Set after addWheel, which fills these from the tuning. The reference points into the
            // vehicle's wheel array, so it is used only before the next wheel is added.
            wheel.m_suspensionStiffness = 30.0f;
            wheel.m_wheelsDampingRelaxation = 2.3f;
            wheel.m_wheelsDampingCompression = 4.4f;
            wheel.m_frictionSlip = 1.5f;
        }
        world_.addVehicle(car.vehicle.get());
        // The move hands over the pointers while the objects stay where they are, so those the
        // world holds remain valid.
        cars_.push_back(std::move(car));
    }

    // Declaration order matters: each member is built after those it points to and destroyed
    // before them.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    btDefaultVehicleRaycaster raycaster_{&world_};
    btTriangleMesh mesh_;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape_;
    std::unique_ptr<btRigidBody> ground_;
    // Half extents, so the chassis measures 1.8 by 0.6 by 4.2; all cars share this one shape.
    btBoxShape chassisShape_{btVector3(0.9f, 0.3f, 2.1f)};
    std::vector<Car> cars_;
};

}  // namespace benchsupport
