#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/core/Engine.h"

namespace engine {

class AdPresenter;
class AdService;

enum class PlacementType { Video, Banner };

// A place in the game where advertisements go, as set up for the game on the service.
struct AdPlacement {
    std::string id;
    PlacementType type = PlacementType::Video;
    bool skippable = true;  // videos only
};

struct AdServiceSettings {
    // Frame time from Initialize until the placements are ready.
    float readySeconds = 1.0f;
    // What Show() without a placement shows.
    std::string defaultPlacementId = "video";
    std::vector<AdPlacement> placements = {
        {"video", PlacementType::Video, true},
        {"rewardedVideo", PlacementType::Video, false},
        {"banner", PlacementType::Banner, false},
    };
};

// The service's callbacks, on the main thread between frames.
class AdListener {
  public:
    virtual ~AdListener() = default;
    virtual void OnPlacementReady(const std::string& /*placementId*/) {}
    // Something asked of the service could not be done: the message says what and why.
    virtual void OnAdError(const std::string& /*message*/) {}
    virtual void OnShowStarted(const std::string& /*placementId*/) {}
    virtual void OnShowFinished(const std::string& /*placementId*/, ShowResult /*result*/) {}
};

// Callbacks for one Show, beside the listeners'.
struct ShowCallbacks {
    std::function<void()> started;
    // Exactly once: how the advertisement ended, or Failed when it could not be shown.
    std::function<void(ShowResult)> finished;
};

// The service's banner: a strip at one position that stays up, across scene loads, until
// hidden. Problems (not initialised, unknown or not-banner placement, not ready) go to the
// listeners' OnAdError.
class AdBanner {
  public:
    // Also moves a banner that is up.
    void SetPosition(BannerPosition position);
    BannerPosition position() const { return position_; }
    // Showing it again while it is up keeps the one strip. False when it cannot be shown.
    bool Show(std::string_view placementId);
    void Hide();
    bool isShown() const;

  private:
    friend class AdService;
    explicit AdBanner(AdService& service) : service_(service) {}

    AdService& service_;
    BannerPosition position_ = BannerPosition::BottomCenter;
};

// Local stand-in of the hosted advertising service: initialise with the game's identifier,
// placements that become ready a little later, full-screen advertisements by placement, a
// banner, and callbacks to the listeners. It shows only test advertisements, through the
// AdPresenter, whatever testMode says.
class AdService : public EngineSystem {
  public:
    AdService(Engine& engine, AdPresenter& presenter, AdServiceSettings settings = {});

    // Starts the service: the placements become ready readySeconds of frame time later, each
    // reported to the listeners. Later calls change nothing; an empty game identifier is an
    // error and leaves the service uninitialised.
    void Initialize(std::string gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }

    bool IsReady(std::string_view placementId) const;

    // Shows the default placement, or the named video placement. When it cannot be shown (not
    // initialised, unknown placement, a banner placement, not ready, another advertisement on
    // screen) it returns false, the listeners get OnAdError and callbacks.finished gets Failed.
    // Otherwise the listeners and the callbacks hear when it starts and how it finished.
    bool Show(ShowCallbacks callbacks = {});
    bool Show(std::string_view placementId, ShowCallbacks callbacks = {});

    AdBanner& banner() { return banner_; }
    const AdBanner& banner() const { return banner_; }

    // A listener takes every callback until it is removed; it removes itself before it goes.
    // Adding one twice counts once. Listeners may be added or removed inside a callback.
    void AddListener(AdListener* listener);
    void RemoveListener(AdListener* listener);

    // Counts the frame time towards readiness.
    void OnInput() override;

  private:
    friend class AdBanner;

    const AdPlacement* FindPlacement(std::string_view placementId) const;
    // Why the placement cannot be shown as that type now; empty when it can.
    std::string WhyNot(std::string_view placementId, PlacementType type) const;
    // Tells the listeners at the next step (and logs it).
    void ReportError(const std::string& message);
    void Notify(const std::function<void(AdListener&)>& call);

    Engine& engine_;
    AdPresenter& presenter_;
    AdServiceSettings settings_;
    AdBanner banner_{*this};
    std::vector<AdListener*> listeners_;
    std::string gameId_;
    bool testMode_ = false;
    bool initialized_ = false;
    bool ready_ = false;
    int64_t initializedFrame_ = 0;
    double sinceInitialize_ = 0;
};

}  // namespace engine
