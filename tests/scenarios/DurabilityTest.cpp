// Durability: the game is killed with SIGKILL at random moments while it flips the settings toggles, while
// the built-in player wins stages and while skins are bought; the store always opens afterwards, the purse
// never holds more than was paid into it, the stage never goes back, owned skins stay owned and every value a
// dump line showed before the kill is still there. MP_DURABILITY_KILLS sets the number of kills.
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/store/Settings.h"
#include "finish/MySuccessPanel.h"
#include "shop/MyShopPanel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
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


struct Shown {
    int stage = 1, gold = 0, stageGold = 0, stageCount = 1;
    float multiple = 1;
    std::map<std::string, int> flags;  // muteMusic, muteSound, muteShake as the toggles show them
    std::set<std::string> owned;       // "am_T-I" keys of skins owned
};

std::set<std::string> OwnedIn(const json& state) {
    std::set<std::string> owned;
    if (!state.is_object()) return owned;
    for (auto it = state.begin(); it != state.end(); ++it)
        if (it.key().rfind("am_", 0) == 0 && it->is_number_integer() && it->get<int>() >= 1) owned.insert(it.key());
    return owned;
}

Shown Read(const json& line) {
    Shown s;
    s.stage = line.at("logic").at("m_curStage").get<int>();
    s.gold = line.at("logic").at("m_curGold").get<int>();
    s.stageGold = line.at("logic").at("m_curStageGold").get<int>();
    s.stageCount = std::max(1, line.at("stage").at("stageCount").get<int>());
    s.multiple = line.at("logic").at("m_curStageMultiple").get<float>();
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
    s.owned = OwnedIn(line.at("shop").at("saveData"));
    return s;
}

const json& Catalogue() {
    static const json catalogue = json::parse(std::ifstream(fs::path(MP_ASSET_DIR) / "Configs" / "shop.json"));
    return catalogue;
}

// What a store holds, read with the game not running.
struct Stored {
    int stage = 1, gold = 0;
    std::map<std::string, int> flags;
    std::set<std::string> owned;
};

Stored ReadStore(mp::Settings& store) {
    Stored s;
    s.stage = store.GetInt("curstage", 1);
    s.gold = store.GetInt("curgold", 0);
    for (const char* flag : {"muteMusic", "muteSound", "muteShake"}) s.flags[flag] = store.GetInt(flag, 0);
    if (store.HasKey(MyShopPanel::SAVE_KEY)) {
        s.owned = OwnedIn(json::parse(store.GetString(MyShopPanel::SAVE_KEY, "{}"), nullptr, false));
    } else {
        // Nothing stored yet: the game starts every tab with its first skin, as the dump shows.
        for (int t = 0; t < Catalogue()["tabcount"].get<int>(); ++t) s.owned.insert("am_" + std::to_string(t) + "-0");
    }
    return s;
}

// The gold a set of owned skins cost, by the packaged catalogue.
int GoldValue(const std::set<std::string>& owned) {
    const json& catalogue = Catalogue();
    int total = 0;
    for (const std::string& key : owned) {
        const size_t dash = key.find('-');
        const json& skin = catalogue.at("tab_" + key.substr(3, dash - 3)).at(std::stoul(key.substr(dash + 1)));
        if (skin["atype"] == 1) total += skin["avalue"].get<int>();
    }
    return total;
}

