#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"

// The form of each car model, from which its body, panels, glass and collision hull are built;
// the models' forms are read from assets/carshapes.json (CarShapeLibrary.h).
// Car space: origin on the ground between the axles, +Z forward, +Y up, +X right; lengths in
// metres. Lines along the car are (z, y) points from the nose to the tail.
namespace CarShapes {

// Add-ons that give a model its character, drawn with the details.
enum Feature : unsigned {
    kRoofSpoiler = 1u << 0,
    kHoodScoop = 1u << 1,
    kRollBar = 1u << 2,
    kRoofRack = 1u << 3,
    kRearWing = 1u << 4,
    kSideIntakes = 1u << 5,
    kSpareWheel = 1u << 6,
    kDucktail = 1u << 7,
    kSidePipes = 1u << 8,
    kSideSteps = 1u << 9,
};

struct CarShape {
    std::string type;  // what kind of car it is ("pickup")
    float length = 4.0f;
    float width = 1.8f;
    float clearance = 0.25f;  // underside height with the car at rest
    float frontAxleZ = 1.3f;
    float rearAxleZ = -1.3f;
    float frontWheelRadius = 0.38f;
    float rearWheelRadius = 0.38f;
    float tyreWidth = 0.28f;
    float archFlare = 0.08f;            // how far the fenders stand out over the wheels
    float cornerRadius = 0.35f;         // rounding of the nose and tail seen from above
    std::vector<engine::Vector2> belt;  // the shoulder line
    std::vector<engine::Vector2> deck;  // the middle of the hood and trunk
    // The cabin, front to rear: windshield base, roof front, roof rear, rear window base.
    float windshieldBase = 0.9f;
    float roofFront = 0.3f;
    float roofRear = -0.8f;
    float rearWindowBase = -1.4f;
    float roofHeight = 1.4f;
    float cabinBase = 0.86f;  // greenhouse half-width at the window line, share of the body's
    float roofWidth = 0.68f;  // roof half-width, likewise
    // An open bed (pickups) between these z values, its floor at bedFloor.
    bool bed = false;
    float bedFront = 0.0f;
    float bedRear = 0.0f;
    float bedFloor = 0.0f;
    // The detachable panels.
    float hoodFront = 1.8f;
    float hoodRear = 1.0f;
    float doorFront = 0.8f;
    float doorRear = -0.5f;
    bool trunkOnTop = true;  // a lid on the rear deck; otherwise a tailgate on the tail
    float trunkFront = -1.5f;
    float trunkRear = -2.0f;
    bool engineAtRear = false;
    unsigned features = 0;
    engine::Color paint;   // the solid skin
    engine::Color accent;  // second colour of the other skins
    std::string number;    // racing number of the numbers skin

    float front() const { return length * 0.5f; }
    float rear() const { return -length * 0.5f; }
    bool has(Feature f) const { return (features & f) != 0; }
};

// The control points of one cross-section, left half (x <= 0), from the bottom edge up to the
// roof's centre line: bottom edge, rocker, shoulder, deck edge, window line, roof edge, centre.
// The right half mirrors them.
struct Section {
    std::array<engine::Vector2, 7> left;
    bool inBed = false;
};
Section SectionAt(const CarShape& shape, float z);

// Height of a line at z (clamped to its ends).
float LineAt(const std::vector<engine::Vector2>& line, float z);
// Half the body's width at z, fenders included.
float HalfWidthAt(const CarShape& shape, float z);
// Where a wheel's centre sits across the car (positive: the right wheel).
float WheelX(const CarShape& shape);

}  // namespace CarShapes
