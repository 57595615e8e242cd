// Start-up to the garage, timed as a player waits for it: the whole game process from its start
// until the garage has been drawn once and the game has quit again, on a first start (an empty
// data folder). Run offscreen (SDL's offscreen driver, the software rasteriser) and headless, with
// the driver's shader cache cold (a fresh cache folder each round: a player's very first start)
// and warm (one kept folder, filled by a first run: every later start). Beside it, in the same
// rounds, a bare program that opens the same offscreen window and GL context, clears it once and
// quits: what the driver's set-up alone costs. Rounds alternate between the programs; the figures
// are medians.
//
//   --rounds=N         rounds per case (10)
//   --game=PATH        the game to time (the one built beside this bench)
//   --against=PATH     another build of the game, timed in the same rounds, with the ratio
//   --cache=warm|cold|both, --mode=offscreen|headless|both   (both)
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/ProcessFigures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    int rounds = 10;
    std::string game = RUSTWING_GAME_PATH;
    std::string against;
    std::string cache = "both";
    std::string mode = "both";
    std::string self;
} options;

// The bare reference, run as a child of this bench.
int BareStart() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          1280, 720, SDL_WINDOW_OPENGL);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Program {
    std::string name;
    std::vector<std::string> args;  // without the data folder
    fs::path warmCache;
    std::vector<double> seconds;
};

// Runs one start; the wall seconds from spawning to its end, or a negative value if it failed.
double TimeOneStart(const Program& program, const fs::path& shaderCache, const fs::path& data) {
    std::vector<std::string> args = program.args;
    if (!data.empty()) args.insert(args.end(), {"--data-dir", data.string()});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("MESA_SHADER_CACHE_DIR=", 0) == 0 ||
            text.rfind("SDL_VIDEODRIVER=", 0) == 0) {
            continue;
        }
        environment.push_back(text);
    }
    environment.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache.string());
    environment.push_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

fs::path FreshFolder(const fs::path& parent, const std::string& name) {
    static int counter = 0;
    fs::path folder = parent / (name + std::to_string(counter++));
    fs::create_directories(folder);
    return folder;
}

void BM_StartUp(benchmark::State& state) {
    const bool offscreen = state.range(0) == 0, cold = state.range(1) == 0;
    const fs::path work = fs::temp_directory_path() / ("bench_startup." + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path script = work / "garage.rwscript";
    std::ofstream(script) << "until 5 scene garage\nframes 1\nquit\n";

    std::vector<Program> programs;
    auto game = [&](const std::string& name, const std::string& path) {
        Program program{name, {path, "--headless"}, {}, {}};
        if (offscreen) program.args.push_back("--offscreen");
        program.args.insert(program.args.end(), {"--script", script.string(), "--seed", "1"});
        programs.push_back(program);
    };
    game("game", options.game);
    if (!options.against.empty()) game("against", options.against);
    if (offscreen) programs.push_back({"bare", {options.self, "--bare-child"}, {}, {}});

    for (Program& program : programs) {
        program.warmCache = FreshFolder(work, "warm");
        if (!cold) TimeOneStart(program, program.warmCache, FreshFolder(work, "data"));
    }
    for (auto _ : state) {
        for (int round = 0; round < options.rounds; ++round) {
            for (Program& program : programs) {
                const fs::path cache = cold ? FreshFolder(work, "cold") : program.warmCache;
                const bool isGame = program.name != "bare";
                const double seconds =
                    TimeOneStart(program, cache, isGame ? FreshFolder(work, "data") : fs::path());
                if (seconds < 0) {
                    state.SkipWithError((program.name + " failed to start").c_str());
                    fs::remove_all(work);
                    return;
                }
                program.seconds.push_back(seconds);
                if (cold) fs::remove_all(cache);
            }
        }
    }
    fs::remove_all(work);

    const std::string label =
        offscreen ? std::string("offscreen, ") + (cold ? "cold" : "warm") + " shader cache"
                  : std::string("headless");
    const double ours = benchsupport::Percentile(programs[0].seconds, 0.5);
    state.counters["game_ms"] = ours * 1e3;
    std::printf("start-up to the garage, %s, %d rounds: game %.0f ms (%.0f-%.0f)", label.c_str(),
                options.rounds, ours * 1e3, benchsupport::Percentile(programs[0].seconds, 0) * 1e3,
                benchsupport::Percentile(programs[0].seconds, 1) * 1e3);
    for (size_t i = 1; i < programs.size(); ++i) {
        const double theirs = benchsupport::Percentile(programs[i].seconds, 0.5);
        state.counters[programs[i].name + "_ms"] = theirs * 1e3;
        state.counters["game_per_" + programs[i].name] = ours / theirs;
        std::printf("; %s %.0f ms, game/%s %.2f", programs[i].name.c_str(), theirs * 1e3,
                    programs[i].name.c_str(), ours / theirs);
    }
    std::printf("\n");
    state.SetLabel(label);
}
BENCHMARK(BM_StartUp)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"headless", "warm"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Takes this bench's own options out of argv; false on one it cannot read.
bool TakeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name, std::string& out) {
            const std::string prefix = std::string("--") + name + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            out = arg.substr(prefix.size());
            return true;
        };
        std::string rounds;
        if (value("rounds", rounds)) {
            options.rounds = std::atoi(rounds.c_str());
            continue;
        }
        if (value("game", options.game) || value("against", options.against) ||
            value("cache", options.cache) || value("mode", options.mode)) {
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    const auto oneOf = [](const std::string& text, const char* a, const char* b) {
        return text == a || text == b || text == "both";
    };
    if (options.rounds < 1 || !oneOf(options.cache, "warm", "cold") ||
        !oneOf(options.mode, "offscreen", "headless")) {
        std::fprintf(stderr, "bench_startup: bad options\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--bare-child") return BareStart();
    options.self = fs::canonical("/proc/self/exe").string();
    if (!TakeOptions(argc, argv)) return 2;
    // The cases asked for, as a filter on the benchmark's argument names; a headless run draws
    // nothing, so it has no shader cache to be cold.
    std::string filter;
    if (options.mode != "headless") {
        filter += "BM_StartUp/headless:0/warm:";
        filter += options.cache == "cold" ? "0" : options.cache == "warm" ? "1" : "[01]";
    }
    if (options.mode != "offscreen")
        filter += (filter.empty() ? "" : "|") + std::string("BM_StartUp/headless:1/warm:1");
    std::vector<char*> args(argv, argv + argc);
    std::string filterArg = "--benchmark_filter=" + filter;
    bool filtered = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--benchmark_filter=", 0) == 0) filtered = true;
    }
    if (!filtered) args.push_back(filterArg.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
