/*
 * Queues messages about the saved progress and shows them one at a time. Start queues the store's
 * recovery note and LateUpdate watches for the first save problem; both go through Tell, which
 * opens the box only when it is not already up. Each OK then steps on through ShowNext.
 */
#include "game/foundation/ProgressNotice.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "game/foundation/MoveMenu.h"

std::string ProgressNotice::SaveFailedText(std::string_view problem) {
    return "Progress cannot be saved: " + std::string(problem) + ".";
}

void ProgressNotice::Awake() {
    engine().DontDestroyOnLoad(&gameObject());
    store_ = engine().Get<engine::PreferenceStore>();
}

void ProgressNotice::Start() {
    if (store_ && !store_->recoveryNote().empty()) Tell(store_->recoveryNote());
}

void ProgressNotice::LateUpdate() {
    // Told once a run: a save that fails once keeps failing for a while, and the store retries.
    if (toldSaveFailure_ || !store_ || store_->saveProblem().empty()) return;
    toldSaveFailure_ = true;
    Tell(SaveFailedText(store_->saveProblem()));
}

void ProgressNotice::OnProgressNoticeOkClick() {
    ShowNext();
}

void ProgressNotice::Tell(std::string text) {
    waiting_.push_back(std::move(text));
    if (!showing_) ShowNext();
}

// Serves both opening and OK: with nothing waiting, showing_ turns false and the same call fades
// the box out. Stopping the routines first keeps an unfinished fade from working against the new
// one.
void ProgressNotice::ShowNext() {
    StopAllRoutines();
    showing_ = !waiting_.empty();
    if (showing_) {
        if (message) message->text = std::move(waiting_.front());
        waiting_.pop_front();
    }
    StartRoutine(FadeMenu(panel, showing_));
}
