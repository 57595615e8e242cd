#pragma once

// The coloured pieces the car body is trimmed with (grille, lamps, mirrors, add-ons): placing
// them, their colours and the ends of the body they sit on. Shared by the body's builders.
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/MeshBuilders.h"
#include "game/content/cars/CarShapes.h"

namespace CarBody {

using CarShapes::CarShape;
using CarShapes::Section;
using engine::Color;
using engine::Matrix4;
using engine::Mesh;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Builders = engine::MeshBuilders;

inline Matrix4 At(const Vector3& position, const Quaternion& rotation = engine::IdentityRotation(),
                  const Vector3& scale = Vector3(1.0f)) {
    return glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(Matrix4(1.0f), scale);
}

inline Quaternion Turn(float degrees, const Vector3& axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
}
inline const Quaternion kAlongZ = Turn(90.0f, {1, 0, 0});  // a cylinder's axis turned onto Z
inline const Quaternion kAlongX = Turn(90.0f, {0, 0, 1});  // and onto X

// Meshes placed in one frame, each in one colour and one sub-mesh, merged at the end.
struct Pieces {
    std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>> parts;
    std::vector<int> subMeshes;

    void Add(std::shared_ptr<Mesh> mesh, Color color, const Matrix4& where, int subMesh = 0) {
        mesh->SetColors(std::vector<Color>(mesh->vertexCount(), color));
        parts.emplace_back(std::move(mesh), where);
        subMeshes.push_back(subMesh);
    }
    void AddUncoloured(std::shared_ptr<Mesh> mesh) {
        parts.emplace_back(std::move(mesh), Matrix4(1.0f));
        subMeshes.push_back(0);
    }
    std::shared_ptr<Mesh> Merge(const char* name) {
        auto mesh = Builders::Merge(parts, subMeshes);
        mesh->name = name;
        return mesh;
    }
};

inline const Color kDark = Color::FromHex(0x15171A);
inline const Color kChrome = Color::FromHex(0xC9CDD2);
inline const Color kRubber = Color::FromHex(0x1C1C1E);
inline const Color kHeadLamp = Color::FromHex(0xFFF6DE);
inline const Color kTailLamp = Color::FromHex(0xD81E1E);

// The height of the end faces: from their lowest point up to the deck edge.
struct EndFace {
    float z, half, bottom, top;
};
inline EndFace FaceAt(const CarShape& shape, float z) {
    const Section section = CarShapes::SectionAt(shape, z);
    return {z, -section.left[3].x, section.left[0].y, section.left[3].y};
}

// Grille, lights, mirrors, exhausts and the model's own add-ons, in vertex colours.
std::shared_ptr<Mesh> BuildDetails(const CarShape& s);

}  // namespace CarBody
