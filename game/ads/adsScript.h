#pragma once

#include <string>
#include <vector>

#include "engine/ads/AdService.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class moneyShopScript;

// The game's advertising controller: initialises the advertising service, shows the banner in
// the scenes that list it, shows rewarded videos and interstitials on request, and pays the
// rewarded video's money through the garage's money shop. It lives for the whole run; only the
// first one made listens to the service (a later one removes itself at once).
class adsScript : public engine::Component, public engine::AdListener {
  public:
    // The controller's object; the one kept across scene loads is found by it.
    static constexpr const char* kObjectName = "adsScript";

    std::string gameId = "rustwing-local";
    std::string bannerPlacementId = "banner";
    std::string rewardVideoPlacementId = "rewardedVideo";
    bool testMode = true;
    // Scenes (their place in the game's scene list) whose start shows the banner.
    std::vector<int> ScenesShowBanner;
    int loadedLevel = -1;
    int rewardedType = 0;  // 0: the money shop's money
    engine::Ref<moneyShopScript> moneyShop;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowRewardedVideo(int type);
    void ShowInterstitialAds();
    engine::Routine ShowBannerWhenReady();

    void OnShowFinished(const std::string& placementId, engine::ShowResult result) override;

    // Reads gameId, testMode and ScenesShowBanner from the settings in the data directory (the
    // environment first: RUSTWING_ADS_GAME_ID, RUSTWING_ADS_TEST_MODE, RUSTWING_ADS_BANNER_SCENES;
    // else "adsGameId", "adsTestMode", "adsBannerScenes" in settings.json).
    void Configure(const std::string& dataDirectory);

  private:
    // The money shop of the garage loaded now, found again after a scene change.
    moneyShopScript* CurrentMoneyShop();
    void PayVideoReward();

    bool duplicate_ = false;  // a later one, removing itself
    bool listening_ = false;
    int bannerRequests_ = 0;
};
