/*
 * Sends a car's state over the network as one flat list and makes the copies on other devices
 * follow it. VisitStream fixes the order of the list, and small pass objects decide what happens
 * at each entry. On the owner's side WriteState fills the list from the live car. On a copy,
 * ReadState checks an update and stores it in this component's fields, from which FixedUpdate
 * moves the body and feeds the vehicle controller. Start collects the controller, wheels and
 * joints that these steps rely on.
 */
#include "game/lobby/Motra_SkylinkNetwork.h"

#include <string>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/online/NetworkIdentity.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"

using engine::net::List;
using engine::net::Value;

// The car state stream, in its order. Each pass below walks the same list: a vehicle value (as
// the vehicle controller holds it, and as the copy keeps it here), the cambers, the car's pose,
// or a value of its CarControl.
template <class Pass>
void Motra_SkylinkNetwork::VisitStream(Pass& pass) {
    // Dereferenced unchecked, so callers test carController first. The order of the calls below is
    // the wire format: moving, adding or removing one changes it for sender and receiver alike,
    // and both must agree. The list has 50 vehicle values, 3 for the pose, 11 for the car and one
    // camber per wheel, so a car with four wheels sends 68.
    engine::VehicleController& c = *carController;
    pass.Vehicle(c.gasInput, gasInput);
    pass.Vehicle(c.brakeInput, brakeInput);
    pass.Vehicle(c.steerInput, steerInput);
    pass.Vehicle(c.handbrakeInput, handbrakeInput);
    pass.Vehicle(c.boostInput, boostInput);
    pass.Vehicle(c.clutchInput, clutchInput);
    pass.Vehicle(c.idleInput, idleInput);
    pass.Vehicle(c.gear, gear);
    pass.Vehicle(c.direction, direction);
    pass.Vehicle(c.changingGear, changingGear);
    pass.Vehicle(c.semiAutomaticGear, semiAutomaticGear);
    pass.Vehicle(c.fuelInput, fuelInput);
    pass.Vehicle(c.engineRunning, engineRunning);
    pass.Vehicle(c.lowBeamHeadLightsOn, lowBeamHeadLightsOn);
    pass.Vehicle(c.highBeamHeadLightsOn, highBeamHeadLightsOn);
    pass.Vehicle(c.indicatorsOn, indicatorsOn);
    // The one part of variable length: with four wheels it fills indexes 16 to 19, and the values
    // after it shift with the wheel count.
    pass.Cambers(wheelColliders, cambers);
    pass.Vehicle(c.applyEngineTorqueToExtraRearWheelColliders,
                 applyEngineTorqueToExtraRearWheelColliders);
    pass.Vehicle(c._wheelTypeChoise, _wheelTypeChoise);
    pass.Vehicle(c.biasedWheelTorque, biasedWheelTorque);
    pass.Vehicle(c.canGoReverseNow, canGoReverseNow);
    pass.Vehicle(c.engineTorque, engineTorque);
    pass.Vehicle(c.brakeTorque, brakeTorque);
    pass.Vehicle(c.minEngineRPM, minEngineRPM);
    pass.Vehicle(c.maxEngineRPM, maxEngineRPM);
    pass.Vehicle(c.engineInertia, engineInertia);
    pass.Vehicle(c.useRevLimiter, useRevLimiter);
    pass.Vehicle(c.useExhaustFlame, useExhaustFlame);
    pass.Vehicle(c.useClutchMarginAtFirstGear, useClutchMarginAtFirstGear);
    pass.Vehicle(c.highspeedsteerAngle, highspeedsteerAngle);
    pass.Vehicle(c.highspeedsteerAngleAtspeed, highspeedsteerAngleAtspeed);
    pass.Vehicle(c.antiRollFrontHorizontal, antiRollFrontHorizontal);
    pass.Vehicle(c.antiRollRearHorizontal, antiRollRearHorizontal);
    pass.Vehicle(c.antiRollVertical, antiRollVertical);
    pass.Vehicle(c.maxspeed, maxspeed);
    pass.Vehicle(c.engineHeat, engineHeat);
    pass.Vehicle(c.engineHeatMultiplier, engineHeatMultiplier);
    pass.Vehicle(c.totalGears, totalGears);
    pass.Vehicle(c.gearShiftingDelay, gearShiftingDelay);
    pass.Vehicle(c.gearShiftingThreshold, gearShiftingThreshold);
    pass.Vehicle(c.clutchInertia, clutchInertia);
    pass.Vehicle(c.NGear, NGear);
    pass.Vehicle(c.launched, launched);
    pass.Vehicle(c.ABS, ABS);
    pass.Vehicle(c.TCS, TCS);
    pass.Vehicle(c.ESP, ESP);
    pass.Vehicle(c.steeringHelper, steeringHelper);
    pass.Vehicle(c.tractionHelper, tractionHelper);
    pass.Vehicle(c.applyCounterSteering, applyCounterSteering);
    pass.Vehicle(c.useNOS, useNOS);
    pass.Vehicle(c.useTurbo, useTurbo);
    pass.Pose(*this);
    // May be null. The conditional below still gives a typed pointer, so the passes know the type
    // of the value and the stream keeps its length without a CarControl.
    CarControl* car = carControl.get();
    pass.Car(car ? &car->wheelIndex : nullptr, wheelIndex);
    pass.Car(car ? &car->frontBumperIndex : nullptr, frontBumperIndex);
    pass.Car(car ? &car->rearBumperIndex : nullptr, rearBumperIndex);
    pass.Car(car ? &car->bodyTextureIndex : nullptr, bodyTextureIndex);
    pass.Car(car ? &car->hoodIndex : nullptr, hoodIndex);
    pass.Car(car ? &car->LDoorIndex : nullptr, LDoorIndex);
    pass.Car(car ? &car->RDoorIndex : nullptr, RDoorIndex);
    pass.Car(car ? &car->trunkIndex : nullptr, trunkIndex);
    pass.Car(car ? &car->hitPoints : nullptr, hitPoints);
    pass.Car(car ? &car->racePosition : nullptr, racePosition);
    pass.Car(car ? &car->currentLap : nullptr, currentLap);
}

