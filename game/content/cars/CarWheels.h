#pragma once

#include <memory>

#include "engine/core/Mesh.h"

// The wheel variants the garage offers: fifteen styles of rim (spokes, dishes, colours) on
// tyres of a few sizes, in vertex colours for one shared material. Axis along X.
namespace CarWheels {

constexpr int kVariantCount = 15;

// The wheel of style 0..14 on an axle of that radius and tyre width (some styles run a
// little larger or wider).
std::shared_ptr<engine::Mesh> Build(int style, float radius, float width);

}  // namespace CarWheels
