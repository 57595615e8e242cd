/*
 * Builds ready-made props out of boxes, frustums, quads and triangles in world space. Each prop
 * asks the kit for a batch at its foot, so the whole prop goes to that one cell, or to the
 * backdrop while the kit paints there. Only drawn batches are filled, so a caller that wants cars
 * to hit a prop must add collision itself. Variation comes from Hash01() and the caller's seed,
 * which makes a prop look the same on every build.
 */
#include "game/content/tracks/TrackProps.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/content/tracks/TrackKit.h"

using engine::Color;
using engine::Matrix4;
using engine::Vector3;

namespace TrackProps {
namespace {

// Yaw in degrees, zero along +Z and 90 along +X, matching the local z axis of the placed shapes.
Vector3 Heading(float yaw) {
    return {std::sin(glm::radians(yaw)), 0.0f, std::cos(glm::radians(yaw))};
}

// Factors above 1 brighten and are not clamped; alpha is kept.
Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

// Repeatable noise from 0 up to but not including 1. The casts to unsigned make negative inputs
// and overflow wrap in a defined way. Keeping 24 bits matters: a float holds them exactly, so the
// largest result cannot round up to 1, which callers rely on when they truncate it to a count.
float Hash01(int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

void LampPost(TrackKit& kit, Vector3 foot, Vector3 towards) {
    // Only the horizontal direction counts, and it must not be zero, or the normalise below fails.
    towards.y = 0.0f;
    towards = glm::normalize(towards);
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    const Color pole = Color::FromHex(0x3B4048);
    solid.Frustum(PlaceAt(foot), 0.2f, 0.12f, 8.0f, 4, pole);
    const Vector3 armEnd = foot + kUp * 7.9f + towards * 2.2f;
    // The box is centred halfway along the arm and is 2.3 long for a reach of 2.2, so its ends
    // sink slightly into the pole and the lamp head.
    solid.Box(PlaceFacing((foot + kUp * 7.9f + armEnd) * 0.5f, towards), {0.16f, 0.16f, 2.3f},
              pole);
    kit.Paint(Finish::Glow, foot)
        .Box(PlaceFacing(armEnd - kUp * 0.12f, towards), {0.5f, 0.18f, 0.8f},
             Color::FromHex(0xFFE7A8));
}

void PalmTree(TrackKit& kit, Vector3 foot, float height, int seed) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    // Between -6 and 6 degrees.
    const float lean = (Hash01(seed, 1) - 0.5f) * 12.0f;
    Matrix4 trunk = PlaceAt(foot, Hash01(seed, 2) * 360.0f);
    trunk = glm::rotate(trunk, glm::radians(lean), Vector3(1, 0, 0));
    solid.Frustum(trunk, 0.35f, 0.22f, height, 5, Color::FromHex(0x8A6A44));
    // Taken through the trunk's matrix so that the crown follows the lean.
    const Vector3 top = Vector3(trunk * glm::vec4(0, height, 0, 1));
    for (int i = 0; i < 6; ++i) {
        Matrix4 leaf = PlaceAt(top, 60.0f * static_cast<float>(i) + Hash01(seed, i) * 20.0f);
        // The order matters: turn, tilt, then slide along the tilted axis. The slide of 1.7 is
        // half the leaf's length, so its inner end stays at the crown while the outer end droops.
        leaf = glm::rotate(leaf, glm::radians(20.0f), Vector3(1, 0, 0));
        leaf = glm::translate(leaf, Vector3(0, 0, 1.7f));
        const Color green = i % 2 ? Color::FromHex(0x2E9E48) : Color::FromHex(0x3DB856);
        solid.Box(leaf, {1.1f, 0.12f, 3.4f}, green);
    }
}

void Rock(TrackKit& kit, Vector3 foot, float size, Color color, int seed) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    const float yaw = Hash01(seed, 3) * 360.0f;
    // Five or six sides, as the hash stays below 1.
    const int sides = 5 + static_cast<int>(Hash01(seed, 4) * 2.0f);
    // Sunk by 0.2 so that no gap shows on slightly uneven land.
    solid.Frustum(PlaceAt(foot - kUp * 0.2f, yaw), size * 0.55f, size * 0.3f, size * 0.7f, sides,
                  color);
    // The cap starts inside the lower part. For size 20 the lower part ends 13.8 above the foot,
    // while the cap runs from 9 to 18.
    const Vector3 cap = foot + kUp * (size * 0.45f) + Heading(yaw) * (size * 0.1f);
    solid.Frustum(PlaceAt(cap, yaw + 30.0f), size * 0.35f, size * 0.12f, size * 0.45f, sides,
                  Shade(color, 1.12f));
}

void Butte(TrackKit& kit, Vector3 foot, float radius, float height, int seed) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    const float yaw = Hash01(seed, 7) * 360.0f;
    const int sides = 7;
    // Banded rock: a wide skirt, the cliff, a cap.
    solid.Frustum(PlaceAt(foot, yaw), radius, radius * 0.82f, height * 0.25f, sides,
                  Color::FromHex(0xB5532E));
    // The bands take a quarter, a half and a quarter of the height, so each must start where the
    // last ends: for height 40, at 0, 10 and 30. Each is turned 8 degrees further so that the
    // edges do not line up.
    solid.Frustum(PlaceAt(foot + kUp * (height * 0.25f), yaw + 8.0f), radius * 0.8f, radius * 0.72f,
                  height * 0.5f, sides, Color::FromHex(0xC8683A));
    solid.Frustum(PlaceAt(foot + kUp * (height * 0.75f), yaw + 16.0f), radius * 0.72f,
                  radius * 0.62f, height * 0.25f, sides, Color::FromHex(0xA4452A));
}

