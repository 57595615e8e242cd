/*
 * Keeps the option controls, the running settings and the preference store in step. SetOptions
 * goes from the store to the screen: it ensures defaults, applies the saved values and sets the
 * sliders and toggles without firing their events. The click and change handlers go the other way,
 * from a control to the store, and apply the value at once where something running uses it. The
 * camera distance and the post-process choice are only stored here.
 */
#include "game/garage/GarageOptions.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/input/DrivingControls.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/foundation/PrefKeys.h"
#include "game/foundation/SavedProgress.h"

namespace {

constexpr float kDefaultCameraDistance = 800.0f;
constexpr float kDefaultMusicVolume = 0.02f;
// Valid schemes are 0 to 3.
constexpr int kControlSchemeCount = 4;

const engine::Color kUnselected{0.5f, 0.5f, 0.5f, 1.0f};
const engine::Color kSelected{1.0f, 1.0f, 1.0f, 1.0f};

// Null when the object is missing or has no such component, so a scene may leave out any of these
// controls.
template <class T>
T* Control(engine::Engine& engine, const char* name) {
    engine::GameObject* object = engine.Find(name);
    return object ? object->GetComponent<T>() : nullptr;
}

// The cars' settings hold the scheme for the whole run and pass it on to the driving controls.
void ApplyControlScheme(engine::Engine& engine, int scheme) {
    // The driving controls are set directly only when there are no vehicle settings to pass the
    // scheme on.
    if (auto* vehicles = engine.Get<engine::VehicleSettings>()) {
        vehicles->SetControllerType(scheme);
    } else if (auto* controls = engine.Get<engine::DrivingControls>()) {
        controls->SetControlScheme(scheme);
    }
}

void ApplyParticles(engine::Engine& engine, bool on) {
    if (auto* vehicles = engine.Get<engine::VehicleSettings>()) {
        // The engine's flag is a negative, so the option is inverted: particles on means the flag
        // is false.
        vehicles->dontUseAnyParticleEffects = !on;
    }
}

}  // namespace

// Works like a radio group: all buttons are dimmed first, then the chosen one is lit. An index
// outside the list, such as -1, leaves them all dimmed, and empty entries are skipped.
void HighlightButton(const std::vector<engine::GameObject*>& buttons, int chosen) {
    for (engine::GameObject* button : buttons) {
        if (auto* image = button ? button->GetComponent<engine::Image>() : nullptr) {
            image->color = kUnselected;
        }
    }
    if (chosen < 0 || chosen >= static_cast<int>(buttons.size()) || !buttons[chosen]) return;
    if (auto* image = buttons[chosen]->GetComponent<engine::Image>()) image->color = kSelected;
}

void GarageOptions::SetOptions() {
    const SavedProgress saved = SavedProgress::Of(engine());
    engine::PreferenceStore& store = saved.store();

    const auto* quality = engine().Get<engine::QualitySettings>();
    // Without quality settings the count is 1, which leaves 0 as the only index.
    const int levels = quality ? static_cast<int>(quality->levels.size()) : 1;
    // Quality and controls go through their click handlers, which apply the value, light the
    // button and write the index back to the store.
    OnQualityClick(saved.ReadIndex(PrefKeys::qualityLevel, levels));
    OnControlsClick(saved.ReadIndex(PrefKeys::controller, kControlSchemeCount));

    // The controls show the stored values without storing them again.
    saved.EnsureFloat(PrefKeys::cameraDistance, kDefaultCameraDistance);
    if (auto* slider = Control<engine::Slider>(engine(), "CameraSlider")) {
        slider->SetValueWithoutNotify(store.GetFloat(PrefKeys::cameraDistance));
    }

    saved.EnsureInt(PrefKeys::particles, 0);
    const bool particles = store.GetInt(PrefKeys::particles) != 0;
    if (auto* toggle = Control<engine::Toggle>(engine(), "Particles")) {
        toggle->SetIsOnWithoutNotify(particles);
    }
    ApplyParticles(engine(), particles);

    saved.EnsureInt(PrefKeys::postprocess, 0);
    if (auto* toggle = Control<engine::Toggle>(engine(), "PostProcess")) {
        toggle->SetIsOnWithoutNotify(store.GetInt(PrefKeys::postprocess) != 0);
    }

    // The player has to be found before SetMusicVolume below, which sends the volume through this
    // handle.
    musicPlayer = engine().Find("MusicPlayer");
    saved.EnsureFloat(PrefKeys::musicVolume, kDefaultMusicVolume);
    const float volume = store.GetFloat(PrefKeys::musicVolume);
    if (auto* slider = Control<engine::Slider>(engine(), "MusicSlider")) {
        slider->SetValueWithoutNotify(volume);
    }
    SetMusicVolume(volume);
}

// The index is stored and highlighted even when the engine has no quality settings to apply it to.
void GarageOptions::OnQualityClick(int index) {
    if (auto* quality = engine().Get<engine::QualitySettings>()) {
        quality->SetQualityLevel(index, true);
    }
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::qualityLevel, index);
    HighlightButton(qualityButtons, index);
}

// An index outside 0 to 3 changes neither the controls nor the store, though the highlight is
// still updated.
void GarageOptions::OnControlsClick(int index) {
    if (index >= 0 && index < kControlSchemeCount) {
        ApplyControlScheme(engine(), index);
        SavedProgress::Of(engine()).store().SetInt(PrefKeys::controller, index);
    }
    HighlightButton(controllerButtons, index);
}

void GarageOptions::OnCameraFarChange(const engine::Slider& slider) {
    // Nothing is applied to the garage's own camera.
    SavedProgress::Of(engine()).store().SetFloat(PrefKeys::cameraDistance, slider.value());
}

void GarageOptions::OnParticlesClick(const engine::Toggle& toggle) {
    ApplyParticles(engine(), toggle.isOn());
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::particles, toggle.isOn() ? 1 : 0);
}

void GarageOptions::OnPostProcessClick(const engine::Toggle& toggle) {
    // The effects read it when they are next created, after the next scene load.
    SavedProgress::Of(engine()).store().SetInt(PrefKeys::postprocess, toggle.isOn() ? 1 : 0);
}

void GarageOptions::OnMusicChange(const engine::Slider& slider) {
    engine::PreferenceStore& store = SavedProgress::Of(engine()).store();
    store.SetFloat(PrefKeys::musicVolume, slider.value());
    // The value is read back from the store, so the music plays at the volume the next start will
    // load.
    SetMusicVolume(store.GetFloat(PrefKeys::musicVolume));
}

void GarageOptions::SetMusicVolume(float volume) {
    // A store edited by other means may hold anything; the player hears 0 to 1.
    volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
    // With no music player in the scene the volume is simply not applied.
    engine::GameObject* player = musicPlayer.get();
    if (auto* source = player ? player->GetComponent<engine::AudioSource>() : nullptr) {
        source->volume = volume;
    }
}
