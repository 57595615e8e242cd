/*
 * Checks how garageScript's options panel carries settings between the preference store, the
 * on-screen controls and the live engine state. The fixture builds just the buttons, sliders,
 * toggles and a music source, and wires the slider and toggle events to the garage's handlers.
 * SetOptions takes stored values outward to the controls and systems; the click and change
 * handlers take a player's choice back into the store. Each test therefore prepares the store if
 * it needs to, calls SetOptions, and then compares the sides.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/input/DrivingControls.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/garage/garageScript.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

const Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The options panel's controls and the music player, without the rest of the garage.
struct GarageOptionsTest : ::testing::Test {
    // Declaration order matters: the store opens its file inside dir, and controls and vehicles
    // are built from engine, so those two must come first.
    testsupport::TempDir dir{"rustwing-options"};
    PreferenceStore store{dir.path() / "prefs.sqlite3"};
    Engine engine;
    QualitySettings quality;
    DrivingControls& controls = engine.AddSystem<DrivingControls>(engine);
    VehicleSettings vehicles{engine};
    garageScript* garage = nullptr;
    Slider* cameraSlider = nullptr;
    Slider* musicSlider = nullptr;
    Toggle* particles = nullptr;
    Toggle* postProcess = nullptr;
    AudioSource* music = nullptr;

    void SetUp() override {
        engine.Provide<PreferenceStore>(&store);
        engine.Provide<QualitySettings>(&quality);
        engine.Provide<VehicleSettings>(&vehicles);
        garage = engine.CreateObject("MainObject")->AddComponent<garageScript>();
        // Quality levels and steering schemes both run from 0 to 3, and a button's index in its
        // list is the number it stands for.
        for (int i = 0; i < 4; ++i) {
            garage->qualityButtons.push_back(CreateButton(engine, nullptr, "q", {}, ""));
            garage->controllerButtons.push_back(CreateButton(engine, nullptr, "c", {}, ""));
        }
        // The garage is handed only the button lists. It gets no pointer to the sliders, toggles
        // or music source here, so SetOptions has to find them in the scene itself.
        cameraSlider = CreateSlider(engine, nullptr, "CameraSlider", {}, 300, 1500, 300)
                           ->GetComponent<Slider>();
        musicSlider =
            CreateSlider(engine, nullptr, "MusicSlider", {}, 0, 1, 0)->GetComponent<Slider>();
        particles = CreateToggle(engine, nullptr, "Particles", {}, false)->GetComponent<Toggle>();
        postProcess =
            CreateToggle(engine, nullptr, "PostProcess", {}, false)->GetComponent<Toggle>();
        // The listener drops the event's value and passes the control, so the handler reads the
        // state from there. It is connected before SetOptions runs, so an event raised while
        // settings are being applied would reach the handler too.
        cameraSlider->onValueChanged.AddListener(
            [this](float) { garage->OnCameraFarChange(*cameraSlider); });
        musicSlider->onValueChanged.AddListener(
            [this](float) { garage->OnMusicChange(*musicSlider); });
        particles->onValueChanged.AddListener(
            [this](bool) { garage->OnParticlesClick(*particles); });
        postProcess->onValueChanged.AddListener(
            [this](bool) { garage->OnPostProcessClick(*postProcess); });
        music = engine.CreateObject("MusicPlayer")->AddComponent<AudioSource>();
        // No test expects level 2, so a later check for 0, 1 or 3 proves that the level was really
        // set.
        quality.SetQualityLevel(2);
    }
    Color Shade(const std::vector<GameObject*>& buttons, int i) {
        return buttons[static_cast<size_t>(i)]->GetComponent<Image>()->color;
    }
};

}  // namespace

TEST_F(GarageOptionsTest, AFreshInstallStoresAndAppliesTheDefaults) {
    garage->SetOptions();
    EXPECT_EQ(quality.level(), 0);
    EXPECT_EQ(store.GetInt("qualityLevel"), 0);
    EXPECT_EQ(controls.controlScheme(), ControlScheme::TouchButtons);
    EXPECT_EQ(store.GetInt("controller"), 0);
    // 800 has an exact float form, so plain equality works; 0.02 has none and gets the tolerant
    // comparison below.
    EXPECT_EQ(store.GetFloat("cameraDistance"), 800.0f);
    EXPECT_EQ(cameraSlider->value(), 800.0f);
    EXPECT_EQ(store.GetInt("particles"), 0);
    EXPECT_FALSE(particles->isOn());
    // Particle effects stay off until the player switches them on.
    EXPECT_TRUE(vehicles.dontUseAnyParticleEffects);
    EXPECT_EQ(store.GetInt("postprocess"), 0);
    EXPECT_FALSE(postProcess->isOn());
    EXPECT_FLOAT_EQ(store.GetFloat("musicVolume"), 0.02f);
    EXPECT_FLOAT_EQ(musicSlider->value(), 0.02f);
    EXPECT_FLOAT_EQ(music->volume, 0.02f);
    EXPECT_EQ(Shade(garage->qualityButtons, 0), kWhite);
    EXPECT_EQ(Shade(garage->qualityButtons, 1), kGrey);
    EXPECT_EQ(Shade(garage->controllerButtons, 0), kWhite);
}

TEST_F(GarageOptionsTest, StoredSettingsAreAppliedAgainWithoutBeingRewritten) {
    store.SetInt("qualityLevel", 3);
    store.SetInt("controller", 2);
    store.SetFloat("cameraDistance", 5000.0f);  // beyond the slider's reach
    store.SetInt("particles", 1);
    store.SetInt("postprocess", 1);
    store.SetFloat("musicVolume", 0.5f);
    garage->SetOptions();
    EXPECT_EQ(quality.level(), 3);
    EXPECT_EQ(controls.controlScheme(), ControlScheme::SteeringWheel);
    EXPECT_EQ(vehicles.controllerType(), 2);
    EXPECT_FALSE(vehicles.dontUseAnyParticleEffects);
    EXPECT_EQ(Shade(garage->controllerButtons, 2), kWhite);
    EXPECT_EQ(Shade(garage->controllerButtons, 0), kGrey);
    // The slider spans 300 to 1500, so a stored 5000 shows as 1500 while the store keeps 5000. If
    // applying the setting ran OnCameraFarChange, the clamped 1500 would overwrite the player's
    // value.
    EXPECT_EQ(cameraSlider->value(), 1500.0f);
    EXPECT_EQ(store.GetFloat("cameraDistance"), 5000.0f);
    EXPECT_TRUE(particles->isOn());
    EXPECT_TRUE(postProcess->isOn());
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    EXPECT_FLOAT_EQ(store.GetFloat("musicVolume"), 0.5f);
}

TEST_F(GarageOptionsTest, EachControlStoresAtOnce) {
    garage->SetOptions();
    garage->OnQualityClick(1);
    EXPECT_EQ(quality.level(), 1);
    EXPECT_EQ(store.GetInt("qualityLevel"), 1);
    EXPECT_EQ(Shade(garage->qualityButtons, 1), kWhite);
    EXPECT_EQ(Shade(garage->qualityButtons, 0), kGrey);
    garage->OnControlsClick(3);
    EXPECT_EQ(controls.controlScheme(), ControlScheme::Joystick);
    EXPECT_EQ(store.GetInt("controller"), 3);
    cameraSlider->SetValue(1200.0f);
    EXPECT_EQ(store.GetFloat("cameraDistance"), 1200.0f);
    // The two flags are opposites: a stored 1 means dontUseAnyParticleEffects is false. The
    // defaults already have particles off, so only switching on and then off again shows that both
    // directions work.
    particles->SetIsOn(true);
    EXPECT_EQ(store.GetInt("particles"), 1);
    EXPECT_FALSE(vehicles.dontUseAnyParticleEffects);
    particles->SetIsOn(false);
    EXPECT_EQ(store.GetInt("particles"), 0);
    EXPECT_TRUE(vehicles.dontUseAnyParticleEffects);
    postProcess->SetIsOn(true);
    EXPECT_EQ(store.GetInt("postprocess"), 1);
    musicSlider->SetValue(0.75f);
    EXPECT_FLOAT_EQ(store.GetFloat("musicVolume"), 0.75f);
    // The music follows the slider at once.
    EXPECT_FLOAT_EQ(music->volume, 0.75f);
}

TEST_F(GarageOptionsTest, AnUnknownSteeringSchemeChangesAndStoresNothing) {
    garage->SetOptions();
    // Scheme 1 is picked first to move away from the default. If 7 were turned into 0, as a bad
    // stored value is, both checks would fail.
    garage->OnControlsClick(1);
    garage->OnControlsClick(7);
    EXPECT_EQ(controls.controlScheme(), ControlScheme::Tilt);
    EXPECT_EQ(store.GetInt("controller"), 1);
}

TEST_F(GarageOptionsTest, ValuesTheGameNeverWritesFallBack) {
    // The sink must exist before SetOptions runs, or the warning would be missed.
    MemoryLogSink log;
    store.SetInt("qualityLevel", 9);
    store.SetInt("controller", -2);
    store.SetFloat("musicVolume", 3.0f);
    garage->SetOptions();
    EXPECT_EQ(quality.level(), 0);
    EXPECT_EQ(controls.controlScheme(), ControlScheme::TouchButtons);
    EXPECT_TRUE(log.Contains("Stored qualityLevel = 9 is outside 0..3; using 0"));
    // A volume out of range is clamped, not replaced: 3.0 becomes 1.0 rather than the default
    // 0.02, whereas quality 9 and controller -2 both fall back to 0.
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
}
