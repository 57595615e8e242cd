/*
 * Reads JSON data files strictly and reports the first problem found as one sentence that names
 * its place. ReadDataFile fetches the raw text, Parse feeds it to StrictDocumentBuilder, which
 * builds the document from parser events and stops at a repeated field, and the checking methods
 * then take values out one at a time. CheckFields has to pass before the fields of a node are
 * taken, and each value travels with its path so that a message can name it. A failed check ends
 * in Fail, which throws, so the code after a check may rely on it.
 */
#include "game/foundation/DataFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "game/foundation/PrefKeys.h"

std::string ReadDataFile(const std::filesystem::path& path, std::string_view kindOfFile,
                         const std::function<void(const std::string& problem)>& fail) {
    // The directory test comes first because some platforms open a directory as a stream without
    // complaint. With an error_code, a missing path does not throw here; the open below reports
    // it.
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        fail("this is a directory, not a " + std::string(kindOfFile));
    }
    // Cleared so that the message cannot show the cause of an earlier failed call; if it is still
    // 0 after the open fails, the text says "reason unknown".
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int cause = errno;
        fail("the file cannot be opened (" +
             (cause != 0 ? std::generic_category().message(cause) : "reason unknown") + ")");
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) fail("the file cannot be read to its end");
    return text;
}

namespace {

using json = nlohmann::json;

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

