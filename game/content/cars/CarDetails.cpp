// The body's trim: grille, lamps, mirrors, exhausts and each model's add-ons.
#include <algorithm>
#include <cmath>

#include "game/content/cars/CarBody.h"
#include "game/content/cars/CarBodyPieces.h"

namespace CarBody {

// Dresses a car body with its small parts and returns them as one mesh in car space, where +Z is
// forward. It measures the nose and tail faces of the shape first and hangs grille, lamps and
// exhausts on them; mirrors and add-ons are placed from the shape's own lines and widths. The
// shape's bed, engine position and feature flags choose between variants, and one flag can affect
// several parts. Everything collects in one Pieces, with lamps in sub-meshes of their own, and is
// merged at the end.
std::shared_ptr<Mesh> BuildDetails(const CarShape& s) {
    Pieces pieces;
    const EndFace nose = FaceAt(s, s.front());
    const EndFace tail = FaceAt(s, s.rear());
    const float noseHeight = nose.top - nose.bottom;
    const bool bigGrille = s.bed || s.has(CarShapes::kRoofRack);

    // The grille: a big chrome-edged one on the trucks, a dark slot on the others.
    const float grilleHeight = noseHeight * (bigGrille ? 0.5f : 0.3f);
    // Centred at 0.42 of the nose height, a big grille covers 0.17 to 0.67 of it and so stays
    // below the lamps' centre line at 0.74.
    const Vector3 grilleAt(0.0f, nose.bottom + noseHeight * 0.42f, nose.z + 0.005f);
    if (bigGrille) {
        // The extra 0.06 of height leaves a chrome edge above and below the dark bars.
        pieces.Add(Builders::Box({nose.half * 1.2f, grilleHeight + 0.06f, 0.05f}), kChrome,
                   At(grilleAt));
        for (int bar = 0; bar < 3; ++bar) {
            const float y = grilleAt.y - grilleHeight * 0.33f + grilleHeight * 0.33f * bar;
            // The bars are deeper and set further forward than the chrome, so their faces stand
            // 0.015 in front of it and are not buried.
            pieces.Add(Builders::Box({nose.half * 1.1f, grilleHeight * 0.16f, 0.07f}), kDark,
                       At({0.0f, y, nose.z + 0.01f}));
        }
    } else {
        pieces.Add(Builders::Box({nose.half * 1.0f, grilleHeight, 0.05f}), kDark, At(grilleAt));
    }

    // Head lamps: round on the older types, slim on the others.
    const bool round = s.bed || s.has(CarShapes::kHoodScoop) || s.has(CarShapes::kRoofSpoiler);
    const float lampY = nose.bottom + noseHeight * 0.74f;
    for (float side : {-1.0f, 1.0f}) {
        // The centre sits 0.2 in from the deck edge, which leaves 0.1 beside a round lamp and 0.04
        // beside a slim one.
        const Vector3 at(side * (nose.half - 0.2f), lampY, nose.z - 0.005f);
        if (round) {
            pieces.Add(Builders::Cylinder(0.1f, 0.07f, 14), kHeadLamp, At(at, kAlongZ),
                       kHeadLights);
        } else {
            pieces.Add(Builders::Box({0.32f, 0.08f, 0.07f}), kHeadLamp, At(at), kHeadLights);
        }
    }
    // Tail lamps: tall on the trucks.
    const float tailHeight = tail.top - tail.bottom;
    for (float side : {-1.0f, 1.0f}) {
        // At the tail, outward is -Z: the lamp is 0.07 deep and sticks out 0.03, with the rest
        // sunk into the body.
        const Vector3 at(side * (tail.half - 0.16f), tail.bottom + tailHeight * 0.7f,
                         tail.z + 0.005f);
        const Vector3 size = bigGrille ? Vector3(0.1f, 0.3f, 0.07f) : Vector3(0.26f, 0.09f, 0.07f);
        pieces.Add(Builders::Box(size), kTailLamp, At(at), kTailLights);
    }

    // Mirrors at the foot of the windshield.
    const float mirrorZ = s.windshieldBase - 0.14f;
    const Vector2 windowLine = CarShapes::SectionAt(s, mirrorZ).left[4];
    // Points of the left outline have negative x, so the sign is flipped to get a distance that
    // `side` can mirror.
    const float mirrorX = -windowLine.x + 0.05f;
    const float mirrorY = windowLine.y + 0.07f;
    for (float side : {-1.0f, 1.0f}) {
        pieces.Add(Builders::Box({0.07f, 0.09f, 0.16f}), s.accent,
                   At({side * mirrorX, mirrorY, mirrorZ}));
    }

    // Exhausts: two in the middle of a supercar's tail, one or two low at the others'.
    if (s.engineAtRear) {
        for (float x : {-0.12f, 0.12f}) {
            // Both kinds of exhaust reach 0.06 behind the tail, and the rest of the pipe is hidden
            // in the body.
            pieces.Add(Builders::Cylinder(0.055f, 0.2f, 12), kChrome,
                       At({x, s.clearance + 0.12f, tail.z + 0.04f}, kAlongZ));
        }
    } else {
        const bool twin = s.has(CarShapes::kSidePipes) || s.has(CarShapes::kDucktail);
        // A single exhaust sits on the +X side only.
        for (float x : twin ? std::vector<float>{-0.45f, 0.45f} : std::vector<float>{0.45f}) {
            pieces.Add(Builders::Cylinder(0.045f, 0.22f, 10), kChrome,
                       At({x, s.clearance + 0.06f, tail.z + 0.05f}, kAlongZ));
        }
    }

    if (s.has(CarShapes::kRoofSpoiler)) {
        const float halfRoof = CarShapes::HalfWidthAt(s, s.roofRear) * s.roofWidth;
        // Covers 90% of the roof's width and hangs 0.24 past its rear edge, with 0.08 resting on
        // the roof.
        pieces.Add(Builders::Box({halfRoof * 1.8f, 0.05f, 0.32f}), s.accent,
                   At({0.0f, s.roofHeight + 0.01f, s.roofRear - 0.08f}));
    }
    if (s.has(CarShapes::kRollBar)) {
        // Just behind the front of the bed. The width and belt height read here also place the
        // rails below, along their whole length.
        const float z = s.bedFront - 0.12f;
        const float x = CarShapes::HalfWidthAt(s, z) * 0.8f;
        const float base = CarShapes::LineAt(s.belt, z);
        const float height = 0.45f;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Cylinder(0.04f, height, 10), kDark,
                       At({side * x, base + height * 0.5f, z}));
        }
        // The extra 0.08 is one tube radius at each end, so the crossbar closes flush over the
        // outer sides of the posts: with x = 0.7 it is 1.48 long.
        pieces.Add(Builders::Cylinder(0.04f, 2.0f * x + 0.08f, 10), kDark,
                   At({0.0f, base + height, z}, kAlongX));
        // Rails along the top of the bed's sides.
        const float railLength = s.bedFront - s.bedRear;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Box({0.06f, 0.04f, railLength}), kChrome,
                       At({side * CarShapes::HalfWidthAt(s, z) * 0.95f, base + 0.02f,
                           (s.bedFront + s.bedRear) * 0.5f}));
        }
    }
    if (s.has(CarShapes::kRoofRack)) {
        const float length = (s.roofFront - s.roofRear) * 0.8f;
        const float middle = (s.roofFront + s.roofRear) * 0.5f;
        const float x = CarShapes::HalfWidthAt(s, middle) * s.roofWidth * 0.85f;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Box({0.05f, 0.07f, length}), kDark,
                       At({side * x, s.roofHeight + 0.07f, middle}));
        }
        for (int bar = 0; bar < 3; ++bar) {
            // The bars lie at -0.4, 0 and +0.4 of the rack's length from its middle; a rack 1.2
            // long has them 0.48 apart. Their undersides sink 0.005 into the rails, so no gap
            // shows.
            const float z = middle - length * 0.4f + length * 0.4f * bar;
            pieces.Add(Builders::Box({2.0f * x + 0.1f, 0.04f, 0.06f}), kDark,
                       At({0.0f, s.roofHeight + 0.12f, z}));
        }
    }
    if (s.has(CarShapes::kSideSteps)) {
        const float middle = (s.doorFront + s.doorRear) * 0.5f;
        const float length = s.doorFront - s.doorRear + 0.3f;
        // With the step 0.2 wide, this leaves 0.06 showing beyond the body and tucks the rest
        // under it.
        const float x = CarShapes::HalfWidthAt(s, middle) - 0.04f;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Box({0.2f, 0.05f, length}), kDark,
                       At({side * x, s.clearance + 0.02f, middle}));
        }
    }
    if (s.has(CarShapes::kSidePipes)) {
        const float middle = (s.doorFront + s.doorRear) * 0.5f;
        const float length = s.doorFront - s.doorRear + 0.2f;
        // The pipe's centre is just outside the body, so 0.07 of its 0.1 thickness shows.
        const float x = CarShapes::HalfWidthAt(s, middle) + 0.02f;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Cylinder(0.05f, length, 12), kChrome,
                       At({side * x, s.clearance + 0.09f, middle}, kAlongZ));
        }
    }
    if (s.has(CarShapes::kRearWing)) {
        const float z = tail.z + 0.38f;
        const float deck = CarShapes::LineAt(s.deck, z);
        const float half = CarShapes::HalfWidthAt(s, z);
        pieces.Add(Builders::Box({half * 1.75f, 0.05f, 0.34f}), s.accent,
                   At({0.0f, deck + 0.34f, z}, Turn(-6.0f, {1, 0, 0})));
        for (float side : {-1.0f, 1.0f}) {
            // The struts are as tall as the wing is high above the deck, 0.34, and centred at half
            // of that, so they run from the deck to the blade. Change the three numbers together.
            pieces.Add(Builders::Box({0.05f, 0.34f, 0.12f}), s.accent,
                       At({side * half * 0.55f, deck + 0.17f, z}));
        }
        // A diffuser under the tail.
        pieces.Add(Builders::Box({half * 1.3f, 0.08f, 0.3f}), kDark,
                   At({0.0f, s.clearance + 0.04f, tail.z + 0.15f}));
    }
    if (s.has(CarShapes::kSideIntakes)) {
        // The front edge of the rear wheel arch, with 0.1 of room around the tyre. The intake is
        // centred between it and the door.
        const float rearArch = s.rearAxleZ + s.rearWheelRadius + 0.1f;
        const float z = (s.doorRear + rearArch) * 0.5f;
        // With the door ending at -0.4 and the arch at -0.85, the intake is 0.41 long. The minimum
        // keeps the length positive when the door ends close to the arch or behind it.
        const float length = std::max(0.12f, s.doorRear - rearArch - 0.04f);
        const float x = CarShapes::HalfWidthAt(s, z) - 0.01f;
        for (float side : {-1.0f, 1.0f}) {
            pieces.Add(Builders::Box({0.06f, 0.22f, length}), kDark,
                       At({side * x, CarShapes::LineAt(s.belt, z) - 0.22f, z}));
        }
    }
    return pieces.Merge("CarDetails");
}

}  // namespace CarBody
