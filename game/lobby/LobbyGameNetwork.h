#pragma once

#include "engine/core/Component.h"
#include "engine/net/Client.h"
#include "game/lobby/LobbyRules.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class LobbyNotice;
class PanelMover;

// The lobby's connection: connects to the room service and joins its lobby, switches the
// screen between the room list face (the list and the creation form) and the room face, and
// connects again after every disconnection, waiting longer after each attempt that failed.
// The status line says what the connection is doing.
class LobbyGameNetwork : public engine::Component, public engine::net::ClientListener {
  public:
    engine::GameObject* rooms = nullptr;         // the room list panel
    engine::GameObject* createButton = nullptr;  // the room creation form
    engine::GameObject* createdRoom = nullptr;   // the room screen panel
    engine::Text* createdRoomName = nullptr;     // the joined room's name
    engine::Text* statusLine = nullptr;          // the connection, in words
    LobbyNotice* refusalNotice = nullptr;        // why a create or join was turned down
    PanelMover* panels = nullptr;

    // Shows the face the connection calls for and connects when not connected: at once, or
    // after the back-off when the last attempt failed. Runs when the scene starts and after
    // every disconnection.
    void SetUp();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnJoinedRoom() override;
    void OnDisconnected(engine::net::DisconnectCause cause, const std::string& reason) override;
    void OnLeftRoom(engine::net::LeaveCause cause, const std::string& reason) override;
    void OnRefused(const engine::net::Refusal& refusal) override;

    // What the status line shows now.
    LobbyRules::ConnectionView ConnectionView() const;

  private:
    engine::net::Client* client_ = nullptr;  // the run's connection, or null
    void ShowFace(bool roomFace);
    // The name of the room this client is in, on the room face.
    void ShowRoomName();
    void RequestConnection();
    void Connect();
    engine::Routine ConnectAfter(double seconds);
    void ShowStatus();

    LobbyRules::ReconnectBackoff backoff_;
    bool attemptFailed_ = false;  // the last attempt ended before the server welcomed us
    bool reachedServer_ = false;  // the attempt under way has been welcomed
    engine::net::DisconnectCause lastFailure_ = engine::net::DisconnectCause::ConnectFailed;
    engine::RoutineId retry_;
    double retryAt_ = 0.0;

    // What the status line last showed.
    struct StatusKey {
        bool available = false;
        engine::net::ClientState state = engine::net::ClientState::Disconnected;
        bool retryPending = false;
        int retrySeconds = 0;
        engine::net::DisconnectCause failure = engine::net::DisconnectCause::None;
        bool operator==(const StatusKey&) const = default;
    };
    StatusKey statusKey_;
    bool statusShown_ = false;
};