void Container(TrackKit& kit, Vector3 foot, float yaw, Color color) {
    GeometryBatch& shiny = kit.Paint(Finish::Shiny, foot);
    shiny.Block(foot, {2.5f, 2.6f, 6.1f}, yaw, color);
    // The doors at one end, a shade darker.
    shiny.Box(PlaceAt(foot + kUp * 1.3f + Heading(yaw) * 3.06f, yaw), {2.3f, 2.4f, 0.05f},
              Shade(color, 0.7f));
}

void Warehouse(TrackKit& kit, Vector3 foot, Vector3 size, float yaw, Color walls, Color roof) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    solid.Block(foot, size, yaw, walls);
    // A pitched roof along the length (local z).
    const Matrix4 m = PlaceAt(foot + kUp * size.y, yaw);
    // Turns a point in the building's own axes into world space. The difference of two such points
    // drops the position and leaves a pure direction, which is how the normals below are made.
    auto p = [&](float x, float y, float z) { return Vector3(m * glm::vec4(x, y, z, 1.0f)); };
    // The roof overhangs the walls, whose half sizes are 0.5 of each dimension. A 20 by 30
    // building has walls at 10 and 15, eaves at 11 and 15.6, and a ridge 5 high.
    const float hx = size.x * 0.55f, hz = size.z * 0.52f, ridge = size.x * 0.25f;
    solid.Quad(p(-hx, 0, -hz), p(-hx, 0, hz), p(0, ridge, hz), p(0, ridge, -hz), roof,
               p(-1, 1, 0) - p(0, 0, 0));
    solid.Quad(p(hx, 0, -hz), p(hx, 0, hz), p(0, ridge, hz), p(0, ridge, -hz), Shade(roof, 0.85f),
               p(1, 1, 0) - p(0, 0, 0));
    // The factors undo the overhang: 0.55 * 0.91 and 0.52 * 0.96 are both about 0.5, so the gable
    // stands in line with the end wall.
    solid.Triangle(p(-hx * 0.91f, 0, hz * 0.96f), p(hx * 0.91f, 0, hz * 0.96f),
                   p(0, ridge, hz * 0.96f), walls, p(0, 0, 1) - p(0, 0, 0));
    solid.Triangle(p(-hx * 0.91f, 0, -hz * 0.96f), p(hx * 0.91f, 0, -hz * 0.96f),
                   p(0, ridge, -hz * 0.96f), walls, p(0, 0, -1) - p(0, 0, 0));
    // Two roller doors on the long side facing -X.
    for (const float z : {-size.z * 0.25f, size.z * 0.25f}) {
        // The door's centre is 0.03 outside the wall, half its thickness, so its back touches the
        // wall. Centred at 0.3 of the height and 0.6 tall, it starts at the ground.
        solid.Box(PlaceAt(Vector3(PlaceAt(foot, yaw) *
                                  glm::vec4(-size.x * 0.5f - 0.03f, size.y * 0.3f, z, 1.0f)),
                          yaw),
                  {0.06f, size.y * 0.6f, size.z * 0.2f}, Color::FromHex(0x4A4E57));
    }
}

