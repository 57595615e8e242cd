#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Routine;

// Awaitables a routine may co_await.
struct NextFrame {};  // resume in the next frame's routine phase
struct Seconds {      // resume once this much game time has passed
    double seconds;
};
struct WaitUntil {  // resume in the first later frame where it holds
    std::function<bool()> condition;
};

namespace detail {

enum class WaitKind { None, Frame, Time, Condition, Child };

struct RoutinePromise;
using RoutineHandle = std::coroutine_handle<RoutinePromise>;

}  // namespace detail

// A stepped routine: a C++20 coroutine that the engine resumes once per frame or after a wait in
// game time. Owns its coroutine frame. Start one with Component::StartRoutine.
class Routine {
  public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(detail::RoutineHandle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const;
    // Resumes the routine if what it waits for has come; true once it has finished.
    bool Advance();
    // Runs the body from its start to the first suspension.
    void Begin();

  private:
    detail::RoutineHandle handle_;
};

namespace detail {

struct WaitState {
    WaitKind kind = WaitKind::None;
    int64_t suspendedFrame = 0;
    double resumeAt = 0.0;
    std::function<bool()> condition;
};

struct RoutinePromise {
    WaitState wait;
    Routine child;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(RoutineHandle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Suspend {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };
    struct ChildAwaiter {
        RoutinePromise* parent;
        Routine child;
        bool await_ready();
        void await_suspend(std::coroutine_handle<>) noexcept { parent->child = std::move(child); }
        void await_resume() const noexcept {}
    };

    Suspend await_transform(NextFrame);
    Suspend await_transform(Seconds wait);
    Suspend await_transform(WaitUntil wait);
    // Awaiting another routine runs it at once to its first suspension, then as part of this one.
    ChildAwaiter await_transform(Routine&& child) { return {this, std::move(child)}; }
};

}  // namespace detail

// The clock that routine waits read; the engine points it at its own time.
struct RoutineClock {
    int64_t frame = 0;
    double time = 0.0;
};
RoutineClock& CurrentRoutineClock();

}  // namespace engine
