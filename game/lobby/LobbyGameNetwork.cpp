/*
 * Keeps the lobby connected and its screen in step with the connection. SetUp looks at the
 * client's state and either rejoins the lobby or asks for a connection, and the client's callbacks
 * carry the rest: welcome, lobby, room, disconnection. OnDisconnected leads back to SetUp, which
 * closes the loop. Two flags, attemptFailed_ and reachedServer_, decide whether the next attempt
 * goes at once or waits. Update only refreshes the status line from the same state.
 */
#include "game/lobby/LobbyGameNetwork.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/PanelMover.h"
#include "game/lobby/PlayerGameNetwork.h"
#include "game/lobby/RoomVocabulary.h"
#include "game/online/OnlineSession.h"

using engine::net::ClientState;

namespace {

const engine::Color kConnectedColour = engine::Color::FromHex(0x5FD17A);
const engine::Color kWaitingColour = engine::Color::FromHex(0xFF8A00);
const engine::Color kFailedColour = engine::Color::FromHex(0xFF5A4A);

std::string Nickname(const engine::Engine& engine) {
    PlayerGameNetwork* holder = PlayerGameNetwork::Instance(engine);
    return holder ? holder->Name : std::string();
}

}  // namespace

// Registers before Start runs SetUp, so the callbacks of the first attempt reach this component.
// Without a service client_ stays null and no callback is registered.
void LobbyGameNetwork::Awake() {
    client_ = LobbyService::Client(engine());
    if (client_) client_->AddListener(this);
}

void LobbyGameNetwork::OnDestroy() {
    // The connection outlives this scene, so it must not keep a pointer to a destroyed listener.
    if (client_) client_->RemoveListener(this);
}

void LobbyGameNetwork::Start() {
    SetUp();
}

void LobbyGameNetwork::SetUp() {
    engine::net::Client* client = client_;
    if (client && client->IsConnected()) {
        engine::Log::Info("We are connected already.");
        ShowFace(client->IsInRoom());
        // Back from a race while still in the room: its face shows the room's name again.
        if (client->IsInRoom()) ShowRoomName();
        // This scene's room list starts empty and the service sends only changes: joining the
        // lobby again brings the whole list.
        if (!client->IsInRoom() && client->State() != ClientState::JoiningRoom) {
            client->JoinLobby();
        }
    } else {
        ShowFace(false);
        RequestConnection();
    }
    // Rows of an earlier connection are dropped, because joining the lobby brings the whole list
    // again.
    if (engine::GameObject* content = engine().Find("RoomContent")) {
        for (engine::Transform* row : content->transform().children()) {
            engine().Destroy(&row->gameObject());
        }
    }
}

// The room panel gets the opposite of what the list and the form get, so the two faces swap
// together.
void LobbyGameNetwork::ShowFace(bool roomFace) {
    if (!panels) return;
    panels->Move(createdRoom, roomFace);
    panels->Move(rooms, !roomFace);
    panels->Move(createButton, !roomFace);
}

void LobbyGameNetwork::RequestConnection() {
    // A wait for the next attempt is under way: that attempt is the one.
    if (IsRoutineRunning(retry_)) return;
    // NextDelay also advances the back-off, so it is called only after the check above; otherwise
    // repeated calls during one wait would lengthen the next. Failures in a row give 0.5 s, then 1
    // s, then 2 s.
    const double delay = attemptFailed_ ? backoff_.NextDelay() : 0.0;
    if (delay <= 0.0) {
        Connect();
        return;
    }
    // Kept in game time so that ConnectionView can work out the seconds left.
    retryAt_ = engine().time().time + delay;
    retry_ = StartRoutine(ConnectAfter(delay));
}

engine::Routine LobbyGameNetwork::ConnectAfter(double seconds) {
    co_await engine::Seconds{seconds};
    Connect();
}

void LobbyGameNetwork::Connect() {
    OnlineSession* session = LobbyService::Session(engine());
    if (!session) return;
    engine::net::Client& client = session->client();
    // An attempt already on its way ends in a callback of its own.
    if (client.State() == ClientState::Connecting) return;
    // Both flags start afresh before the request goes out, since the callbacks that set them
    // belong to this attempt.
    attemptFailed_ = false;
    reachedServer_ = false;
    client.SetOfflineMode(false);
    client.SetGameVersion(RoomVocabulary::kGameVersion);
    const bool sent = session->GoOnline(Nickname(engine()));
    client.SetGameVersion(RoomVocabulary::kGameVersion);
    if (!sent) {
        // The request could not even go (a connection still closing): try again later.
        attemptFailed_ = true;
        // FailureText has no words of its own for this cause, so the line reads "Server not
        // reachable".
        lastFailure_ = engine::net::DisconnectCause::ConnectFailed;
        RequestConnection();
    }
}

