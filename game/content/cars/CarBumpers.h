#pragma once

#include <memory>

#include "engine/core/Mesh.h"

// The bumper variants the garage sells: 1..9 ordinary (bars, bull bars, plows, rams) and
// 10..18 premium, in gold. Vertex colours for one shared material per kind.
namespace CarBumpers {

constexpr int kVariantCount = 18;
constexpr int kFirstPremium = 10;

inline bool IsPremium(int variant) {
    return variant >= kFirstPremium;
}

// Variant 1..18 for a car end `width` wide, spanning low..high above the ground. The body's end
// is at z = 0 and the bumper stands out along +Z.
std::shared_ptr<engine::Mesh> Build(int variant, float width, float low, float high);

}  // namespace CarBumpers
