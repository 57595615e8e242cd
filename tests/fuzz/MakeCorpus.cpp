// Writes the fuzz corpus's seed files: fuzz_make_corpus tests/fuzz/corpus
// Run it again whenever the wire format changes (ProtocolTest says when).

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/fuzz/FuzzSeeds.h"

// Stream seeds arrive as finished bytes, so only the messages still need encoding before one loop
// writes them all. A wrong argument count returns 2, and the first file that fails returns 1,
// leaving the earlier ones written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_corpus DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    auto seeds = engine::net::fuzz::StreamSeeds();
    for (const auto& [name, message] : engine::net::fuzz::FuzzSeeds()) {
        seeds.emplace_back(name, engine::net::EncodeMessage(message));
    }
    for (const auto& [name, bytes] : seeds) {
        // Binary mode keeps a 0x0A byte from being rewritten on platforms that translate line
        // ends.
        std::ofstream file(dir / (name + ".bin"), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "fuzz_make_corpus: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
