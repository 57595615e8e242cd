/*
 * Turns a JSON document of car shapes into a checked list of CarShape values and finds a shape by
 * car number. Loading from a file only reads the text and passes it to FromJsonText, where a
 * ShapeReader parses it and walks the list, with one Fields object per JSON object doing the
 * checks on single values. Every check reports through the reader's Fail with the path of the
 * offending field, and the code after a check relies on Fail not returning. Order matters twice: a
 * shape's position in the list is its car number less one, and some limits come from fields read
 * earlier. Comparing the list with the catalogue is a separate step, CheckCovers.
 */
#include "game/content/cars/CarShapeLibrary.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/DataFile.h"
#include "game/foundation/GameConstants.h"

namespace CarShapes {
namespace {

using json = nlohmann::json;

// Ties a word in the document to its flag. The same table serves the look-up and the list of known
// names in the failure message, so a feature without a row here can't be given to a car.
struct FeatureName {
    const char* name;
    Feature feature;
};
constexpr FeatureName kFeatureNames[] = {
    {"roofSpoiler", kRoofSpoiler}, {"hoodScoop", kHoodScoop}, {"rollBar", kRollBar},
    {"roofRack", kRoofRack},       {"rearWing", kRearWing},   {"sideIntakes", kSideIntakes},
    {"spareWheel", kSpareWheel},   {"ducktail", kDucktail},   {"sidePipes", kSidePipes},
    {"sideSteps", kSideSteps}};

// Reads the document field by field, naming the first thing that is wrong. Every field is
// required but the pickup's bed: a shape left with a default would still be built, but not as
// drawn. Besides each value's range, the body is checked where its builders divide by a
// difference: points along a line, the cabin's corners and each panel's ends run nose to tail.
class ShapeReader {
  public:
    explicit ShapeReader(std::string_view origin) : file_("Car shapes", origin) {}

    // Lent out so that loading and CheckCovers read, parse and fail through the same reader, with
    // the same origin in hand.
    const DataFileReader& file() const { return file_; }

    std::vector<CarShape> Read(const json& document) const {
        const json& list = file_.PerCarList(document, "shapes");
        return file_.List<CarShape>(
            list, "shapes",
            [this](const json& node, const std::string& path) { return ReadShape(node, path); });
    }

  private:
    // The fields of one shape, with what each takes.
    class Fields {
      public:
        // Keeps references only, the path included, so the node and the path string must outlive
        // this object. A temporary path would dangle after the constructor.
        Fields(const DataFileReader& file, const json& node, const std::string& path)
            : file_(file), node_(node), path_(path) {}

