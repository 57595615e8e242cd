/*
 * Base behaviour behind a component: it pairs OnEnable with OnDisable, notes which per-frame hooks
 * were left at the base version, and runs the component's routines. StartRoutine stores a
 * suspended routine and registers the component with the engine, whose routine phase then calls
 * AdvanceRoutines. Stopping only marks an entry; AdvanceRoutines erases marked entries at the end
 * of its pass.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// Counts from 1 across all components, so 0 stays free for the empty handle that a refused start
// returns.
uint64_t nextRoutineId = 1;
}

Component::~Component() = default;

// An override must not call this base version: the flag would take it out of the engine's walk.
void Component::FixedUpdate() {
    noFixedUpdate_ = true;
}
void Component::Update() {
    noUpdate_ = true;
}
void Component::LateUpdate() {
    noLateUpdate_ = true;
}

Transform& Component::transform() const {
    return owner_->transform();
}
Engine& Component::engine() const {
    return owner_->engine();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!awoken_ || !owner_->activeInHierarchy()) return;
    // The flag changes before the callback, so a SetEnabled call made inside it finds the pairing
    // up to date.
    if (enabled && !enableNotified_) {
        enableNotified_ = true;
        OnEnable();
    } else if (!enabled && enableNotified_) {
        enableNotified_ = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!routine.valid()) return {};
    if (!owner_->activeInHierarchy()) {
        Log::Warning("Routine not started: " + owner_->name() + " is inactive");
        return {};
    }
    const RoutineId id{nextRoutineId++};
    routine.Begin();
    // A body that ends before its first suspension is never stored, yet its caller still gets a
    // non-zero id.
    if (routine.done()) return id;
    routines_.push_back({id, std::move(routine), false});
    engine().TrackRoutines(*this);
    return id;
}

void Component::StopRoutine(RoutineId id) {
    for (auto& r : routines_) {
        if (r.id == id) r.stopped = true;
    }
}

void Component::StopAllRoutines() {
    // Frames are freed in the routine phase: a routine may be stopping itself right now.
    for (auto& r : routines_) r.stopped = true;
}

bool Component::IsRoutineRunning(RoutineId id) const {
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](const RunningRoutine& r) { return r.id == id && !r.stopped; });
}

int Component::runningRoutineCount() const {
    return static_cast<int>(std::count_if(routines_.begin(), routines_.end(),
                                          [](const RunningRoutine& r) { return !r.stopped; }));
}

bool Component::AdvanceRoutines() {
    // Routines started during this pass are appended; they first wait for the next frame.
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].stopped) continue;
        // Take the routine out while it runs: it may start others, which moves the vector.
        Routine running = std::move(routines_[i].routine);
        const bool finished = running.Advance();
        // Index again instead of keeping a reference; a stop requested meanwhile sits in the
        // entry's flag and survives this move.
        routines_[i].routine = std::move(running);
        if (finished) routines_[i].stopped = true;
    }
    std::erase_if(routines_, [](const RunningRoutine& r) { return r.stopped; });
    return !routines_.empty();
}

}  // namespace engine