// The welcome ends the attempt as a success: a later disconnection no longer counts as a failed
// attempt, and the back-off starts again at 0.5 s. The nickname is set before the lobby is joined.
void LobbyGameNetwork::OnConnectedToMaster() {
    engine::net::Client& client = *client_;
    reachedServer_ = true;
    backoff_.Reset();
    client.SetAutomaticSceneSync(false);
    client.SetNickname(Nickname(engine()));
    engine::Log::Info(client.Nickname());
    client.JoinLobby();
}

void LobbyGameNetwork::OnJoinedLobby() {
    engine::Log::Info("Joined Lobby");
    engine::net::Client* client = client_;
    if (client && !client->IsInRoom()) engine::Log::Info("Joined Lobby success");
}

void LobbyGameNetwork::OnJoinedRoom() {
    engine::Log::Info("Room Joined Successfully");
    ShowFace(true);
    ShowRoomName();
}

// With no current room or no text field the old words stay as they are.
void LobbyGameNetwork::ShowRoomName() {
    const engine::net::RoomInfo* room = client_ ? client_->CurrentRoom() : nullptr;
    if (createdRoomName && room) createdRoomName->text = room->name;
}

void LobbyGameNetwork::OnDisconnected(engine::net::DisconnectCause cause, const std::string&) {
    engine::Log::Info("Disconnected from server");
    // Only an attempt that ended before the welcome counts as failed. A connection that was
    // welcomed through Connect and then dropped leaves attemptFailed_ false, so the next attempt
    // starts without a wait. The flags must be settled before SetUp, because RequestConnection
    // reads attemptFailed_.
    if (!reachedServer_) {
        attemptFailed_ = true;
        lastFailure_ = cause;
    }
    reachedServer_ = false;
    SetUp();
}

void LobbyGameNetwork::OnLeftRoom(engine::net::LeaveCause, const std::string&) {
    engine::Log::Info("Disconnected from room");
    // Leaving a room gives up the whole connection; the way back to the room list runs through
    // OnDisconnected and SetUp.
    client_->Disconnect();
}

void LobbyGameNetwork::OnRefused(const engine::net::Refusal& refusal) {
    using engine::net::MessageType;
    // Refusals of other requests are not shown in this notice.
    if (refusal.request != MessageType::CreateRoom && refusal.request != MessageType::JoinRoom) {
        return;
    }
    if (refusalNotice) refusalNotice->Show(LobbyRules::RefusalText(refusal));
}

LobbyRules::ConnectionView LobbyGameNetwork::ConnectionView() const {
    LobbyRules::ConnectionView view;
    const engine::net::Client* client = client_;
    view.serviceAvailable = client != nullptr;
    if (client) view.state = client->State();
    view.retryPending = IsRoutineRunning(retry_);
    // Has a meaning only while retryPending is true; otherwise it may be negative.
    view.retryInSeconds = retryAt_ - engine().time().time;
    view.lastFailure = lastFailure_;
    return view;
}

void LobbyGameNetwork::Update() {
    ShowStatus();
}

void LobbyGameNetwork::ShowStatus() {
    if (!statusLine) return;
    const LobbyRules::ConnectionView view = ConnectionView();
    // The words change a few times a second at most: they are built only then.
    const StatusKey key{view.serviceAvailable, view.state, view.retryPending,
                        view.retryPending ? LobbyRules::RetrySecondsShown(view.retryInSeconds) : 0,
                        view.lastFailure};
    // The key holds the seconds as shown, not the exact time: from 3.7 s down to just above 3 s it
    // stays at 4 and the text is left alone. statusShown_ lets the first call through even if the
    // key happens to equal a default one.
    if (statusShown_ && key == statusKey_) return;
    statusShown_ = true;
    statusKey_ = key;
    statusLine->text = LobbyRules::StatusText(view);
    // A pending retry is ruled out first, and what remains after the three unconnected states
    // counts as connected, joining and leaving a room included.
    const bool connected =
        view.serviceAvailable && !view.retryPending && view.state != ClientState::Disconnected &&
        view.state != ClientState::Connecting && view.state != ClientState::Disconnecting;
    if (connected) {
        statusLine->color = kConnectedColour;
    } else if (view.retryPending || !view.serviceAvailable) {
        statusLine->color = kFailedColour;
    } else {
        statusLine->color = kWaitingColour;
    }
}
