/*
 * Makes fixed scene objects from a mesh, a material and a pose, with helpers for the material and
 * the heading. The mesh and material are shared pointers, so objects given the same ones share
 * them.
 */
#include "game/content/Props.h"

#include "engine/core/Engine.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"

namespace Props {

engine::GameObject* Solid(engine::Engine& e, engine::Transform* parent, std::string name,
                          std::shared_ptr<engine::Mesh> mesh,
                          std::shared_ptr<engine::Material> material, engine::Vector3 position,
                          engine::Quaternion rotation) {
    engine::GameObject* object = e.CreateObject(std::move(name), parent);
    object->transform().SetLocalPosition(position);
    object->transform().SetLocalRotation(rotation);
    object->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
    object->AddComponent<engine::MeshRenderer>()->sharedMaterials = {std::move(material)};
    return object;
}

std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color color, float glow) {
    auto material = engine::MakeMaterial(name, color);
    // Emission is the paint colour scaled by glow with alpha held at 1: red 0.5 at glow 2 emits
    // 1.0. Zero or negative glow leaves emission as MakeMaterial set it.
    if (glow > 0.0f) material->emission = {color.r * glow, color.g * glow, color.b * glow, 1.0f};
    return material;
}

engine::Quaternion Yaw(float degrees) {
    // glm wants radians and a unit axis. Positive degrees turn +Z towards +X, so Yaw(90) points
    // north to east.
    return glm::angleAxis(glm::radians(degrees), engine::Vector3(0.0f, 1.0f, 0.0f));
}

}  // namespace Props
