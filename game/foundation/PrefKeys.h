#pragma once

#include <string>
#include <string_view>

// Every key of the saved progress store. Per-car and career keys are composed by the functions
// below; nothing else in the game spells a key.
namespace PrefKeys {

// Player and flow
inline constexpr const char* playerMoney = "playerMoney";
inline constexpr const char* playerGold = "playerGold";
inline constexpr const char* playerName = "playerName";
inline constexpr const char* menuIndex = "menuIndex";
inline constexpr const char* isMultiplayer = "isMultiplayer";
inline constexpr const char* isCarrier = "isCarrier";
inline constexpr const char* trackIndex = "trackIndex";
inline constexpr const char* carIndex = "carIndex";
inline constexpr const char* currentCarrierDivision = "currentCarrierDivision";
inline constexpr const char* currentCarrierRace = "currentCarrierRace";

// Settings
inline constexpr const char* qualityLevel = "qualityLevel";
inline constexpr const char* controller = "controller";
inline constexpr const char* cameraDistance = "cameraDistance";
inline constexpr const char* particles = "particles";
inline constexpr const char* postprocess = "postprocess";
inline constexpr const char* musicVolume = "musicVolume";

// Suffixes of the per-car keys "car" + N + suffix.
namespace car {
inline constexpr const char* owned = "prefab";
inline constexpr const char* engineTuningIndex = "engineTuningIndex";
inline constexpr const char* brakesTuningIndex = "brakesTuningIndex";
inline constexpr const char* controlTuningIndex = "controlTuningIndex";
inline constexpr const char* frontBumperIndex = "frontBumperIndex";
inline constexpr const char* rearBumperIndex = "rearBumperIndex";
inline constexpr const char* wheelIndex = "wheelIndex";
inline constexpr const char* bodyTextureIndex = "bodyTextureIndex";
inline constexpr const char* hoodIndex = "hoodIndex";
inline constexpr const char* trunkIndex = "trunkIndex";
inline constexpr const char* LDoorIndex = "LDoorIndex";
inline constexpr const char* RDoorIndex = "RDoorIndex";

// The per-car keys that hold a level or a style, all reset to 0 by a new game.
inline constexpr const char* levelAndStyleSuffixes[] = {
    wheelIndex,       engineTuningIndex, brakesTuningIndex, controlTuningIndex,
    frontBumperIndex, rearBumperIndex,   bodyTextureIndex};
// The body parts every car is given back at every garage start.
inline constexpr const char* bodyPartSuffixes[] = {hoodIndex, trunkIndex, LDoorIndex, RDoorIndex};
}  // namespace car

// The store keeps per-car keys for cars 1 to 10, whatever the catalogue holds.
inline constexpr int kSavedCarCount = 10;

// "car" + N + suffix, e.g. car10hoodIndex. N is the car number: catalogue position + 1.
std::string Car(int carNumber, std::string_view suffix);
// The template name and ownership key of car N: "car" + N + "prefab".
std::string CarTemplate(int carNumber);
// "division" + D + "status"
std::string DivisionStatus(int division);
// "division" + D + "race" + R + "lastPlace"
std::string DivisionRaceLastPlace(int division, int race);

}  // namespace PrefKeys
