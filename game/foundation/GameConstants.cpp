/*
 * Builds a GameConstants from catalogue JSON and refuses one that breaks a rule of the game.
 * LoadFromFile fetches the text and passes it to FromJsonText, which parses it, fills the records
 * field by field and then checks the finished catalogue. Reading and checking are separate steps
 * because some rules compare one list with another, such as a race's trackIndex with the tracks.
 * Both steps report through the same DataFileReader, so a failure stops the load with the JSON
 * path of the problem.
 */
#include "game/foundation/GameConstants.h"

#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/foundation/DataFile.h"
#include "game/foundation/PrefKeys.h"

namespace {

using json = nlohmann::json;

// Pointers to static functions, so the checks below can call them without a reader object or class
// prefix.
constexpr auto JsonQuoted = &DataFileReader::JsonQuoted;
constexpr auto ItemPath = &DataFileReader::ItemPath;

// One field of a record: its key in the file and the member it fills.
template <typename Record, typename T>
struct Field {
    const char* key;
    T Record::*member;
};
// Lets Field{"price", &vehicle::price} work out that Record is vehicle and T is int; the struct
// has no constructor to deduce them from.
template <typename Record, typename T>
Field(const char*, T Record::*) -> Field<Record, T>;

// Turns a parsed document into a catalogue, naming the JSON path of the first thing that is
// wrong. Fields left out keep the record defaults; fields the records do not have are refused,
// so a misspelt name does not go unnoticed.
class CatalogueReader {
  public:
    explicit CatalogueReader(std::string_view origin) : file_("Catalogue", origin) {}

    const DataFileReader& file() const { return file_; }

    // Does not return, and the checks depend on it: CheckRace indexes tracks right after its range
    // test, with no return of its own in between.
    [[noreturn]] void Fail(const std::string& problem) const { file_.Fail(problem); }

    GameConstants Read(const json& document) const {
        GameConstants catalogue;
        // The top level passes true for allRequired, while the nested records pass false and so
        // may leave fields out.
        ReadRecord(document, "", catalogue, true, Field{"vehicles", &GameConstants::vehicles},
                   Field{"tracks", &GameConstants::tracks},
                   Field{"divisions", &GameConstants::divisions},
                   Field{"smoke", &GameConstants::smoke}, Field{"fire", &GameConstants::fire},
                   Field{"Explosion", &GameConstants::Explosion},
                   Field{"money", &GameConstants::money}, Field{"gold", &GameConstants::gold});
        return catalogue;
    }

