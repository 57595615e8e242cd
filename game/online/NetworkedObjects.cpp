/*
 * Mirrors the room's networked objects as game objects in the scene that carries this component.
 * Awake registers it as a listener on the session's client, Start makes what the client already
 * lists, and the two callbacks then add and remove copies one by one. Both routes end in Make, and
 * the map from view id to copy is the shared state that the lookups read.
 */
#include "game/online/NetworkedObjects.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/online/NetworkIdentity.h"
#include "game/online/OnlineSession.h"

NetworkedObjects* NetworkedObjects::Of(const engine::Engine& engine) {
    engine::GameObject* object = engine.Find(kObjectName);
    return object ? object->GetComponent<NetworkedObjects>() : nullptr;
}

engine::GameObject* NetworkedObjects::ObjectFor(int32_t viewId) const {
    auto it = made_.find(viewId);
    if (it == made_.end()) return nullptr;
    engine::GameObject* object = it->second.get();
    return object && !object->destroyRequested() ? object : nullptr;
}

engine::GameObject* NetworkedObjects::NewestOwnedBy(const std::string& nickname) const {
    if (!client_) return nullptr;
    // Walks the ids from highest to lowest. A copy already marked for destruction doesn't end the
    // search, so the player's next lower id can still answer.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const engine::net::NetworkObject* object = client_->Object(it->first);
        if (!object) continue;
        const engine::net::NetPlayer* player = client_->Player(object->owner);
        if (player && player->nickname == nickname) {
            if (engine::GameObject* made = ObjectFor(it->first)) return made;
        }
    }
    return nullptr;
}

void NetworkedObjects::Awake() {
    OnlineSession* session = engine().Get<OnlineSession>();
    if (!session) return;
    client_ = &session->client();
    client_->AddListener(this);
}

void NetworkedObjects::Start() {
    if (!client_) return;
    // An object announced after Awake may already have its copy; Make skips ids it holds, so none
    // is made twice.
    for (const engine::net::NetworkObject& object : client_->Objects()) Make(object);
}

void NetworkedObjects::OnDestroy() {
    // The client belongs to the session rather than the scene, so it must drop its pointer to this
    // component before the component goes.
    if (client_) client_->RemoveListener(this);
    client_ = nullptr;
}

void NetworkedObjects::OnObjectCreated(const engine::net::NetworkObject& object) {
    Make(object);
}

void NetworkedObjects::OnObjectDestroyed(const engine::net::NetworkObject& object) {
    auto it = made_.find(object.id);
    if (it == made_.end()) return;
    // The pointer is taken before the erase, which invalidates the iterator. It is null if the
    // copy has already gone.
    engine::GameObject* made = it->second.get();
    made_.erase(it);
    if (made && !made->destroyRequested()) engine().Destroy(made);
}

void NetworkedObjects::Make(const engine::net::NetworkObject& object) {
    // An id stays taken until the room destroys it, even if its copy here went earlier.
    if (!client_ || made_.count(object.id)) return;
    engine::GameObject* made =
        engine().Instantiate(object.resource, object.position, object.rotation);
    if (!made) {
        engine::Log::Warning("The room's object " + std::to_string(object.id) + " (" +
                             object.resource + ") has no template here; it is not shown");
        return;
    }
    made_[object.id] = made;
    NetworkIdentity* identity = made->GetComponent<NetworkIdentity>();
    // A template may bring its own identity, which is then bound instead of a second one being
    // added.
    if (!identity) identity = made->AddComponent<NetworkIdentity>();
    identity->Bind(*client_, object.id);
}
