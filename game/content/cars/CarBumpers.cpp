/*
 * Builds a car bumper as one mesh out of simple coloured solids. Build takes a variant number and
 * the size of the car end, and its switch adds boxes, tubes, spikes or wedges sized as shares of
 * that width and height. Parts holds the pieces with their transforms until Finish merges them, so
 * Finish has to come last. Depths along Z are fixed numbers instead of shares, and pieces that
 * must touch rely on those numbers agreeing.
 */
#include "game/content/cars/CarBumpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/MeshBuilders.h"

namespace CarBumpers {

using engine::Color;
using engine::Matrix4;
using engine::Mesh;
using engine::Vector3;
namespace Builders = engine::MeshBuilders;

namespace {

const Color kSteel = Color::FromHex(0x8E959E);
const Color kChrome = Color::FromHex(0xD5DAE0);
const Color kBlack = Color::FromHex(0x1E2024);
const Color kRubber = Color::FromHex(0x1A1A1C);
const Color kRed = Color::FromHex(0xC8302A);
const Color kYellow = Color::FromHex(0xF2C12E);
const Color kOrange = Color::FromHex(0xFF8A00);
const Color kGold = Color::FromHex(0xD4A52A);
const Color kBrightGold = Color::FromHex(0xFFE486);

// In radians, as glm::rotate expects; half of it makes the quarter turns below.
constexpr float kHalfTurn = std::numbers::pi_v<float>;

// A four-sided spike on the XY plane pointing along +Z.
std::shared_ptr<Mesh> Spike(float base, float length) {
    const float h = base * 0.5f;
    const Vector3 corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    const Vector3 tip(0, 0, length);
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    // The centroid of a pyramid lies a quarter of the way from base to tip, so this point is
    // inside the spike and can tell outward from inward.
    const Vector3 centre(0, 0, length * 0.25f);
    auto face = [&](Vector3 a, Vector3 b, Vector3 c) {
        // Swapping two corners reverses the winding when the normal points at the centre. The base
        // triangles need it: their corners run so that the normal is +Z, while the base has to
        // face -Z.
        if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre) < 0.0f) std::swap(b, c);
        // Each face gets its own three vertices, so RecalculateNormals cannot smooth across the
        // edges and the spike stays sharp: 6 triangles, 18 vertices.
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        triangles.insert(triangles.end(), {first, first + 1, first + 2});
    };
    for (int i = 0; i < 4; ++i) face(corners[i], corners[(i + 1) % 4], tip);
    face(corners[0], corners[1], corners[2]);
    face(corners[0], corners[2], corners[3]);
    auto mesh = std::make_shared<Mesh>("Spike");
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Pieces of one bumper, each in one colour.
class Parts {
  public:
    Parts(float width, float low, float high)
        : width(width), low(low), high(high), height(high - low), middle((low + high) * 0.5f) {}

    const float width, low, high, height, middle;

