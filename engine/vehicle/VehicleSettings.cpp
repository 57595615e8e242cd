/*
 * Keeps the control scheme in step with DrivingControls, reading it once at construction and
 * passing each change on if that service exists.
 */
#include "engine/vehicle/VehicleSettings.h"

#include "engine/core/Engine.h"
#include "engine/input/DrivingControls.h"

namespace engine {

VehicleSettings::VehicleSettings(Engine& engine) : engine_(engine) {
    if (const DrivingControls* controls = engine_.Get<DrivingControls>()) {
        controllerType_ = static_cast<int>(controls->controlScheme());
    }
}

void VehicleSettings::SetControllerType(int type) {
    controllerType_ = static_cast<int>(ControlSchemeFromSetting(type));
    if (DrivingControls* controls = engine_.Get<DrivingControls>()) {
        // Passes on the converted value, not the raw argument.
        controls->SetControlScheme(controllerType_);
    }
}

}  // namespace engine
