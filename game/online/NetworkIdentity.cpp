/*
 * Links a networked object to the room: state passes between the client and the observed
 * components, and ownership is read from the client. Bind supplies the client and number that the
 * rest relies on, and OnDestroy lets go of them.
 */
#include "game/online/NetworkIdentity.h"

#include <algorithm>

void NetworkIdentity::Bind(engine::net::Client& client, int32_t viewId) {
    client_ = &client;
    viewId_ = viewId;
    // A mode chosen before Bind takes effect here; one chosen afterwards registers in
    // SetSynchronization.
    if (synchronization_ == Synchronization::Unreliable) client_->Observe(viewId_, this);
}

bool NetworkIdentity::IsMine() const {
    // Looked up on each call instead of stored, so the answer follows the client's present record.
    const engine::net::NetworkObject* object = client_ ? client_->Object(viewId_) : nullptr;
    return object && object->isMine;
}

bool NetworkIdentity::Observes(const engine::net::StreamObserver& observed) const {
    return std::find(observed_.begin(), observed_.end(), &observed) != observed_.end();
}

void NetworkIdentity::AddObserved(engine::net::StreamObserver& observed) {
    // A second entry for one component would make it write its values twice.
    if (!Observes(observed)) observed_.push_back(&observed);
}

void NetworkIdentity::SetSynchronization(Synchronization synchronization) {
    synchronization_ = synchronization;
    if (!client_) return;
    if (synchronization_ == Synchronization::Unreliable) {
        client_->Observe(viewId_, this);
    } else {
        client_->StopObserving(viewId_);
    }
}

void NetworkIdentity::WriteState(engine::net::List& values) {
    // Values follow the order in which the components were added.
    for (engine::net::StreamObserver* observed : observed_) observed->WriteState(values);
}

void NetworkIdentity::ReadState(const engine::net::List& values) {
    for (engine::net::StreamObserver* observed : observed_) observed->ReadState(values);
}

void NetworkIdentity::OnDestroy() {
    if (!client_) return;
    client_->StopObserving(viewId_);
    // Gone here means gone for everyone: nobody else can remove what this device owns.
    if (IsMine()) client_->NetworkedDestroy(viewId_);
    // From here on IsMine is false and SetSynchronization no longer reaches the client.
    client_ = nullptr;
}