void GantryCrane(TrackKit& kit, Vector3 foot, float yaw, Color color) {
    GeometryBatch& shiny = kit.Paint(Finish::Shiny, foot);
    const Matrix4 m = PlaceAt(foot, yaw);
    auto p = [&](float x, float y, float z) { return Vector3(m * glm::vec4(x, y, z, 1.0f)); };
    for (const float x : {-7.0f, 7.0f}) {
        for (const float z : {-5.0f, 5.0f}) {
            // Boxes are placed by their centre, so 14 with a height of 28 stands the leg on the
            // ground.
            shiny.Box(PlaceAt(p(x, 14.0f, z), yaw), {0.9f, 28.0f, 0.9f}, color);
        }
        shiny.Box(PlaceAt(p(x, 27.5f, 0.0f), yaw), {1.0f, 1.2f, 11.0f}, color);
    }
    for (const float z : {-5.0f, 5.0f}) {
        shiny.Box(PlaceAt(p(0.0f, 27.5f, z), yaw), {15.0f, 1.2f, 1.0f}, color);
    }
    // The boom, out over the water, and its cabin and cable.
    shiny.Box(PlaceAt(p(0.0f, 30.0f, 14.0f), yaw), {2.0f, 1.6f, 46.0f}, color);
    shiny.Box(PlaceAt(p(0.0f, 28.2f, 9.0f), yaw), {2.4f, 2.0f, 2.6f}, Color::FromHex(0xEDEDED));
    // The cable runs from 18.5 to 29.5, so its ends are buried in the yellow piece below and in
    // the boom, whose underside is at 29.2.
    shiny.Box(PlaceAt(p(0.0f, 24.0f, 24.0f), yaw), {0.12f, 11.0f, 0.12f}, Color::FromHex(0x222222));
    shiny.Box(PlaceAt(p(0.0f, 18.3f, 24.0f), yaw), {2.0f, 0.6f, 6.2f}, Color::FromHex(0xF2C418));
}

void Boat(TrackKit& kit, Vector3 at, float yaw, float length, Color hull) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, at);
    const Matrix4 m = PlaceAt(at, yaw);
    auto p = [&](float x, float y, float z) { return Vector3(m * glm::vec4(x, y, z, 1.0f)); };
    const float w = length * 0.18f, h = length * 0.12f, l = length * 0.5f;
    // The hull box ends at 0.7 of the half length, exactly where the bow wedge begins; move one
    // and the other must follow. For length 10 it runs from -5 to 3.5, and the tip is at 5.
    solid.Box(PlaceAt(p(0, h * 0.5f, -l * 0.15f), yaw), {2 * w, h, l * 1.7f}, hull);
    // The bow: a wedge closing to a point ahead.
    const Vector3 tip = p(0, h, l), tipLow = p(0, 0, l * 0.9f);
    const Vector3 l0 = p(-w, 0, l * 0.7f), r0 = p(w, 0, l * 0.7f);
    const Vector3 l1 = p(-w, h, l * 0.7f), r1 = p(w, h, l * 0.7f);
    solid.Quad(l0, tipLow, tip, l1, hull, p(-1, 0, 1) - p(0, 0, 0));
    solid.Quad(r0, tipLow, tip, r1, hull, p(1, 0, 1) - p(0, 0, 0));
    solid.Triangle(l1, r1, tip, Color::FromHex(0xD9D2C3), kUp);
    solid.Box(PlaceAt(p(0, h + 0.06f, -l * 0.15f), yaw), {2 * w - 0.1f, 0.12f, l * 1.7f},
              Color::FromHex(0xD9D2C3));
    solid.Block(p(0, h, -l * 0.35f), {w * 1.3f, h * 1.4f, l * 0.6f}, yaw, Color::FromHex(0xF4F4F4));
}

