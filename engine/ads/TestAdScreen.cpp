/*
 * Builds the objects of the test advertisement and the banner strip, and removes them when their
 * owner lets go. The screen keeps no time and does not close itself: its owner feeds it the
 * countdown, calls ShowClose when that is over, and learns of presses through the two callbacks.
 * Objects are held through Ref and looked up before each use, since other code may destroy them
 * while the screen or banner still exists.
 */
#include "engine/ads/TestAdScreen.h"

#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/DialogKeys.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

namespace engine {
namespace {

const Color kTitle = Color::FromHex(0xF4F4F4);
const Color kCountdown = Color::FromHex(0xFFB020);

// Anchors are fractions of the parent, from {0, 0} at the bottom left to {1, 1} at the top right;
// position is the offset from there.
UiRect At(Vector2 anchor, Vector2 position, Vector2 size) {
    UiRect rect;
    rect.anchor = anchor;
    rect.position = position;
    rect.size = size;
    return rect;
}

UiRect Filling() {
    UiRect rect;
    rect.stretch = true;
    return rect;
}

// Returns the label rather than its object, so a caller can keep it and change the text later, as
// the countdown does.
Text* AddText(Engine& engine, GameObject& parent, std::string name, const UiRect& rect,
              std::string text, int fontSize, Color color) {
    GameObject* object =
        CreateText(engine, &parent.transform(), std::move(name), rect, std::move(text), fontSize);
    auto* label = object->GetComponent<Text>();
    label->color = color;
    label->bold = true;
    return label;
}

// Skip and close both get this same rectangle, so only one of them may be active at a time. The
// offset of -40, -40 moves the button left and down from the corner.
GameObject* AddButton(Engine& engine, GameObject& parent, std::string name, std::string label,
                      std::function<void()> onClick) {
    // The top-right corner, where players look for a way out.
    GameObject* object = CreateButton(engine, &parent.transform(), std::move(name),
                                      At({1, 1}, {-40, -40}, {260, 110}), std::move(label));
    object->GetComponent<Button>()->onClick.AddListener(std::move(onClick));
    if (Transform* text = object->transform().Find("Text")) {
        text->gameObject().GetComponent<Text>()->fontSize = 44;
    }
    return object;
}

Vector2 AnchorOf(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
            return {0, 1};
        case BannerPosition::TopCenter:
            return {0.5f, 1};
        case BannerPosition::TopRight:
            return {1, 1};
        case BannerPosition::Center:
            return {0.5f, 0.5f};
        case BannerPosition::BottomLeft:
            return {0, 0};
        case BannerPosition::BottomCenter:
            return {0.5f, 0};
        case BannerPosition::BottomRight:
            return {1, 0};
    }
    // Only a value outside the enumeration gets here; it is placed at the top centre.
    return {0.5f, 1};
}

// Objects already destroyed by someone else are left alone.
void Remove(const Ref<GameObject>& root) {
    if (GameObject* object = root.get()) object->engine().Destroy(object);
}

}  // namespace

TestAdScreen::TestAdScreen(Engine& engine, bool skippable, std::function<void()> onSkip,
                           std::function<void()> onClose) {
    GameObject* root = CreateCanvas(engine, kRootName, kSortOrder);
    // Without this a scene load would take the canvas away, and the presenter would end the
    // advertisement as Failed.
    engine.DontDestroyOnLoad(root);
    root_ = root;

    GameObject* panel = CreatePanel(engine, &root->transform(), "Panel", Filling(), kBackground);
    AddText(engine, *panel, "Title", At({0.5f, 0.5f}, {0, 180}, {1600, 160}), "TEST ADVERTISEMENT",
            96, kTitle);
    countdown_ = AddText(engine, *panel, "Countdown", At({0.5f, 0.5f}, {0, -60}, {400, 200}), "",
                         120, kCountdown);

    auto* keys = panel->AddComponent<DialogKeys>();
    // For an advertisement that cannot be skipped, skipButton_ stays empty and no cancel button is
    // set, so onSkip is never connected to anything.
    if (skippable) {
        GameObject* skip = AddButton(engine, *panel, "SkipButton", "SKIP", std::move(onSkip));
        skipButton_ = skip;
        keys->cancelButton = skip->GetComponent<Button>();
    }
    GameObject* close = AddButton(engine, *panel, "CloseButton", "CLOSE", std::move(onClose));
    // Hidden until ShowClose, so the player cannot report the advertisement as finished during the
    // countdown.
    close->SetActive(false);
    closeButton_ = close;
    keys->confirmButton = close->GetComponent<Button>();
}

TestAdScreen::~TestAdScreen() {
    Remove(root_);
}

// The presenter rounds up before calling: 5 s with 0.5 s elapsed shows 5, and the last fraction of
// a second shows 1.
void TestAdScreen::ShowSecondsLeft(int seconds) {
    if (Text* text = countdown_.get()) text->text = std::to_string(seconds);
}

// The presenter calls this at every step while it waits for the player, so it must stay harmless
// to repeat: it only sets states.
void TestAdScreen::ShowClose() {
    if (Text* text = countdown_.get()) text->text.clear();
    if (GameObject* skip = skipButton_.get()) skip->SetActive(false);
    if (GameObject* close = closeButton_.get()) close->SetActive(true);
}

TestBanner::TestBanner(Engine& engine, BannerPosition position) {
    GameObject* root = CreateCanvas(engine, kRootName, kSortOrder);
    engine.DontDestroyOnLoad(root);
    root_ = root;
    GameObject* strip = CreatePanel(engine, &root->transform(), "Strip",
                                    At(AnchorOf(position), {0, 0}, {kWidth, kHeight}), kColor);
    // Kept beside the root because MoveTo repositions the strip, not the canvas.
    strip_ = strip;
    AddText(engine, *strip, "Text", Filling(), "TEST BANNER", 48, kTitle);
}

TestBanner::~TestBanner() {
    Remove(root_);
}

// Changes the rectangle in place, so the objects stay the same and the text, which fills the
// strip, moves along. If only the strip was destroyed, alive() still holds and this does nothing.
void TestBanner::MoveTo(BannerPosition position) {
    GameObject* strip = strip_.get();
    if (!strip) return;
    ApplyUiRect(*strip->GetComponent<RectTransform>(),
                At(AnchorOf(position), {0, 0}, {kWidth, kHeight}));
}

}  // namespace engine
