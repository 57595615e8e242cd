#include "game/foundation/GameConstants.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/foundation/DataFile.h"

namespace {

using json = nlohmann::json;

// The per-car store keys of cars 1 to 10 are the only ones the garage saves and resets.
constexpr std::size_t kMaxVehicles = 10;

std::string Quoted(const std::string& text) {
    return json(text).dump();
}

std::string FieldPath(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

std::string ItemPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string PlaceName(const std::string& path) {
    return path.empty() ? "the top level" : path;
}

// A short picture of a JSON value for an error message.
std::string Describe(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    std::string text = value.dump();
    constexpr std::size_t kLongest = 40;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Builds the document like the library's own parser, but refuses a field that appears twice in
// one object: the plain parser keeps the last value silently, which hides copy-and-paste slips.
class StrictDocumentBuilder : public nlohmann::json_sax<json> {
  public:
    json document;
    std::string problem;  // why parsing stopped

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t& value) override { return Add(json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        Container& object = open_.back();
        if (!object.keys.insert(name).second) {
            problem = "the field " + Quoted(name) + " appears twice in " + PlaceName(object.path);
            return false;
        }
        object.key = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 1, ...".
        std::string text = error.what();
        const std::size_t tagEnd = text.find("] ");
        if (tagEnd != std::string::npos) text.erase(0, tagEnd + 2);
        // The text quotes the input it stopped at, which may be a broken byte sequence.
        for (char& c : text) {
            if (c < ' ' || c > '~') c = '?';
        }
        problem = "JSON " + text;
        return false;
    }

  private:
    struct Container {
        json* node;
        std::string path;
        std::set<std::string> keys;
        std::string key;  // the field whose value comes next
    };

    std::string NextPath() const {
        if (open_.empty()) return "";
        const Container& parent = open_.back();
        if (parent.node->is_array()) return ItemPath(parent.path, parent.node->size());
        return FieldPath(parent.path, parent.key);
    }

    json* Place(json value) {
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        json& parent = *open_.back().node;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[open_.back().key];
        slot = std::move(value);
        return &slot;
    }

    bool Add(json value) {
        Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        std::string path = NextPath();
        json* node = Place(std::move(container));
        open_.push_back(Container{node, std::move(path), {}, {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<Container> open_;
};

// Turns a parsed document into a catalogue, naming the JSON path of the first thing that is
// wrong. Fields left out keep the record defaults; fields the records do not have are refused,
// so a misspelt name does not go unnoticed.
class CatalogueReader {
  public:
    explicit CatalogueReader(std::string_view origin) : origin_(origin) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw CatalogueError("Catalogue " + origin_ + ": " + problem + ".");
    }

    json Parse(std::string_view text) const {
        StrictDocumentBuilder builder;
        if (!json::sax_parse(text.begin(), text.end(), &builder)) Fail(builder.problem);
        return std::move(builder.document);
    }

    GameConstants Read(const json& document) const {
        const std::string top;
        CheckFields(
            document, top,
            {"vehicles", "tracks", "divisions", "smoke", "fire", "Explosion", "money", "gold"},
            true);
        GameConstants catalogue;
        ReadField(document, top, "vehicles", catalogue.vehicles);
        ReadField(document, top, "tracks", catalogue.tracks);
        ReadField(document, top, "divisions", catalogue.divisions);
        ReadField(document, top, "smoke", catalogue.smoke);
        ReadField(document, top, "fire", catalogue.fire);
        ReadField(document, top, "Explosion", catalogue.Explosion);
        ReadField(document, top, "money", catalogue.money);
        ReadField(document, top, "gold", catalogue.gold);
        return catalogue;
    }

    // Rules the game relies on when it plays the catalogue.
    void CheckContent(const GameConstants& catalogue) const {
        CheckVehicles(catalogue.vehicles);
        CheckTracks(catalogue.tracks);
        if (catalogue.divisions.empty()) Fail("divisions lists no career divisions");
        for (std::size_t d = 0; d < catalogue.divisions.size(); ++d) {
            CheckDivision(catalogue.divisions[d], ItemPath("divisions", d), catalogue.tracks);
        }
        CheckName(catalogue.smoke, "smoke", "an effect template");
        CheckName(catalogue.fire, "fire", "an effect template");
        if (catalogue.Explosion.empty()) {
            Fail("Explosion lists no effect templates, but a dying car spawns one of them");
        }
        for (std::size_t i = 0; i < catalogue.Explosion.size(); ++i) {
            CheckName(catalogue.Explosion[i], ItemPath("Explosion", i), "an effect template");
        }
        CheckName(catalogue.money, "money", "a sprite");
        CheckName(catalogue.gold, "gold", "a sprite");
    }

  private:
    void CheckFields(const json& node, const std::string& path,
                     std::initializer_list<std::string> known, bool allRequired = false) const {
        if (!node.is_object()) {
            Fail(PlaceName(path) + " must be an object, but it is " + Describe(node));
        }
        for (const auto& [key, value] : node.items()) {
            bool isKnown = false;
            for (const std::string& name : known) isKnown = isKnown || name == key;
            if (!isKnown) {
                std::string names;
                for (const std::string& name : known) names += (names.empty() ? "" : ", ") + name;
                Fail(PlaceName(path) + " has an unknown field " + Quoted(key) +
                     " (its fields are " + names + ")");
            }
        }
        if (!allRequired) return;
        for (const std::string& name : known) {
            if (!node.contains(name)) {
                Fail(PlaceName(path) + " is missing the field " + Quoted(name));
            }
        }
    }

    template <typename T>
    void ReadField(const json& node, const std::string& path, const std::string& key,
                   T& out) const {
        const auto found = node.find(key);
        if (found != node.end()) ReadValue(*found, FieldPath(path, key), out);
    }

    void ReadValue(const json& value, const std::string& path, std::string& out) const {
        if (!value.is_string()) Fail(path + " must be text, but it is " + Describe(value));
        out = value.get<std::string>();
    }

    void ReadValue(const json& value, const std::string& path, bool& out) const {
        if (!value.is_boolean()) {
            Fail(path + " must be true or false, but it is " + Describe(value));
        }
        out = value.get<bool>();
    }

    void ReadValue(const json& value, const std::string& path, int& out) const {
        if (!value.is_number_integer()) {
            Fail(path + " must be a whole number, but it is " + Describe(value));
        }
        const bool fits =
            value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= std::uint64_t{INT_MAX}
                : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
        if (!fits) Fail(path + " is " + Describe(value) + ", beyond the range of a 32-bit integer");
        out = value.get<int>();
    }

    template <typename T>
    void ReadValue(const json& value, const std::string& path, std::vector<T>& out) const {
        if (!value.is_array()) Fail(path + " must be a list, but it is " + Describe(value));
        out.clear();
        for (std::size_t i = 0; i < value.size(); ++i) {
            T item{};
            ReadValue(value[i], ItemPath(path, i), item);
            out.push_back(std::move(item));
        }
    }

    void ReadValue(const json& value, const std::string& path, vehicle& out) const {
        CheckFields(value, path, {"template", "name", "image", "price", "isOpen"});
        ReadField(value, path, "template", out.template_);
        ReadField(value, path, "name", out.name);
        ReadField(value, path, "image", out.image);
        ReadField(value, path, "price", out.price);
        ReadField(value, path, "isOpen", out.isOpen);
    }

    void ReadValue(const json& value, const std::string& path, track& out) const {
        CheckFields(
            value, path,
            {"template", "name", "trackIndex", "image", "isDerby", "isBattleRoyal", "isOpen"});
        ReadField(value, path, "template", out.template_);
        ReadField(value, path, "name", out.name);
        ReadField(value, path, "trackIndex", out.trackIndex);
        ReadField(value, path, "image", out.image);
        ReadField(value, path, "isDerby", out.isDerby);
        ReadField(value, path, "isBattleRoyal", out.isBattleRoyal);
        ReadField(value, path, "isOpen", out.isOpen);
    }

    void ReadValue(const json& value, const std::string& path, race& out) const {
        CheckFields(value, path, {"trackIndex", "reward", "image", "lastPlace", "isOpen"});
        ReadField(value, path, "trackIndex", out.trackIndex);
        ReadField(value, path, "reward", out.reward);
        ReadField(value, path, "image", out.image);
        ReadField(value, path, "lastPlace", out.lastPlace);
        ReadField(value, path, "isOpen", out.isOpen);
    }

    void ReadValue(const json& value, const std::string& path, division& out) const {
        CheckFields(value, path,
                    {"allowedTracks", "allowedCars", "races", "template", "name", "image", "price",
                     "status"});
        ReadField(value, path, "allowedTracks", out.allowedTracks);
        ReadField(value, path, "allowedCars", out.allowedCars);
        ReadField(value, path, "races", out.races);
        ReadField(value, path, "template", out.template_);
        ReadField(value, path, "name", out.name);
        ReadField(value, path, "image", out.image);
        ReadField(value, path, "price", out.price);
        ReadField(value, path, "status", out.status);
    }

    void CheckVehicles(const std::vector<vehicle>& vehicles) const {
        if (vehicles.empty()) Fail("vehicles lists no cars, but the shop needs at least one");
        if (vehicles.size() > kMaxVehicles) {
            Fail("vehicles lists " + std::to_string(vehicles.size()) +
                 " cars, but saved progress covers at most " + std::to_string(kMaxVehicles));
        }
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            const std::string path = ItemPath("vehicles", i);
            CheckNotNegative(vehicles[i].price, path + ".price", "a price");
            // Cars are loaded by their number, so a template naming another car misleads.
            const std::string loadedAs = "car" + std::to_string(i + 1) + "prefab";
            const std::string& named = vehicles[i].template_;
            if (!named.empty() && named != loadedAs) {
                Fail(path + ".template is " + Quoted(named) + ", but car " + std::to_string(i + 1) +
                     " is loaded as " + Quoted(loadedAs));
            }
        }
    }

    void CheckTracks(const std::vector<track>& tracks) const {
        if (tracks.empty()) Fail("tracks lists no tracks, but the track selection needs one");
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // The race scene picks the computer drivers' behaviour from isDerby alone.
            if (tracks[i].isBattleRoyal && !tracks[i].isDerby) {
                Fail(ItemPath("tracks", i) +
                     " is a battle royal with isDerby false, but computer cars only chase other "
                     "cars on a derby track, so isDerby must be true as well");
            }
        }
    }

    void CheckDivision(const division& d, const std::string& path,
                       const std::vector<track>& tracks) const {
        CheckNotNegative(d.price, path + ".price", "a price");
        if (d.status < 0 || d.status > 2) {
            Fail(path + ".status is " + std::to_string(d.status) +
                 ", but it must be 0 (not started), 1 (in progress) or 2 (complete)");
        }
        if (d.races.empty()) {
            Fail(path +
                 ".races lists no races, but a division's last race decides whether it "
                 "is complete");
        }
        for (std::size_t r = 0; r < d.races.size(); ++r) {
            CheckRace(d.races[r], ItemPath(path + ".races", r), tracks);
        }
    }

    void CheckRace(const race& r, const std::string& path, const std::vector<track>& tracks) const {
        const int trackCount = static_cast<int>(tracks.size());
        if (r.trackIndex < 0 || r.trackIndex >= trackCount) {
            Fail(path + ".trackIndex is " + std::to_string(r.trackIndex) +
                 ", but tracks has positions 0 to " + std::to_string(trackCount - 1));
        }
        const track& t = tracks[static_cast<std::size_t>(r.trackIndex)];
        if (t.isBattleRoyal) {
            Fail(path + ".trackIndex is " + std::to_string(r.trackIndex) + ", the battle royal " +
                 Quoted(t.name) + ", which never ends and so cannot be a career race");
        }
        if (r.reward.empty()) {
            Fail(path + ".reward is empty, but it needs an entry for every finishing place");
        }
        for (std::size_t i = 0; i < r.reward.size(); ++i) {
            CheckNotNegative(r.reward[i], ItemPath(path + ".reward", i), "a reward");
        }
        CheckNotNegative(r.lastPlace, path + ".lastPlace", "a place");
    }

    void CheckNotNegative(int value, const std::string& path, const std::string& what) const {
        if (value < 0) {
            Fail(path + " is " + std::to_string(value) + ", but " + what + " cannot be negative");
        }
    }

    void CheckName(const std::string& name, const std::string& path,
                   const std::string& what) const {
        if (name.empty()) Fail(path + " is empty, but it must name " + what);
    }

    std::string origin_;
};

}  // namespace

const std::string& GameConstants::GetTrackImage(int id) const {
    return tracks[static_cast<std::size_t>(id)].image;
}

GameConstants GameConstants::LoadFromFile(const std::filesystem::path& path) {
    const std::string origin = path.string();
    const CatalogueReader reader(origin);
    const std::string text = ReadDataFile(path, "catalogue file", [&reader](const std::string& problem) {
        reader.Fail(problem);
    });
    return FromJsonText(text, origin);
}

GameConstants GameConstants::FromJsonText(std::string_view text, std::string_view origin) {
    const CatalogueReader reader(origin);
    try {
        GameConstants catalogue = reader.Read(reader.Parse(text));
        reader.CheckContent(catalogue);
        return catalogue;
    } catch (const CatalogueError&) {
        throw;
    } catch (const std::exception& error) {
        // Every check comes before the value is taken; this is a safety net, not a path.
        reader.Fail(std::string("it cannot be read (") + error.what() + ")");
    }
}

std::string TrackModeText(const track& t) {
    if (t.isBattleRoyal) return "BATTLE ROYAL";
    if (t.isDerby) return "DERBY";
    return "RACE";
}