namespace {

// The wire type of a field: enumerations go as 32-bit integers, ints are 32 bits here.
template <class T>
using WireType = std::conditional_t<std::is_enum_v<T>, int32_t,
                                    std::conditional_t<std::is_same_v<T, int>, int32_t, T>>;

template <class T>
WireType<T> ToWire(T value) {
    // An enumeration or int becomes int32_t, while a bool or float keeps its type; CheckPass
    // expects exactly these types.
    return static_cast<WireType<T>>(value);
}

// The owner: every value taken live from where it comes from.
struct WritePass {
    List& out;
    const engine::Transform& transform;
    const engine::Rigidbody* body;

    template <class T, class F>
    void Vehicle(const T& live, const F&) {
        // Only the live value counts; the owner's own fields are neither read nor updated here.
        out.emplace_back(ToWire(live));
    }
    void Cambers(const std::vector<engine::Ref<engine::WheelCollider>>& wheels,
                 const std::vector<float>&) {
        // A wheel that is gone still sends a 0, because leaving it out would shift the values
        // behind it and make the update too short.
        for (const auto& wheel : wheels) out.emplace_back(wheel ? wheel->camber : 0.0f);
    }
    void Pose(const Motra_SkylinkNetwork&) {
        out.emplace_back(transform.position());
        out.emplace_back(transform.rotation());
        // A car without a rigid body reports no velocity, so its copies do not predict any
        // movement.
        out.emplace_back(body ? body->velocity() : engine::Vector3(0.0f));
    }
    template <class T, class F>
    void Car(const T* live, const F& kept) {
        // Without a CarControl the value kept in the field goes out in its place.
        out.emplace_back(live ? ToWire(*live) : ToWire(kept));
    }
};

// Whether an update has the stream's length and every value its type.
struct CheckPass {
    const List& in;
    size_t at = 0;
    bool fits = true;

    template <class T>
    void Expect() {
        // The bounds test comes before the access, so a short list ends in false rather than in a
        // read past its end.
        fits = fits && at < in.size() && in[at].Is<T>();
        // Counts on even after a mismatch, so at ends as the full length of this car's stream and
        // ReadState can also spot a list that is too long.
        ++at;
    }
    template <class T, class F>
    void Vehicle(const T&, const F&) {
        Expect<WireType<T>>();
    }
    void Cambers(const std::vector<engine::Ref<engine::WheelCollider>>& wheels,
                 const std::vector<float>&) {
        // The receiver's own wheel count sets how many cambers are expected, so an update from a
        // car with another number of wheels does not fit.
        for (size_t i = 0; i < wheels.size(); ++i) Expect<float>();
    }
    void Pose(const Motra_SkylinkNetwork&) {
        Expect<engine::Vector3>();
        Expect<engine::Quaternion>();
        Expect<engine::Vector3>();
    }
    template <class T, class F>
    void Car(const T*, const F&) {
        Expect<WireType<T>>();
    }
};

// A copy: the update into the fields (after CheckPass said it fits).
struct ReadPass {
    const List& in;
    size_t at = 0;

