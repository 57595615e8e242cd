/*
 * Turns the text of a car values file into a list of checked CarModel entries and answers lookups
 * by car number. Loading fetches the text, then parses and validates it through CarModelReader;
 * the first bad value throws, so no half-read list is returned. The origin stays with the result
 * so that CheckCovers, run later against the catalogue, can still name the file.
 */
#include "game/foundation/CarModels.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "game/foundation/DataFile.h"
#include "game/foundation/GameConstants.h"

namespace {

using json = nlohmann::json;

// Reads the document field by field, naming the first thing that is wrong. Every field of a car
// is required: a car left with a default torque would drive, but not as its shop page promises.
class CarModelReader {
  public:
    explicit CarModelReader(std::string_view origin) : file_("Car values", origin) {}

    const DataFileReader& file() const { return file_; }

    std::vector<CarModel> Read(const json& document) const {
        const json& list = file_.PerCarList(document, "cars");
        return file_.List<CarModel>(
            list, "cars",
            [this](const json& node, const std::string& path) { return ReadCar(node, path); });
    }

  private:
    CarModel ReadCar(const json& node, const std::string& path) const {
        // Must come before any field() call: it proves that node is an object holding every name
        // looked up below.
        file_.CheckFields(node, path,
                          {"defaultTorque", "defaultMaxSpeed", "defaultBrakeTorque", "steerAngle",
                           "defaultHitpoints", "coefficientArmor", "mass", "drive"},
                          true);
        const auto field = [&](const char* key) -> const json& {
            return DataFileReader::Field(node, key);
        };
        const auto at = [&](const char* key) { return path + "." + key; };
        constexpr int kLargest = 1000000;
        const auto positive = [&](const char* key) {
            return file_.WholeBetween(field(key), at(key), 1, kLargest);
        };
        // range is only wording for the message, so it must be changed together with low and high.
        const auto number = [&](const char* key, double low, double high, const char* range) {
            return static_cast<float>(file_.NumberBetween(field(key), at(key), low, high, range));
        };
        CarModel car;
        car.defaultTorque = positive("defaultTorque");
        car.defaultMaxSpeed = positive("defaultMaxSpeed");
        car.defaultBrakeTorque = positive("defaultBrakeTorque");
        car.steerAngle = number("steerAngle", 1.0, 60.0, "between 1 and 60 degrees");
        car.defaultHitpoints = number("defaultHitpoints", 1.0, 100000.0, "between 1 and 100000");
        car.coefficientArmor = number("coefficientArmor", 0.01, 100.0, "between 0.01 and 100");
        car.mass = number("mass", 100.0, 20000.0, "between 100 and 20000 kg");
        const json& drive = field("drive");
        // The match is exact: "rwd" fails, with a message that starts at a path such as
        // cars[0].drive.
        if (!drive.is_string() || (drive != "FWD" && drive != "RWD" && drive != "AWD")) {
            file_.Fail(at("drive") + " must be \"FWD\", \"RWD\" or \"AWD\", but it is " +
                       DataFileReader::Describe(drive));
        }
        car.drive = drive.get<std::string>();
        return car;
    }

    DataFileReader file_;
};

}  // namespace

// With four cars, 4 gives cars[3], while 0 and 5 give null. The pointer leads into cars, so it
// goes stale when that vector is resized or replaced.
const CarModel* CarModels::Find(int carNumber) const {
    if (carNumber < 1 || static_cast<std::size_t>(carNumber) > cars.size()) return nullptr;
    return &cars[static_cast<std::size_t>(carNumber - 1)];
}

ShopFigures CarModels::ShopFiguresOf(int carNumber) const {
    const CarModel* car = Find(carNumber);
    if (!car) return {};
    // The order follows the fields of ShopFigures; all four are int, so a swap would still
    // compile. lround takes halves away from zero: a steer angle of 27.5 shows as 28.
    return {car->defaultTorque, car->defaultBrakeTorque,
            static_cast<int>(std::lround(car->steerAngle)),
            static_cast<int>(std::lround(car->defaultHitpoints))};
}

CarModels CarModels::LoadFromFile(const std::filesystem::path& path) {
    const std::string origin = path.string();
    return FromJsonText(CarModelReader(origin).file().ReadFile(path, "file of car values"), origin);
}

CarModels CarModels::FromJsonText(std::string_view text, std::string_view origin) {
    const CarModelReader reader(origin);
    CarModels models;
    models.origin_ = std::string(origin);
    // Parsing and reading both run inside Guarded, so a library exception also ends as a
    // CatalogueError.
    models.cars = reader.file().Guarded([&] { return reader.Read(reader.file().Parse(text)); });
    return models;
}

// Spare entries are allowed and only a shortage fails: 4 entries for 5 vehicles throw, 6 do not.
void CarModels::CheckCovers(const GameConstants& catalogue) const {
    if (catalogue.vehicles.size() <= cars.size()) return;
    CarModelReader(origin_).file().Fail("cars lists values for " + std::to_string(cars.size()) +
                                        " cars, but the catalogue sells " +
                                        std::to_string(catalogue.vehicles.size()));
}
