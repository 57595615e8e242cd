/*
 * Turns the camera's effect off at Awake when the stored setting is 0, which is also how a key
 * never written reads.
 */
#include "game/foundation/PostProcessSwitch.h"

#include "engine/core/Engine.h"
#include "engine/graphics/PostProcess.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

void PostProcessSwitch::Awake() {
    auto* effect = GetComponent<engine::PostProcess>();
    if (!effect) return;
    if (SavedProgress::Of(engine()).store().GetInt(PrefKeys::postprocess) == 0) {
        effect->SetEnabled(false);
    }
}
