#pragma once

#include <memory>

#include "engine/core/Mesh.h"

namespace CarShapes {
struct CarShape;
}

// The meshes of one car model's body, in car space, built from its shape.
namespace CarBody {

// Sub-meshes of the body: the paint, and the dark inside seen where panels and glass are gone.
constexpr int kPaint = 0;
constexpr int kCavity = 1;
// Sub-meshes of the details.
constexpr int kTrim = 0;
constexpr int kHeadLights = 1;
constexpr int kTailLights = 2;

struct BodyMeshes {
    // A lofted shell of a few thousand vertices (so dents look right), painted and mapped into
    // the skin picture, with the openings under the panels and glass in the cavity sub-mesh.
    std::shared_ptr<engine::Mesh> body;
    // A coarse shell for the convex collision hull, one vertex per place and no normals.
    std::shared_ptr<engine::Mesh> hull;
    // The four detachable panels, lying just over the body, mapped like it; add-ons (a hood
    // scoop, a spoiler lip, a spare wheel) carry vertex colours.
    std::shared_ptr<engine::Mesh> hood, trunk, leftDoor, rightDoor;
    // The glass: windshield, rear window and the two side windows.
    std::shared_ptr<engine::Mesh> windshield, rearWindow, leftWindow, rightWindow;
    // Grille, lights, mirrors, exhausts and the model's own add-ons, in vertex colours.
    std::shared_ptr<engine::Mesh> details;
};

BodyMeshes Build(const CarShapes::CarShape& shape);

}  // namespace CarBody