        std::string At(const char* key) const { return DataFileReader::FieldPath(path_, key); }
        const json& Of(const char* key) const { return DataFileReader::Field(node_, key); }
        // The limits serve both as the check and as its wording: 0.05 and 1.0 read "between 0.05
        // and 1 m". The value is checked as a double and narrowed to float afterwards.
        float Metres(const char* key, double low, double high) const {
            return static_cast<float>(file_.NumberBetween(
                Of(key), At(key), low, high, "between " + Text(low) + " and " + Text(high) + " m"));
        }
        // A place along the car (z), in the range of the lines' points.
        float Along(const char* key) const { return Coordinate(Of(key), At(key)); }
        // A fraction instead of a length. The lower limit keeps it clear of zero.
        float Share(const char* key) const {
            return static_cast<float>(
                file_.NumberBetween(Of(key), At(key), 0.05, 1.0, "between 0.05 and 1"));
        }
        // A line of (z, height) points from the nose to the tail.
        std::vector<engine::Vector2> Line(const char* key) const {
            const std::string at = At(key);
            std::vector<engine::Vector2> line = file_.List<engine::Vector2>(
                Of(key), at, [this](const json& point, const std::string& pointAt) {
                    // The size is checked before point[0] and point[1] are touched, so a short or
                    // non-array point gets a message of its own.
                    if (!point.is_array() || point.size() != 2) {
                        file_.Fail(pointAt + " must be a [z, height] pair, but it is " +
                                   DataFileReader::Describe(point));
                    }
                    return engine::Vector2(
                        Coordinate(point[0], DataFileReader::ItemPath(pointAt, 0)),
                        Coordinate(point[1], DataFileReader::ItemPath(pointAt, 1)));
                });
            if (line.size() < 2) file_.Fail(at + " needs at least two points");
            for (std::size_t i = 1; i < line.size(); ++i) {
                // The vector's x holds the point's z, and nose to tail means falling z. Equal
                // values fail too: points at 1.2, 0.4, 0.4 stop at the third, which would
                // otherwise leave a zero difference to divide by.
                if (!(line[i].x < line[i - 1].x)) {
                    file_.Fail(DataFileReader::ItemPath(at, i) +
                               " must lie behind the point before it (a smaller z)");
                }
            }
            return line;
        }
        // Fails unless the values named run from the nose to the tail, each behind the one
        // before it.
        void InOrder(std::initializer_list<std::pair<const char*, float>> values) const {
            const std::pair<const char*, float>* before = nullptr;
            for (const auto& value : values) {
                // Neighbours are compared strictly, so 0.9, 0.3, -0.8 passes while 0.9, 0.9 fails.
                // The first value has nothing before it and is only remembered.
                if (before && !(value.second < before->second)) {
                    file_.Fail(At(value.first) + " must lie behind " + At(before->first) +
                               " (a smaller z)");
                }
                before = &value;
            }
        }
        // Gathers the listed names into one set of bits. An empty list gives 0, a car without
        // extras.
        unsigned Features(const char* key) const {
            unsigned features = 0;
            const std::vector<std::string> names = file_.Texts(Of(key), At(key));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string at = DataFileReader::ItemPath(At(key), i);
                const FeatureName* found = nullptr;
                for (const FeatureName& f : kFeatureNames) {
                    // Names must match exactly, capitals included.
                    if (names[i] == f.name) found = &f;
                }
                if (!found) {
                    std::string known;
                    for (const FeatureName& f : kFeatureNames) {
                        known += (known.empty() ? "" : ", ") + std::string(f.name);
                    }
                    file_.Fail(at + " is " + DataFileReader::JsonQuoted(names[i]) +
                               ", which is none of " + known);
                }
                // A bit that is already set means the name came earlier in the list. This relies
                // on each feature having a bit of its own.
                if (features & found->feature) file_.Fail(at + " repeats " + names[i]);
                features |= found->feature;
            }
            return features;
        }
        engine::Color Colour(const char* key) const {
            const std::string text = file_.Text(Of(key), At(key));
            // Seven characters are the # and six digits. The search starts at 1 to step over the
            // #.
            const bool hex =
                text.size() == 7 && text[0] == '#' &&
                text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!hex) {
                file_.Fail(At(key) + " must be a colour \"#RRGGBB\", but it is " +
                           DataFileReader::JsonQuoted(text));
            }
            // The check above leaves only six hex digits, so stoul can neither fail nor overflow:
            // "#FF8000" becomes 0xFF8000.
            return engine::Color::FromHex(
                static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16)));
        }
        // Stays text so that leading zeros survive: "07" is not turned into 7. Signs, spaces and
        // points are refused because only digits pass.
        std::string RacingNumber(const char* key) const {
            const std::string text = file_.Text(Of(key), At(key));
            if (text.empty() || text.size() > 3 ||
                text.find_first_not_of("0123456789") != std::string::npos) {
                file_.Fail(At(key) + " must be one to three digits, but it is " +
                           DataFileReader::JsonQuoted(text));
            }
            return text;
        }

      private:
        // Shared by places along the car and the heights of line points, so both take the same
        // range, negative values included.
        float Coordinate(const json& value, const std::string& at) const {
            return static_cast<float>(
                file_.NumberBetween(value, at, -5.0, 5.0, "between -5 and 5 m"));
        }
        // Shortens a limit for a message. to_string writes six decimals, so 0.05 arrives as
        // "0.050000" and loses its last zeros, and 3 goes from "3.000000" to "3." to "3". The
        // point stops the trimming from eating the zeros of a whole number such as 10.
        static std::string Text(double number) {
            std::string text = std::to_string(number);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.pop_back();
            return text;
        }

        const DataFileReader& file_;
        const json& node_;
        const std::string& path_;
    };

    CarShape ReadShape(const json& node, const std::string& path) const {
        // The first list holds the fields a shape must have, the second those it may leave out. A
        // new field needs its name here as well as a read below.
        file_.CheckFields(node, path,
                          {"type",
                           "length",
                           "width",
                           "clearance",
                           "frontAxleZ",
                           "rearAxleZ",
                           "frontWheelRadius",
                           "rearWheelRadius",
                           "tyreWidth",
                           "archFlare",
                           "cornerRadius",
                           "belt",
                           "deck",
                           "windshieldBase",
                           "roofFront",
                           "roofRear",
                           "rearWindowBase",
                           "roofHeight",
                           "cabinBase",
                           "roofWidth",
                           "hoodFront",
                           "hoodRear",
                           "doorFront",
                           "doorRear",
                           "trunkOnTop",
                           "trunkFront",
                           "trunkRear",
                           "engineAtRear",
                           "features",
                           "paint",
                           "accent",
                           "number"},
                          {"bed"});
        const Fields f(file_, node, path);
        CarShape s;
        s.type = file_.Text(f.Of("type"), f.At("type"));
        s.length = f.Metres("length", 2.0, 8.0);
        s.width = f.Metres("width", 1.0, 3.0);
        s.clearance = f.Metres("clearance", 0.05, 1.0);
        // The outer limits are the car's own ends, asked of the half-filled shape, so the size
        // must be read before the axles. The inner limits keep the axles on either side of z = 0,
        // at least 0.6 m apart.
        s.frontAxleZ = f.Metres("frontAxleZ", 0.3, s.front());
        s.rearAxleZ = f.Metres("rearAxleZ", s.rear(), -0.3);
        s.frontWheelRadius = f.Metres("frontWheelRadius", 0.2, 1.0);
        s.rearWheelRadius = f.Metres("rearWheelRadius", 0.2, 1.0);
        s.tyreWidth = f.Metres("tyreWidth", 0.1, 0.6);
        s.archFlare = f.Metres("archFlare", 0.0, 0.3);
        s.cornerRadius = f.Metres("cornerRadius", 0.0, 1.0);
        s.belt = f.Line("belt");
        s.deck = f.Line("deck");
        s.windshieldBase = f.Along("windshieldBase");
        s.roofFront = f.Along("roofFront");
        s.roofRear = f.Along("roofRear");
        s.rearWindowBase = f.Along("rearWindowBase");
        f.InOrder({{"windshieldBase", s.windshieldBase},
                   {"roofFront", s.roofFront},
                   {"roofRear", s.roofRear},
                   {"rearWindowBase", s.rearWindowBase}});
        s.roofHeight = f.Metres("roofHeight", 0.5, 3.0);
        s.cabinBase = f.Share("cabinBase");
        s.roofWidth = f.Share("roofWidth");
        // Without a bed the shape keeps its default bed values.
        if (node.contains("bed")) ReadBed(f, s, path);
        s.hoodFront = f.Along("hoodFront");
        s.hoodRear = f.Along("hoodRear");
        // Each panel is compared only with its own other end, not with the panels next to it.
        f.InOrder({{"hoodFront", s.hoodFront}, {"hoodRear", s.hoodRear}});
        s.doorFront = f.Along("doorFront");
        s.doorRear = f.Along("doorRear");
        f.InOrder({{"doorFront", s.doorFront}, {"doorRear", s.doorRear}});
        s.trunkOnTop = file_.Flag(f.Of("trunkOnTop"), f.At("trunkOnTop"));
        s.trunkFront = f.Along("trunkFront");
        s.trunkRear = f.Along("trunkRear");
        f.InOrder({{"trunkFront", s.trunkFront}, {"trunkRear", s.trunkRear}});
        s.engineAtRear = file_.Flag(f.Of("engineAtRear"), f.At("engineAtRear"));
        s.features = f.Features("features");
        s.paint = f.Colour("paint");
        s.accent = f.Colour("accent");
        s.number = f.RacingNumber("number");
        return s;
    }

    // The open bed of a pickup, between its front and rear ends.
    void ReadBed(const Fields& shape, CarShape& s, const std::string& path) const {
        // Named because the Fields below refers to this string for as long as it is used. Messages
        // then point inside the bed and not at the car.
        const std::string at = DataFileReader::FieldPath(path, "bed");
        const json& node = shape.Of("bed");
        file_.CheckFields(node, at, {"front", "rear", "floor"}, true);
        const Fields bed(file_, node, at);
        s.bed = true;
        s.bedFront = bed.Along("front");
        s.bedRear = bed.Along("rear");
        bed.InOrder({{"front", s.bedFront}, {"rear", s.bedRear}});
        s.bedFloor = bed.Metres("floor", 0.05, 3.0);
    }

    DataFileReader file_;
};

}  // namespace

