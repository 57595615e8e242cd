// Writes the fuzz corpora's seed files:
//   fuzz_make_corpus tests/fuzz/corpus [tests/fuzz/rooms_corpus]
// Run it again whenever the wire format changes (ProtocolTest says when) or a message's layout
// does (the room sessions).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/RoomSessionSeeds.h"

namespace {

bool Write(const std::filesystem::path& dir, const std::string& name,
           const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream file(dir / (name + ".bin"), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (file) return true;
    std::fprintf(stderr, "fuzz_make_corpus: cannot write %s\n", name.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_corpus DIR [ROOMS_DIR]\n");
        return 2;
    }
    auto seeds = engine::net::fuzz::StreamSeeds();
    for (const auto& [name, message] : engine::net::fuzz::FuzzSeeds()) {
        seeds.emplace_back(name, engine::net::EncodeMessage(message));
    }
    for (const auto& [name, bytes] : seeds) {
        if (!Write(argv[1], name, bytes)) return 1;
    }
    if (argc == 3) {
        for (const auto& [name, bytes] : engine::net::fuzz::RoomSessionSeeds()) {
            if (!Write(argv[2], name, bytes)) return 1;
        }
    }
    return 0;
}
