#include "game/foundation/PlayerMoney.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

int AddStoredMoney(engine::Engine& engine, int amount) {
    engine::PreferenceStore& store = SavedProgress::Of(engine).store();
    const int money = store.GetInt(PrefKeys::playerMoney) + amount;
    store.SetInt(PrefKeys::playerMoney, money);
    if (engine::GameObject* garage = engine.Find("MainObject")) {
        if (auto* holder = garage->GetComponent<StoredMoneyHolder>()) {
            holder->OnStoredMoneyChanged(money);
        }
    }
    return money;
}
