#include "game/content/cars/CarSkins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/content/cars/CarShapes.h"

namespace CarSkins {

using engine::Bitmap;
using engine::Color;
using engine::Vector2;

namespace {

// Each region is 128 rows; the picture inside it is 120 rows high, and the 4 rows above and
// below repeat its edges, so that filtering never mixes one region into the next.
constexpr int kRegionRows = 128;
constexpr int kMargin = 4;
constexpr int kInnerRows = kRegionRows - 2 * kMargin;

// Racing numbers: black on a white field, whatever the paint.
const Color kInk = Color::FromHex(0x15171A);
const Color kRoundel = Color::FromHex(0xF5F5F5);

int RegionStart(Region region) {
    return static_cast<int>(region) * kRegionRows;
}

Color Mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

Color Shade(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, 1.0f};
}

// 5 × 7 digits, one row of five bits per line, top line first.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Whether a point of a number's box (x, y in 0..1, y down) is inked.
bool InNumber(const std::string& number, float x, float y) {
    if (number.empty() || x < 0.0f || x >= 1.0f || y < 0.0f || y >= 1.0f) return false;
    const int digits = static_cast<int>(number.size());
    const float cell = 1.0f / static_cast<float>(digits);
    const int which = std::min(static_cast<int>(x / cell), digits - 1);
    const float local = (x - which * cell) / cell;      // 0..1 across one digit with its spacing
    const int column = static_cast<int>(local * 6.0f);  // 5 columns and a gap
    const int row = static_cast<int>(y * 7.0f);
    const char c = number[static_cast<size_t>(which)];
    if (column >= 5 || c < '0' || c > '9') return false;
    return (kDigits[c - '0'][row] >> (4 - column)) & 1;
}

// A flame tongue front edge: how far back from the nose the flames reach at height t.
float FlameReach(float t) {
    const float tongues = std::pow(std::abs(std::sin(t * 3.14159f * 3.5f)), 1.5f);
    return 0.16f + 0.26f * tongues * (0.6f + 0.4f * std::sin(t * 7.0f));
}

struct Painter {
    const CarShapes::CarShape& shape;
    Scheme scheme;
    float height;  // metres the side region spans
    float belt;    // the shoulder line at the doors, as t
    float doorS;   // the middle of the doors, as s
    float roofS;   // the middle of the roof, as s

    Color Side(float s, float t, bool leftSide) const {
        const Color paint = shape.paint, accent = shape.accent;
        // A darker sill low on the sides reads as shadow and weight.
        const float sill = t < 0.22f ? 0.82f : 1.0f;
        switch (scheme) {
            case Scheme::Solid:
                return Shade(paint, sill);
            case Scheme::TwoTone:
                return Shade(t > belt ? accent : paint, sill);
            case Scheme::Stripes: {
                const bool stripe = std::abs(t - (belt - 0.08f)) < 0.035f;
                return Shade(stripe ? accent : paint, sill);
            }
            case Scheme::Flames: {
                const Color base = accent;
                const float reach = FlameReach(t);
                if (s > reach + 0.015f) return Shade(base, sill);
                if (s > reach) return Color::FromHex(0xFFF2B0);  // the bright outline
                return Mix(Color::FromHex(0xFFE14A), Color::FromHex(0xE8300F), s / reach);
            }
            case Scheme::Numbers: {
                // A white roundel on each door with the racing number; reading direction is
                // nose to tail on the left side and tail to nose on the right.
                const float centreT = belt * 0.6f;
                const float ds = (s - doorS) * shape.length, dt = (t - centreT) * height;
                const float radius = std::min(0.3f, belt * height * 0.3f);
                if (ds * ds + dt * dt > radius * radius) {
                    const bool band = std::abs(t - belt) < 0.025f;
                    return Shade(band ? accent : paint, sill);
                }
                const float boxX = (leftSide ? ds : -ds) / (radius * 1.3f) + 0.5f;
                const float boxY = 0.5f - dt / (radius * 1.2f);
                return InNumber(shape.number, boxX, boxY) ? kInk : kRoundel;
            }
        }
        return paint;
    }

