#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

// A list of actions run when a UI element fires. Invoke runs a copy of the list, so an action
// may remove or add actions (rebind the element) while it runs: the change counts from the next
// Invoke.
template <class... Args>
class UiEvent {
  public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) {
        if (listener) listeners_.push_back(std::move(listener));
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        const std::vector<Listener> snapshot = listeners_;
        for (const Listener& listener : snapshot) listener(args...);
    }

  private:
    std::vector<Listener> listeners_;
};

class Button : public Selectable {
  public:
    UiEvent<> onClick;

    // Clicks the button: runs onClick when it is interactable now.
    void Press();
};

}  // namespace engine
