#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/Client.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class LobbyNotice;

// The room chat: a message goes to every player of the room, the sender included, as the
// remote call "ChatMessage" with the sender's nickname in front, and lives only as a row on
// screen, the newest at the bottom. Leaving the room empties it. Sits on the object the
// message rows are placed under.
class PlayerChat : public engine::Component, public engine::net::ClientListener {
  public:
    // The template copied for each message; its child "PlayerMessageText" shows it.
    std::string messageTemplate;
    engine::Text* _messageText = nullptr;                   // the text of the message input
    std::vector<engine::Ref<engine::GameObject>> messages;  // oldest first
    LobbyNotice* chatNotice = nullptr;                      // why a message was not sent

    engine::Text* MessageText() const { return _messageText; }

    void Awake() override;
    void OnDestroy() override;

    // Sends the typed message unless it is empty, then empties the input. A message over the
    // length bound is not sent: the notice says why and the input keeps it.
    void OnSendClick();
    // Answers the remote call "ChatMessage": one more row, the oldest going past the bound.
    void ChatMessage(const std::string& message);
    void OnLeftRoom(engine::net::LeaveCause cause, const std::string& reason) override;
    void OnRefused(const engine::net::Refusal& refusal) override;

  private:
    int callHandle_ = 0;
    int received_ = 0;  // lines since the player entered the room
};