    Color Top(float s, float t) const {
        const Color paint = shape.paint, accent = shape.accent;
        const float across = std::abs(t - 0.5f);  // 0 on the centre line
        switch (scheme) {
            case Scheme::Solid:
                return paint;
            case Scheme::TwoTone:
                return across < 0.36f ? accent : paint;
            case Scheme::Stripes: {
                const bool stripe = across > 0.035f && across < 0.11f;
                return stripe ? accent : paint;
            }
            case Scheme::Flames: {
                const float reach = FlameReach(across * 2.0f) * 0.9f;
                if (s > reach + 0.012f) return accent;
                if (s > reach) return Color::FromHex(0xFFF2B0);
                return Mix(Color::FromHex(0xFFE14A), Color::FromHex(0xE8300F), s / reach);
            }
            case Scheme::Numbers: {
                // The number on the roof, read with the nose at the top.
                const float ds = (s - roofS) * shape.length, dx = (t - 0.5f) * shape.width;
                if (std::abs(ds) < 0.32f && std::abs(dx) < 0.42f) {
                    const float boxX = dx / 0.7f + 0.5f, boxY = ds / 0.5f + 0.5f;
                    return InNumber(shape.number, boxX, boxY) ? kInk : kRoundel;
                }
                return across < 0.04f ? accent : paint;
            }
        }
        return paint;
    }
};

}  // namespace

Vector2 Uv(Region region, float s, float t) {
    const float row = static_cast<float>(RegionStart(region) + kMargin) +
                      (1.0f - std::clamp(t, 0.0f, 1.0f)) * static_cast<float>(kInnerRows);
    return {std::clamp(s, 0.0f, 1.0f), row / static_cast<float>(kHeight)};
}

float SideHeight(const CarShapes::CarShape& shape) {
    return shape.roofHeight + 0.15f;
}

Bitmap Draw(const CarShapes::CarShape& shape, Scheme scheme) {
    Bitmap bitmap(kWidth, kHeight);
    const float height = SideHeight(shape);
    const float doorZ = (shape.doorFront + shape.doorRear) * 0.5f;
    const float roofZ = (shape.roofFront + shape.roofRear) * 0.5f;
    const Painter painter{shape,
                          scheme,
                          height,
                          CarShapes::LineAt(shape.belt, doorZ) / height,
                          (shape.front() - doorZ) / shape.length,
                          (shape.front() - roofZ) / shape.length};
    for (Region region : {Region::LeftSide, Region::RightSide, Region::Top}) {
        const int start = RegionStart(region);
        for (int y = start; y < start + kRegionRows; ++y) {
            const float inner = (static_cast<float>(y - start - kMargin) + 0.5f) / kInnerRows;
            const float t = 1.0f - std::clamp(inner, 0.0f, 1.0f);
            for (int x = 0; x < kWidth; ++x) {
                const float s = (static_cast<float>(x) + 0.5f) / kWidth;
                const Color c = region == Region::Top
                                    ? painter.Top(s, t)
                                    : painter.Side(s, t, region == Region::LeftSide);
                bitmap.Set(x, y, c);
            }
        }
    }
    return bitmap;
}

std::string Name(int carNumber, int index) {
    return "car" + std::to_string(carNumber) + "skin" + std::to_string(index);
}

std::string ColourName(Color colour) {
    struct Named {
        const char* name;
        uint32_t hex;
    };
    static constexpr Named kNamed[] = {
        {"Black", 0x1A1A1A},  {"White", 0xF2F2F2}, {"Silver", 0xB8BDC4}, {"Grey", 0x7A7E84},
        {"Cream", 0xDCD1B6},  {"Red", 0xC8302A},   {"Orange", 0xFF8A00}, {"Yellow", 0xF2C12E},
        {"Green", 0x3F7D3B},  {"Jade", 0x1FA36E},  {"Blue", 0x2F6FD0},   {"Navy", 0x3A4A6B},
        {"Purple", 0x7B3FA0}, {"Pink", 0xE85A9A},  {"Brown", 0x7A4A2A},
    };
    const char* nearest = kNamed[0].name;
    float best = std::numeric_limits<float>::max();
    for (const Named& named : kNamed) {
        const Color c = Color::FromHex(named.hex);
        const float dr = c.r - colour.r, dg = c.g - colour.g, db = c.b - colour.b;
        const float distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            nearest = named.name;
        }
    }
    return nearest;
}

std::string SchemeName(const CarShapes::CarShape& shape, Scheme scheme) {
    switch (scheme) {
        case Scheme::Solid:
            return "Solid " + ColourName(shape.paint);
        case Scheme::TwoTone:
            return ColourName(shape.accent) + " Top";
        case Scheme::Stripes:
            return "Racing Stripes";
        case Scheme::Flames:
            return "Flames";
        case Scheme::Numbers:
            return shape.number.empty() ? "Race Number" : "Number " + shape.number;
    }
    return "Paint";
}

}  // namespace CarSkins
