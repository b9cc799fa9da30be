// Runs the game binary headless with arguments and a script, and reads back its dump lines.
#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace mp::test {

struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;  // standard error, when asked for
    std::vector<nlohmann::json> Lines() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

// Runs the binary headless; with `errFile`, standard error goes there and is read back into `err`.
inline GameRun RunGame(const std::string& args, const std::filesystem::path& errFile = {}) {
    const std::string cmd =
        std::string(MP_GAME_BINARY) + " --headless " + args + " 2>" + (errFile.empty() ? std::string("/dev/null") : "'" + errFile.string() + "'");
    GameRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) run.out.append(buf.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!errFile.empty()) {
        std::ifstream in(errFile);
        run.err.assign(std::istreambuf_iterator<char>(in), {});
    }
    return run;
}

// Writes a script next to the data folder and returns its path.
inline std::string WriteScript(const std::filesystem::path& dir, const nlohmann::json& events) {
    const auto path = dir / "script.json";
    std::ofstream(path) << events.dump();
    return path.string();
}

} // namespace mp::test
