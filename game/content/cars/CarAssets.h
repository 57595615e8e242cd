#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Material.h"
#include "game/content/cars/CarBody.h"
#include "game/content/cars/CarWheels.h"

// What the car templates draw with, built once per run on the first car of each model and
// shared by every car made after: spawning a car draws no picture, and copies only the meshes
// it dents (each car dents its own body). Wheels are built per style on first use: a car shows
// one of fifteen, and most styles are never shown in a run.
namespace CarAssets {

// A mesh centred on its own middle, and where that middle sits in its parent.
struct Placed {
    std::shared_ptr<engine::Mesh> mesh;
    engine::Vector3 at{0.0f};
};

struct ModelAssets {
    CarBody::BodyMeshes body;  // body, hull, glass and details in car space
    Placed hood, trunk, leftDoor, rightDoor;
    // The wheel of style 0..14 on the front or rear axle: built for the first car that shows
    // it, shared by every car after.
    std::shared_ptr<engine::Mesh> Wheel(int style, bool front) const;
    // Bumper variants 1..18 at [variant - 1], in their holder's frame at each end.
    std::vector<Placed> frontBumpers, rearBumpers;
    // The skins' names in the SpriteLibrary, and the pictures, in the same order (shared with
    // every library that shows them).
    std::vector<std::string> skins;
    std::vector<std::shared_ptr<const engine::Picture>> pictures;  // painted when first shown
    // The paint of this model: the body's and the panels' (seen from both sides when loose).
    std::shared_ptr<engine::Material> skin, panelSkin;

    float frontWheelRadius = 0.0f, rearWheelRadius = 0.0f, tyreWidth = 0.0f;
    mutable std::array<std::shared_ptr<engine::Mesh>, CarWheels::kVariantCount> frontWheels,
        rearWheels;  // filled by Wheel
};

struct SharedMaterials {
    std::shared_ptr<engine::Material> cavity, trim, headLight, tailLight, glass, wheel, bumper,
        goldBumper;
};

// Car model N, built from its shape on the first call for N.
const ModelAssets& Of(int carNumber, const CarShapes::CarShape& shape);
const SharedMaterials& Materials();
// Puts the model's skins into the library unless they are there already.
void ProvideSkins(engine::SpriteLibrary& library, const ModelAssets& assets);

}  // namespace CarAssets
