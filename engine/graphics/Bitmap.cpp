/*
 * Reads, writes and blends pixels, and holds pictures by name whose painting can wait until the
 * first look. SpriteLibrary wraps what it is given in a shared Picture; Find asks it for its
 * bitmap, which runs the painter if it has not run yet.
 */
#include "engine/graphics/Bitmap.h"

namespace engine {

Color Bitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Four bytes per pixel, row by row: in a picture 10 wide, pixel (3, 2) starts at byte 92.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

void Bitmap::Blend(int x, int y, Color c) {
    if (c.a <= 0.0f) return;
    const Color under = At(x, y);
    // Half-transparent c over an opaque pixel gives alpha 1 and an even mix; over an empty pixel
    // it gives alpha 0.5 and c's own colour, because mix divides by the resulting alpha.
    const float a = c.a + under.a * (1.0f - c.a);
    if (a <= 0.0f) return;
    auto mix = [&](float top, float bottom) {
        return (top * c.a + bottom * under.a * (1.0f - c.a)) / a;
    };
    Set(x, y, {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), a});
}

Picture::Picture(Bitmap bitmap) : bitmap_(std::move(bitmap)) {
    // Uses up the flag, since these pixels are already there.
    std::call_once(once_, [] {});
    painted_.store(true, std::memory_order_release);
}

Picture::Picture(Painter paint) : paint_(std::move(paint)) {}

const Bitmap& Picture::bitmap() const {
    // Other threads asking meanwhile wait here until the painter is done.
    std::call_once(once_, [this] {
        if (paint_) bitmap_ = paint_();
        paint_ = nullptr;  // what it held (a shared canvas, a layout) can go
        painted_.store(true, std::memory_order_release);
    });
    return bitmap_;
}

void SpriteLibrary::Add(std::string name, Bitmap bitmap) {
    Add(std::move(name), std::make_shared<const Picture>(std::move(bitmap)));
}

// A null picture is ignored and leaves the version alone; a name already present gets the new
// picture.
void SpriteLibrary::Add(std::string name, std::shared_ptr<const Picture> picture) {
    if (!picture) return;
    pictures_[std::move(name)] = std::move(picture);
    ++version_;
}

void SpriteLibrary::Paint(std::string name, Picture::Painter paint) {
    Add(std::move(name), std::make_shared<const Picture>(std::move(paint)));
}

const Bitmap* SpriteLibrary::Find(std::string_view name) const {
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second->bitmap();
}

}  // namespace engine
