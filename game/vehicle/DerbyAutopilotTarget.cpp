/*
 * Picks the closest other living car out of the race's list and hands its transform to the
 * computer driver on the same object.
 */
#include "game/vehicle/DerbyAutopilotTarget.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/vehicle/AiDriver.h"
#include "game/vehicle/CarControl.h"
#include "game/vehicle/CarLinks.h"

void DerbyAutopilotTarget::FixedUpdate() {
    if (!car_) car_ = GetComponent<CarControl>();
    if (!driver_) driver_ = GetComponent<engine::AiDriver>();
    CarControl* self = car_.get();
    engine::AiDriver* driver = driver_.get();
    // Without a car, a driver or a race the step ends here, and the driver keeps whatever target
    // it had.
    if (!self || !driver) return;
    const RaceControllerLink* race = self->raceController.get();
    if (!race) return;
    const engine::Vector3 here = transform().position();
    engine::Transform* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int i = 0; i < race->RaceCarCount(); ++i) {
        engine::GameObject* other = race->RaceCar(i);
        if (!other || other == &gameObject()) continue;
        const CarControl* control = other->GetComponent<CarControl>();
        if (!control || !control->isAlife) continue;
        const float distance = glm::length(other->transform().position() - here);
        if (!nearest || distance < nearestDistance) {
            nearest = &other->transform();
            nearestDistance = distance;
        }
    }
    // With no rival alive this stores null, so a car chosen in an earlier step is not chased on.
    driver->target = nearest;
}
