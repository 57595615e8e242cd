#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class GameObject;
class Mesh;
class Transform;
struct Material;
}  // namespace engine

// Scene pieces drawn from meshes: what an editor would place by hand.
namespace Props {

// An object that draws a mesh with one material, at a local position and rotation.
engine::GameObject* Solid(engine::Engine& e, engine::Transform* parent, std::string name,
                          std::shared_ptr<engine::Mesh> mesh,
                          std::shared_ptr<engine::Material> material, engine::Vector3 position,
                          engine::Quaternion rotation = engine::IdentityRotation());

// A material of one colour; glowing ones light themselves.
std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color color,
                                        float glow = 0.0f);

// Rotation about +Y by degrees.
engine::Quaternion Yaw(float degrees);

}  // namespace Props
