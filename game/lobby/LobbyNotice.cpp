/*
 * Shows a short message and sets the game time at which Update clears it; a newer message restarts
 * that time.
 */
#include "game/lobby/LobbyNotice.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

void LobbyNotice::Show(const std::string& words) {
    if (!text) return;
    text->text = words;
    clearAt_ = engine().time().time + seconds;
}

void LobbyNotice::Clear() {
    if (text) text->text.clear();
    clearAt_ = 0.0;
}

const std::string& LobbyNotice::shown() const {
    static const std::string none;
    return text ? text->text : none;
}

void LobbyNotice::Update() {
    // Zero means nothing is due.
    if (clearAt_ > 0.0 && engine().time().time >= clearAt_) Clear();
}
