#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/CatalogueError.h"

// The whole text of one of the game's data files. A file that cannot be read reaches fail, as
// one phrase naming the reason; fail must not return (the loaders throw their own error).
std::string ReadDataFile(const std::filesystem::path& path, std::string_view kindOfFile,
                         const std::function<void(const std::string& problem)>& fail);

// The one reader of the game's JSON data files. It is strict: a field given twice in one object,
// a field a record does not have, a value of the wrong kind or out of range is refused with one
// sentence naming the file and the place ("tracks[1].name", or the line and column of a syntax
// error). Places are JSON paths: "" is the top level, "cars[0].mass" a field of a list item.
class DataFileReader {
  public:
    using json = nlohmann::json;

    // title starts every message ("Catalogue", "Car values"); origin names the file.
    DataFileReader(std::string_view title, std::string_view origin);

    [[noreturn]] void Fail(const std::string& problem) const;

    // The document in text; a syntax error or a field given twice fails.
    json Parse(std::string_view text) const;
    // The text of the file at path, for Parse; kindOfFile names it when it cannot be read.
    std::string ReadFile(const std::filesystem::path& path, std::string_view kindOfFile) const;
    // Runs read, turning any error it did not mean (a library exception) into a Fail.
    template <typename Read>
    auto Guarded(Read&& read) const -> decltype(read()) {
        try {
            return read();
        } catch (const CatalogueError&) {
            throw;
        } catch (const std::exception& error) {
            // Every check comes before a value is taken; this is a safety net, not a path.
            Fail(std::string("it cannot be read (") + error.what() + ")");
        }
    }

    // Fails unless node is an object whose fields are all in known; with allRequired, every
    // known field must be there too.
    void CheckFields(const json& node, const std::string& path,
                     std::initializer_list<std::string> known, bool allRequired) const;
    // Fails unless node is an object that has every field of required and no field that is in
    // neither list.
    void CheckFields(const json& node, const std::string& path,
                     std::initializer_list<std::string> required,
                     std::initializer_list<std::string> optional) const;
    // The value of a field CheckFields has found present.
    static const json& Field(const json& node, const char* key) { return node.at(key); }

    std::string Text(const json& value, const std::string& path) const;
    bool Flag(const json& value, const std::string& path) const;
    // A whole number that fits in 32 bits.
    int Whole(const json& value, const std::string& path) const;
    // A whole number from low to high.
    int WholeBetween(const json& value, const std::string& path, int low, int high) const;
    // A number from low to high; range says so in words ("between 1 and 60 degrees").
    double NumberBetween(const json& value, const std::string& path, double low, double high,
                         const std::string& range) const;
    // The items of a list, each read by readItem(item, itemPath).
    template <typename T, typename ReadItem>
    std::vector<T> List(const json& value, const std::string& path, ReadItem&& readItem) const {
        if (!value.is_array()) Fail(path + " must be a list, but it is " + Describe(value));
        std::vector<T> items;
        for (std::size_t i = 0; i < value.size(); ++i) {
            items.push_back(readItem(value[i], ItemPath(path, i)));
        }
        return items;
    }
    std::vector<int> Wholes(const json& value, const std::string& path) const;
    // The one list of a per-car document ({"cars": [...]}), whose item N - 1 is car N: at least
    // one car, and no more than saved progress keeps per-car values for.
    const json& PerCarList(const json& document, const std::string& key) const;
    std::vector<std::string> Texts(const json& value, const std::string& path) const;

    // Pieces of messages.
    static std::string JsonQuoted(const std::string& text);
    static std::string Describe(const json& value);  // a short picture of a value
    static std::string FieldPath(const std::string& path, const std::string& key);
    static std::string ItemPath(const std::string& path, std::size_t index);
    static std::string PlaceName(const std::string& path);  // "the top level" for ""

  private:
    std::string title_;
    std::string origin_;
};
