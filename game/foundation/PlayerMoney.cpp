/*
 * Pays money into the store, then passes the new total to the garage's holder if one is loaded.
 * The amount is read afresh on each call, and a missing key counts as 0, not as kStartingMoney.
 */
#include "game/foundation/PlayerMoney.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

int AddStoredMoney(engine::Engine& engine, int amount) {
    const SavedProgress saved = SavedProgress::Of(engine);
    const int money = AddAmount(saved.ReadAmount(PrefKeys::playerMoney, kStartingMoney), amount);
    saved.store().SetInt(PrefKeys::playerMoney, money);
    if (engine::GameObject* garage = engine.Find("MainObject")) {
        if (auto* holder = garage->GetComponent<StoredMoneyHolder>()) {
            holder->OnStoredMoneyChanged(money);
        }
    }
    return money;
}
