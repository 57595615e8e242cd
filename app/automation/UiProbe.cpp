/*
 * Hit-tests the canvas at the centre of a control's rect and compares the element found there with
 * the control itself.
 */
#include "app/automation/UiProbe.h"

#include "engine/core/GameObject.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace automation {

InputProbe ProbeInput(engine::Engine& engine, const engine::Selectable& control) {
    InputProbe probe;
    probe.topmost = "nothing";
    // Without a rect there is no point to test, so the probe goes back with takesInput false.
    const auto* rect = control.GetComponent<engine::RectTransform>();
    if (!rect) return probe;
    probe.point = rect->CanvasRect().center();
    engine::Selectable* target = engine::InputTargetAt(engine, probe.point);
    if (target) probe.topmost = target->gameObject().name();
    probe.takesInput = target == &control && control.IsInteractableNow();
    return probe;
}

}  // namespace automation
