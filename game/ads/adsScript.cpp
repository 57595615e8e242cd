/*
 * Runs the game's adverts through the engine's AdService, which reports back through
 * OnShowFinished. Awake settles which controller stays for the run, and Start registers that one
 * as a listener before it initialises the service. A routine waits for the banner, while rewarded
 * videos and interstitials start on request. A finished rewarded video pays through the money shop
 * where the scene has one, otherwise straight into the saved progress. Every use of the service
 * checks for null, so the game runs on without adverts.
 */
#include "game/ads/adsScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/ads/moneyShopScript.h"
#include "game/foundation/GameSettings.h"
#include "game/foundation/PlayerMoney.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"
#include "game/foundation/SceneFlow.h"

namespace {
constexpr float kBannerPollSeconds = 0.5f;

engine::AdService* Service(engine::Engine& engine) {
    return engine.Get<engine::AdService>();
}
}  // namespace

void adsScript::Configure(const std::string& dataDirectory) {
    // A setting that is absent leaves its member as it was, so the defaults in the header stand
    // without any configuration. Start hands gameId and testMode to the service, so this has to
    // run before it.
    const GameSettings settings = GameSettings::Load(dataDirectory);
    gameId = settings.Text("adsGameId", "RUSTWING_ADS_GAME_ID").value_or(gameId);
    testMode = settings.Flag("adsTestMode", "RUSTWING_ADS_TEST_MODE").value_or(testMode);
    ScenesShowBanner = settings.Numbers("adsBannerScenes", "RUSTWING_ADS_BANNER_SCENES")
                           .value_or(ScenesShowBanner);
}

void adsScript::Awake() {
    // One controller listens for the whole run: the first one, kept across scene loads.
    engine::GameObject* kept = engine().scenes().persistentScene().Find(kObjectName);
    if (kept && kept != &gameObject()) {
        duplicate_ = true;
        engine().Destroy(&gameObject());
        return;
    }
    engine().DontDestroyOnLoad(&gameObject());
}

void adsScript::Start() {
    // The flag set in Awake stops a later copy here, before it can register as a second listener.
    if (duplicate_) return;
    engine::AdService* service = Service(engine());
    if (service) {
        service->AddListener(this);
        listening_ = true;
        service->Initialize(gameId, testMode);
    }
    StartRoutine(ShowBannerWhenReady());
    loadedLevel = SceneNames::ListIndex(engine().scenes().activeScene().name());
    CurrentMoneyShop();
}

void adsScript::OnDestroy() {
    // True only once AddListener has been called, so a duplicate or a run without a service has
    // nothing to undo.
    if (listening_) {
        if (engine::AdService* service = Service(engine())) service->RemoveListener(this);
        listening_ = false;
    }
}

// Polls every half second with no time limit, and asks for the banner only if loadedLevel is in
// ScenesShowBanner; an empty list shows none.
engine::Routine adsScript::ShowBannerWhenReady() {
    engine::AdService* service = Service(engine());
    if (!service) co_return;
    while (!service->IsReady(bannerPlacementId)) co_await engine::Seconds{kBannerPollSeconds};
    for (int scene : ScenesShowBanner) {
        if (scene != loadedLevel) continue;
        service->banner().SetPosition(engine::BannerPosition::TopCenter);
        service->banner().Show(bannerPlacementId);
        engine::Log::Info("Banner show request " + std::to_string(++bannerRequests_));
    }
}

void adsScript::ShowRewardedVideo(int type) {
    if (engine::AdService* service = Service(engine())) service->Show(rewardVideoPlacementId);
    rewardedType = type;
}

void adsScript::ShowInterstitialAds() {
    if (engine::AdService* service = Service(engine())) service->Show();
}

void adsScript::OnShowFinished(const std::string& placementId, engine::ShowResult result) {
    switch (result) {
        case engine::ShowResult::Failed:
            engine::Log::Warning("The ad did not finish due to an error.");
            break;
        case engine::ShowResult::Finished:
            // Only the rewarded video pays: an interstitial watched to the end is no reward.
            if (rewardedType == 0 && placementId == rewardVideoPlacementId) PayVideoReward();
            break;
        case engine::ShowResult::Skipped:
            break;
    }
}

moneyShopScript* adsScript::CurrentMoneyShop() {
    if (!moneyShop) {
        if (engine::GameObject* shop = engine().Find("MoneyShop")) {
            moneyShop = shop->GetComponent<moneyShopScript>();
        }
    }
    return moneyShop.get();
}

void adsScript::PayVideoReward() {
    // The shop comes first because it raises the amount the garage holds in memory as well as the
    // stored one.
    if (moneyShopScript* shop = CurrentMoneyShop()) {
        shop->SetVideoReward();
        return;
    }
    // Finished where there is no garage: the money goes straight to the saved progress.
    AddStoredMoney(engine(), moneyShopScript::kVideoReward);
}
