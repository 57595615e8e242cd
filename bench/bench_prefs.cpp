// Cost of the preference store: a Set is one committed SQLite transaction (WAL, no fsync), a Get
// is a lookup in the in-memory copy. Sliders set a value every frame and the race reads keys every
// physics step, so both have to stay far below a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// Each benchmark call builds its own store in a fresh directory, so keys written by an earlier
// call can't change what this one measures.
class TempStore {
  public:
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "rustwing-bench-prefs-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real directory name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        store_.emplace(dir_ / engine::kPreferenceFileName);
    }
    ~TempStore() {
        // Closes the store before its directory goes; left to the member's own destructor, it
        // would close only after this body had run. The error_code overload reports a failed
        // removal without throwing out of the destructor.
        store_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    engine::PreferenceStore& store() { return *store_; }

  private:
    fs::path dir_;
    std::optional<engine::PreferenceStore> store_;
};

std::vector<std::string> MakeKeys(int count) {
    std::vector<std::string> keys;
    // For i = 12 the key is "group2key12"; the full index at the end keeps the keys distinct.
    for (int i = 0; i < count; ++i)
        keys.push_back("group" + std::to_string(i % 10) + "key" + std::to_string(i));
    return keys;
}

void BM_SetInt(benchmark::State& state) {
    TempStore temp;
    auto keys = MakeKeys(static_cast<int>(state.range(0)));
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        // The rising value means a key is never set to what it already holds.
        temp.store().SetInt(keys[next], ++value);
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetInt)->Arg(1)->Arg(64)->Arg(1024);

void BM_SetFloatSameKey(benchmark::State& state) {
    TempStore temp;
    float value = 0.0f;
    for (auto _ : state) {
        value += 0.001f;
        temp.store().SetFloat("volume", value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetFloatSameKey);

void BM_GetInt(benchmark::State& state) {
    TempStore temp;
    auto keys = MakeKeys(static_cast<int>(state.range(0)));
    // Filled before the timed loop, so every lookup there finds its key.
    for (size_t i = 0; i < keys.size(); ++i) temp.store().SetInt(keys[i], static_cast<int>(i));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(temp.store().GetInt(keys[next]));
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt)->Arg(64)->Arg(1024);

void BM_GetIntMissing(benchmark::State& state) {
    TempStore temp;
    // The stored keys all start with "group", so the lookup misses in a store that isn't empty.
    for (const auto& key : MakeKeys(64)) temp.store().SetInt(key, 1);
    for (auto _ : state) benchmark::DoNotOptimize(temp.store().GetInt("isMissingKey"));
}
BENCHMARK(BM_GetIntMissing);

}  // namespace

BENCHMARK_MAIN();