    template <class T, class F>
    void Vehicle(const T&, F& field) {
        // Reads without a bounds or type check, and at must move by one per value, in step with
        // CheckPass. The cast turns an int32_t back into the enumeration or int of the field.
        field = static_cast<F>(in[at++].As<WireType<T>>());
    }
    void Cambers(const std::vector<engine::Ref<engine::WheelCollider>>& wheels,
                 std::vector<float>& cambers) {
        cambers.resize(wheels.size());
        for (float& camber : cambers) camber = in[at++].As<float>();
    }
    void Pose(Motra_SkylinkNetwork& car) {
        // The pose is only stored here; FollowOwner moves the car towards it in the physics steps.
        car.correctPlayerPos = in[at++].As<engine::Vector3>();
        car.correctPlayerRot = in[at++].As<engine::Quaternion>();
        car.currentVelocity = in[at++].As<engine::Vector3>();
    }
    template <class T, class F>
    void Car(const T*, F& field) {
        field = static_cast<F>(in[at++].As<WireType<T>>());
    }
};

// A copy, each physics step: the owner's vehicle values into the copy's vehicle controller.
struct ToVehiclePass {
    template <class T, class F>
    void Vehicle(T& vehicle, const F& field) {
        vehicle = static_cast<T>(field);
    }
    void Cambers(const std::vector<engine::Ref<engine::WheelCollider>>& wheels,
                 const std::vector<float>& cambers) {
        // Stops at the shorter of the two lists and skips wheels that are gone.
        for (size_t i = 0; i < wheels.size() && i < cambers.size(); ++i) {
            if (engine::WheelCollider* wheel = wheels[i].get()) wheel->camber = cambers[i];
        }
    }
    // Pose and car values are left out, because FollowOwner and ShowOwnersCar apply them in their
    // own way.
    void Pose(const Motra_SkylinkNetwork&) {}
    template <class T, class F>
    void Car(const T*, const F&) {}
};

// At start: the car's own values into the fields, the cambers and the velocity excepted.
struct FromCarPass {
    const engine::Transform& transform;

    template <class T, class F>
    void Vehicle(const T& vehicle, F& field) {
        field = static_cast<F>(vehicle);
    }
    void Cambers(const std::vector<engine::Ref<engine::WheelCollider>>&,
                 const std::vector<float>&) {}
    void Pose(Motra_SkylinkNetwork& car) {
        car.correctPlayerPos = transform.position();
        car.correctPlayerRot = transform.rotation();
    }
    template <class T, class F>
    void Car(const T* live, F& field) {
        // Without a CarControl the field keeps the value it had.
        if (live) field = static_cast<F>(*live);
    }
};

}  // namespace

