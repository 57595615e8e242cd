#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "game/foundation/GarageHub.h"

namespace engine {
class Slider;
class Toggle;
}  // namespace engine

// The options panel: graphics quality, steering scheme, race view distance, particles,
// post-processing and music volume. Each is stored the moment it changes and applied again at
// every garage start.
class GarageOptions : public GaragePart {
  public:
    using GaragePart::GaragePart;

    engine::GameObject* optionsMenu = nullptr;  // the panel, set by the scene
    // One button per quality level and per steering scheme, in index order.
    std::vector<engine::GameObject*> qualityButtons;
    std::vector<engine::GameObject*> controllerButtons;
    engine::Ref<engine::GameObject> musicPlayer;

    void Show(bool visible) const { MoveMenu(optionsMenu, visible); }
    // Applies the stored options and shows them on the panel.
    void SetOptions();
    void OnQualityClick(int index);
    void OnControlsClick(int index);
    void OnCameraFarChange(const engine::Slider& slider);
    void OnParticlesClick(const engine::Toggle& toggle);
    void OnPostProcessClick(const engine::Toggle& toggle);
    void OnMusicChange(const engine::Slider& slider);

  private:
    void SetMusicVolume(float volume);
};

// Two-state highlight of a row of option buttons: the chosen one white, the others grey.
void HighlightButton(const std::vector<engine::GameObject*>& buttons, int chosen);
