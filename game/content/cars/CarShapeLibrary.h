#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/cars/CarShapes.h"

class GameConstants;

namespace CarShapes {

// Every car model's shape, read once from assets/carshapes.json. Entry N - 1 is car N, the
// numbering of the catalogue's vehicles and of the car values. Provided as a service
// (engine.Provide<CarShapes::Library>): the car templates, pictures and paint names read it.
class Library {
  public:
    static constexpr const char* kFileName = "carshapes.json";

    std::vector<CarShape> shapes;

    // Car number N, counted from 1; null for a number with no shape.
    const CarShape* Find(int carNumber) const;
    int count() const { return static_cast<int>(shapes.size()); }

    // Reads carshapes.json. Throws CatalogueError (one sentence naming the file and the field)
    // when the file cannot be read or a value is missing, misspelt or out of its range or order.
    static Library LoadFromFile(const std::filesystem::path& path);
    static Library FromJsonText(std::string_view text, std::string_view origin);
    // Throws CatalogueError when the catalogue sells a car that has no shape here.
    void CheckCovers(const GameConstants& catalogue) const;

  private:
    std::string origin_;
};

}  // namespace CarShapes
