/*
 * Turns a style number, an axle radius and a tyre width into one wheel mesh whose looks live
 * entirely in its vertex colours. Build picks a row of the style table, scales the sizes by it,
 * and gathers a list of coloured parts, each paired with the matrix that places it. At makes those
 * matrices and Coloured paints the simple parts, while the tyre is painted vertex by vertex. The
 * list is merged into a single mesh at the end.
 */
#include "game/content/cars/CarWheels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/MeshBuilders.h"

namespace CarWheels {

using engine::Color;
using engine::Matrix4;
using engine::Mesh;
using engine::Vector3;
namespace Builders = engine::MeshBuilders;

namespace {

struct Style {
    unsigned rim;      // spokes, dish and lip
    unsigned cap;      // the hub cap
    int spokes;        // 0: a closed dish
    float spokeWidth;  // share of the radius
    float size = 1.0f;
    float width = 1.0f;
    bool knobby = false;  // off-road tread blocks
};

// The row's position is the style number, so reordering rows changes existing wheels. With fewer
// rows than kVariantCount the table still compiles, and the rest become closed dishes with zero
// colours.
constexpr Style kStyles[kVariantCount] = {
    {0xB8BEC6, 0x8A9098, 5, 0.16f},                      // 0 stock silver five-spoke
    {0x2A2D33, 0xDDE2E8, 0, 0.0f},                       // 1 black steel dish, chrome cap
    {0xE0BC12, 0x222222, 6, 0.12f},                      // 2 gold six-spoke
    {0xF2F2F2, 0xC8302A, 8, 0.08f},                      // 3 white eight-spoke
    {0xC8302A, 0x1A1A1A, 3, 0.3f},                       // 4 red three-blade
    {0xDDE2E8, 0xDDE2E8, 10, 0.06f, 1.02f},              // 5 chrome ten-spoke
    {0x1F2226, 0xE0BC12, 5, 0.22f, 1.06f, 1.15f, true},  // 6 black off-road
    {0xA8743A, 0x3A2A1A, 12, 0.05f, 1.03f},              // 7 bronze mesh
    {0x2F6FD0, 0xF2F2F2, 4, 0.2f},                       // 8 blue four-spoke
    {0x7CE04A, 0x111111, 6, 0.14f},                      // 9 green six-spoke
    {0x4A4F57, 0xC8302A, 0, 0.0f, 1.02f},                // 10 gunmetal dish, red cap
    {0xE0BC12, 0xE0BC12, 10, 0.07f, 1.05f},              // 11 gold ten-spoke
    {0xF2F2F2, 0x2F6FD0, 0, 0.0f},                       // 12 white dish, blue cap
    {0xFF8A00, 0x111111, 5, 0.2f, 1.08f, 1.2f, true},    // 13 orange off-road
    {0xE8ECF0, 0xE0BC12, 7, 0.1f, 1.1f, 1.1f},           // 14 big chrome seven-spoke
};

const Color kTyre = Color::FromHex(0x1C1C1E);
const Color kTread = Color::FromHex(0x2A2A2C);
const Color kHubShadow = Color::FromHex(0x26282C);

// The matrices apply to a vertex in reverse order: tipped onto X if asked, turned about X, then
// moved. Moving last keeps the turn about the part's own origin.
Matrix4 At(const Vector3& position, float turnAboutX = 0.0f, bool alongX = false) {
    Matrix4 m = glm::translate(Matrix4(1.0f), position);
    m = glm::rotate(m, turnAboutX, Vector3(1, 0, 0));
    if (alongX) m = glm::rotate(m, std::numbers::pi_v<float> * 0.5f, Vector3(0, 0, 1));
    return m;
}

// Paints the mesh it is given and returns the same pointer, so pass one that nothing else uses.
std::shared_ptr<Mesh> Coloured(std::shared_ptr<Mesh> mesh, Color color) {
    mesh->SetColors(std::vector<Color>(mesh->vertexCount(), color));
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> Build(int styleIndex, float radius, float width) {
    // An out-of-range style takes the nearest row: 20 is built as 14.
    const Style& style = kStyles[std::clamp(styleIndex, 0, kVariantCount - 1)];
    const float r = radius * style.size;
    const float w = width * style.width;
    const Color rim = Color::FromHex(style.rim);
    const Color cap = Color::FromHex(style.cap);

    // The tyre and hub: rubber, the rim's lip in the rim colour, and the hub's face in the rim
    // colour for a dish or in shadow behind spokes.
    auto tyre = Builders::Wheel(r, w, 22);
    std::vector<Color> colours(tyre->vertexCount(), kTyre);
    const Color face = style.spokes == 0 ? rim : kHubShadow;
    for (uint32_t index : tyre->SubMeshTriangles(1)) {
        // The axle runs along X, so a normal within about 26 degrees of it, on either side, counts
        // as the face.
        const bool facing = std::abs(tyre->normals()[index].x) > 0.9f;
        colours[index] = facing ? face : rim;
    }
    tyre->SetColors(std::move(colours));

    std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>> parts = {{tyre, Matrix4(1.0f)}};
    const float rimRadius = r * 0.62f;
    const float hubX = w * 0.5f - std::min(w * 0.3f, r * 0.15f);
    const float capRadius = r * 0.16f;
    // Both sides get the same spokes and cap, so one mesh serves the left and right of the car
    // unturned.
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * hubX;
        if (style.spokes > 0) {
            // A spoke runs from 0.096r, under the cap's 0.16r edge, to about 0.60r, just short of
            // rimRadius at 0.62r.
            const float length = rimRadius * 0.97f - capRadius * 0.6f;
            const float middle = capRadius * 0.6f + length * 0.5f;
            for (int k = 0; k < style.spokes; ++k) {
                const float a = 2.0f * std::numbers::pi_v<float> * k / style.spokes;
                // The same angle places and turns the spoke, which keeps its length pointing
                // outwards from the hub.
                parts.emplace_back(
                    Coloured(Builders::Box({0.03f, length, style.spokeWidth * r}), rim),
                    At({x + side * 0.015f, middle * std::cos(a), middle * std::sin(a)}, a));
            }
        }
        parts.emplace_back(Coloured(Builders::Cylinder(capRadius, 0.06f, 12), cap),
                           At({x + side * 0.02f, 0.0f, 0.0f}, 0.0f, true));
    }
    if (style.knobby) {
        constexpr int kBlocks = 18;
        for (int k = 0; k < kBlocks; ++k) {
            const float a = 2.0f * std::numbers::pi_v<float> * k / kBlocks;
            // Blocks sit 20 degrees apart at the scaled radius; only their breadth follows the
            // tyre's width.
            parts.emplace_back(Coloured(Builders::Box({w * 0.86f, 0.05f, 0.1f}), kTread),
                               At({0.0f, r * std::cos(a), r * std::sin(a)}, a));
        }
    }
    auto mesh = Builders::Merge(parts);
    mesh->name = "Wheel" + std::to_string(styleIndex);
    return mesh;
}

}  // namespace CarWheels
