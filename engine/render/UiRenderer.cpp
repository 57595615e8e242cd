#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/FadeGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Width of the band a hollow image (fillCenter off) keeps, as a share of its shorter side:
// a frame for a rect, a ring for a round gauge.
constexpr float kHollowBandShare = 0.125f;

// Product of the enabled fade groups on this one object. The same rule as EffectiveAlpha, one
// level at a time, so the tree walk multiplies it down without looking up the ancestors again.
float OwnGroupAlpha(const GameObject& object) {
    float alpha = 1;
    for (const auto& component : object.components()) {
        if (auto* group = dynamic_cast<const FadeGroup*>(component.get())) {
            if (group->enabled()) alpha *= group->alpha;
        }
    }
    return alpha;
}

float AncestorGroupAlpha(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = object.parentObject(); o; o = o->parentObject()) {
        alpha *= OwnGroupAlpha(*o);
    }
    return alpha;
}

UiQuad::Fill FillOf(Image::FillMethod method) {
    switch (method) {
        case Image::FillMethod::Horizontal:
            return UiQuad::Fill::Horizontal;
        case Image::FillMethod::Vertical:
            return UiQuad::Fill::Vertical;
        case Image::FillMethod::Radial360:
            return UiQuad::Fill::Radial360;
    }
    return UiQuad::Fill::None;
}

// The largest rect of the texture's shape centred in rect.
Rect FitAspect(const Rect& rect, const Texture& texture) {
    const float aspect = static_cast<float>(texture.width()) / static_cast<float>(texture.height());
    Rect fitted = rect;
    if (rect.width > rect.height * aspect) {
        fitted.width = rect.height * aspect;
        fitted.x = rect.x + (rect.width - fitted.width) * 0.5f;
    } else {
        fitted.height = rect.width / aspect;
        fitted.y = rect.y + (rect.height - fitted.height) * 0.5f;
    }
    return fitted;
}

Color Faded(Color color, float alpha) {
    color.a *= alpha;
    return color;
}

}  // namespace

std::unique_ptr<UiRenderer> UiRenderer::Create(GlApi api, std::string& error) {
    auto batch = UiBatch::Create(api, error);
    if (!batch) return nullptr;
    std::unique_ptr<UiRenderer> renderer(new UiRenderer());
    renderer->batch_ = std::move(batch);
    return renderer;
}

void UiRenderer::Prepare(Engine& engine, Vector2 canvasSize, float pixelsPerUnit) {
    pixelsPerUnit_ = pixelsPerUnit;
    canvasSize_ = canvasSize;
    coversCanvas_ = false;
    batch_->Clear();
    canvases_.clear();
    for (const GameObject* root : engine.scenes().activeScene().roots()) CollectCanvases(*root);
    for (const GameObject* root : engine.scenes().persistentScene().roots()) {
        CollectCanvases(*root);
    }
    std::sort(canvases_.begin(), canvases_.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) {
            return a.canvas->sortOrder < b.canvas->sortOrder;
        }
        return a.order < b.order;
    });
    for (const CanvasEntry& entry : canvases_) {
        const GameObject& object = entry.canvas->gameObject();
        DrawTree(object, AncestorGroupAlpha(object), {1, 1}, nullptr);
    }
}

void UiRenderer::Draw() {
    batch_->Draw(canvasSize_);
    text_.EndFrame();
}

void UiRenderer::CollectCanvases(const GameObject& object) {
    if (!object.activeInHierarchy()) return;
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->enabled()) {
        canvases_.push_back({canvas, canvases_.size()});
    }
    for (const Transform* child : object.transform().children()) {
        CollectCanvases(child->gameObject());
    }
}

void UiRenderer::DrawTree(const GameObject& object, float alpha, Vector2 scale, const Rect* clip) {
    alpha *= OwnGroupAlpha(object);
    // Groups only multiply down: nothing below a transparent one can show.
    if (alpha <= 0) return;

    const RectTransform* rectTransform = object.GetComponent<RectTransform>();
    if (object.GetComponent<Canvas>()) {
        scale = {1, 1};
    } else if (rectTransform) {
        const Vector3& own = object.transform().localScale();
        scale *= Vector2(own.x, own.y);
    }
    Rect clipped;
    if (rectTransform) {
        const Rect rect = rectTransform->CanvasRect();
        for (const auto& component : object.components()) {
            if (!component->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(component.get())) {
                AddImage(*image, rect, alpha, scale, clip);
            } else if (auto* text = dynamic_cast<const Text*>(component.get())) {
                AddText(*text, rect, alpha, scale, clip);
            }
        }
        // The object's own graphics are not cut by its clip rect; what lies below it is.
        if (object.GetComponent<ClipRect>()) {
            clipped = clip ? Intersection(*clip, rect) : rect;
            if (clipped.width <= 0 || clipped.height <= 0) return;
            clip = &clipped;
        }
    }
    for (const Transform* child : object.transform().children()) {
        const GameObject& childObject = child->gameObject();
        // A canvas inside a canvas is drawn on its own, in its sortOrder.
        if (!childObject.activeSelf() || childObject.GetComponent<Canvas>()) continue;
        DrawTree(childObject, alpha, scale, clip);
    }
}

