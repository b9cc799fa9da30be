// The installed game: `cmake --install` to a fresh prefix puts the binary, its assets, an icon and a
// desktop entry where a Linux desktop finds them, and the installed binary runs from any folder.
#include "GameRun.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using nlohmann::json;

namespace {
std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A PNG's width and height from its header.
bool PngSize(const std::filesystem::path& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return false;
    w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    return true;
}
} // namespace

TEST(InstallTest, TheInstalledGameRunsFromAnyFolderAndTheDesktopFindsItsEntryAndIcon) {
    mp::test::TempDir prefix, elsewhere;
    const std::string install = std::string(MP_CMAKE) + " --install " + MP_BUILD_DIR + " --prefix " + prefix.Path().string() + " >" +
                                (elsewhere.Path() / "install.log").string() + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << Read(elsewhere.Path() / "install.log");
    const auto& p = prefix.Path();

    // Where a desktop looks: the programs' folder, the applications' entries, the hicolor icon theme.
    EXPECT_TRUE(std::filesystem::exists(p / "bin/munchpunch"));
    EXPECT_TRUE(std::filesystem::exists(p / "share/munchpunch/assets/Scenes/main.json"));
    EXPECT_TRUE(std::filesystem::exists(p / "share/munchpunch/assets/Fonts/Display.ttf"));
    EXPECT_TRUE(std::filesystem::exists(p / "share/icons/hicolor/scalable/apps/munchpunch.svg"));
    for (int size : {48, 128, 256, 512}) {
        int w = 0, h = 0;
        const auto icon = p / ("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/munchpunch.png");
        ASSERT_TRUE(PngSize(icon, w, h)) << icon;
        EXPECT_EQ(w, size);
        EXPECT_EQ(h, size);
    }
    const std::string entry = Read(p / "share/applications/munchpunch.desktop");
    for (const char* line : {"[Desktop Entry]", "\nType=Application\n", "\nName=Munch Punch\n", "\nExec=munchpunch\n", "\nIcon=munchpunch\n",
                             "\nCategories=Game;"})
        EXPECT_NE(entry.find(line), std::string::npos) << "the desktop entry lacks " << line;

    // Run from a folder that has nothing of the game: it finds its assets through its own place.
    const auto script = elsewhere.Path() / "script.json";
    std::ofstream(script) << R"([{"t": 0.5, "dump": true}])";
    const std::string run = "cd " + elsewhere.Path().string() + " && " + (p / "bin/munchpunch").string() + " --headless --data-dir " +
                            (elsewhere.Path() / "data").string() + " --script " + script.string() + " 2>/dev/null";
    FILE* pipe = popen(run.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    const json line = json::parse(out.substr(0, out.find('\n')));
    EXPECT_EQ(line["ui"]["texts"]["stageText"], "Stage 1");
    EXPECT_GT(line["stage"]["roadCount"].get<int>(), 0);
}
