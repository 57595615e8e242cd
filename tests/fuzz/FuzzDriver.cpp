// A small stand-in for libFuzzer's driver, so the fuzz target runs in every build (g++ included)
// as a brief deterministic test: each seed as it is, each seed cut at every length, then seeded
// random mutations of the seeds until a run count or a time budget is spent.
//
//   fuzz_decode_brief [-runs=N] [-max_total_time=SECONDS] [-seed=N] CORPUS_DIR_OR_FILE...
//
// A failing input aborts the run; its bytes are printed in hex first, to reproduce it with.

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Has the name and C linkage that libFuzzer expects, so one target can be linked with either
// driver.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// The input being run, for the abort handler to print.
const Bytes* current = nullptr;

// Runs inside a signal handler, so it calls write directly: printf and the like may not be used
// there, as the abort may have struck while they or the allocator held a lock.
void PrintCurrentInput(int) {
    static const char kHex[] = "0123456789abcdef";
    // Null when the abort came from outside a run, in which case there is no input to print.
    if (current) {
        const char head[] = "\nfuzz driver: failing input (hex):\n";
        (void)!write(2, head, sizeof head - 1);
        for (size_t i = 0; i < current->size() && i < 8192; ++i) {
            // High half first, so byte 0xA3 prints as a3.
            const char pair[2] = {kHex[(*current)[i] >> 4], kHex[(*current)[i] & 15]};
            (void)!write(2, pair, 2);
        }
        (void)!write(2, "\n", 1);
    }
    // The default action has to be back in place before the signal is raised again, or this
    // handler would be entered once more. The process then ends by SIGABRT, which the caller sees
    // as a failure.
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

// splitmix64: small, fast and the same everywhere, so a run is repeatable from its seed.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        // The step is odd, so the state goes through all 2^64 values before it repeats, whatever
        // the seed.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1. A bound of 0 gives 0 instead of dividing by zero, so callers that use
    // the result as an index must check for an empty container themselves.
    size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }
    uint8_t Byte() { return static_cast<uint8_t>(Next()); }

  private:
    uint64_t state_;
};

// Writes seven bits at a time, low end first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02, and 0xFFFFFFFF takes five bytes.
void AppendVarint(Bytes& out, uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// One random change of input; pool supplies the other half of a splice.
void Mutate(Bytes& input, const std::vector<Bytes>& pool, Random& random) {
    static const uint8_t kInteresting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                           0x08, 0x09, 0x7F, 0x80, 0xC0, 0xED, 0xF4, 0xFF};
    // Lengths near the default limits, and far beyond anything the bytes could hold.
    static const uint32_t kLengths[] = {0,     1,     127,      128,      255,        256,
                                        257,   1024,  1025,     2048,     2049,       65535,
                                        65536, 65537, 1u << 20, 1u << 30, 0x7FFFFFFF, 0xFFFFFFFF};
    // The size before the change. Cases that touch an existing byte check it first, since an empty
    // input has no index 0; those that insert draw from size + 1, so the end is a possible place
    // as well.
    const size_t size = input.size();
    switch (random.Below(10)) {
        case 0:
            if (size) input[random.Below(size)] ^= static_cast<uint8_t>(1u << random.Below(8));
            break;
        case 1:
            if (size) input[random.Below(size)] = random.Byte();
            break;
        case 2:
            if (size)
                input[random.Below(size)] = kInteresting[random.Below(std::size(kInteresting))];
            break;
        case 3:
            input.resize(random.Below(size + 1));
            break;
        case 4: {
            const size_t at = random.Below(size + 1);
            const size_t count = 1 + random.Below(8);
            for (size_t i = 0; i < count; ++i) {
                input.insert(input.begin() + static_cast<ptrdiff_t>(at), random.Byte());
            }
            break;
        }
        case 5:
            if (size) {
                const size_t at = random.Below(size);
                // Capped by what is left after at, so the erased range never runs past the end.
                const size_t count = 1 + random.Below(std::min<size_t>(size - at, 16));
                input.erase(input.begin() + static_cast<ptrdiff_t>(at),
                            input.begin() + static_cast<ptrdiff_t>(at + count));
            }
            break;
        case 6: {  // length inflation: a varint over the byte at a random place
            Bytes varint;
            AppendVarint(varint, kLengths[random.Below(std::size(kLengths))]);
            const size_t at = random.Below(size + 1);
            // At the very end there is no byte to replace, and the varint is simply appended.
            if (at < size) input.erase(input.begin() + static_cast<ptrdiff_t>(at));
            input.insert(input.begin() + static_cast<ptrdiff_t>(at), varint.begin(), varint.end());
            break;
        }
        case 7:
            if (size) {  // copy a chunk to another place: repeated keys, deeper nesting
                const size_t from = random.Below(size);
                const size_t count = 1 + random.Below(std::min<size_t>(size - from, 32));
                // Copied out first, because a vector may not insert a range of its own elements:
                // growing it would invalidate the iterators being read.
                const Bytes chunk(input.begin() + static_cast<ptrdiff_t>(from),
                                  input.begin() + static_cast<ptrdiff_t>(from + count));
                const size_t at = random.Below(size + 1);
                input.insert(input.begin() + static_cast<ptrdiff_t>(at), chunk.begin(),
                             chunk.end());
            }
            break;
        case 8:
            if (!pool.empty()) {
                // Joins a front part of input to a tail of the other; either can be empty. The
                // caller passes a copy of a pool entry and not the entry itself, so resizing input
                // cannot disturb other.
                const Bytes& other = pool[random.Below(pool.size())];
                input.resize(random.Below(size + 1));
                const size_t from = random.Below(other.size() + 1);
                input.insert(input.end(), other.begin() + static_cast<ptrdiff_t>(from),
                             other.end());
            }
            break;
        default:
            // Starts over with 0 to 63 random bytes, whatever the input was.
            input.resize(random.Below(64));
            for (uint8_t& byte : input) byte = random.Byte();
            break;
    }
}

