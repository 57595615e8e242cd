/*
 * Prepares what each car model is drawn with and keeps it in function-local statics until the
 * program ends. Of builds a model's body, panels, bumpers and paint together on the first request
 * for its number, while wheels and skin pictures wait until they are needed. The paint refers to
 * skins by name, so ProvideSkins has to put the pictures into a library before that library can
 * resolve them.
 */
#include "game/content/cars/CarAssets.h"

#include <map>

#include "engine/graphics/Bitmap.h"
#include "game/content/cars/CarBumpers.h"
#include "game/content/cars/CarShapes.h"
#include "game/content/cars/CarSkins.h"
#include "game/content/cars/CarWheels.h"

namespace CarAssets {

using engine::Color;
using engine::Material;
using engine::Vector3;

namespace {

// Moves a mesh's vertices so that its bounds' centre is its origin.
Placed Centred(std::shared_ptr<engine::Mesh> mesh) {
    // The centre is copied before any vertex moves and returned as the mesh's place: vertices from
    // z 1 to 2 become -0.5 to 0.5, placed at 1.5. The mesh is changed in place, so every other
    // holder of the pointer sees the moved vertices.
    const Vector3 centre = mesh->bounds().center;
    for (Vector3& v : mesh->MutableVertices()) v -= centre;
    mesh->RecalculateBounds();
    return {std::move(mesh), centre};
}

// The bumpers of one end: its width, and from just above the underside to below the shoulder.
std::vector<Placed> Bumpers(const CarShapes::CarShape& shape, float z) {
    const CarShapes::Section section = CarShapes::SectionAt(shape, z);
    // Point 3 of the left half is the deck edge, where x is negative; doubling and negating it
    // gives the full width, plus 2% so the bumper reaches past the body. An x of -0.8 gives 1.632.
    const float width = -2.0f * section.left[3].x * 1.02f;
    const float low = shape.clearance + 0.05f;
    // Keeps the height between 0.28 and 0.45. With low at 0.25, a deck edge at 0.9 gives a top of
    // 0.7, while one at 0.5 would give 0.4 and is raised to 0.53.
    const float high = std::max(low + 0.28f, std::min(section.left[3].y - 0.1f, low + 0.45f));
    std::vector<Placed> bumpers;
    for (int variant = 1; variant <= CarBumpers::kVariantCount; ++variant) {
        bumpers.push_back(Centred(CarBumpers::Build(variant, width, low, high)));
    }
    return bumpers;
}

std::unique_ptr<ModelAssets> Build(int carNumber, const CarShapes::CarShape& shape) {
    auto assets = std::make_unique<ModelAssets>();
    assets->body = CarBody::Build(shape);
    // Centring works on the body's own panel meshes, so after these four calls body.hood and the
    // others are no longer in car space and need the offset in their Placed.
    assets->hood = Centred(assets->body.hood);
    assets->trunk = Centred(assets->body.trunk);
    assets->leftDoor = Centred(assets->body.leftDoor);
    assets->rightDoor = Centred(assets->body.rightDoor);
    assets->frontWheelRadius = shape.frontWheelRadius;
    assets->rearWheelRadius = shape.rearWheelRadius;
    assets->tyreWidth = shape.tyreWidth;
    assets->frontBumpers = Bumpers(shape, shape.front());
    assets->rearBumpers = Bumpers(shape, shape.rear());
    // The skins are painted when first shown, maybe after the library this shape came from
    // is gone (the assets outlive every game of the run): they paint from their own copy.
    const auto kept = std::make_shared<const CarShapes::CarShape>(shape);
    // Names are numbered from 0 in the order of kSchemes, and both lists grow together, which lets
    // ProvideSkins pair them by index.
    int index = 0;
    for (CarSkins::Scheme scheme : CarSkins::kSchemes) {
        assets->skins.push_back(CarSkins::Name(carNumber, index++));
        assets->pictures.push_back(std::make_shared<const engine::Picture>(
            [kept, scheme] { return CarSkins::Draw(*kept, scheme); }));
    }
    // Paint takes the skin's colours as they are: the material is white.
    assets->skin = engine::MakeMaterial("skin", Color{});
    assets->skin->mainTexture = assets->skins.front();
    assets->skin->smoothness = 0.6f;
    // Copied after texture and smoothness are set, so both paints start alike. From here they are
    // separate: a later change of skin must be made on each.
    assets->panelSkin = std::make_shared<Material>(*assets->skin);
    assets->panelSkin->name = "skinPanels";
    assets->panelSkin->doubleSided = true;
    return assets;
}

}  // namespace

std::shared_ptr<engine::Mesh> ModelAssets::Wheel(int style, bool front) const {
    // An unknown style yields null, which callers must expect. The check also guards the array
    // index below.
    if (style < 0 || style >= CarWheels::kVariantCount) return nullptr;
    std::shared_ptr<engine::Mesh>& slot =
        (front ? frontWheels : rearWheels)[static_cast<size_t>(style)];
    if (!slot)
        slot = CarWheels::Build(style, front ? frontWheelRadius : rearWheelRadius, tyreWidth);
    return slot;
}

const ModelAssets& Of(int carNumber, const CarShapes::CarShape& shape) {
    static std::map<int, std::unique_ptr<ModelAssets>> built;
    std::unique_ptr<ModelAssets>& slot = built[carNumber];
    // The number alone is the key: a different shape passed later for the same number is ignored.
    // Entries are never removed, so the returned reference stays valid for the rest of the run.
    if (!slot) slot = Build(carNumber, shape);
    return *slot;
}

const SharedMaterials& Materials() {
    // Runs once, on the first call. The struct is const but the materials it points to are not, so
    // changing one changes it on every car that uses it.
    static const SharedMaterials materials = [] {
        SharedMaterials m;
        m.cavity = engine::MakeMaterial("carCavity", Color::FromHex(0x16181B));
        m.cavity->smoothness = 0.1f;
        m.trim = engine::MakeMaterial("carTrim", Color{});
        m.trim->smoothness = 0.35f;
        m.headLight = engine::MakeMaterial("carHeadLight", Color{});
        m.headLight->emission = {0.9f, 0.85f, 0.7f, 1.0f};
        m.tailLight = engine::MakeMaterial("carTailLight", Color{});
        m.tailLight->emission = {0.6f, 0.05f, 0.05f, 1.0f};
        m.glass = engine::MakeMaterial("carGlass", Color{0.35f, 0.5f, 0.62f, 0.55f});
        m.glass->transparent = true;
        m.glass->smoothness = 0.95f;
        m.wheel = engine::MakeMaterial("carWheel", Color{});
        m.wheel->smoothness = 0.45f;
        m.bumper = engine::MakeMaterial("carBumper", Color{});
        m.bumper->smoothness = 0.4f;
        m.goldBumper = engine::MakeMaterial("carGoldBumper", Color{});
        m.goldBumper->smoothness = 0.95f;
        m.goldBumper->emission = {0.12f, 0.09f, 0.0f, 1.0f};
        return m;
    }();
    return materials;
}

void ProvideSkins(engine::SpriteLibrary& library, const ModelAssets& assets) {
    for (size_t i = 0; i < assets.skins.size(); ++i) {
        // Names already present are skipped, so repeated calls for a model add nothing.
        if (!library.Has(assets.skins[i])) library.Add(assets.skins[i], assets.pictures[i]);
    }
}

}  // namespace CarAssets
