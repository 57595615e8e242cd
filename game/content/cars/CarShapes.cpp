#include "game/content/cars/CarShapes.h"

#include <algorithm>
#include <cmath>

namespace CarShapes {

using engine::Vector2;

namespace {

// Clearance of the arches over the tyres: room for the suspension to work.
constexpr float kArchGap = 0.07f;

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
