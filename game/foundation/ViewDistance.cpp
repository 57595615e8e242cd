/*
 * Gives the camera on the same object its far clip plane from the stored distance, falling back to
 * the default when that value cannot be used.
 */
#include "game/foundation/ViewDistance.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

void ViewDistance::Awake() {
    auto* camera = GetComponent<engine::Camera>();
    if (!camera) return;
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    float distance = store.GetFloat(PrefKeys::cameraDistance);
    // A far plane must lie beyond the near one, and NaN or infinity would spoil the projection. A
    // key never written takes the default without a warning.
    if (!std::isfinite(distance) || distance <= camera->nearClipPlane) {
        if (store.HasKey(PrefKeys::cameraDistance)) {
            engine::Log::Warning("Stored cameraDistance is not a usable distance; using 800");
        }
        distance = kDefaultDistance;
    }
    camera->farClipPlane = distance;
}
