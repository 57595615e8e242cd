#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A column as the page holds it: NULL, real and blob values are all kept as None, since nothing
// the salvage serves stores them.
using SalvagedValue = std::variant<std::monostate, std::int64_t, std::string>;
using SalvagedRecord = std::vector<SalvagedValue>;

// Reads the records of every index b-tree page (a table WITHOUT ROWID is one) that an SQLite
// database file still holds, page by page, without SQLite: for a file that SQLite refuses
// because a page or the header is damaged, every intact page still gives up its records. The
// pages its write-ahead log ("<file>-wal") commits replace the file's own. Pages and cells that
// do not parse are skipped; the file is only read.
std::vector<SalvagedRecord> SalvageIndexRecords(const std::filesystem::path& file);

}  // namespace engine
