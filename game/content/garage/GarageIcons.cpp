#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/graphics/Bitmap.h"
#include "game/content/IconShapes.h"
#include "game/content/garage/GarageParts.h"

using engine::Bitmap;
using engine::Color;
using engine::Vector2;
using namespace IconShapes;

namespace {

// A speech-bubble tail pointing down, white so that its image's colour tints it.
Bitmap PointerDown() {
    Bitmap b(128, 96);
    Paint(b, Color{}, [](Vector2 p) { return Triangle(p, {0, 0}, {128, 0}, {64, 94}); });
    return b;
}

// A car door seen from the side: the panel, its window and the handle.
Bitmap Door() {
    Bitmap b(128, 128);
    Paint(b, Color::FromHex(0xF4F4F4), [](Vector2 p) {
        const float lower = Box(p, {64, 84}, {46, 28}) - 6;
        const float frame =
            std::max(Triangle(p, {18, 58}, {110, 58}, {110, 14}), Box(p, {64, 36}, {46, 24}));
        return std::min(lower, frame - 4);
    });
    Paint(b, Color::FromHex(0x3A3F46), [](Vector2 p) {
        return std::max(Triangle(p, {34, 54}, {102, 54}, {102, 24}), Box(p, {68, 40}, {34, 16}));
    });
    Paint(b, Color::FromHex(0x3A3F46), [](Vector2 p) { return Capsule(p, {80, 74}, {96, 74}, 4); });
    return b;
}

// A check mark, white so that its image's colour tints it.
Bitmap Tick() {
    Bitmap b(128, 128);
    Paint(b, Color{}, [](Vector2 p) {
        return std::min(Capsule(p, {22, 66}, {52, 96}, 11), Capsule(p, {52, 96}, {106, 32}, 11));
    });
    return b;
}

}  // namespace

namespace GarageParts {

void ProvideGarageIcons(engine::Engine& e) {
    auto* library = e.Get<engine::SpriteLibrary>();
    if (!library || library->Has("pointerDown")) return;
    library->Paint("pointerDown", PointerDown);
    library->Paint("bodyPart", Door);
    library->Paint("tick", Tick);
}

}  // namespace GarageParts
