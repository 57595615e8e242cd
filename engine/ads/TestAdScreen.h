#pragma once

#include <functional>

#include "engine/ads/AdTypes.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;
class GameObject;
class Text;

// The full-screen test advertisement, drawn with the engine's UI on a canvas above every other
// and kept across scene loads while it is up. Its objects, for scripts and tests:
//   TestAdvertisement (Canvas)
//     Panel: dark, over the whole screen, takes every press; Escape skips, Enter closes
//       Title "TEST ADVERTISEMENT"
//       Countdown: the whole seconds left, empty once they are over
//       SkipButton "SKIP": skippable advertisements only, until the countdown is over
//       CloseButton "CLOSE": once the countdown is over
// Removing the screen (or destroying it) takes its objects away at the end of the frame.
class TestAdScreen {
  public:
    static constexpr const char* kRootName = "TestAdvertisement";
    static constexpr int kSortOrder = 30000;
    static constexpr Color kBackground{0.043f, 0.055f, 0.071f, 1};

    TestAdScreen(Engine& engine, bool skippable, std::function<void()> onSkip,
                 std::function<void()> onClose);
    ~TestAdScreen();
    TestAdScreen(const TestAdScreen&) = delete;
    TestAdScreen& operator=(const TestAdScreen&) = delete;

    void ShowSecondsLeft(int seconds);
    // The countdown is over: the skip button goes, the close button comes.
    void ShowClose();

    GameObject* root() const { return root_.get(); }

  private:
    Ref<GameObject> root_;
    Ref<Text> countdown_;
    Ref<GameObject> skipButton_;
    Ref<GameObject> closeButton_;
};

// The banner: a strip with "TEST BANNER" at one of the screen's edges or its centre, above the
// game's screens and below a full-screen advertisement, kept across scene loads.
//   TestBanner (Canvas)
//     Strip: takes the presses that land on it, as a real banner does
//       Text "TEST BANNER"
class TestBanner {
  public:
    static constexpr const char* kRootName = "TestBanner";
    static constexpr int kSortOrder = 29000;
    // In canvas units: a wide, low strip, as banners are.
    static constexpr float kWidth = 800;
    static constexpr float kHeight = 110;
    static constexpr Color kColor{0.11f, 0.14f, 0.19f, 1};

    TestBanner(Engine& engine, BannerPosition position);
    ~TestBanner();
    TestBanner(const TestBanner&) = delete;
    TestBanner& operator=(const TestBanner&) = delete;

    void MoveTo(BannerPosition position);
    // False once something else has destroyed its objects.
    bool alive() const { return static_cast<bool>(root_); }
    GameObject* root() const { return root_.get(); }

  private:
    Ref<GameObject> root_;
    Ref<GameObject> strip_;
};

}  // namespace engine
