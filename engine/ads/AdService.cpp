/*
 * Gates advertisements behind initialisation, a readiness delay and a list of placements, then
 * hands those that pass to the shared presenter. Initialize starts the delay, OnInput counts it
 * down and announces the placements, and Show and the banner ask WhyNot before they touch the
 * presenter. Refusals are logged at once, but reach listeners through the presenter's posted
 * callbacks, so no listener is called from inside the request that failed.
 */
#include "engine/ads/AdService.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ads/AdPresenter.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Frame times add up in floats: 60 frames of 1/60 s must make a whole second.
constexpr double kTimeSlack = 1e-6;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Banner

void AdBanner::SetPosition(BannerPosition position) {
    // Stored even while the banner is hidden, so the next Show puts it there.
    position_ = position;
    if (isShown()) service_.presenter_.ShowBanner(position_);
}

bool AdBanner::Show(std::string_view placementId) {
    const std::string why = service_.WhyNot(placementId, PlacementType::Banner);
    if (!why.empty()) {
        service_.ReportError("Banner " + Quoted(placementId) + " not shown: " + why);
        return false;
    }
    service_.presenter_.ShowBanner(position_);
    return true;
}

void AdBanner::Hide() {
    service_.presenter_.HideBanner();
}

// Asks the presenter rather than keeping a flag, so a strip whose objects were destroyed elsewhere
// counts as not shown.
bool AdBanner::isShown() const {
    return service_.presenter_.bannerShown();
}

// ---------------------------------------------------------------------------------------------
// Service

AdService::AdService(Engine& engine, AdPresenter& presenter, AdServiceSettings settings)
    : engine_(engine), presenter_(presenter), settings_(std::move(settings)) {
    // A negative, infinite or not-a-number delay becomes 0, which makes the placements ready at
    // the first input step of a later frame.
    if (!std::isfinite(settings_.readySeconds) || settings_.readySeconds < 0) {
        settings_.readySeconds = 0;
    }
}

void AdService::Initialize(std::string gameId, bool testMode) {
    if (initialized_) return;
    if (gameId.empty()) {
        ReportError("Advertising not initialised: no game identifier");
        return;
    }
    gameId_ = std::move(gameId);
    testMode_ = testMode;
    initialized_ = true;
    // Readiness counts the frames after this one.
    initializedFrame_ = engine_.time().frameCount;
    sinceInitialize_ = 0;
    Log::Info("Advertising initialised for game " + gameId_ + (testMode_ ? " in test mode" : ""));
}

// Holds for banner placements too, and says nothing about whether another advertisement is on
// screen now.
bool AdService::IsReady(std::string_view placementId) const {
    return ready_ && FindPlacement(placementId) != nullptr;
}

bool AdService::Show(ShowCallbacks callbacks) {
    return Show(settings_.defaultPlacementId, std::move(callbacks));
}

bool AdService::Show(std::string_view placementId, ShowCallbacks callbacks) {
    std::string why = WhyNot(placementId, PlacementType::Video);
    // Checked here, although Present would refuse as well, so that listeners get OnAdError with
    // the reason. An earlier reason from WhyNot is kept.
    if (why.empty() && presenter_.showing()) why = "another advertisement is on screen";
    if (!why.empty()) {
        ReportError("Advertisement " + Quoted(placementId) + " not shown: " + why);
        // Posted after ReportError has posted its own callback, so listeners hear the error before
        // the caller gets Failed.
        if (auto finished = std::move(callbacks.finished)) {
            presenter_.Post([finished = std::move(finished)] { finished(ShowResult::Failed); });
        }
        return false;
    }
    // The callbacks run at later frames, when the text behind the view may be gone, so they carry
    // their own copy of the identifier.
    const std::string id(placementId);
    AdRequest request;
    // FindPlacement cannot return null here: WhyNot has already turned unknown placements away.
    request.skippable = FindPlacement(placementId)->skippable;
    request.started = [this, id, started = std::move(callbacks.started)] {
        Notify([&id](AdListener& listener) { listener.OnShowStarted(id); });
        if (started) started();
    };
    // Listeners hear the result before the caller's own callback. The presenter has let go of the
    // advertisement by then, so either may ask for the next one.
    request.finished = [this, id, finished = std::move(callbacks.finished)](ShowResult result) {
        Notify([&id, result](AdListener& listener) { listener.OnShowFinished(id, result); });
        if (finished) finished(result);
    };
    return presenter_.Present(std::move(request));
}

// Null and already registered listeners are ignored. The list holds plain pointers and does not
// own them.
void AdService::AddListener(AdListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void AdService::RemoveListener(AdListener* listener) {
    std::erase(listeners_, listener);
}

void AdService::OnInput() {
    // The frame in which Initialize ran is left out, since its frame time belongs to the time
    // before the call.
    if (!initialized_ || ready_ || engine_.time().frameCount <= initializedFrame_) return;
    sinceInitialize_ += engine_.time().unscaledDeltaTime;
    // The slack absorbs rounding: with a delay of 1 s, a sum of 0.9999995 counts as ready because
    // adding 0.000001 passes 1.
    if (sinceInitialize_ + kTimeSlack < settings_.readySeconds) return;
    // Set before the listeners are told, so one of them can call Show from OnPlacementReady and
    // not be refused as not ready.
    ready_ = true;
    for (const AdPlacement& placement : settings_.placements) {
        const std::string& id = placement.id;
        Notify([&id](AdListener& listener) { listener.OnPlacementReady(id); });
    }
}

// With duplicate identifiers the first placement wins. The pointer leads into settings_, whose
// list stays unchanged after construction.
const AdPlacement* AdService::FindPlacement(std::string_view placementId) const {
    for (const AdPlacement& placement : settings_.placements) {
        if (placement.id == placementId) return &placement;
    }
    return nullptr;
}

// Lasting mistakes are reported ahead of the temporary one: with the default settings,
// Show("banner") before readiness answers "it is a banner placement", not "it is not ready".
std::string AdService::WhyNot(std::string_view placementId, PlacementType type) const {
    if (!initialized_) return "advertising is not initialised";
    const AdPlacement* placement = FindPlacement(placementId);
    if (!placement) return "there is no such placement";
    if (placement->type != type) {
        return type == PlacementType::Banner ? "it is not a banner placement"
                                             : "it is a banner placement";
    }
    if (!ready_) return "it is not ready";
    return {};
}

void AdService::ReportError(const std::string& message) {
    Log::Warning(message);
    presenter_.Post([this, message] {
        Notify([&message](AdListener& listener) { listener.OnAdError(message); });
    });
}

void AdService::Notify(const std::function<void(AdListener&)>& call) {
    // A listener may add or remove listeners: only those still there are called.
    const std::vector<AdListener*> listeners = listeners_;
    // Walks a copy, because a callback that changes listeners_ would invalidate the iteration. The
    // lookup keeps a listener removed meanwhile from being called through a stale pointer; one
    // added meanwhile is first called at the next notification.
    for (AdListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            call(*listener);
        }
    }
}

}  // namespace engine