bool Includes(const std::set<std::string>& big, const std::set<std::string>& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

enum class Kind { Toggles, Bot, Shop };

// Taps every skin cell the purse may buy (gold skins and the free first one; video skins would wait for a
// video) tab by tab, with a dump after each tap.
json ShopScript(int k) {
    json events = json::array({{{"t", 0.05}, {"dump", true}}, {{"t", 0.1}, {"press", "shopBtn"}}});
    double t = 0.3;
    for (int n = 0; n < 4; ++n) {
        const int tab = (n + k) % 4;
        events.push_back({{"t", t}, {"press", "Tab" + std::to_string(tab)}});
        events.push_back({{"t", t + 0.05}, {"dump", true}});
        t += 0.1;
        for (int idx : {1, 3, 4, 6, 7, 0}) {
            events.push_back({{"t", t}, {"press", "ShopItem_" + std::to_string(tab) + "_" + std::to_string(idx)}});
            events.push_back({{"t", t + 0.05}, {"dump", true}});
            t += 0.1;
        }
    }
    return events;
}

TEST(DurabilityTest, KilledAtRandomMomentsTheStoreKeepsWhatWasShown) {
    const int kills = std::getenv("MP_DURABILITY_KILLS") ? std::atoi(std::getenv("MP_DURABILITY_KILLS")) : 24;
    std::mt19937 rng(20261224);
    mp::test::TempDir work;
    const std::vector<std::string> toggles = {"musicToggle", "soundToggle", "shakeToggle"};
    constexpr int kGrant = 20000;  // each store starts with this purse, so skins can be bought from the first kill
    int landed = 0, flipsBeyondTheLastLine = 0, stagesWon = 0, skinsBought = 0, paidInFlight = 0;
    std::map<Kind, int> byKind;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const fs::path data = work.Path() / ("data" + std::to_string(k % 4));  // each store lives through several kills
        const Kind kind = static_cast<Kind>(k % 3);
        ++byKind[kind];
        Stored before;
        {
            auto store = mp::Settings::Open(data);
            if (!store->HasKey("curgold")) store->SetInt("curgold", kGrant);
            before = ReadStore(*store);
        }
        json events = json::array();
        std::vector<std::string> args = {"--data-dir", data.string(), "--seed", std::to_string(k)};
        int most = 60;
        if (kind == Kind::Bot) {
            // Three stages of about 35 s each: most kills fall inside a stage, some between one's pay and the next.
            for (int i = 1; i <= 260; ++i) events.push_back({{"t", i * 0.5}, {"dump", true}});
            args.insert(args.end(), {"--autoplay", "--stages", "3", "--seconds", "131"});
            most = 260;
        } else if (kind == Kind::Shop) {
            events = ShopScript(k);
            args.insert(args.end(), {"--ads", "nofill"});
            most = static_cast<int>(events.size()) / 2;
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
        const int wanted = std::uniform_int_distribution<int>(1, most)(rng);
        std::string text, last;
        int lines = 0, purseShown = 0;
        // A dump line is what the game showed; a stage's result line (the built-in player's) tells the purse paid.
        const auto take = [&](const std::string& line) {
            ++lines;
            const json j = json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("result")) purseShown = std::max(purseShown, j.value("purse", 0));
            else last = line;
        };
        while (lines < wanted && game.ReadLine(text)) take(text);
        ::usleep(std::uniform_int_distribution<int>(0, 4000)(rng));
        landed += game.Kill() ? 1 : 0;
        // What the game printed before it died is still in the pipe: the last whole line is what it showed last.
        while (game.ReadLine(text)) take(text);
        ASSERT_FALSE(last.empty()) << "the game showed nothing";
        const json lastLine = json::parse(last);
        Shown shown;
        try {
            shown = Read(lastLine);
        } catch (const std::exception& e) {
            FAIL() << "the last line does not read (" << e.what() << "): " << last.substr(0, 400);
        }

        mp::LogCapture capture;
        auto store = mp::Settings::Open(data);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(capture.Count(mp::LogLevel::Error), 0) << "the store opens as it is";
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
        const Stored after = ReadStore(*store);
        // Stages count on round the table (after its last comes stage 1 again): the stored one is the one shown
        // or the next (stored after the last line), and a run moves it on by no more stages than it plays.
        const int tableSize = shown.stageCount;
        const auto forward = [tableSize](int from, int to) { return ((to - from) % tableSize + tableSize) % tableSize; };
        EXPECT_LE(forward(shown.stage, after.stage), 1) << "the stage never goes back: shown " << shown.stage << ", stored " << after.stage;
        EXPECT_LE(forward(before.stage, after.stage), kind == Kind::Bot ? 3 : 0)
            << "the stage never goes back: before " << before.stage << ", stored " << after.stage;
        EXPECT_TRUE(Includes(after.owned, before.owned)) << "a skin owned before the run is owned after it";
        EXPECT_TRUE(Includes(after.owned, shown.owned)) << "a skin shown owned is owned after the kill";
        // Gold comes only from stages paid and goes only to skins bought: purse and the skins' worth add up.
        const int worthBefore = before.gold + GoldValue(before.owned), worthAfter = after.gold + GoldValue(after.owned);
        switch (kind) {
            case Kind::Toggles: {
                EXPECT_EQ(after.gold, before.gold);
                // The store holds the state shown last, or the one after the next flip or two (whose line was
                // still in the game's output buffer at the kill), never an older one.
                static const std::map<std::string, std::string> kFlag = {
                    {"musicToggle", "muteMusic"}, {"soundToggle", "muteSound"}, {"shakeToggle", "muteShake"}};
                std::map<std::string, int> state = shown.flags;
                bool reached = state == after.flags;
                // Line 1 is before the first flip; line m follows flip m - 2.
                for (int i = lines - 1; !reached && i < std::min(60, lines + 1); ++i) {
                    int& flag = state[kFlag.at(toggles[(i + k) % 3])];
                    flag = 1 - flag;
                    reached = state == after.flags;
                    flipsBeyondTheLastLine += 1;
                }
                EXPECT_TRUE(reached) << "the stored toggles are not a state the game showed or went on to";
                break;
            }
            case Kind::Bot: {
                // A stage's pay may have reached the disk after the last line: the finish shown then is its last.
                const int inFlight = MySuccessPanel::StageReward(shown.multiple, shown.stageGold);
                EXPECT_GE(after.gold, std::max(shown.gold, purseShown)) << "gold shown is never lost";
                EXPECT_LE(after.gold, shown.gold + inFlight) << "the purse holds more than the stages paid";
                EXPECT_EQ(after.owned, before.owned);
                EXPECT_EQ(after.flags, before.flags);
                paidInFlight += after.gold > shown.gold ? 1 : 0;
                stagesWon += static_cast<int>(lastLine.at("bot").at("stages").size());
                break;
            }
            case Kind::Shop:
                EXPECT_EQ(worthAfter, worthBefore) << "a skin was had without its price or paid for and not had";
                EXPECT_LE(after.gold, shown.gold) << "more gold than the game showed last";
                EXPECT_EQ(after.flags, before.flags);
                skinsBought += static_cast<int>(after.owned.size() - before.owned.size());
                break;
        }
    }
    EXPECT_GT(landed, kills / 2) << "most kills must hit a running game";
    std::printf("durability: %d kills (%d toggles, %d bot, %d shop), %d while running, %d flips on disk beyond the last line, "
                "%d stages judged in bot runs, %d skins bought, %d payments on disk beyond the last line\n",
                kills, byKind[Kind::Toggles], byKind[Kind::Bot], byKind[Kind::Shop], landed, flipsBeyondTheLastLine, stagesWon,
                skinsBought, paidInFlight);
}

} // namespace
