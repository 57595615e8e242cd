#include "game/lobby/PlayerGameNetwork.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

// Each engine is a game of its own (tests run several): the class-wide instance is kept per
// engine, as one of its services.

PlayerGameNetwork* PlayerGameNetwork::Instance(const engine::Engine& engine) {
    return engine.Get<PlayerGameNetwork>();
}

void PlayerGameNetwork::Awake() {
    engine().DontDestroyOnLoad(&gameObject());
    engine().Provide<PlayerGameNetwork>(this);
    Name = SavedProgress::Of(engine()).store().GetString(PrefKeys::playerName);
}

void PlayerGameNetwork::OnDestroy() {
    if (engine().Get<PlayerGameNetwork>() == this) engine().Provide<PlayerGameNetwork>(nullptr);
}

CanvasManager* CanvasManager::Instance(const engine::Engine& engine) {
    return engine.Get<CanvasManager>();
}

void CanvasManager::Awake() {
    engine().Provide<CanvasManager>(this);
}

void CanvasManager::OnDestroy() {
    if (engine().Get<CanvasManager>() == this) engine().Provide<CanvasManager>(nullptr);
}
