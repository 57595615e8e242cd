/*
 * Supplies do-nothing defaults for race controllers that do not override these calls.
 */
#include "game/vehicle/CarLinks.h"

const std::vector<engine::TransformRef>& RaceControllerLink::Checkpoints() const {
    // Static, because the returned reference must outlive the call.
    static const std::vector<engine::TransformRef> none;
    return none;
}

void RaceControllerLink::OnCarDeath(engine::GameObject&) {}

void RaceControllerLink::RaceOver(int) {}

void RaceControllerLink::AddRaceCar(engine::GameObject&) {}

void RaceControllerLink::RemoveRaceCar(engine::GameObject&) {}
