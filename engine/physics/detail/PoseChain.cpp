/*
 * Compares exactly, field by field, each Transform's current parent and local pose with the
 * recorded ones.
 */
#include "engine/physics/detail/PoseChain.h"

#include "engine/core/Transform.h"

namespace engine::detail {

void PoseChain::Capture(const Transform& from, const Transform* stop) {
    links_.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent()) {
        links_.push_back({t, t->parent(), t->localPosition(), t->localRotation(), t->localScale()});
    }
}

PoseChain::Change PoseChain::Check() const {
    Change change = Change::None;
    // Moved does not end the loop, because a link higher up may still be reparented, and that
    // result outranks it.
    for (const Link& link : links_) {
        if (link.transform->parent() != link.parent) return Change::Reparented;
        if (link.transform->localPosition() != link.position ||
            link.transform->localRotation() != link.rotation ||
            link.transform->localScale() != link.scale) {
            change = Change::Moved;
        }
    }
    return change;
}

}  // namespace engine::detail
