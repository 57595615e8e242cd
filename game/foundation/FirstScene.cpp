#include "game/foundation/FirstScene.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"

void FirstScene::Start() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::menuIndex, 0);
    // The garage's pieces are small (a car at most takes a couple of milliseconds): four a frame
    // keep the bar moving without holding the title up for a dozen frames.
    StartRoutine(
        LoadSceneWithProgress(engine(), SceneNames::garage, percent, async, kGaragePiecesPerFrame));
}

void FirstScene::Update() {
    if (progressImage) progressImage->SetFillAmount(percent);
}