// Car numbers start at 1, so car 1 is shapes[0]; anything outside 1 to count() gives null. The
// pointer leads into the vector and holds only while this library lives and its shapes are left
// unchanged.
const CarShape* Library::Find(int carNumber) const {
    if (carNumber < 1 || carNumber > count()) return nullptr;
    return &shapes[static_cast<std::size_t>(carNumber - 1)];
}

Library Library::LoadFromFile(const std::filesystem::path& path) {
    // Held in a local because the calls below take only a view of it.
    const std::string origin = path.string();
    return FromJsonText(ShapeReader(origin).file().ReadFile(path, "file of car shapes"), origin);
}

Library Library::FromJsonText(std::string_view text, std::string_view origin) {
    const ShapeReader reader(origin);
    Library library;
    // Copied, since the caller's view may end before CheckCovers needs the origin for its message.
    library.origin_ = std::string(origin);
    // Parsing and reading run inside one Guarded call, so a failure in either is handled in the
    // same place.
    library.shapes = reader.file().Guarded([&] { return reader.Read(reader.file().Parse(text)); });
    return library;
}

// Surplus shapes are fine; too few are not. With 12 vehicles and 10 shapes, cars 11 and 12 would
// get null from Find, so this fails instead.
void Library::CheckCovers(const GameConstants& catalogue) const {
    if (catalogue.vehicles.size() <= shapes.size()) return;
    ShapeReader(origin_).file().Fail("shapes lists " + std::to_string(shapes.size()) +
                                     " cars, but the catalogue sells " +
                                     std::to_string(catalogue.vehicles.size()));
}

}  // namespace CarShapes