    void Add(std::shared_ptr<Mesh> mesh, Color color, const Vector3& at,
             const Matrix4& turn = Matrix4(1.0f)) {
        // The colour is written into the mesh itself, so each call needs a mesh of its own; one
        // shared between two pieces would take the last colour.
        mesh->SetColors(std::vector<Color>(mesh->vertexCount(), color));
        // The turn applies first, about the piece's own origin, and then the move, so `at` is in
        // bumper space whatever the turn.
        parts_.emplace_back(std::move(mesh), glm::translate(Matrix4(1.0f), at) * turn);
    }
    void Box(const Vector3& size, Color color, const Vector3& at) {
        Add(Builders::Box(size), color, at);
    }
    // A tube across the car.
    void Tube(float radius, float length, Color color, const Vector3& at) {
        Add(Builders::Cylinder(radius, length, 12), color, at,
            glm::rotate(Matrix4(1.0f), kHalfTurn * 0.5f, Vector3(0, 0, 1)));
    }
    // A tube standing up.
    void Post(float radius, float length, Color color, const Vector3& at) {
        Add(Builders::Cylinder(radius, length, 10), color, at);
    }
    // Spreads the spikes evenly from -spread to +spread, with their bases at z. Five with a spread
    // of 0.8 stand at -0.8, -0.4, 0, 0.4 and 0.8; a single one goes to the middle, which also
    // avoids dividing by zero.
    void Spikes(int count, float spread, float y, float z, float size, Color color) {
        for (int i = 0; i < count; ++i) {
            const float x = count == 1 ? 0.0f : -spread + 2.0f * spread * i / (count - 1);
            Add(Spike(size, size * 1.6f), color, {x, y, z});
        }
    }
    // A wedge, tallest at the car, its lower edge reaching forward to the ground.
    void Plow(float depth, Color color) {
        // The edge drops 0.12 below the body's end but stays at least 0.06 above the ground: low =
        // 0.3 gives 0.18, low = 0.1 gives 0.06.
        const float bottom = std::max(0.06f, low - 0.12f);
        const float tall = high + 0.04f - bottom;
        Add(Builders::Ramp({width * 1.04f, tall, depth}), color, {0.0f, bottom, depth * 0.5f},
            glm::rotate(Matrix4(1.0f), kHalfTurn, Vector3(0, 1, 0)));
    }
    void Tyres(Color hub) {
        // The height share keeps a tyre's diameter at 0.96 of the bumper's height; the width share
        // takes over on a tall, narrow end. The centres are 0.3 of the width apart.
        const float radius = std::min(height * 0.48f, width * 0.16f);
        for (float x : {-0.6f, 0.0f, 0.6f}) {
            auto tyre = Builders::Wheel(radius, 0.2f, 14);
            std::vector<Color> colours(tyre->vertexCount(), kRubber);
            // Sub-mesh 1 of the wheel is recoloured by its vertex indices. Two colours on one mesh
            // are why the tyres bypass Add, which would paint everything alike.
            for (uint32_t i : tyre->SubMeshTriangles(1)) colours[i] = hub;
            tyre->SetColors(std::move(colours));
            parts_.emplace_back(std::move(tyre),
                                glm::translate(Matrix4(1.0f), {x * width * 0.5f, middle, 0.12f}) *
                                    glm::rotate(Matrix4(1.0f), kHalfTurn * 0.5f, Vector3(0, 1, 0)));
        }
    }
    // Needs at least two slats, since the spacing divides by slats - 1. Six slats stand 0.18 of
    // the width apart. They run from low to high + 0.1 and so end inside the upper rail.
    void Lattice(Color frame, int slats) {
        Box({width, 0.06f, 0.08f}, frame, {0.0f, low + 0.03f, 0.12f});
        Box({width, 0.06f, 0.08f}, frame, {0.0f, high + 0.08f, 0.12f});
        for (int i = 0; i < slats; ++i) {
            const float x = -width * 0.45f + width * 0.9f * i / (slats - 1);
            Box({0.05f, height + 0.1f, 0.06f}, frame, {x, middle + 0.05f, 0.14f});
        }
    }

    std::shared_ptr<Mesh> Finish(int variant) {
        auto mesh = Builders::Merge(parts_);
        mesh->name = "Bumper" + std::to_string(variant);
        return mesh;
    }

  private:
    std::vector<std::pair<std::shared_ptr<Mesh>, Matrix4>> parts_;
};

}  // namespace

