/*
 * Sends the typed line to the whole room as a remote call and adds a row only when such a call
 * arrives, so the sender's own line takes the same path as everyone else's. Awake registers the
 * listener and the call handler, and OnDestroy takes both back. Sending empties the input but adds
 * no row itself.
 */
#include "game/lobby/PlayerChat.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/lobby/LobbyNotice.h"
#include "game/lobby/LobbyRules.h"
#include "game/lobby/LobbyService.h"
#include "game/lobby/RoomVocabulary.h"

void PlayerChat::Awake() {
    engine::net::Client* client = LobbyService::Client(engine());
    if (!client) return;
    client->AddListener(this);
    callHandle_ = client->AddRemoteCallHandler(
        RoomVocabulary::kChatMessage,
        [this](const engine::net::List& args, const engine::net::RemoteCallInfo&) {
            // The arguments come from another device: a call without any, or whose first is not a
            // string, adds no row.
            if (args.empty()) return;
            if (const std::string* message = args[0].Get<std::string>()) ChatMessage(*message);
        });
}

void PlayerChat::OnDestroy() {
    engine::net::Client* client = LobbyService::Client(engine());
    if (!client) return;
    client->RemoveListener(this);
    // The handler holds this component's pointer, so it has to go when the component does.
    client->RemoveRemoteCallHandler(callHandle_);
}

void PlayerChat::OnSendClick() {
    const std::string message = _messageText ? _messageText->text : std::string();
    engine::net::Client* client = LobbyService::Client(engine());
    if (!message.empty()) {
        if (auto refusal = LobbyRules::ChatMessageRefusal(message)) {
            if (chatNotice) chatNotice->Show(*refusal);
            return;
        }
        if (client) {
            client->RemoteCall(
                RoomVocabulary::kChatMessage, engine::net::CallTarget::All,
                {engine::net::Value(LobbyRules::ChatLine(client->Nickname(), message))},
                RoomVocabulary::kRoomChatId);
        }
    }
    if (engine::GameObject* input = engine().Find("ChatMessage")) {
        if (auto* field = input->GetComponent<engine::InputField>()) field->SetText("");
    }
}

void PlayerChat::ChatMessage(const std::string& message) {
    engine::GameObject* row = engine().Instantiate(messageTemplate, engine::Vector3(0.0f),
                                                   engine::IdentityRotation(), &transform());
    if (!row) return;
    row->transform().SetLocalPosition(engine::Vector3(0.0f));
    row->transform().SetAsLastSibling();
    // Named by its place in the chat ("Message1" first), for scripts to find.
    row->SetName("Message" + std::to_string(++received_));
    messages.emplace_back(row);
    if (engine::Transform* label = row->transform().FindInChildren("PlayerMessageText")) {
        if (auto* text = label->gameObject().GetComponent<engine::Text>()) text->text = message;
    }
    // The size already counts the new row. With a drop of 2, rows 0 and 1, the oldest, are
    // destroyed through their Refs and only then erased from the list; drop must not exceed the
    // size, or both steps would run past the end.
    const size_t drop = LobbyRules::ChatRowsToDrop(messages.size());
    for (size_t i = 0; i < drop; ++i) {
        if (messages[i]) engine().Destroy(messages[i].get());
    }
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(drop));
}

void PlayerChat::OnLeftRoom(engine::net::LeaveCause, const std::string&) {
    for (const engine::Ref<engine::GameObject>& row : messages) {
        if (row) engine().Destroy(row.get());
    }
    messages.clear();
    // Restarts the names at "Message1" for the next room. Within a room the count keeps growing
    // while old rows go, so no name comes twice.
    received_ = 0;
    if (chatNotice) chatNotice->Clear();
}

void PlayerChat::OnRefused(const engine::net::Refusal& refusal) {
    // The game bounds a message well below the server's limit; should the server still turn
    // one down, the player hears of it.
    if (refusal.request == engine::net::MessageType::RemoteCall &&
        refusal.code == engine::net::RefusalCode::TooLong && chatNotice) {
        chatNotice->Show("That message is too long");
    }
}
