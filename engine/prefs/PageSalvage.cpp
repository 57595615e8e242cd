/*
 * Recovers index records from the raw bytes of an SQLite file and its log by visiting pages in
 * number order instead of descending the tree. SalvageIndexRecords loads both files, settles the
 * page size and lays a PageImage over them; ReadAllPages then sends each page through ReadPage,
 * which has Payload gather a cell's bytes and DecodeRecord split them into columns. Since no link
 * from parent to child is followed, a broken interior page does not hide the pages below it.
 * Damage makes a step give nothing, and the walk goes on. Duplicate records are not removed, so
 * the caller decides which one counts.
 */
#include "engine/prefs/PageSalvage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

namespace engine {

namespace {

// The layout below is SQLite's documented file format: a 100-byte header on page 1, b-tree pages
// with a cell pointer array, varint-framed records, overflow chains, and a log of page frames.
constexpr size_t kHeaderSize = 100;
constexpr size_t kMinPageSize = 512;
constexpr size_t kMaxPageSize = 65536;
constexpr std::uint8_t kInteriorIndexPage = 0x02;
constexpr std::uint8_t kLeafIndexPage = 0x0a;
constexpr size_t kWalHeaderSize = 32;
constexpr size_t kWalFrameHeaderSize = 24;
// No record of a preference store comes near this; a larger size is damage.
constexpr std::uint64_t kMaxPayload = 1u << 30;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// A file that cannot be opened reads as empty, so callers check sizes before they look at any
// header field.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::uint8_t* Bytes(const std::string& data) {
    return reinterpret_cast<const std::uint8_t*>(data.data());
}

// Each byte gives seven bits, highest first, and its top bit says that another follows: 0x81 0x01
// is (1 << 7) | 1 = 129. On false, p has already moved past the bytes it read, so the caller must
// give up on that cursor.
bool ReadVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end) return false;
        const std::uint8_t byte = *p++;
        // Eight bytes have given 56 bits by now; the ninth gives all eight of its own, which fills
        // the 64.
        if (i == 8) {
            out = (out << 8) | byte;
            return true;
        }
        out = (out << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) return true;
    }
    return true;
}

// The mask test passes powers of two only, and the lower bound rules out zero, which would pass it
// too.
bool ValidPageSize(size_t size) {
    return size >= kMinPageSize && size <= kMaxPageSize && (size & (size - 1)) == 0;
}

// The pages as the last commit left them: the file's, with the log's committed frames on top.
class PageImage {
  public:
    PageImage(const std::string& file, const std::string& wal, size_t pageSize, size_t reserved)
        : file_(file), wal_(wal), pageSize_(pageSize), usable_(pageSize - reserved) {
        // A partial page at the end of the file is not counted. This comes before ReadLog, which
        // only ever raises the count.
        pageCount_ = file.size() / pageSize;
        ReadLog();
    }

    size_t pageSize() const { return pageSize_; }
    size_t usable() const { return usable_; }
    size_t pageCount() const { return pageCount_; }

    // Page n (from 1), or nullptr when neither the file nor the log holds it.
    const std::uint8_t* Page(std::uint32_t n) const {
        if (n == 0) return nullptr;
        if (auto frame = fromLog_.find(n); frame != fromLog_.end()) {
            return Bytes(wal_) + frame->second;
        }
        // Compared with the file's own length, not pageCount_: the log may have raised that beyond
        // what the file holds.
        if (n > file_.size() / pageSize_) return nullptr;
        return Bytes(file_) + static_cast<size_t>(n - 1) * pageSize_;
    }

  private:
    void ReadLog() {
        if (wal_.size() < kWalHeaderSize) return;
        const std::uint8_t* header = Bytes(wal_);
        const std::uint32_t magic = Be32(header);
        // A log with another page size would have its frames cut at the wrong places, so it is
        // ignored and the file's pages stand alone.
        if ((magic != 0x377f0682 && magic != 0x377f0683) || Be32(header + 8) != pageSize_) return;
        const std::uint32_t salt1 = Be32(header + 16);
        const std::uint32_t salt2 = Be32(header + 20);
        std::map<std::uint32_t, size_t> pending;
        const size_t frameSize = kWalFrameHeaderSize + pageSize_;
        for (size_t at = kWalHeaderSize; at + frameSize <= wal_.size(); at += frameSize) {
            const std::uint8_t* frame = Bytes(wal_) + at;
            // Frames of an earlier round of the log carry other salts: the valid log ends there.
            if (Be32(frame + 8) != salt1 || Be32(frame + 12) != salt2) break;
            const std::uint32_t page = Be32(frame);
            if (page == 0) break;
            // A later frame for the same page replaces the earlier one. Whatever is still pending
            // when the loop ends had no commit and is dropped.
            pending[page] = at + kWalFrameHeaderSize;
            // Only frames up to a commit frame were ever committed.
            if (Be32(frame + 4) != 0) {
                for (const auto& [number, offset] : pending) fromLog_[number] = offset;
                pending.clear();
                pageCount_ = std::max<size_t>(pageCount_, Be32(frame + 4));
            }
        }
    }

