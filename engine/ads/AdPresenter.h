#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/ads/TestAdScreen.h"
#include "engine/core/Engine.h"

namespace engine {

// One advertisement to put on screen.
struct AdRequest {
    bool skippable = true;
    // When it comes on screen.
    std::function<void()> started;
    // How it ended: called exactly once, at a later frame, also when the request is refused.
    std::function<void(ShowResult)> finished;
};

// Puts test advertisements over the game for the advertising service and the mediation package
// alike, one at a time, and holds the banner strip.
//
// Every callback runs on the main thread between frames, in this system's input step, never
// inside the call that asked for it. Advertisements run on frame time, not game time, so they
// end while the game is paused (time scale 0), and they stay on screen across scene loads.
//
// In a windowed run an advertisement is the full-screen TestAdScreen: a countdown of
// adSeconds(), a skip button when it is skippable, then a close button; skip reports Skipped,
// close Finished. Without a window (the default) there is nobody to watch it: it reports
// Finished at once. SetNextOutcome scripts the next one for tests.
class AdPresenter : public EngineSystem {
  public:
    static constexpr float kDefaultAdSeconds = 5.0f;

    explicit AdPresenter(Engine& engine);
    ~AdPresenter() override;

    // The app turns this on when a player is watching a window.
    void SetWindowed(bool windowed) { windowed_ = windowed; }
    bool windowed() const { return windowed_; }
    // Length of the countdown in a windowed run; negative or not-a-number counts as 0.
    void SetAdSeconds(float seconds);
    float adSeconds() const { return adSeconds_; }

    // For tests and scripts: the next advertisement shown (full-screen, by any caller) ends with
    // `result` after `seconds` of frame time, windowed or not, on its own. With seconds above 0
    // the test advertisement is on screen meanwhile. Applies to that one advertisement only; a
    // second call before it is shown replaces the first. Refused requests do not use it up.
    void SetNextOutcome(ShowResult result, float seconds = 0.0f);
    bool hasNextOutcome() const { return nextOutcome_.has_value(); }

    // Starts an advertisement at the next input step. Only one at a time: while one is showing
    // (or about to), the request is refused with false and its finished gets Failed.
    bool Present(AdRequest request);
    // An advertisement is on screen or about to be.
    bool showing() const { return current_ != nullptr; }

    // Runs `callback` at the next input step, with the advertisements' own callbacks.
    void Post(std::function<void()> callback);

    // The banner strip: shown at a position (moved there when it is up already) or taken away.
    void ShowBanner(BannerPosition position);
    void HideBanner();
    bool bannerShown() const { return banner_ && banner_->alive(); }

    // The frame's step: posted callbacks, then the advertisement's start, countdown and end.
    void OnInput() override;

  private:
    struct Outcome {
        ShowResult result;
        double seconds;
    };
    struct Showing {
        uint64_t serial = 0;
        AdRequest request;
        bool started = false;
        double seconds = 0;                  // how long it stays before it ends or may close
        std::optional<ShowResult> endsWith;  // ends on its own; without it the player closes it
        double elapsed = 0;
        std::optional<ShowResult> choice;  // the player pressed skip or close
        std::unique_ptr<TestAdScreen> screen;
    };

    void RunPosted();
    void Start(Showing& ad);
    void Step(Showing& ad, double frameSeconds);
    void End(ShowResult result);
    // A press on the screen of advertisement `serial`; ignored once that one is over.
    void Choose(uint64_t serial, ShowResult result);

    Engine& engine_;
    bool windowed_ = false;
    float adSeconds_ = kDefaultAdSeconds;
    std::optional<Outcome> nextOutcome_;
    std::unique_ptr<Showing> current_;
    uint64_t lastSerial_ = 0;
    std::vector<std::function<void()>> posted_;
    std::unique_ptr<TestBanner> banner_;
};

}  // namespace engine
