/*
 * Passes interstitials and rewarded videos on to the shared presenter as requests that differ in
 * whether they can be skipped and in who hears the end.
 */
#include "engine/ads/AdMediation.h"

#include <utility>

#include "engine/ads/AdPresenter.h"
#include "engine/core/Log.h"

namespace engine {

bool AdMediation::ShowInterstitial() {
    AdRequest request;
    request.skippable = true;
    if (presenter_.Present(std::move(request))) return true;
    Log::Warning("Interstitial not shown: another advertisement is on screen");
    return false;
}

bool AdMediation::ShowRewardedVideo(std::function<void(bool watched)> onComplete) {
    AdRequest request;
    request.skippable = false;
    // A refused request also ends here, because the presenter posts Failed to it, so onComplete
    // gets false without a call from this method.
    request.finished = [onComplete = std::move(onComplete)](ShowResult result) {
        if (onComplete) onComplete(result == ShowResult::Finished);
    };
    if (presenter_.Present(std::move(request))) return true;
    Log::Warning("Rewarded video not shown: another advertisement is on screen");
    return false;
}

}  // namespace engine