void Motra_SkylinkNetwork::Start() {
    // 1. What the car is made of.
    carController = GetComponent<engine::VehicleController>();
    carControl = GetComponent<CarControl>();
    wheelColliders.clear();
    for (engine::WheelCollider* wheel :
         gameObject().GetComponentsInChildren<engine::WheelCollider>(true)) {
        wheelColliders.emplace_back(wheel);
    }
    rigid = GetComponent<engine::Rigidbody>();
    // One entry per wheel from the start. FromCarPass leaves them alone, so a copy runs with zero
    // camber until the first update.
    cambers.assign(wheelColliders.size(), 0.0f);
    boltedOn_.clear();
    for (engine::FixedJoint* joint :
         gameObject().GetComponentsInChildren<engine::FixedJoint>(true)) {
        // Only joints tied to this car's own body count; PlaceCar later carries these parts along
        // with it.
        if (rigid && joint->connectedBody() == rigid.get()) boltedOn_.emplace_back(joint);
    }

    // 2. The identity's stream is this component's, sent unreliably.
    identity_ = GetComponent<NetworkIdentity>();
    NetworkIdentity* identity = identity_.get();
    if (identity) {
        identity->AddObserved(*this);
        identity->SetSynchronization(NetworkIdentity::Synchronization::Unreliable);
    }

    // 3. Until the owner's first word a copy stands where it was made, as it was assembled.
    GetValues();

    // 4. The owner's car waits for the start; a copy is driven from outside and races here.
    isMine = identity && identity->IsMine();
    if (engine::VehicleController* controller = carController.get()) {
        controller->externalController = !isMine;
        // The owner's car gets control only once isInRace is set, in FixedUpdate.
        controller->canControl = false;
        if (isMine) controller->isPlayerCar = true;
    }
    if (!isMine) {
        if (CarControl* car = carControl.get()) car->FollowOwnersHealth();
        // Only a copy looks the race controller up here and adds itself; OnDestroy takes it out
        // again through the same reference.
        if (engine::GameObject* race = engine().Find("RaceController")) {
            raceController = race->GetComponent<RaceControllerLink>();
        }
        if (RaceControllerLink* race = raceController.get()) race->AddRaceCar(gameObject());
    }

    // 5. Its name tells the cars apart: each carries its network identity.
    if (identity) gameObject().SetName(gameObject().name() + std::to_string(identity->viewID()));
}

void Motra_SkylinkNetwork::OnDestroy() {
    if (RaceControllerLink* race = raceController.get()) race->RemoveRaceCar(gameObject());
}

void Motra_SkylinkNetwork::GetValues() {
    if (!carController) return;
    FromCarPass pass{transform()};
    VisitStream(pass);
}

// Runs over live values, so each call sends the car as it is at that moment. Without a controller
// the list is left untouched.
void Motra_SkylinkNetwork::WriteState(List& values) {
    if (!carController) return;
    WritePass pass{values, transform(), rigid.get()};
    VisitStream(pass);
}

void Motra_SkylinkNetwork::ReadState(const List& values) {
    if (!carController) return;
    // The whole update is checked before a single field changes, so a bad one never leaves the
    // copy half updated. For a car with four wheels, 67 or 69 values are dropped just as a wrong
    // type is.
    CheckPass check{values};
    VisitStream(check);
    if (!check.fits || check.at != values.size()) {
        // Updates come again and again, so a stream that does not fit is reported once per car
        // instead of filling the log.
        if (!warnedBadUpdate_) {
            engine::Log::Warning(gameObject().name() + ": an update of " +
                                 std::to_string(values.size()) +
                                 " values that is not this car's stream was dropped");
            warnedBadUpdate_ = true;
        }
        return;
    }
    ReadPass read{values};
    VisitStream(read);
    // Taken from this device's clock on arrival; FollowOwner measures the age of the pose from it.
    updateTime = static_cast<float>(engine().time().time);
}

void Motra_SkylinkNetwork::FixedUpdate() {
    engine::VehicleController* controller = carController.get();
    if (!controller) return;
    NetworkIdentity* identity = identity_.get();
    // Asked again at each step, so a change of ownership takes effect here without another Start.
    isMine = identity && identity->IsMine();
    controller->externalController = !isMine;
    if (isInRace) controller->canControl = isMine;
    // From here on the code is for copies; the owner's car is moved by its own physics and must
    // not be overwritten with stored values.
    if (isMine) return;

    FollowOwner(engine().time().fixedDeltaTime);
    ToVehiclePass pass;
    VisitStream(pass);
    // The time counts from the level load, not from the first update. Until then the copy keeps
    // the health, parts and race place it has.
    if (engine().time().timeSinceLevelLoad > kOwnersCarAfterSeconds) ShowOwnersCar();
}

