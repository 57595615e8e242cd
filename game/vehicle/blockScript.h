#pragma once

#include "engine/core/Component.h"

// A breakable block of a track's structures, on its own rigid body. In its first two contacts
// it joins itself to the movable bodies it touches, one fixed joint per contact point; after
// that it makes no joints. A car hitting the structure harder than the joints hold tears them
// and scatters the blocks.
class blockScript : public engine::Component {
  public:
    float breakForce = 200.0f;  // of each joint the block makes
    float breakTorque = 200.0f;
    bool isReady = false;  // the block has stopped making joints
    int iterator = 0;      // contacts handled so far

    void OnCollisionEnter(const engine::Collision& collision) override;
};
