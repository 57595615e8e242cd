#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace engine::detail {

// Remembers the local pose of every Transform from one object up to (not including) another,
// so that a cheap comparison each step tells whether game code moved or reparented anything in
// between (a collider's place on its body, a static collider's place in the world).
class PoseChain {
  public:
    enum class Change { None, Moved, Reparented };

    // From `from` up to `stop` (exclusive); a null stop records up to the root.
    void Capture(const Transform& from, const Transform* stop);
    // Checked from the bottom up, stopping at the first reparented link: any link above it may
    // belong to an object that is gone.
    Change Check() const;
    void Clear() { links_.clear(); }

  private:
    struct Link {
        const Transform* transform;
        const Transform* parent;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    std::vector<Link> links_;
};

}  // namespace engine::detail
