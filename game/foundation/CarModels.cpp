#include "game/foundation/CarModels.h"

#include <cmath>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include "game/foundation/DataFile.h"
#include "game/foundation/GameConstants.h"

namespace {

using json = nlohmann::json;

// The store keeps per-car values for cars 1 to 10 only.
constexpr std::size_t kMaxCars = 10;

std::string Quoted(const std::string& text) {
    return json(text).dump();
}

std::string Describe(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    std::string text = value.dump();
    constexpr std::size_t kLongest = 40;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Reads the document field by field, naming the first thing that is wrong. Every field of a car
// is required: a car left with a default torque would drive, but not as its shop page promises.
class CarModelReader {
  public:
    explicit CarModelReader(std::string_view origin) : origin_(origin) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw CatalogueError("Car values " + origin_ + ": " + problem + ".");
    }

    // The library's parser keeps the last of two equal field names silently; this refuses them.
    json Parse(std::string_view text) const {
        std::vector<std::set<std::string>> openObjects;
        const json::parser_callback_t refuseTwins = [&](int, json::parse_event_t event,
                                                        json& parsed) {
            if (event == json::parse_event_t::object_start) openObjects.emplace_back();
            if (event == json::parse_event_t::object_end && !openObjects.empty()) {
                openObjects.pop_back();
            }
            if (event == json::parse_event_t::key && !openObjects.empty() &&
                !openObjects.back().insert(parsed.get<std::string>()).second) {
                Fail("the field " + Quoted(parsed.get<std::string>()) +
                     " appears twice in one object");
            }
            return true;
        };
        try {
            return json::parse(text.begin(), text.end(), refuseTwins);
        } catch (const json::parse_error& error) {
            std::string message = error.what();
            const std::size_t tagEnd = message.find("] ");
            if (tagEnd != std::string::npos) message.erase(0, tagEnd + 2);
            for (char& c : message) {
                if (c < ' ' || c > '~') c = '?';
            }
            Fail("JSON " + message);
        }
    }

    std::vector<CarModel> Read(const json& document) const {
        CheckFields(document, "the top level", {"cars"});
        const json& list = document["cars"];
        if (!list.is_array()) Fail("cars must be a list, but it is " + Describe(list));
        if (list.empty()) Fail("cars lists no cars");
        if (list.size() > kMaxCars) {
            Fail("cars lists " + std::to_string(list.size()) +
                 " cars, but saved progress covers at most " + std::to_string(kMaxCars));
        }
        std::vector<CarModel> cars;
        for (std::size_t i = 0; i < list.size(); ++i) {
            cars.push_back(ReadCar(list[i], "cars[" + std::to_string(i) + "]"));
        }
        return cars;
    }

  private:
    CarModel ReadCar(const json& node, const std::string& path) const {
        CheckFields(node, path,
                    {"defaultTorque", "defaultMaxSpeed", "defaultBrakeTorque", "steerAngle",
                     "defaultHitpoints", "coefficientArmor", "mass", "drive"});
        CarModel car;
        car.defaultTorque = PositiveWhole(node, path, "defaultTorque");
        car.defaultMaxSpeed = PositiveWhole(node, path, "defaultMaxSpeed");
        car.defaultBrakeTorque = PositiveWhole(node, path, "defaultBrakeTorque");
        car.steerAngle = Number(node, path, "steerAngle", 1.0, 60.0, "between 1 and 60 degrees");
        car.defaultHitpoints =
            Number(node, path, "defaultHitpoints", 1.0, 100000.0, "between 1 and 100000");
        car.coefficientArmor =
            Number(node, path, "coefficientArmor", 0.01, 100.0, "between 0.01 and 100");
        car.mass = Number(node, path, "mass", 100.0, 20000.0, "between 100 and 20000 kg");
        const json& drive = node["drive"];
        const std::string drivePath = path + ".drive";
        if (!drive.is_string() || (drive != "FWD" && drive != "RWD" && drive != "AWD")) {
            Fail(drivePath + " must be \"FWD\", \"RWD\" or \"AWD\", but it is " + Describe(drive));
        }
        car.drive = drive.get<std::string>();
        return car;
    }

    void CheckFields(const json& node, const std::string& path,
                     std::initializer_list<std::string> known) const {
        if (!node.is_object()) Fail(path + " must be an object, but it is " + Describe(node));
        std::string names;
        for (const std::string& name : known) names += (names.empty() ? "" : ", ") + name;
        for (const auto& [key, value] : node.items()) {
            bool isKnown = false;
            for (const std::string& name : known) isKnown = isKnown || name == key;
            if (!isKnown) {
                Fail(path + " has an unknown field " + Quoted(key) + " (its fields are " + names +
                     ")");
            }
        }
        for (const std::string& name : known) {
            if (!node.contains(name)) Fail(path + " is missing the field " + Quoted(name));
        }
    }

    int PositiveWhole(const json& node, const std::string& path, const char* key) const {
        const json& value = node[key];
        const std::string field = path + "." + key;
        if (!value.is_number_integer()) {
            Fail(field + " must be a whole number, but it is " + Describe(value));
        }
        // Negative whole numbers are the only ones the library stores as signed.
        constexpr std::uint64_t kLargest = 1000000;
        const bool fits = value.is_number_unsigned() && value.get<std::uint64_t>() >= 1 &&
                          value.get<std::uint64_t>() <= kLargest;
        if (!fits) {
            Fail(field + " is " + Describe(value) + ", but it must lie between 1 and 1000000");
        }
        return value.get<int>();
    }

    float Number(const json& node, const std::string& path, const char* key, double low,
                 double high, const char* range) const {
        const json& value = node[key];
        const std::string field = path + "." + key;
        if (!value.is_number()) Fail(field + " must be a number, but it is " + Describe(value));
        const double number = value.get<double>();
        if (!std::isfinite(number) || number < low || number > high) {
            Fail(field + " is " + Describe(value) + ", but it must lie " + range);
        }
        return static_cast<float>(number);
    }

    std::string origin_;
};

}  // namespace

