/*
 * Adds the presenter first, because the service and the mediation are both constructed with a
 * reference to it, then returns all three.
 */
#include "engine/ads/Ads.h"

#include <utility>

#include "engine/core/Engine.h"

namespace engine {

AdSystems InstallAds(Engine& engine, AdServiceSettings settings) {
    AdPresenter& presenter = engine.AddSystem<AdPresenter>(engine);
    AdService& service = engine.AddSystem<AdService>(engine, presenter, std::move(settings));
    AdMediation& mediation = engine.AddSystem<AdMediation>(presenter);
    return {presenter, service, mediation};
}

}  // namespace engine
