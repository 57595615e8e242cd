/*
 * Keeps at most one opacity fade alive per panel by stopping the fade it remembers for a panel
 * before starting the next one.
 */
#include "game/lobby/PanelMover.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/foundation/MoveMenu.h"

namespace {

engine::Routine FadeOutAndSwitchOff(engine::GameObject* panel) {
    engine::Ref<engine::GameObject> shown(panel);
    co_await FadeMenu(panel, false);
    if (shown) shown->SetActive(false);
}

}  // namespace

void PanelMover::Move(engine::GameObject* panel, bool visible) {
    if (!panel) return;
    std::erase_if(fades_, [this, panel](const auto& fade) {
        if (!fade.first || fade.first.get() == panel) {
            StopRoutine(fade.second);
            return true;
        }
        // Fades that ended by themselves are dropped here too, so the list doesn't grow.
        return !IsRoutineRunning(fade.second);
    });
    engine::RoutineId id;
    if (visible) {
        panel->SetActive(true);
        id = StartRoutine(FadeMenu(panel, true));
    } else {
        id = StartRoutine(FadeOutAndSwitchOff(panel));
    }
    // A fade that ended inside StartRoutine leaves nothing to stop later.
    if (IsRoutineRunning(id)) fades_.emplace_back(panel, id);
}
