// The tuning menu and its engine, brakes and handling panels.
#include "engine/core/Engine.h"
#include "game/garage/garageScript.h"

// A pivot missing from the scene leaves the camera target as it was, so the panels still open
// without it.
void garageScript::SetViewpoint(const char* pivotName) {
    if (engine::GameObject* pivot = engine().Find(pivotName)) currentTarget = pivot;
}

// StopAll comes first so that it cannot cut off anything this handler starts. CloseAllMenus has to
// run before the tuning menu is moved in, or it could close it again. The orbit stays off until
// OnGeneralTuningBackClick.
void garageScript::OnGeneralTuningClick() {
    StopAll();
    SetViewpoint("EnginePivot");
    MoveMenu(garageMenu, false);
    CloseAllMenus();
    MoveMenu(generalTuning, true);
    isOrbit = false;
}

void garageScript::OnGeneralTuningBackClick() {
    StopAll();
    SetViewpoint("PaintPivot");
    MoveMenu(generalTuning, false);
    CloseAllMenus();
    MoveMenu(garageMenu, true);
    isOrbit = true;
}

// The tuning panels share one place: each of these handlers moves the other three away before
// showing its own, so a new panel must be added to all of them.
void garageScript::OnEngineTuningClick() {
    StopAll();
    SetViewpoint("EnginePivot");
    MoveMenu(brakesTuning, false);
    MoveMenu(controlTuning, false);
    MoveMenu(bodyTuning, false);
    MoveMenu(engineTuning, true);
}

void garageScript::OnBrakeTuningClick() {
    StopAll();
    SetViewpoint("BrakePivot");
    MoveMenu(engineTuning, false);
    MoveMenu(controlTuning, false);
    MoveMenu(bodyTuning, false);
    MoveMenu(brakesTuning, true);
}

void garageScript::OnControlTuningClick() {
    StopAll();
    SetViewpoint("ControlPivot");
    MoveMenu(brakesTuning, false);
    MoveMenu(engineTuning, false);
    MoveMenu(bodyTuning, false);
    MoveMenu(controlTuning, true);
}
