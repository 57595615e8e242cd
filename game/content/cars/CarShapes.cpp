#include "game/content/cars/CarShapes.h"

#include <algorithm>
#include <cmath>

namespace CarShapes {

using engine::Color;
using engine::Vector2;

namespace {

// Clearance of the arches over the tyres: room for the suspension to work.
constexpr float kArchGap = 0.07f;

CarShape Rattler() {
    CarShape s;
    s.type = "hatchback";
    s.length = 3.8f;
    s.width = 1.78f;
    s.clearance = 0.24f;
    s.frontAxleZ = 1.22f;
    s.rearAxleZ = -1.2f;
    s.frontWheelRadius = s.rearWheelRadius = 0.38f;
    s.tyreWidth = 0.28f;
    s.archFlare = 0.08f;
    s.cornerRadius = 0.38f;
    s.belt = {{1.9f, 0.74f}, {1.0f, 0.88f}, {-1.9f, 0.94f}};
    s.deck = {{1.9f, 0.76f}, {1.0f, 0.92f}, {-1.9f, 0.97f}};
    s.windshieldBase = 0.95f;
    s.roofFront = 0.25f;
    s.roofRear = -1.5f;
    s.rearWindowBase = -1.84f;
    s.roofHeight = 1.52f;
    s.cabinBase = 0.88f;
    s.roofWidth = 0.74f;
    s.hoodFront = 1.8f;
    s.hoodRear = 1.0f;
    s.doorFront = 0.7f;
    s.doorRear = -0.45f;
    s.trunkOnTop = false;
    s.features = kRoofSpoiler;
    s.paint = Color::FromHex(0xF2C12E);
    s.accent = Color::FromHex(0x23272E);
    s.number = "17";
    return s;
}

CarShape Bulldog() {
    CarShape s;
    s.type = "pickup";
    s.length = 4.7f;
    s.width = 1.95f;
    s.clearance = 0.36f;
    s.frontAxleZ = 1.5f;
    s.rearAxleZ = -1.45f;
    s.frontWheelRadius = s.rearWheelRadius = 0.45f;
    s.tyreWidth = 0.34f;
    s.archFlare = 0.11f;
    s.cornerRadius = 0.26f;
    s.belt = {{2.35f, 1.0f}, {1.6f, 1.12f}, {-2.35f, 1.14f}};
    s.deck = {{2.35f, 1.02f}, {1.6f, 1.15f}, {0.8f, 1.17f}, {-2.35f, 1.14f}};
    s.windshieldBase = 0.75f;
    s.roofFront = 0.35f;
    s.roofRear = -0.55f;
    s.rearWindowBase = -0.62f;
    s.roofHeight = 1.84f;
    s.cabinBase = 0.88f;
    s.roofWidth = 0.76f;
    s.bed = true;
    s.bedFront = -0.7f;
    s.bedRear = -2.2f;
    s.bedFloor = 0.8f;
    s.hoodFront = 2.25f;
    s.hoodRear = 0.8f;
    s.doorFront = 0.7f;
    s.doorRear = -0.5f;
    s.trunkOnTop = false;
    s.features = kRollBar;
    s.paint = Color::FromHex(0x3F7D3B);
    s.accent = Color::FromHex(0xD9CFB8);
    s.number = "42";
    return s;
}

CarShape Vandal() {
    CarShape s;
    s.type = "muscle car";
    s.length = 4.7f;
    s.width = 1.96f;
    s.clearance = 0.22f;
    s.frontAxleZ = 1.45f;
    s.rearAxleZ = -1.42f;
    s.frontWheelRadius = 0.4f;
    s.rearWheelRadius = 0.46f;
    s.tyreWidth = 0.34f;
    s.archFlare = 0.11f;
    s.cornerRadius = 0.3f;
    s.belt = {{2.35f, 0.78f}, {1.5f, 0.88f}, {-1.2f, 0.92f}, {-2.35f, 0.98f}};
    s.deck = {{2.35f, 0.8f}, {0.6f, 0.95f}, {-1.6f, 0.99f}, {-2.35f, 1.01f}};
    s.windshieldBase = 0.5f;
    s.roofFront = -0.15f;
    s.roofRear = -0.85f;
    s.rearWindowBase = -1.55f;
    s.roofHeight = 1.3f;
    s.cabinBase = 0.84f;
    s.roofWidth = 0.66f;
    s.hoodFront = 2.25f;
    s.hoodRear = 0.55f;
    s.doorFront = 0.45f;
    s.doorRear = -0.8f;
    s.trunkFront = -1.6f;
    s.trunkRear = -2.27f;
    s.features = kHoodScoop | kDucktail | kSidePipes;
    s.paint = Color::FromHex(0xC8302A);
    s.accent = Color::FromHex(0x161616);
    s.number = "88";
    return s;
}

CarShape Mamba() {
    CarShape s;
    s.type = "coupe";
    s.length = 4.4f;
    s.width = 1.86f;
    s.clearance = 0.2f;
    s.frontAxleZ = 1.36f;
    s.rearAxleZ = -1.32f;
    s.frontWheelRadius = 0.39f;
    s.rearWheelRadius = 0.4f;
    s.tyreWidth = 0.29f;
    s.archFlare = 0.08f;
    s.cornerRadius = 0.48f;
    s.belt = {{2.2f, 0.66f}, {1.2f, 0.82f}, {-2.2f, 0.88f}};
    s.deck = {{2.2f, 0.68f}, {0.7f, 0.88f}, {-1.45f, 0.93f}, {-2.2f, 0.9f}};
    s.windshieldBase = 0.7f;
    s.roofFront = 0.0f;
    s.roofRear = -0.7f;
    s.rearWindowBase = -1.45f;
    s.roofHeight = 1.28f;
    s.cabinBase = 0.84f;
    s.roofWidth = 0.62f;
    s.hoodFront = 2.1f;
    s.hoodRear = 0.75f;
    s.doorFront = 0.6f;
    s.doorRear = -0.7f;
    s.trunkFront = -1.5f;
    s.trunkRear = -2.1f;
    s.features = kDucktail;
    s.paint = Color::FromHex(0x1FA36E);
    s.accent = Color::FromHex(0xF2F2F2);
    s.number = "23";
    return s;
}

CarShape Juggernaut() {
    CarShape s;
    s.type = "SUV";
    s.length = 4.8f;
    s.width = 2.05f;
    s.clearance = 0.44f;
    s.frontAxleZ = 1.55f;
    s.rearAxleZ = -1.5f;
    s.frontWheelRadius = s.rearWheelRadius = 0.5f;
    s.tyreWidth = 0.38f;
    s.archFlare = 0.12f;
    s.cornerRadius = 0.24f;
    s.belt = {{2.4f, 1.1f}, {1.5f, 1.24f}, {-2.4f, 1.28f}};
    s.deck = {{2.4f, 1.12f}, {1.2f, 1.28f}, {-2.4f, 1.3f}};
    s.windshieldBase = 1.1f;
    s.roofFront = 0.6f;
    s.roofRear = -2.2f;
    s.rearWindowBase = -2.36f;
    s.roofHeight = 2.0f;
    s.cabinBase = 0.9f;
    s.roofWidth = 0.8f;
    s.hoodFront = 2.3f;
    s.hoodRear = 1.15f;
    s.doorFront = 0.95f;
    s.doorRear = -0.4f;
    s.trunkOnTop = false;
    s.features = kRoofRack | kSpareWheel | kSideSteps;
    s.paint = Color::FromHex(0x3A4A6B);
    s.accent = Color::FromHex(0xE3E3E3);
    s.number = "65";
    return s;
}

CarShape Tempest() {
    CarShape s;
    s.type = "supercar";
    s.length = 4.5f;
    s.width = 2.0f;
    s.clearance = 0.16f;
    s.frontAxleZ = 1.42f;
    s.rearAxleZ = -1.35f;
    s.frontWheelRadius = 0.37f;
    s.rearWheelRadius = 0.41f;
    s.tyreWidth = 0.33f;
    s.archFlare = 0.1f;
    s.cornerRadius = 0.42f;
    s.belt = {{2.25f, 0.5f}, {1.2f, 0.7f}, {-0.6f, 0.84f}, {-2.25f, 0.92f}};
    s.deck = {{2.25f, 0.52f}, {0.7f, 0.76f}, {-1.6f, 0.96f}, {-2.25f, 0.93f}};
    s.windshieldBase = 0.65f;
    s.roofFront = -0.1f;
    s.roofRear = -0.75f;
    s.rearWindowBase = -1.6f;
    s.roofHeight = 1.12f;
    s.cabinBase = 0.8f;
    s.roofWidth = 0.58f;
    s.hoodFront = 2.12f;
    s.hoodRear = 0.72f;
    s.doorFront = 0.5f;
    s.doorRear = -0.45f;
    s.trunkFront = -1.65f;
    s.trunkRear = -2.15f;
    s.engineAtRear = true;
    s.features = kRearWing | kSideIntakes;
    s.paint = Color::FromHex(0xFF8A00);
    s.accent = Color::FromHex(0x1A1A1A);
    s.number = "99";
    return s;
}

float Smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The lowest point of the body at z: the underside, lifted towards the ends and cut away in
// an arch over each wheel.
float BottomAt(const CarShape& s, float z) {
    const float toEnd = std::min(s.front() - z, z - s.rear());
    float y = s.clearance + std::max(0.0f, 0.3f - toEnd) * 0.5f;
    const float axles[2][2] = {{s.frontAxleZ, s.frontWheelRadius},
                               {s.rearAxleZ, s.rearWheelRadius}};
    for (const auto& [axle, radius] : axles) {
        const float arch = radius + kArchGap;
        const float dz = z - axle;
        if (std::abs(dz) < arch) y = std::max(y, radius + std::sqrt(arch * arch - dz * dz));
    }
    return y;
}

// Height of the roof's centre line, or of the deck where there is no cabin.
float RoofAt(const CarShape& s, float z, float deckY) {
    if (z > s.windshieldBase || z < s.rearWindowBase) return deckY;
    const float baseFront = LineAt(s.deck, s.windshieldBase);
    const float baseRear = LineAt(s.deck, s.rearWindowBase);
    if (z > s.roofFront) {
        const float t = (s.windshieldBase - z) / (s.windshieldBase - s.roofFront);
        return std::max(deckY, baseFront + (s.roofHeight - baseFront) * t);
    }
    if (z < s.roofRear) {
        const float t = (z - s.rearWindowBase) / (s.roofRear - s.rearWindowBase);
        return std::max(deckY, baseRear + (s.roofHeight - baseRear) * t);
    }
    // A slight crown between the roof's ends.
    const float mid = (s.roofFront + s.roofRear) * 0.5f;
    const float half = (s.roofFront - s.roofRear) * 0.5f;
    const float u = (z - mid) / std::max(half, 0.01f);
    return s.roofHeight + 0.03f * (1.0f - u * u);
}

}  // namespace

const CarShape& Of(int carNumber) {
    static const CarShape shapes[kModelCount] = {Rattler(), Bulldog(),    Vandal(),
                                                 Mamba(),   Juggernaut(), Tempest()};
    const int index = std::clamp(carNumber, 1, kModelCount) - 1;
    return shapes[index];
}

float LineAt(const std::vector<Vector2>& line, float z) {
    if (line.empty()) return 0.0f;
    if (z >= line.front().x) return line.front().y;
    for (size_t i = 1; i < line.size(); ++i) {
        if (z >= line[i].x) {
            const Vector2 a = line[i - 1], b = line[i];
            const float t = (z - a.x) / (b.x - a.x);
            return a.y + (b.y - a.y) * t;
        }
    }
    return line.back().y;
}

float HalfWidthAt(const CarShape& s, float z) {
    float half = s.width * 0.5f;
    // The ends rounded in plan, a little less than a full circle.
    const float toEnd = std::min(s.front() - z, z - s.rear());
    if (toEnd < s.cornerRadius) {
        const float f = s.cornerRadius - std::max(toEnd, 0.0f);
        half -= 0.65f * (s.cornerRadius - std::sqrt(s.cornerRadius * s.cornerRadius - f * f));
    }
    // The fenders swell over the wheels.
    const float axles[2][2] = {{s.frontAxleZ, s.frontWheelRadius},
                               {s.rearAxleZ, s.rearWheelRadius}};
    float flare = 0.0f;
    for (const auto& [axle, radius] : axles) {
        const float reach = radius + kArchGap + 0.3f;
        const float u = std::abs(z - axle) / reach;
        if (u < 1.0f) flare = std::max(flare, (1.0f - u * u) * (1.0f - u * u));
    }
    return half + s.archFlare * flare;
}

float WheelX(const CarShape& s) {
    return s.width * 0.5f + s.archFlare * 0.45f - s.tyreWidth * 0.5f;
}

Section SectionAt(const CarShape& s, float z) {
    const float half = HalfWidthAt(s, z);
    const float bottom = BottomAt(s, z);
    const float beltY = LineAt(s.belt, z);
    const float deckY = LineAt(s.deck, z);

    Section section;
    auto& p = section.left;
    p[0] = {-(half - 0.05f), bottom};
    // Over the arches the side keeps only a lip above the wheel: the fenders swell above the
    // shoulder line, but no more than that.
    p[1] = {-half, std::max(bottom + 0.05f, s.clearance + 0.2f)};
    p[2] = {-half * 0.985f, std::max(beltY - 0.05f, p[1].y + 0.025f)};
    p[3] = {-half * 0.93f, std::max(beltY, p[2].y + 0.015f)};

    if (s.bed && z <= s.bedFront && z >= s.bedRear) {
        section.inBed = true;
        p[4] = {-half * 0.86f, s.bedFloor};
        p[5] = {-half * 0.45f, s.bedFloor};
        p[6] = {0.0f, s.bedFloor};
        return section;
    }
    // Without a cabin the window line and the roof edge meet on the hood, so the greenhouse
    // band between them has no width there.
    const float roofY = RoofAt(s, z, deckY);
    const float cabin = Smooth01((roofY - deckY) / 0.3f);
    const Vector2 onDeck = {-half * 0.55f, p[3].y + (deckY - p[3].y) * 0.8f};
    const Vector2 windowLine = {-half * s.cabinBase, p[3].y + 0.03f};
    const Vector2 roofEdge = {-half * s.roofWidth, std::max(roofY - 0.05f, windowLine.y)};
    p[4] = onDeck + (windowLine - onDeck) * cabin;
    p[5] = onDeck + (roofEdge - onDeck) * cabin;
    p[6] = {0.0f, std::max(roofY, deckY)};
    return section;
}

}  // namespace CarShapes