    // Keys are collected per object, so "name" may recur in cars[0] and cars[1] but not twice in
    // one of them. Returning false stops the parser, and Parse then reports problem.
    bool key(string_t& name) override {
        Container& object = open_.back();
        if (!object.keys.insert(name).second) {
            problem = "the field " + DataFileReader::JsonQuoted(name) + " appears twice in " +
                      DataFileReader::PlaceName(object.path);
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
            // Each byte outside printable ASCII becomes one '?', so a two-byte UTF-8 letter shows
            // as two.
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

    // The path of the value about to arrive. In an array the current size is its index: with two
    // items already in "cars", the next is "cars[2]".
    std::string NextPath() const {
        if (open_.empty()) return "";
        const Container& parent = open_.back();
        if (parent.node->is_array()) {
            return DataFileReader::ItemPath(parent.path, parent.node->size());
        }
        return DataFileReader::FieldPath(parent.path, parent.key);
    }

    // Puts value where the parser stands: as the whole document, at the end of an array, or under
    // the key last read. Open keeps the returned address so that later values land inside the
    // stored container.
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
        // Taken before Place, which grows a parent array and would shift the index by one.
        std::string path = NextPath();
        json* node = Place(std::move(container));
        open_.push_back(Container{node, std::move(path), {}, {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    // The containers still being filled, outermost first. Their node pointers stay valid because
    // values are added only to the innermost one: an array cannot grow, and so move its items,
    // while one of them is open.
    std::vector<Container> open_;
};

// Whether a whole number lies from low to high; the library keeps negative ones signed only.
bool WholeIn(const json& value, std::int64_t low, std::int64_t high) {
    // Compared as unsigned, since a value above the signed 64-bit maximum would wrap to a negative
    // one. high is tested first because a negative bound would become huge when cast; a negative
    // low is met by every unsigned value.
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        return high >= 0 && n <= static_cast<std::uint64_t>(high) &&
               (low < 0 || n >= static_cast<std::uint64_t>(low));
    }
    const std::int64_t n = value.get<std::int64_t>();
    return n >= low && n <= high;
}

}  // namespace

DataFileReader::DataFileReader(std::string_view title, std::string_view origin)
    : title_(title), origin_(origin) {}

// The closing full stop is added here, so callers leave it out: "Car values", "cars.json" and
// "cars lists no cars" give "Car values cars.json: cars lists no cars."
void DataFileReader::Fail(const std::string& problem) const {
    throw CatalogueError(title_ + " " + origin_ + ": " + problem + ".");
}

json DataFileReader::Parse(std::string_view text) const {
    StrictDocumentBuilder builder;
    // The parse stops when a callback returns false; the two that do, key and parse_error, set
    // problem first.
    if (!json::sax_parse(text.begin(), text.end(), &builder)) Fail(builder.problem);
    return std::move(builder.document);
}

std::string DataFileReader::ReadFile(const std::filesystem::path& path,
                                     std::string_view kindOfFile) const {
    return ReadDataFile(path, kindOfFile, [this](const std::string& problem) { Fail(problem); });
}

void DataFileReader::CheckFields(const json& node, const std::string& path,
                                 std::initializer_list<std::string> known, bool allRequired) const {
    const std::initializer_list<std::string> none;
    if (allRequired) {
        CheckFields(node, path, known, none);
    } else {
        CheckFields(node, path, none, known);
    }
}

void DataFileReader::CheckFields(const json& node, const std::string& path,
                                 std::initializer_list<std::string> required,
                                 std::initializer_list<std::string> optional) const {
    if (!node.is_object()) {
        Fail(PlaceName(path) + " must be an object, but it is " + Describe(node));
    }
    // Unknown fields are looked for before missing ones, so "mas" typed for "mass" is reported as
    // an unknown field along with the valid names, not as an absent "mass".
    for (const auto& [key, value] : node.items()) {
        bool isKnown = false;
        for (const std::string& name : required) isKnown = isKnown || name == key;
        for (const std::string& name : optional) isKnown = isKnown || name == key;
        if (!isKnown) {
            std::string names;
            for (const auto* list : {&required, &optional}) {
                for (const std::string& name : *list) {
                    names += (names.empty() ? "" : ", ") + name;
                }
            }
            Fail(PlaceName(path) + " has an unknown field " + JsonQuoted(key) +
                 " (its fields are " + names + ")");
        }
    }
    for (const std::string& name : required) {
        if (!node.contains(name))
            Fail(PlaceName(path) + " is missing the field " + JsonQuoted(name));
    }
}

std::string DataFileReader::Text(const json& value, const std::string& path) const {
    if (!value.is_string()) Fail(path + " must be text, but it is " + Describe(value));
    return value.get<std::string>();
}

bool DataFileReader::Flag(const json& value, const std::string& path) const {
    if (!value.is_boolean()) Fail(path + " must be true or false, but it is " + Describe(value));
    return value.get<bool>();
}

int DataFileReader::Whole(const json& value, const std::string& path) const {
    // The library stores a number written with a fraction or exponent, such as 5.0, as a float, so
    // it is refused here.
    if (!value.is_number_integer()) {
        Fail(path + " must be a whole number, but it is " + Describe(value));
    }
    // Must precede get<int>, which converts without a range check: 4294967297 would come out as 1.
    if (!WholeIn(value, INT_MIN, INT_MAX)) {
        Fail(path + " is " + Describe(value) + ", beyond the range of a 32-bit integer");
    }
    return value.get<int>();
}

int DataFileReader::WholeBetween(const json& value, const std::string& path, int low,
                                 int high) const {
    if (!value.is_number_integer()) {
        Fail(path + " must be a whole number, but it is " + Describe(value));
    }
    if (!WholeIn(value, low, high)) {
        Fail(path + " is " + Describe(value) + ", but it must lie between " + std::to_string(low) +
             " and " + std::to_string(high));
    }
    return value.get<int>();
}

double DataFileReader::NumberBetween(const json& value, const std::string& path, double low,
                                     double high, const std::string& range) const {
    if (!value.is_number()) Fail(path + " must be a number, but it is " + Describe(value));
    const double number = value.get<double>();
    // NaN compares false with both bounds, so without isfinite it would pass.
    if (!std::isfinite(number) || number < low || number > high) {
        Fail(path + " is " + Describe(value) + ", but it must lie " + range);
    }
    return number;
}

std::vector<int> DataFileReader::Wholes(const json& value, const std::string& path) const {
    return List<int>(value, path,
                     [this](const json& item, const std::string& at) { return Whole(item, at); });
}

// The result refers into document, which must therefore outlive its use. key is the only field the
// top level may have.
const json& DataFileReader::PerCarList(const json& document, const std::string& key) const {
    CheckFields(document, "", {key}, true);
    const json& list = document.at(key);
    if (!list.is_array()) Fail(key + " must be a list, but it is " + Describe(list));
    if (list.empty()) Fail(key + " lists no cars");
    // The store keeps per-car values for a fixed number of cars only.
    constexpr std::size_t kMaxCars = PrefKeys::kSavedCarCount;
    if (list.size() > kMaxCars) {
        Fail(key + " lists " + std::to_string(list.size()) +
             " cars, but saved progress covers at most " + std::to_string(kMaxCars));
    }
    return list;
}

std::vector<std::string> DataFileReader::Texts(const json& value, const std::string& path) const {
    return List<std::string>(
        value, path, [this](const json& item, const std::string& at) { return Text(item, at); });
}

std::string DataFileReader::JsonQuoted(const std::string& text) {
    return json(text).dump();
}

std::string DataFileReader::Describe(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    // dump keeps the quotes of a string, so the text "5" and the number 5 look different in a
    // message.
    std::string text = value.dump();
    constexpr std::size_t kLongest = 40;
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// The top level adds no leading dot: "" and "cars" give "cars", while "cars[0]" and "mass" give
// "cars[0].mass".
std::string DataFileReader::FieldPath(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

// Indexes count from 0, so "cars[0]" is car number 1.
std::string DataFileReader::ItemPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string DataFileReader::PlaceName(const std::string& path) {
    return path.empty() ? "the top level" : path;
}
