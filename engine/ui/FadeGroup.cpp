/*
 * Combines the fade groups on an object and its ancestors into one opacity and two yes-or-no
 * answers. All three queries share one upward walk, each folding the groups into a local result.
 */
#include "engine/ui/FadeGroup.h"

#include "engine/core/GameObject.h"

namespace engine {

namespace {

// Calls visit for every enabled group on the object and its ancestors until it returns false.
template <class Visit>
void ForEachGroup(const GameObject& object, Visit visit) {
    for (const GameObject* o = &object; o; o = o->parentObject()) {
        for (const FadeGroup* group : o->GetComponents<FadeGroup>()) {
            if (group->enabled() && !visit(*group)) return;
        }
    }
}

}  // namespace

float EffectiveAlpha(const GameObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const FadeGroup& group) {
        // Multiplied over the whole chain: 0.5 inside 0.5 gives 0.25.
        alpha *= group.alpha;
        return true;
    });
    return alpha;
}

bool GroupsAllowInteraction(const GameObject& object) {
    bool allowed = true;
    // The assigned value is also the visitor's result, so the first refusing group ends the walk.
    ForEachGroup(object, [&](const FadeGroup& group) { return allowed = group.interactable; });
    return allowed;
}

bool GroupsBlockRaycasts(const GameObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const FadeGroup& group) { return blocks = group.blocksRaycasts; });
    return blocks;
}

}  // namespace engine