const CarModel* CarModels::Find(int carNumber) const {
    if (carNumber < 1 || static_cast<std::size_t>(carNumber) > cars.size()) return nullptr;
    return &cars[static_cast<std::size_t>(carNumber - 1)];
}

ShopFigures CarModels::ShopFiguresOf(int carNumber) const {
    const CarModel* car = Find(carNumber);
    if (!car) return {};
    return {car->defaultTorque, car->defaultBrakeTorque,
            static_cast<int>(std::lround(car->steerAngle)),
            static_cast<int>(std::lround(car->defaultHitpoints))};
}

CarModels CarModels::LoadFromFile(const std::filesystem::path& path) {
    const std::string origin = path.string();
    const CarModelReader reader(origin);
    const std::string text = ReadDataFile(path, "file of car values", [&reader](const std::string& problem) {
        reader.Fail(problem);
    });
    return FromJsonText(text, origin);
}

CarModels CarModels::FromJsonText(std::string_view text, std::string_view origin) {
    const CarModelReader reader(origin);
    CarModels models;
    models.origin_ = std::string(origin);
    try {
        models.cars = reader.Read(reader.Parse(text));
    } catch (const CatalogueError&) {
        throw;
    } catch (const std::exception& error) {
        // Every check comes before a value is taken; this is a safety net, not a path.
        reader.Fail(std::string("it cannot be read (") + error.what() + ")");
    }
    return models;
}

void CarModels::CheckCovers(const GameConstants& catalogue) const {
    if (catalogue.vehicles.size() <= cars.size()) return;
    CarModelReader(origin_).Fail("cars lists values for " + std::to_string(cars.size()) +
                                 " cars, but the catalogue sells " +
                                 std::to_string(catalogue.vehicles.size()));
}
