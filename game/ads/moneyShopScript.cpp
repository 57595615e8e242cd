/*
 * Opens and closes the garage's money panel, starts a rewarded video and pays for it. The watch
 * button only asks adsScript for the video; the money arrives later, when that controller sees the
 * video finish and calls SetVideoReward. Start finds the garage and the controller, and both uses
 * check for null.
 */
#include "game/ads/moneyShopScript.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/ads/adsScript.h"
#include "game/foundation/MoveMenu.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/garage/garageScript.h"

void moneyShopScript::Start() {
    if (engine::GameObject* main = engine().Find("MainObject")) {
        mainObject = main->GetComponent<garageScript>();
    }
    // The run's one advertising controller, kept across scene loads.
    if (!ads) {
        if (engine::GameObject* controller =
                engine().scenes().persistentScene().Find(adsScript::kObjectName)) {
            ads = controller->GetComponent<adsScript>();
        }
    }
}

void moneyShopScript::OnMoneyButtonClick() {
    StartRoutine(FadeMenu(moneyShopMenu, true));
}

void moneyShopScript::OnMoneyShopBackClick() {
    StartRoutine(FadeMenu(moneyShopMenu, false));
}

void moneyShopScript::OnWatchAdsClick() {
    if (adsScript* controller = ads.get()) controller->ShowRewardedVideo(0);
}

void moneyShopScript::SetVideoReward() {
    if (garageScript* garage = mainObject.get()) {
        // The garage's own amount is raised first and the result is stored, so memory and
        // preferences agree. Adding to the store alone would leave the garage with the old figure.
        garage->playerMoney = AddAmount(garage->playerMoney, kVideoReward);
        SavedProgress::Of(engine()).store().SetInt(PrefKeys::playerMoney, garage->playerMoney);
        return;
    }
    // A garage without its controller still keeps the money.
    AddStoredMoney(engine(), kVideoReward);
}
