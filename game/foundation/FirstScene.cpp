#include "game/foundation/FirstScene.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"

void FirstScene::Start() {
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::menuIndex, 0);
    StartRoutine(LoadSceneWithProgress(engine(), SceneNames::garage, percent, async));
}

void FirstScene::Update() {
    if (progressImage) progressImage->SetFillAmount(percent);
}
