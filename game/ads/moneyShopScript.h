#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}
class adsScript;
class garageScript;

// The garage's money shop: a panel whose watch button plays a rewarded video worth 1000 money.
class moneyShopScript : public engine::Component {
  public:
    static constexpr int kVideoReward = 1000;

    engine::GameObject* moneyShopMenu = nullptr;
    engine::Ref<garageScript> mainObject;
    engine::Ref<adsScript> ads;

    void Start() override;

    void OnMoneyButtonClick();
    void OnMoneyShopBackClick();
    void OnWatchAdsClick();
    // Pays the video: 1000 more money, stored at once.
    void SetVideoReward();
};
