#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/Client.h"

namespace engine {
class GameObject;
}

// This scene's share of the room's networked objects: every object the room holds, or that a
// player creates while the scene runs (this device included), stands here as a copy of its
// template under its identity, and goes when the room destroys it. Only the race scenes carry
// one, so the lobby never shows another player's car.
class NetworkedObjects : public engine::Component, public engine::net::ClientListener {
  public:
    // The name of the scene object that carries it.
    static constexpr const char* kObjectName = "NetworkedObjects";

    // The scene's instance, or null where there is none.
    static NetworkedObjects* Of(const engine::Engine& engine);

    // The object made here for that identity; null when there is none (or no longer).
    engine::GameObject* ObjectFor(int32_t viewId) const;
    // The newest networked object owned by the player of that nickname still in this scene.
    engine::GameObject* NewestOwnedBy(const std::string& nickname) const;

    void Awake() override;
    // The objects the room held before the scene came are made once the scene has started, after
    // the race scene has placed the player's own car.
    void Start() override;
    void OnDestroy() override;

    void OnObjectCreated(const engine::net::NetworkObject& object) override;
    void OnObjectDestroyed(const engine::net::NetworkObject& object) override;

  private:
    void Make(const engine::net::NetworkObject& object);

    engine::net::Client* client_ = nullptr;
    std::map<int32_t, engine::Ref<engine::GameObject>> made_;
};