void UiRenderer::Add(UiQuad& quad, const Rect* clip) {
    if (clip) {
        quad.clipped = true;
        quad.clip = *clip;
    }
    batch_->Add(quad);
}

void UiRenderer::AddImage(const Image& image, const Rect& rect, float alpha, Vector2 scale,
                          const Rect* clip) {
    const Texture* texture = nullptr;
    if (!image.sprite.empty()) {
        texture = sprites_.Find(image.sprite);
        if (!texture && missingSprites_.find(image.sprite) == missingSprites_.end()) {
            missingSprites_.insert(image.sprite);
            Log::Warning("ui: no sprite named \"" + image.sprite + "\"; drawing its colour");
        }
    }
    UiQuad quad;
    quad.rect = texture && image.preserveAspect ? FitAspect(rect, *texture) : rect;
    quad.color = Faded(image.color, alpha);
    quad.texture = texture;
    // Pictures keep their own outline; plain colour is a rounded panel, except one that fills
    // the whole canvas: the window's edge is its edge, and rounding it would show slivers of
    // whatever lies behind in the window's corners.
    const bool fillsCanvas = quad.rect.x <= 0 && quad.rect.y <= 0 &&
                             quad.rect.x + quad.rect.width >= canvasSize_.x &&
                             quad.rect.y + quad.rect.height >= canvasSize_.y;
    if (!texture && !fillsCanvas) {
        quad.cornerRadius = kPanelCornerRadius * std::min(std::abs(scale.x), std::abs(scale.y));
    }
    if (image.type == Image::Type::Filled) {
        quad.fill = FillOf(image.fillMethod);
        quad.fillAmount = image.fillAmount;
        quad.fillOrigin = image.fillOrigin;
    }
    if (!image.fillCenter) {
        quad.hollowBand = std::min(quad.rect.width, quad.rect.height) * kHollowBandShare;
    }
    if (!texture && fillsCanvas && !clip && quad.color.a >= 1 && quad.fill == UiQuad::Fill::None &&
        quad.hollowBand <= 0) {
        coversCanvas_ = true;
    }
    Add(quad, clip);
}

void UiRenderer::AddText(const Text& text, const Rect& rect, float alpha, Vector2 scale,
                         const Rect* clip) {
    if (text.text.empty() || text.fontSize <= 0) return;
    const float scaleX = std::abs(scale.x), scaleY = std::abs(scale.y);
    if (scaleX < 1e-4f || scaleY < 1e-4f) return;

    // Laid out at the element's unscaled size, so a panel scaling in reuses the same string.
    const int pixelSize = static_cast<int>(std::lround(text.fontSize * pixelsPerUnit_));
    const float unscaledWidth = rect.width / scaleX;
    const int maxWidth =
        unscaledWidth > 0 ? std::max(1, static_cast<int>(unscaledWidth * pixelsPerUnit_)) : 0;
    const int maxHeight = static_cast<int>(rect.height / scaleY * pixelsPerUnit_);
    const Texture* texture = nullptr;
    if (text.bestFit && maxWidth > 0 && maxHeight > 0) {
        const int minPixelSize = static_cast<int>(
            std::lround(std::min(text.minFontSize, text.fontSize) * pixelsPerUnit_));
        texture = text_.GetFitted(text.text, pixelSize, minPixelSize, text.bold, maxWidth,
                                  maxHeight, text.alignment);
    } else {
        texture = text_.Get(text.text, pixelSize, text.bold, maxWidth, text.alignment);
    }
    if (!texture) return;

    UiQuad quad;
    quad.rect.width = static_cast<float>(texture->width()) / pixelsPerUnit_ * scaleX;
    quad.rect.height = static_cast<float>(texture->height()) / pixelsPerUnit_ * scaleY;
    switch (text.alignment) {
        case Text::Align::Left:
            quad.rect.x = rect.x;
            break;
        case Text::Align::Center:
            quad.rect.x = rect.center().x - quad.rect.width * 0.5f;
            break;
        case Text::Align::Right:
            quad.rect.x = rect.x + rect.width - quad.rect.width;
            break;
    }
    quad.rect.y = rect.center().y - quad.rect.height * 0.5f;
    // Unscaled glyphs land on whole pixels, so they stay as sharp as they were rendered.
    if (scaleX == 1 && scaleY == 1) {
        quad.rect.x = std::round(quad.rect.x * pixelsPerUnit_) / pixelsPerUnit_;
        quad.rect.y = std::round(quad.rect.y * pixelsPerUnit_) / pixelsPerUnit_;
    }
    quad.color = Faded(text.color, alpha);
    quad.texture = texture;
    Add(quad, clip);
}

}  // namespace engine