    // Both strings belong to the caller and must outlive this object unchanged, since Page() hands
    // out pointers into them.
    const std::string& file_;
    const std::string& wal_;
    size_t pageSize_;
    size_t usable_;
    size_t pageCount_ = 0;
    std::map<std::uint32_t, size_t> fromLog_;
};

// A cell's whole payload, following its overflow chain; nothing when any part is unreadable.
std::optional<std::string> Payload(const PageImage& pages, const std::uint8_t* p,
                                   const std::uint8_t* end) {
    std::uint64_t size = 0;
    if (!ReadVarint(p, end, size) || size > kMaxPayload) return std::nullopt;
    const size_t usable = pages.usable();
    // This also keeps the subtractions below from wrapping around on a tiny page.
    if (usable < 480) return std::nullopt;
    const size_t maxLocal = (usable - 12) * 64 / 255 - 23;
    const size_t minLocal = (usable - 12) * 32 / 255 - 23;
    size_t local = static_cast<size_t>(size);
    if (size > maxLocal) {
        // With 4096 usable bytes, maxLocal is 1002 and minLocal 489. A payload of 5000 gives k =
        // 489 + 4511 % 4092 = 908, which stays in the cell and leaves exactly one full overflow
        // page of 4092. A payload of 2000 gives k = 2000, over the limit, so only 489 bytes stay.
        const size_t k = minLocal + static_cast<size_t>((size - minLocal) % (usable - 4));
        local = k <= maxLocal ? k : minLocal;
    }
    if (static_cast<size_t>(end - p) < local) return std::nullopt;
    std::string payload(reinterpret_cast<const char*>(p), local);
    if (payload.size() == size) return payload;

    p += local;
    if (end - p < 4) return std::nullopt;
    std::uint32_t next = Be32(p);
    // A damaged chain may loop: it can never be longer than the file.
    for (size_t hops = 0; payload.size() < size; ++hops) {
        // A chain that ends too early has 0 as its next page, for which Page() returns nullptr, so
        // a shortened payload is never passed on.
        const std::uint8_t* page = pages.Page(next);
        if (page == nullptr || hops > pages.pageCount()) return std::nullopt;
        const size_t take =
            std::min<size_t>(usable - 4, static_cast<size_t>(size) - payload.size());
        payload.append(reinterpret_cast<const char*>(page + 4), take);
        next = Be32(page);
    }
    return payload;
}

std::optional<SalvagedRecord> DecodeRecord(const std::string& payload) {
    const std::uint8_t* begin = Bytes(payload);
    const std::uint8_t* end = begin + payload.size();
    const std::uint8_t* p = begin;
    std::uint64_t headerSize = 0;
    // The header size counts its own varint, so a value smaller than the bytes just read can only
    // be damage.
    if (!ReadVarint(p, end, headerSize) || headerSize > payload.size() ||
        headerSize < static_cast<std::uint64_t>(p - begin)) {
        return std::nullopt;
    }
    const std::uint8_t* headerEnd = begin + headerSize;
    const std::uint8_t* body = headerEnd;
    SalvagedRecord record;
    while (p < headerEnd) {
        std::uint64_t type = 0;
        if (!ReadVarint(p, headerEnd, type)) return std::nullopt;
        size_t length = 0;
        if (type <= 6) {
            static constexpr size_t kIntLengths[] = {0, 1, 2, 3, 4, 6, 8};
            length = kIntLengths[type];
        } else if (type == 7) {
            length = 8;
        } else if (type == 10 || type == 11) {
            // The format reserves these two codes and gives them no length, so the columns after
            // them could not be located.
            return std::nullopt;
        } else if (type >= 12) {
            // Even codes are blobs and odd ones texts: 19 is a text of (19 - 12) / 2 = 3 bytes.
            length = static_cast<size_t>((type - 12) / 2);
        }
        // Compares with what is left rather than advancing body first, so a huge damaged length
        // cannot carry the pointer out of the payload.
        if (static_cast<size_t>(end - body) < length) return std::nullopt;
        if (type >= 1 && type <= 6) {
            // Big-endian two's complement, sign-extended from its first byte.
            std::int64_t value = static_cast<std::int8_t>(body[0]);
            // The bytes FF 38 start at -1 and become -1 * 256 + 56 = -200.
            for (size_t i = 1; i < length; ++i) value = value * 256 + body[i];
            record.emplace_back(value);
        } else if (type == 8 || type == 9) {
            // The code itself is the value, 0 or 1, and takes no bytes in the body.
            record.emplace_back(static_cast<std::int64_t>(type - 8));
        } else if (type >= 13 && type % 2 == 1) {
            record.emplace_back(std::string(reinterpret_cast<const char*>(body), length));
        } else {
            // The empty entry holds the column's place, so later columns keep their index in the
            // record.
            record.emplace_back(std::monostate{});
        }
        body += length;
    }
    return record;
}

