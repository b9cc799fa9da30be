// Durability: the game is killed with SIGKILL at random moments while it flips the settings toggles (and,
// where the binary has its built-in player, while it wins stages); the store always opens afterwards and
// holds every value a dump line showed before the kill. MP_DURABILITY_KILLS sets the number of kills.
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/store/Settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The game binary running headless with its standard output on a pipe.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(fds[0]);
            std::vector<char*> argv{const_cast<char*>(MP_GAME_BINARY), const_cast<char*>("--headless")};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(MP_GAME_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = ::fdopen(fds[0], "r");
    }
    ~Child() {
        Kill();
        if (m_out) std::fclose(m_out);
    }
    // The next whole line, or false once the game has ended.
    bool ReadLine(std::string& line) {
        line.clear();
        for (int c; m_out && (c = std::fgetc(m_out)) != EOF;) {
            if (c == '\n') return true;
            line.push_back(static_cast<char>(c));
        }
        return false;
    }
    // SIGKILL; true if the game was still running when it came.
    bool Kill() {
        if (m_pid <= 0) return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

bool HasBuiltInPlayer() {
    const auto run = mp::test::RunGame("--help");
    return run.out.find("--autoplay") != std::string::npos;
}

struct Shown {
    int stage = 1, gold = 0;
    std::map<std::string, int> flags;  // muteMusic, muteSound, muteShake as the toggles show them
};

Shown Read(const json& line) {
    Shown s;
    s.stage = line["logic"]["m_curStage"].get<int>();
    s.gold = line["logic"]["m_curGold"].get<int>();
    for (const char* name : {"music", "sound", "shake"}) {
        // Found by the end of its path, wherever the settings window hangs its rows.
        const std::string end = std::string("/") + name + "ToggleRow/" + name + "Toggle";
        std::string flag = std::string("mute") + static_cast<char>(std::toupper(name[0])) + (name + 1);
        const json& widgets = line.at("widgets");
        auto it = widgets.end();
        for (auto w = widgets.begin(); w != widgets.end(); ++w)
            if (w.key().size() >= end.size() && w.key().compare(w.key().size() - end.size(), end.size(), end) == 0) it = w;
        if (it == widgets.end()) throw std::runtime_error("no widget ending in " + end);
        s.flags[flag] = it->at("isOn").get<bool>() ? 1 : 0;
    }
    return s;
}

TEST(DurabilityTest, KilledAtRandomMomentsTheStoreKeepsWhatWasShown) {
    const int kills = std::getenv("MP_DURABILITY_KILLS") ? std::atoi(std::getenv("MP_DURABILITY_KILLS")) : 24;
    const bool bot = HasBuiltInPlayer();
    std::mt19937 rng(20261224);
    mp::test::TempDir work;
    const std::vector<std::string> toggles = {"musicToggle", "soundToggle", "shakeToggle"};
    int landed = 0, flipsBeyondTheLastLine = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const fs::path data = work.Path() / ("data" + std::to_string(k % 4));  // each store lives through several kills
        const bool playing = bot && k % 2 == 1;
        json events = json::array();
        std::vector<std::string> args = {"--data-dir", data.string(), "--seed", std::to_string(k)};
        if (playing) {
            for (int i = 1; i <= 240; ++i) events.push_back({{"t", i * 0.5}, {"dump", true}});
            args.insert(args.end(), {"--autoplay", "--seconds", "121"});
        } else {
            events.push_back({{"t", 0.05}, {"press", "setBtn"}});
            events.push_back({{"t", 0.09}, {"dump", true}});
            for (int i = 0; i < 60; ++i) {
                const double t = 0.1 + i * 0.06;
                events.push_back({{"t", t}, {"press", toggles[(i + k) % 3]}});
                events.push_back({{"t", t + 0.045}, {"dump", true}});
            }
        }
        const fs::path script = work.Path() / ("script" + std::to_string(k) + ".json");
        std::ofstream(script) << events.dump();
        args.insert(args.end(), {"--script", script.string()});

        Child game(args);
        const int wanted = std::uniform_int_distribution<int>(1, playing ? 120 : 60)(rng);
        std::string text, last;
        int lines = 0;
        while (lines < wanted && game.ReadLine(text)) {
            last = text;
            ++lines;
        }
        ::usleep(std::uniform_int_distribution<int>(0, 4000)(rng));
        landed += game.Kill() ? 1 : 0;
        // What the game printed before it died is still in the pipe: the last whole line is what it showed last.
        while (game.ReadLine(text)) {
            last = text;
            ++lines;
        }
        ASSERT_FALSE(last.empty()) << "the game showed nothing";
        const Shown shown = Read(json::parse(last));

        mp::LogCapture capture;
        auto store = mp::Settings::Open(data);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(capture.Count(mp::LogLevel::Error), 0) << "the store opens as it is";
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
        EXPECT_GE(store->GetInt("curstage", 1), shown.stage) << "the stage never goes back";
        EXPECT_GE(store->GetInt("curgold", 0), shown.gold) << "gold shown is never lost";
        if (!playing) {
            // The store holds the state shown last, or the one after the next flip or two (whose line was
            // still in the game's output buffer at the kill), never an older one.
            static const std::map<std::string, std::string> kFlag = {
                {"musicToggle", "muteMusic"}, {"soundToggle", "muteSound"}, {"shakeToggle", "muteShake"}};
            std::map<std::string, int> state = shown.flags, stored;
            for (const auto& [key, value] : state) stored[key] = store->GetInt(key, 0);
            bool reached = state == stored;
            // Line 1 is before the first flip; line m follows flip m - 2.
            for (int i = lines - 1; !reached && i < std::min(60, lines + 1); ++i) {
                int& flag = state[kFlag.at(toggles[(i + k) % 3])];
                flag = 1 - flag;
                reached = state == stored;
                flipsBeyondTheLastLine += 1;
            }
            EXPECT_TRUE(reached) << "the stored toggles are not a state the game showed or went on to";
        }
    }
    EXPECT_GT(landed, kills / 2) << "most kills must hit a running game";
    std::printf("durability: %d kills, %d while running, %d flips on disk beyond the last line%s\n", kills, landed,
                flipsBeyondTheLastLine, bot ? ", half of them while the built-in player wins stages" : "");
}

} // namespace
