// Start-up of the whole game process: headless to the end of its first frame, and windowed (needs a
// display, e.g. xvfb-run) from the launch to the first frame drawn, as the game's own log reports it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Launch {
    double toFirstFrameMs = -1;  // when the log's "first frame after" line arrived; -1: never
    double toExitMs = 0;
    int status = -1;
};

// Runs the game with `args` and a fresh data folder, reading its standard error as it comes.
Launch Run(std::vector<std::string> args) {
    const auto data = std::filesystem::temp_directory_path() / ("mp-bench-startup-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    args.insert(args.begin(), MP_GAME_BINARY);
    args.push_back("--data-dir");
    args.push_back(data.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    Launch launch;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return launch;
    }
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<size_t>(n));
        if (launch.toFirstFrameMs < 0 && seen.find("first frame after") != std::string::npos)
            launch.toFirstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    close(pipeFds[0]);
    waitpid(pid, &launch.status, 0);
    launch.toExitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::filesystem::remove_all(data);
    return launch;
}

bool Ended(const Launch& l) { return WIFEXITED(l.status) && WEXITSTATUS(l.status) == 0; }

// Launch, load, one frame, save and exit: everything a headless run pays before its first result.
void HeadlessProcess(benchmark::State& state) {
    for (auto _ : state) {
        const Launch l = Run({"--headless", "--frames", "1"});
        if (!Ended(l)) {
            state.SkipWithError("the headless game did not end normally");
            break;
        }
        state.SetIterationTime(l.toExitMs / 1000);
    }
}

// Launch to the first frame on screen (window, renderer, sound device and the game's load); the rest of
// the run (its end) is not counted.
void WindowedToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    double exits = 0;
    for (auto _ : state) {
        const Launch l = Run({"--frames", "1"});
        if (!Ended(l) || l.toFirstFrameMs < 0) {
            state.SkipWithError("the windowed game drew no first frame");
            break;
        }
        exits += l.toExitMs;
        state.SetIterationTime(l.toFirstFrameMs / 1000);
    }
    if (state.iterations() > 0) state.counters["exit_ms"] = exits / static_cast<double>(state.iterations());
}
} // namespace

BENCHMARK(HeadlessProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(1);
BENCHMARK(WindowedToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
