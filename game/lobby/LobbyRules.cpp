/*
 * Works out the lobby's texts and limits from plain values, without touching the screen or the
 * connection. The connection code passes in a ConnectionView or a refusal and gets words back. The
 * RoomNameRefusal and ChatMessageRefusal checks return nothing when the text may go. Only
 * ReconnectBackoff holds state.
 */
#include "game/lobby/LobbyRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Utf8.h"
#include "game/lobby/RoomVocabulary.h"

namespace LobbyRules {

using engine::net::ClientState;
using engine::net::DisconnectCause;
using engine::net::RefusalCode;

double ReconnectBackoff::NextDelay() {
    // Returns the current wait and stores the doubled one for later; after 8 s the doubling to 16
    // is cut back to 8.
    const double delay = next_;
    next_ = std::min(next_ * 2.0, kLongestDelay);
    return delay;
}

int RetrySecondsShown(double seconds) {
    // The small subtraction keeps rounding noise from adding a second: 4.0000000001 shows 4, not
    // 5. A wait of 0.3 s, or one already past, shows 1.
    return std::max(1, static_cast<int>(std::ceil(seconds - 1e-9)));
}

namespace {

std::string FailureText(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ServerFull:
            return "Server full";
        case DisconnectCause::VersionMismatch:
            return "The server serves another game version";
        default:
            return "Server not reachable";
    }
}

}  // namespace

std::string StatusText(const ConnectionView& view) {
    if (!view.serviceAvailable) return "Online play is not available";
    // Tested before the state, because a Disconnected state on its own reads as "Connecting…" and
    // would hide the failure and the countdown.
    if (view.retryPending) {
        return FailureText(view.lastFailure) + ", retrying in " +
               std::to_string(RetrySecondsShown(view.retryInSeconds)) + " s";
    }
    switch (view.state) {
        case ClientState::Disconnected:
        case ClientState::Connecting:
            return "Connecting\u2026";
        case ClientState::Disconnecting:
            return "Disconnecting\u2026";
        case ClientState::ConnectedToMaster:
        case ClientState::InLobby:
        case ClientState::JoiningRoom:
        case ClientState::InRoom:
        case ClientState::LeavingRoom:
            return "Connected";
    }
    return "Connected";
}

std::string RefusalText(const engine::net::Refusal& refusal) {
    switch (refusal.code) {
        case RefusalCode::NameTaken:
            return "A room with that name already exists";
        case RefusalCode::RoomFull:
            return "That room is full";
        case RefusalCode::RoomClosed:
            return "That room is closed";
        case RefusalCode::RoomMissing:
            return "That room is gone";
        case RefusalCode::TooLong:
            return "That name is too long";
        default:
            break;
    }
    std::string text = refusal.reason.empty() ? "The server said no" : refusal.reason;
    // The fallback text guarantees a first character here. A reason such as "not now" becomes "Not
    // now"; the cast to unsigned char is needed because toupper is undefined for negative values
    // other than EOF.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string ChatLine(const std::string& nickname, const std::string& message) {
    return nickname + ": " + message;
}

std::optional<std::string> ChatMessageRefusal(const std::string& message) {
    if (engine::utf8::CodePointCount(message) <= RoomVocabulary::kMaxChatMessageChars) {
        return std::nullopt;
    }
    return "A message may have at most " + std::to_string(RoomVocabulary::kMaxChatMessageChars) +
           " characters";
}

std::optional<std::string> RoomNameRefusal(const std::string& name) {
    // Counts code points, not bytes, so an "é" stored in two bytes uses up one character.
    if (engine::utf8::CodePointCount(name) <= RoomVocabulary::kMaxRoomNameChars) {
        return std::nullopt;
    }
    return "A room name may have at most " + std::to_string(RoomVocabulary::kMaxRoomNameChars) +
           " characters";
}

size_t ChatRowsToDrop(size_t rows) {
    // The comparison comes first because size_t cannot go below zero: a subtraction with too few
    // rows would wrap to a huge number.
    return rows > RoomVocabulary::kMaxChatRows ? rows - RoomVocabulary::kMaxChatRows : 0;
}

}  // namespace LobbyRules
