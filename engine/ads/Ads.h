#pragma once

#include "engine/ads/AdMediation.h"
#include "engine/ads/AdPresenter.h"
#include "engine/ads/AdService.h"

namespace engine {

class Engine;

struct AdSystems {
    AdPresenter& presenter;
    AdService& service;
    AdMediation& mediation;
};

// Adds the advertising stand-ins to the engine as systems, each then found with Engine::Get:
// the presenter they share, the advertising service and the mediation package.
AdSystems InstallAds(Engine& engine, AdServiceSettings settings = {});

}  // namespace engine