void Building(TrackKit& kit, Vector3 foot, Vector3 size, float yaw, Color color) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    solid.Block(foot, size, yaw, color);
    solid.Block(foot + kUp * size.y, {size.x * 0.9f, 0.6f, size.z * 0.9f}, yaw, Shade(color, 0.7f));
    // One lit band per 9 of height, and at least one, which also keeps the division below from
    // hitting zero. Height 27 gives three, at 8.1, 13.5 and 18.9.
    const int bands = std::max(1, static_cast<int>(size.y / 9.0f));
    for (int i = 0; i < bands; ++i) {
        const float y = size.y * (0.3f + 0.6f * static_cast<float>(i) / static_cast<float>(bands));
        // The extra 0.1 makes the band stand 0.05 proud of each face; flush with the wall it would
        // flicker.
        kit.Paint(Finish::Glow, foot)
            .Block(foot + kUp * y, {size.x + 0.1f, 0.8f, size.z + 0.1f}, yaw,
                   Color::FromHex(0xF7D68B));
    }
}

void Floodlight(TrackKit& kit, Vector3 foot, float height, Vector3 towards) {
    // Callers may pass a direction that slopes, such as one to the arena's centre; the lamp is
    // kept upright. Straight up or down is not allowed, as nothing would be left to normalise.
    towards.y = 0.0f;
    towards = glm::normalize(towards);
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    solid.Frustum(PlaceAt(foot), 0.6f, 0.3f, height, 4, Color::FromHex(0x4A4F58));
    const Vector3 top = foot + kUp * height;
    solid.Box(PlaceFacing(top, towards), {5.0f, 2.4f, 0.5f}, Color::FromHex(0x2B2F36));
    // The glowing panel's back meets the housing's front, 0.25 ahead of the mast.
    kit.Paint(Finish::Glow, foot)
        .Box(PlaceFacing(top + towards * 0.3f, towards), {4.4f, 1.9f, 0.1f},
             Color::FromHex(0xFFF4D6));
}

// The foot is the middle of the front row, and the rows climb along local +Z, so the yaw must
// point away from what the crowd watches.
void Grandstand(TrackKit& kit, Vector3 foot, float length, float yaw, Color seats) {
    GeometryBatch& solid = kit.Paint(Finish::Solid, foot);
    const Matrix4 m = PlaceAt(foot, yaw);
    auto p = [&](float x, float y, float z) { return Vector3(m * glm::vec4(x, y, z, 1.0f)); };
    for (int row = 0; row < 6; ++row) {
        const float z = static_cast<float>(row) * 1.6f;
        const float h = 1.0f + static_cast<float>(row) * 0.9f;
        // Each row is a solid step from the ground to its own height, 1.0 in front and 5.5 at the
        // back, so no gap opens under the seats.
        solid.Box(PlaceAt(p(0, h * 0.5f, z), yaw), {length, h, 1.6f},
                  row % 2 ? seats : Shade(seats, 0.8f));
    }
    // The posts stand within the back row's depth, and the roof's underside at 9.95 rests just
    // into their tops at 10.
    for (const float x : {-length * 0.5f + 0.3f, length * 0.5f - 0.3f}) {
        solid.Box(PlaceAt(p(x, 5.0f, 8.6f), yaw), {0.4f, 10.0f, 0.4f}, Color::FromHex(0x3B4048));
    }
    solid.Box(PlaceAt(p(0, 10.1f, 4.5f), yaw), {length + 1.0f, 0.3f, 10.0f},
              Color::FromHex(0xEDEDED));
}

}  // namespace TrackProps