// The height and middle come from Parts, so every variant follows the car end it is given. The
// pieces are added in no required order, as each carries its full placement.
std::shared_ptr<Mesh> Build(int variant, float width, float low, float high) {
    Parts p(width, low, high);
    const float w = width, h = p.height, mid = p.middle;
    // Out-of-range numbers pick the nearest design: 0 builds the steel bar and 25 the last plow.
    // After the clamp only 18 can reach the default branch.
    switch (std::clamp(variant, 1, kVariantCount)) {
        case 1:  // steel bar
            p.Box({w, h * 0.4f, 0.2f}, kSteel, {0, mid, 0.08f});
            p.Box({0.08f, h * 0.5f, 0.22f}, kBlack, {-w * 0.5f, mid, 0.08f});
            p.Box({0.08f, h * 0.5f, 0.22f}, kBlack, {w * 0.5f, mid, 0.08f});
            break;
        case 2:  // rubber block
            p.Add(Builders::RoundedBox({w * 1.02f, h * 0.62f, 0.3f}, 0.08f, 2), kRubber,
                  {0, mid, 0.1f});
            break;
        case 3:  // chrome bull bar
            p.Box({w, h * 0.35f, 0.12f}, kBlack, {0, mid, 0.05f});
            // Posts 1.3 h tall, centred at 0.65 h, start exactly at low and rise above the body's
            // end. With low = 0.3 and h = 0.3 they span 0.3 to 0.69, and the upper tube at 0.675
            // crosses them just under the top.
            for (float x : {-0.45f, 0.45f})
                p.Post(0.045f, h * 1.3f, kChrome, {x * w, low + h * 0.65f, 0.2f});
            p.Tube(0.045f, w * 0.95f, kChrome, {0, low + h * 0.25f, 0.2f});
            p.Tube(0.045f, w * 0.95f, kChrome, {0, low + h * 1.25f, 0.2f});
            break;
        case 4:  // plow
            p.Plow(0.45f, kYellow);
            // The strip reaches high + 0.06 and hides the wedge's upper edge, which is meant to
            // lie at high + 0.04.
            p.Box({w * 1.06f, 0.06f, 0.06f}, kBlack, {0, high + 0.03f, 0.03f});
            break;
        case 5:  // spiked bar
            p.Box({w, h * 0.45f, 0.2f}, kBlack, {0, mid, 0.08f});
            // The bar is 0.2 deep around z = 0.08, so its front is at 0.18, where the spikes
            // start. Moving or thickening the bar means moving this number too.
            p.Spikes(5, w * 0.4f, mid, 0.18f, 0.1f, kChrome);
            break;
        case 6:  // double tube
            p.Tube(0.07f, w, kRed, {0, low + h * 0.3f, 0.12f});
            p.Tube(0.07f, w, kRed, {0, low + h * 0.78f, 0.12f});
            // The braces reach from z = -0.02, inside the body, to 0.12, the centre line of the
            // tubes, and so appear to carry them.
            for (float x : {-0.3f, 0.3f})
                p.Box({0.08f, h * 0.7f, 0.14f}, kBlack, {x * w, mid, 0.05f});
            break;
        case 7:  // tyre bumper
            p.Box({w * 0.9f, h * 0.3f, 0.08f}, kBlack, {0, mid, 0.03f});
            p.Tyres(Color::FromHex(0x6E737A));
            break;
        case 8:  // grille guard
            p.Lattice(kBlack, 6);
            break;
        case 9:  // ram
            p.Box({w * 0.62f, h * 0.8f, 0.36f}, kOrange, {0, mid, 0.16f});
            // The plate's back, 0.37 - 0.03, meets the ram's front at 0.16 + 0.18 = 0.34.
            p.Box({w * 0.78f, h * 0.55f, 0.06f}, kBlack, {0, mid, 0.37f});
            break;
        case 10:  // gold bar with spikes
            p.Box({w, h * 0.42f, 0.2f}, kGold, {0, mid, 0.08f});
            p.Spikes(3, w * 0.3f, mid, 0.18f, 0.12f, kBrightGold);
            break;
        case 11:  // gold bull bar
            p.Box({w, h * 0.35f, 0.12f}, kBlack, {0, mid, 0.05f});
            for (float x : {-0.45f, -0.15f, 0.15f, 0.45f}) {
                p.Post(0.045f, h * 1.3f, kGold, {x * w, low + h * 0.65f, 0.2f});
            }
            p.Tube(0.05f, w * 0.98f, kGold, {0, low + h * 0.25f, 0.2f});
            p.Tube(0.05f, w * 0.98f, kGold, {0, low + h * 1.25f, 0.2f});
            break;
        case 12:  // gold plow
            p.Plow(0.5f, kGold);
            p.Box({w * 1.06f, 0.07f, 0.07f}, kBlack, {0, high + 0.03f, 0.03f});
            break;
        case 13:  // gold double tube with studs
            p.Tube(0.075f, w, kGold, {0, low + h * 0.3f, 0.12f});
            p.Tube(0.075f, w, kGold, {0, low + h * 0.78f, 0.12f});
            for (int i = 0; i < 5; ++i) {
                p.Add(Builders::Sphere(0.06f, 4, 8), kBrightGold,
                      {-w * 0.4f + w * 0.2f * i, mid, 0.2f});
            }
            break;
        case 14:  // gold ram with a crown of spikes
            p.Box({w * 0.62f, h * 0.8f, 0.36f}, kGold, {0, mid, 0.16f});
            p.Box({w * 0.78f, h * 0.55f, 0.06f}, kBlack, {0, mid, 0.37f});
            // The plate ends at z = 0.4, so the spikes grow from its face.
            p.Spikes(4, w * 0.28f, mid, 0.4f, 0.1f, kBrightGold);
            break;
        case 15:  // gold grille guard
            p.Lattice(kGold, 8);
            break;
        case 16:  // gold block with a black stripe
            p.Add(Builders::RoundedBox({w * 1.04f, h * 0.7f, 0.32f}, 0.09f, 2), kGold,
                  {0, mid, 0.11f});
            // The stripe's front is at 0.28 against the block's 0.27, and it is slightly wider, so
            // it shows on the front and sides without two faces sharing a plane and flickering.
            p.Box({w * 1.05f, h * 0.14f, 0.3f}, kBlack, {0, mid, 0.13f});
            break;
        case 17:  // gold triple-tube wing bar
            for (float share : {0.2f, 0.55f, 0.9f}) {
                p.Tube(0.055f, w * 1.14f, kGold, {0, low + h * share, 0.14f});
            }
            // The posts span exactly low to high and tie together the three tubes, which stick out
            // 0.07 of the width past each end.
            for (float x : {-0.5f, 0.0f, 0.5f}) p.Post(0.04f, h, kBrightGold, {x * w, mid, 0.14f});
            break;
        default:  // 18: the gold spiked plow, the top of the range
            p.Plow(0.55f, kGold);
            p.Box({w * 1.06f, 0.07f, 0.07f}, kBlack, {0, high + 0.03f, 0.03f});
            p.Spikes(5, w * 0.42f, mid, 0.3f, 0.12f, kBrightGold);
            break;
    }
    return p.Finish(variant);
}

}  // namespace CarBumpers
