#pragma once

#include <functional>

#include "engine/core/Engine.h"

namespace engine {

class AdPresenter;

// Local stand-in of the ad-mediation package: an interstitial and a rewarded video, always
// available, shown through the AdPresenter (so never while another advertisement is up).
// Added with Engine::AddSystem so the engine keeps it for the run; it has no frame work of its
// own.
class AdMediation : public EngineSystem {
  public:
    explicit AdMediation(AdPresenter& presenter) : presenter_(presenter) {}

    // A skippable advertisement. False, with a log line, when another one is on screen.
    bool ShowInterstitial();
    // A video the player cannot skip. onComplete runs once, at a later frame: true when it was
    // watched to the end; false when it was skipped, failed or could not be shown (then this
    // returns false too).
    bool ShowRewardedVideo(std::function<void(bool watched)> onComplete);

  private:
    AdPresenter& presenter_;
};

}  // namespace engine
