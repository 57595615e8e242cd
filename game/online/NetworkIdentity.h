#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/Client.h"

// A networked object's identity on this device: its number in the room, whether this device
// owns it, and the components its state stream observes. The templates of networked objects
// carry one; NetworkedObjects gives it its number when it makes the object.
//
// With unreliable synchronisation the identity is the client's observer of its object: on the
// owner the observed components write the update one after another, on every copy each of them
// is handed the whole update to read (the game's networked cars observe one component).
//
// The owner's object leaving the scene (a wreck cleared away, the scene left) leaves the room
// with it, for every player.
class NetworkIdentity : public engine::Component, public engine::net::StreamObserver {
  public:
    enum class Synchronization { Off, Unreliable };

    // Ties the object to its identity in the room on that client.
    void Bind(engine::net::Client& client, int32_t viewId);
    int32_t viewID() const { return viewId_; }
    engine::net::Client* client() const { return client_; }
    // Whether this device owns the object now; false for an object the room no longer holds.
    bool IsMine() const;

    bool Observes(const engine::net::StreamObserver& observed) const;
    void AddObserved(engine::net::StreamObserver& observed);
    Synchronization synchronization() const { return synchronization_; }
    void SetSynchronization(Synchronization synchronization);

    void WriteState(engine::net::List& values) override;
    void ReadState(const engine::net::List& values) override;

    void OnDestroy() override;

  private:
    engine::net::Client* client_ = nullptr;
    int32_t viewId_ = 0;
    std::vector<engine::net::StreamObserver*> observed_;
    Synchronization synchronization_ = Synchronization::Off;
};
