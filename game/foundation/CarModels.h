#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class GameConstants;

// The values of one car model before any tuning: what its template puts on its CarControl,
// its vehicle controller and its rigid body. The car shop shows the same figures.
struct CarModel {
    int defaultTorque = 100;        // N·m
    int defaultMaxSpeed = 120;      // km/h
    int defaultBrakeTorque = 1500;  // N·m
    float steerAngle = 20.0f;       // degrees
    float defaultHitpoints = 100.0f;
    float coefficientArmor = 1.0f;  // multiplies impact damage: lower is tougher
    float mass = 1200.0f;           // kg
    std::string drive = "RWD";      // "FWD", "RWD" or "AWD"
};

// The four fixed figures the car shop shows for a car it sells.
struct ShopFigures {
    int engine = 0;
    int brake = 0;
    int steer = 0;
    int hitPoints = 0;
    bool operator==(const ShopFigures&) const = default;
};

// Every car model's values, read once from assets/cars.json. Entry N - 1 is car N, the same
// numbering as the catalogue's vehicles.
class CarModels {
  public:
    static constexpr const char* kFileName = "cars.json";

    std::vector<CarModel> cars;

    // Car number N, counted from 1; null for a number with no entry.
    const CarModel* Find(int carNumber) const;
    // The shop's figures of car N: its engine torque, brake torque, steer angle and hit points;
    // all 0 for a number with no entry.
    ShopFigures ShopFiguresOf(int carNumber) const;

    // Reads cars.json. Throws CatalogueError (one sentence naming the file and the field) when
    // the file cannot be read or a value is missing, misspelt or out of range.
    static CarModels LoadFromFile(const std::filesystem::path& path);
    static CarModels FromJsonText(std::string_view text, std::string_view origin);
    // Throws CatalogueError when the catalogue sells a car that has no values here.
    void CheckCovers(const GameConstants& catalogue) const;

  private:
    std::string origin_;
};