// The input must outlive the call, as current points at it for the abort handler. Clearing the
// pointer afterwards keeps a later abort from blaming an input that had already passed.
void Run(const Bytes& input) {
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
}

bool ReadFile(const std::filesystem::path& path, Bytes& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Leaves value alone unless the name matches, so defaults survive. Numbers go through strtod, so
// -runs=1e6 works, and text that is no number gives 0.
bool ParseFlag(std::string_view arg, std::string_view name, double& value) {
    if (arg.substr(0, name.size()) != name) return false;
    value = std::strtod(std::string(arg.substr(name.size())).c_str(), nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double runs = 100000, maxSeconds = 2, seed = 1;
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (ParseFlag(arg, "-runs=", runs) || ParseFlag(arg, "-max_total_time=", maxSeconds) ||
            ParseFlag(arg, "-seed=", seed)) {
            continue;
        }
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            // Mutations pick seeds by index, so a run could not be repeated from its seed if the
            // order varied.
            std::sort(files.begin(), files.end());  // the same order on every machine
        } else {
            files.emplace_back(arg);
        }
        for (const auto& file : files) {
            Bytes bytes;
            if (!ReadFile(file, bytes)) {
                std::fprintf(stderr, "fuzz driver: cannot read %s\n", file.c_str());
                return 2;
            }
            seeds.push_back(std::move(bytes));
        }
    }
    // The loop below indexes the pool without checking, so it needs at least one seed.
    if (seeds.empty()) {
        std::fprintf(stderr, "fuzz driver: no seed inputs; give a corpus folder or files\n");
        return 2;
    }
    std::signal(SIGABRT, PrintCurrentInput);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t done = 0;
    // This part always runs in full, whatever the limits. A seed of 5 bytes makes 6 runs, itself
    // and its prefixes of 0 to 4 bytes, and they count towards the run limit, so many seeds can
    // leave no room for mutations.
    for (const Bytes& input : seeds) {
        Run(input);
        for (size_t cut = 0; cut < input.size(); ++cut) {
            // Each prefix gets a buffer of its own size, so a memory checker can notice a read
            // past the cut.
            Run(Bytes(input.begin(), input.begin() + static_cast<ptrdiff_t>(cut)));
        }
        done += input.size() + 1;
    }
    // Mutants join a bounded pool, so later runs build on earlier changes.
    std::vector<Bytes> pool = seeds;
    constexpr size_t kPoolSize = 512;
    Random random(static_cast<uint64_t>(seed));
    while (done < static_cast<uint64_t>(runs) && elapsed() < maxSeconds) {
        // The clock is read once per batch of up to 256 runs, so the time budget can be overrun by
        // one batch.
        for (int batch = 0; batch < 256 && done < static_cast<uint64_t>(runs); ++batch, ++done) {
            Bytes input = pool[random.Below(pool.size())];
            const size_t changes = 1 + random.Below(4);
            for (size_t c = 0; c < changes; ++c) Mutate(input, pool, random);
            Run(input);
            // The mutant is moved only after its run, when current no longer points at it.
            if (pool.size() < kPoolSize) {
                pool.push_back(std::move(input));
            } else if (pool.size() > seeds.size() && random.Below(4) == 0) {
                // Seeds keep the first slots for good and only mutants are replaced, with a chance
                // of one in four: with 10 seeds, slots 10 to 511. If the seeds alone fill the
                // pool, the size check above keeps the range here from being empty, and no mutant
                // is kept.
                pool[seeds.size() + random.Below(pool.size() - seeds.size())] = std::move(input);
            }
        }
    }
    // Reached only when no input aborted, since a failure ends the process inside Run.
    std::printf("fuzz driver: %zu seeds, %llu runs in %.2f s, no failure\n", seeds.size(),
                static_cast<unsigned long long>(done), elapsed());
    return 0;
}
