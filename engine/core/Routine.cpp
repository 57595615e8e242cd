/*
 * Steps coroutines by hand: Begin runs a body to its first suspension, and Advance resumes it once
 * its wait is over. A co_await of a wait stores it in the promise, stamped from the one shared
 * clock, whose frame must move on before Advance can get past it. An awaited routine that suspends
 * is parked in its parent's promise and advanced through the parent.
 */
#include "engine/core/Routine.h"

namespace engine {

RoutineClock& CurrentRoutineClock() {
    static RoutineClock clock;
    return clock;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::done() const {
    return !handle_ || handle_.done();
}

namespace {

// The wait is cleared before resuming, as the body may store a new one. An exception is taken out
// of the promise so that it is thrown once.
void ResumeAndRethrow(detail::RoutineHandle handle) {
    handle.promise().wait.kind = detail::WaitKind::None;
    handle.resume();
    if (handle.promise().error) {
        std::exception_ptr error = std::exchange(handle.promise().error, nullptr);
        std::rethrow_exception(error);
    }
}

bool WaitIsOver(const detail::WaitState& wait) {
    const RoutineClock& clock = CurrentRoutineClock();
    // Every wait lasts at least until the next frame.
    if (clock.frame <= wait.suspendedFrame) return false;
    switch (wait.kind) {
        case detail::WaitKind::Frame:
            return true;
        // A small tolerance so that waits of whole frames are not a frame late through rounding.
        case detail::WaitKind::Time:
            return clock.time + 1e-7 >= wait.resumeAt;
        case detail::WaitKind::Condition:
            return wait.condition();
        default:
            return true;
    }
}

}  // namespace

void Routine::Begin() {
    if (handle_ && !handle_.done()) ResumeAndRethrow(handle_);
}

bool Routine::Advance() {
    if (done()) return true;
    auto& promise = handle_.promise();
    if (promise.child.valid()) {
        if (!promise.child.Advance()) return false;
        // Emptied before the parent resumes, since its body may await another routine and fill
        // this slot again.
        promise.child = Routine();
        ResumeAndRethrow(handle_);
        return done();
    }
    if (!WaitIsOver(promise.wait)) return false;
    ResumeAndRethrow(handle_);
    return done();
}

namespace detail {

// A child that finishes without suspending lets the parent run straight on; otherwise
// await_suspend parks it.
bool RoutinePromise::ChildAwaiter::await_ready() {
    child.Begin();
    return child.done();
}

RoutinePromise::Suspend RoutinePromise::await_transform(NextFrame) {
    wait = {WaitKind::Frame, CurrentRoutineClock().frame, 0.0, {}};
    return {};
}

RoutinePromise::Suspend RoutinePromise::await_transform(Seconds w) {
    const RoutineClock& clock = CurrentRoutineClock();
    wait = {WaitKind::Time, clock.frame, clock.time + w.seconds, {}};
    return {};
}

RoutinePromise::Suspend RoutinePromise::await_transform(WaitUntil w) {
    wait = {WaitKind::Condition, CurrentRoutineClock().frame, 0.0, std::move(w.condition)};
    return {};
}

}  // namespace detail
}  // namespace engine