void Motra_SkylinkNetwork::FollowOwner(float stepSeconds) {
    engine::Rigidbody* body = rigid.get();
    // A body outside the physics world cannot be moved through it, so the transform is used for
    // reading and placing instead.
    const bool simulated = body && body->inWorld();
    const engine::Vector3 position = simulated ? body->position() : transform().position();
    const engine::Quaternion rotation = simulated ? body->rotation() : transform().rotation();
    const float since = static_cast<float>(engine().time().time - static_cast<double>(updateTime));
    // Guesses where the owner is by now: at 20 units a second, 0.1 s after the update, the target
    // lies 2 units ahead of the received position.
    const engine::Vector3 predicted = correctPlayerPos + currentVelocity * since;

    // These values stand when the copy is too far off: it jumps straight to the received pose,
    // without the prediction.
    engine::Vector3 placed = correctPlayerPos;
    engine::Quaternion turned = correctPlayerRot;
    // The distance is measured to the received position, not to the predicted one.
    if (glm::length(position - correctPlayerPos) < kSnapDistance) {
        // The part of the remaining gap closed in this step. A rate of 5 with a step of 0.02 s,
        // for instance, would close a tenth of it. The rotation glides to the received one, as no
        // turning speed is sent.
        const float share = kGlidePerSecond * stepSeconds;
        placed = glm::mix(position, predicted, share);
        turned = glm::slerp(rotation, correctPlayerRot, share);
    }
    if (simulated) {
        // From there the copy moves on at its owner's velocity through the step, as its owner's
        // car does. Held back by its brakes and only placed, it would trail its owner by a fifth
        // of a second's travel, slowing as it closed in, and meet the cars it runs into at that
        // pace: ramming another player would cost that car nothing on its owner's device, where
        // its health is counted.
        PlaceCar(*body, position, rotation, placed, turned, currentVelocity);
    } else {
        transform().SetPositionAndRotation(placed, turned);
    }
}

void Motra_SkylinkNetwork::PlaceCar(engine::Rigidbody& body, const engine::Vector3& from,
                                    const engine::Quaternion& fromRotation,
                                    const engine::Vector3& to, const engine::Quaternion& toRotation,
                                    const engine::Vector3& velocity) {
    body.MovePosition(to);
    body.MoveRotation(toRotation);
    body.SetVelocity(velocity);
    // The turn from the old rotation to the new one, in world space. It needs the pose from before
    // the move, which is why the caller passes it in.
    const engine::Quaternion turn = toRotation * glm::inverse(fromRotation);
    for (const engine::Ref<engine::FixedJoint>& ref : boltedOn_) {
        engine::FixedJoint* joint = ref.get();
        if (!joint || !joint->active()) continue;  // torn off: it lies where it fell
        auto* part = joint->GetComponent<engine::Rigidbody>();
        // A part that has no simulated body of its own is not placed here.
        if (!part || !part->inWorld()) continue;
        // Keeps the part's place relative to the car: its offset from the old position is turned
        // and added to the new one. If the car goes from (0,0,0) to (10,0,0) without turning, a
        // part at (0,0,2) lands at (10,0,2). Were the parts left behind, the joints would have to
        // drag them along.
        part->MovePosition(to + turn * (part->position() - from));
        // Normalized because products of rotations slowly drift away from unit length through
        // rounding.
        part->MoveRotation(glm::normalize(turn * part->rotation()));
        // Parts share the car's velocity, so the joints are not strained by a difference in speed.
        part->SetVelocity(velocity);
    }
}

void Motra_SkylinkNetwork::ShowOwnersCar() {
    CarControl* car = carControl.get();
    if (!car) return;
    // Health, place and lap go over at each call, ahead of the parts check, since they change
    // during a race while the parts may stay the same.
    car->TakeOwnersHealth(hitPoints);
    car->racePosition = racePosition;
    car->currentLap = currentLap;
    // The parts are shown again only when the owner's choice differs from what the copy shows.
    const bool sameParts =
        car->wheelIndex == wheelIndex && car->frontBumperIndex == frontBumperIndex &&
        car->rearBumperIndex == rearBumperIndex && car->bodyTextureIndex == bodyTextureIndex &&
        car->hoodIndex == hoodIndex && car->LDoorIndex == LDoorIndex &&
        car->RDoorIndex == RDoorIndex && car->trunkIndex == trunkIndex;
    if (sameParts) return;
    // The eight choices are stored before the parts are set, and storing them also lets the
    // comparison above hold at the next step.
    car->wheelIndex = wheelIndex;
    car->frontBumperIndex = frontBumperIndex;
    car->rearBumperIndex = rearBumperIndex;
    car->bodyTextureIndex = bodyTextureIndex;
    car->hoodIndex = hoodIndex;
    car->LDoorIndex = LDoorIndex;
    car->RDoorIndex = RDoorIndex;
    car->trunkIndex = trunkIndex;
    car->SkylinkSetParts();
}