// Pages are chosen by their type byte alone, so one that the tree no longer links to can still add
// old records.
void ReadPage(const PageImage& pages, std::uint32_t number, std::vector<SalvagedRecord>& out) {
    const std::uint8_t* page = pages.Page(number);
    if (page == nullptr) return;
    // Only the b-tree header shifts on page 1; cell offsets still count from the start of the
    // page.
    const size_t headerAt = number == 1 ? kHeaderSize : 0;
    const std::uint8_t* end = page + pages.usable();
    const std::uint8_t type = page[headerAt];
    if (type != kLeafIndexPage && type != kInteriorIndexPage) return;
    const bool interior = type == kInteriorIndexPage;
    const size_t cellCount = Be16(page + headerAt + 3);
    const size_t pointers = headerAt + (interior ? 12 : 8);
    for (size_t i = 0; i < cellCount; ++i) {
        const size_t at = pointers + 2 * i;
        // Every later pointer would lie outside as well, so this ends the page, while a bad offset
        // below costs just one cell.
        if (at + 2 > pages.usable()) return;
        const size_t offset = Be16(page + at);
        if (offset < pointers || offset >= pages.usable()) continue;
        // An interior cell starts with its left child's page number.
        const std::uint8_t* cell = page + offset + (interior ? 4 : 0);
        if (cell >= end) continue;
        std::optional<std::string> payload = Payload(pages, cell, end);
        if (!payload) continue;
        if (std::optional<SalvagedRecord> record = DecodeRecord(*payload)) {
            out.push_back(std::move(*record));
        }
    }
}

std::vector<SalvagedRecord> ReadAllPages(const PageImage& pages) {
    std::vector<SalvagedRecord> records;
    // The count may come from a 32-bit field in the log; a 32-bit counter would wrap at its
    // maximum and never end the loop.
    for (size_t n = 1; n <= pages.pageCount(); ++n) {
        ReadPage(pages, static_cast<std::uint32_t>(n), records);
    }
    return records;
}

}  // namespace

std::vector<SalvagedRecord> SalvageIndexRecords(const std::filesystem::path& file) {
    const std::string data = ReadWhole(file);
    std::filesystem::path walFile = file;
    // += extends the file name itself, where /= would add a path component.
    walFile += "-wal";
    const std::string wal = ReadWhole(walFile);

    // The header's page size when it is still a valid one; else the log's; else every size is
    // tried and the one that reads the most records wins.
    size_t headerSize = 0;
    size_t reserved = 0;
    if (data.size() >= kHeaderSize) {
        const std::uint16_t stored = Be16(Bytes(data) + 16);
        // 65536 does not fit the 16-bit field, so the format stores it as 1.
        headerSize = stored == 1 ? kMaxPageSize : stored;
        reserved = Bytes(data)[20];
        // The size is tested first, so the subtraction cannot wrap. With 512-byte pages, fewer
        // than 32 bytes may be reserved.
        if (!ValidPageSize(headerSize) || reserved >= headerSize - 480) {
            headerSize = 0;
            reserved = 0;
        }
    }
    // Also reached when the file is shorter than its header or absent. The log does not record the
    // reserved bytes, so they stay 0.
    if (headerSize == 0 && wal.size() >= kWalHeaderSize && ValidPageSize(Be32(Bytes(wal) + 8))) {
        headerSize = Be32(Bytes(wal) + 8);
    }
    if (headerSize != 0) return ReadAllPages(PageImage(data, wal, headerSize, reserved));

    std::vector<SalvagedRecord> best;
    for (size_t size = kMinPageSize; size <= kMaxPageSize; size *= 2) {
        std::vector<SalvagedRecord> records = ReadAllPages(PageImage(data, wal, size, 0));
        // On a tie the smaller page size stays; if no size reads anything, the result is empty.
        if (records.size() > best.size()) best = std::move(records);
    }
    return best;
}

}  // namespace engine
