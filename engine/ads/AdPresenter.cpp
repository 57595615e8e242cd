#include "engine/ads/AdPresenter.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Frame times add up in floats: 60 frames of 1/60 s must make a whole second.
constexpr double kTimeSlack = 1e-6;

float NonNegative(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

int WholeSecondsLeft(double seconds, double elapsed) {
    return static_cast<int>(std::ceil(seconds - elapsed - kTimeSlack));
}

}  // namespace

AdPresenter::AdPresenter(Engine& engine) : engine_(engine) {}

AdPresenter::~AdPresenter() = default;

void AdPresenter::SetAdSeconds(float seconds) {
    adSeconds_ = NonNegative(seconds);
}

void AdPresenter::SetNextOutcome(ShowResult result, float seconds) {
    nextOutcome_ = Outcome{result, NonNegative(seconds)};
}

bool AdPresenter::Present(AdRequest request) {
    if (current_) {
        if (auto finished = std::move(request.finished)) {
            Post([finished = std::move(finished)] { finished(ShowResult::Failed); });
        }
        return false;
    }
    auto ad = std::make_unique<Showing>();
    ad->serial = ++lastSerial_;
    ad->request = std::move(request);
    if (nextOutcome_) {
        ad->seconds = nextOutcome_->seconds;
        ad->endsWith = nextOutcome_->result;
        nextOutcome_.reset();
    } else if (windowed_) {
        ad->seconds = adSeconds_;
    } else {
        ad->endsWith = ShowResult::Finished;
    }
    current_ = std::move(ad);
    return true;
}

void AdPresenter::Post(std::function<void()> callback) {
    if (callback) posted_.push_back(std::move(callback));
}

void AdPresenter::ShowBanner(BannerPosition position) {
    if (bannerShown()) {
        banner_->MoveTo(position);
    } else {
        banner_ = std::make_unique<TestBanner>(engine_, position);
    }
}

void AdPresenter::HideBanner() {
    banner_.reset();
}

void AdPresenter::OnInput() {
    RunPosted();
    if (!current_) return;
    if (!current_->started) {
        Start(*current_);
    } else {
        current_->elapsed += engine_.time().unscaledDeltaTime;
    }
    // Nothing in Start's callback can end it (a new request is refused): current_ is this one.
    Showing& ad = *current_;
    if (ad.choice) {
        End(*ad.choice);
        return;
    }
    if (ad.screen && !ad.screen->root()) {
        // Someone destroyed the screen: nobody can close it any more.
        End(ShowResult::Failed);
        return;
    }
    if (ad.elapsed + kTimeSlack < ad.seconds) {
        if (ad.screen) ad.screen->ShowSecondsLeft(WholeSecondsLeft(ad.seconds, ad.elapsed));
        return;
    }
    if (ad.endsWith) {
        End(*ad.endsWith);
    } else if (ad.screen) {
        ad.screen->ShowClose();
    }
}

void AdPresenter::RunPosted() {
    // Callbacks posted while these run wait for the next step.
    std::vector<std::function<void()>> due = std::move(posted_);
    posted_.clear();
    for (auto& callback : due) callback();
}

void AdPresenter::Start(Showing& ad) {
    ad.started = true;
    // Only an advertisement that lasts, or waits for the player, needs the screen.
    if (ad.seconds > 0 || !ad.endsWith) {
        const uint64_t serial = ad.serial;
        ad.screen = std::make_unique<TestAdScreen>(
            engine_, ad.request.skippable, [this, serial] { Choose(serial, ShowResult::Skipped); },
            [this, serial] { Choose(serial, ShowResult::Finished); });
    }
    Log::Info("Advertisement started");
    if (ad.request.started) ad.request.started();
}

void AdPresenter::End(ShowResult result) {
    // Let go of it first: its callback may ask for the next advertisement.
    std::unique_ptr<Showing> ad = std::move(current_);
    ad->screen.reset();
    Log::Info("Advertisement " + std::string(ShowResultName(result)));
    if (ad->request.finished) ad->request.finished(result);
}

void AdPresenter::Choose(uint64_t serial, ShowResult result) {
    if (current_ && current_->serial == serial && !current_->choice) current_->choice = result;
}

}  // namespace engine