    // Rules the game relies on when it plays the catalogue.
    void CheckContent(const GameConstants& catalogue) const {
        CheckVehicles(catalogue.vehicles);
        // Must run before the divisions are checked: CheckRace looks tracks up by index, and an
        // empty list is reported here in plain words instead of as a bad trackIndex.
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
    // Refuses fields the record does not have, then fills each one the node has; the rest keep
    // the record defaults.
    template <typename Record, typename... T>
    void ReadRecord(const json& node, const std::string& path, Record& out, bool allRequired,
                    Field<Record, T>... fields) const {
        // The same field list supplies the accepted names here and the reads on the next line, so
        // a field cannot be read yet refused as unknown. The reads run in the order the fields are
        // listed.
        file_.CheckFields(node, path, {std::string(fields.key)...}, allRequired);
        (ReadField(node, path, fields.key, out.*fields.member), ...);
    }

    template <typename T>
    void ReadField(const json& node, const std::string& path, const std::string& key,
                   T& out) const {
        // A missing key leaves out untouched, which is how the defaults in the header survive. A
        // key that is present with the value null is not missing: it goes on to ReadValue.
        const auto found = node.find(key);
        if (found != node.end()) ReadValue(*found, DataFileReader::FieldPath(path, key), out);
    }

    // The member's C++ type picks the ReadValue overload, so a field of a new type needs an
    // overload of its own. Lists and records call back into the set: vehicles goes through the
    // vector overload to the vehicle one, and from there its price to the int one.
    void ReadValue(const json& value, const std::string& path, std::string& out) const {
        out = file_.Text(value, path);
    }

    void ReadValue(const json& value, const std::string& path, bool& out) const {
        out = file_.Flag(value, path);
    }

    void ReadValue(const json& value, const std::string& path, int& out) const {
        out = file_.Whole(value, path);
    }

    template <typename T>
    void ReadValue(const json& value, const std::string& path, std::vector<T>& out) const {
        out = file_.List<T>(value, path, [this](const json& item, const std::string& at) {
            // Each item starts from its own defaults, so a field left out of one item does not
            // take the value of the item before.
            T read{};
            ReadValue(item, at, read);
            return read;
        });
    }

    void ReadValue(const json& value, const std::string& path, vehicle& out) const {
        // Nothing is required here: a car that gives only a name reads as price 0, not open, with
        // an empty template.
        ReadRecord(value, path, out, false, Field{"template", &vehicle::template_},
                   Field{"name", &vehicle::name}, Field{"image", &vehicle::image},
                   Field{"price", &vehicle::price}, Field{"isOpen", &vehicle::isOpen});
    }

    void ReadValue(const json& value, const std::string& path, track& out) const {
        // A track that leaves out isDerby is a derby, because the record default is true; a lap
        // race has to say false.
        ReadRecord(value, path, out, false, Field{"template", &track::template_},
                   Field{"name", &track::name}, Field{"trackIndex", &track::trackIndex},
                   Field{"image", &track::image}, Field{"isDerby", &track::isDerby},
                   Field{"isBattleRoyal", &track::isBattleRoyal}, Field{"isOpen", &track::isOpen});
    }

    void ReadValue(const json& value, const std::string& path, race& out) const {
        ReadRecord(value, path, out, false, Field{"trackIndex", &race::trackIndex},
                   Field{"reward", &race::reward}, Field{"image", &race::image},
                   Field{"lastPlace", &race::lastPlace}, Field{"isOpen", &race::isOpen});
    }

    void ReadValue(const json& value, const std::string& path, division& out) const {
        ReadRecord(value, path, out, false, Field{"allowedTracks", &division::allowedTracks},
                   Field{"allowedCars", &division::allowedCars}, Field{"races", &division::races},
                   Field{"template", &division::template_}, Field{"name", &division::name},
                   Field{"image", &division::image}, Field{"price", &division::price},
                   Field{"status", &division::status});
    }

    void CheckVehicles(const std::vector<vehicle>& vehicles) const {
        if (vehicles.empty()) Fail("vehicles lists no cars, but the shop needs at least one");
        // The store keeps per-car keys for a fixed number of cars only.
        constexpr std::size_t kMaxVehicles = PrefKeys::kSavedCarCount;
        if (vehicles.size() > kMaxVehicles) {
            Fail("vehicles lists " + std::to_string(vehicles.size()) +
                 " cars, but saved progress covers at most " + std::to_string(kMaxVehicles));
        }
        for (std::size_t i = 0; i < vehicles.size(); ++i) {
            const std::string path = ItemPath("vehicles", i);
            CheckNotNegative(vehicles[i].price, path + ".price", "a price");
            // Cars are loaded by their number, so a template naming another car misleads.
            const std::string loadedAs = PrefKeys::CarTemplate(static_cast<int>(i) + 1);
            const std::string& named = vehicles[i].template_;
            // An empty template, which is also what leaving the field out gives, is accepted; the
            // name is only a cross-check on the position.
            if (!named.empty() && named != loadedAs) {
                Fail(path + ".template is " + JsonQuoted(named) + ", but car " +
                     std::to_string(i + 1) + " is loaded as " + JsonQuoted(loadedAs));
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
        // The path grows as the checks go deeper, from the division to its races to a reward
        // entry, so each message points at the exact value.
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
        // Signed on purpose, so that a negative trackIndex compares as negative. With three
        // tracks, 0 to 2 pass and 3 fails with "positions 0 to 2". The count is at least 1 here,
        // since CheckTracks has refused an empty list.
        const int trackCount = static_cast<int>(tracks.size());
        if (r.trackIndex < 0 || r.trackIndex >= trackCount) {
            Fail(path + ".trackIndex is " + std::to_string(r.trackIndex) +
                 ", but tracks has positions 0 to " + std::to_string(trackCount - 1));
        }
        // The cast and the index rely on the range test above.
        const track& t = tracks[static_cast<std::size_t>(r.trackIndex)];
        if (t.isBattleRoyal) {
            Fail(path + ".trackIndex is " + std::to_string(r.trackIndex) + ", the battle royal " +
                 JsonQuoted(t.name) + ", which never ends and so cannot be a career race");
        }
        if (r.reward.empty()) {
            Fail(path + ".reward is empty, but it needs an entry for every finishing place");
        }
        // Entry i pays finishing place i + 1. Zero is allowed, so a place may pay nothing.
        for (std::size_t i = 0; i < r.reward.size(); ++i) {
            CheckNotNegative(r.reward[i], ItemPath(path + ".reward", i), "a reward");
        }
        // Zero must pass, as it means the race was never finished.
        CheckNotNegative(r.lastPlace, path + ".lastPlace", "a place");
    }

    void CheckNotNegative(int value, const std::string& path, const std::string& what) const {
        if (value < 0) {
            Fail(path + " is " + std::to_string(value) + ", but " + what + " cannot be negative");
        }
    }

    // Tests only that a name is given, not that a sprite or template of that name exists.
    void CheckName(const std::string& name, const std::string& path,
                   const std::string& what) const {
        if (name.empty()) Fail(path + " is empty, but it must name " + what);
    }

    DataFileReader file_;
};

}  // namespace

// The result refers into tracks, so it is valid only as long as that list is left unchanged.
const std::string& GameConstants::GetTrackImage(int id) const {
    return tracks[static_cast<std::size_t>(id)].image;
}

GameConstants GameConstants::LoadFromFile(const std::filesystem::path& path) {
    const std::string origin = path.string();
    // This reader only fetches the text; FromJsonText makes its own from the same origin, so an
    // unreadable file and bad content are reported under the same name.
    return FromJsonText(CatalogueReader(origin).file().ReadFile(path, "catalogue file"), origin);
}

GameConstants GameConstants::FromJsonText(std::string_view text, std::string_view origin) {
    const CatalogueReader reader(origin);
    // The catalogue is returned only after CheckContent has passed, so a caller gets a fully
    // checked one or none at all.
    return reader.file().Guarded([&] {
        GameConstants catalogue = reader.Read(reader.file().Parse(text));
        reader.CheckContent(catalogue);
        return catalogue;
    });
}

std::string TrackModeText(const track& t) {
    // Must come before the derby test: a loaded battle royal has isDerby set too, as CheckTracks
    // demands, and would otherwise be shown as "DERBY".
    if (t.isBattleRoyal) return "BATTLE ROYAL";
    if (t.isDerby) return "DERBY";
    return "RACE";
}
