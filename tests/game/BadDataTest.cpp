// The real game with damaged or hostile data: stored values set right, toggles on disk at once, scenes
// without what the game needs refused, numbers out of range in road pieces and overrides survived,
// malformed stage tables reported entry by entry.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/core/Log.h"
#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace mp;

namespace {

namespace fs = std::filesystem;

// Starts the real game on damaged input and checks that it repairs, refuses or reports it. Stored
// values are written to a temporary data directory; damaged scenes, road pieces and stage tables
// go into an overlay directory given to the world beside the packaged assets. Both must be in
// place before the GameWorld is built, and a LogCapture must exist by then too, since the warnings
// may come while the world loads. Results are read from the log, the game's singletons, the store
// or the LoadError thrown.
void Store(const fs::path& dir, const std::vector<std::pair<std::string, int>>& values) {
    auto store = Settings::Open(dir);
    for (const auto& [key, value] : values) store->SetInt(key, value);
}

// Opens the store anew on each call, so it sees what has been written out and not values a running
// game still holds. The default of -1 sets a missing key apart from a stored 0.
int Stored(const fs::path& dir, const char* key, int def = -1) { return Settings::Open(dir)->GetInt(key, def); }

// An overlay holding a copy of a packaged JSON file changed by `edit`.
void Overlay(const fs::path& root, const std::string& path, const std::function<void(Json&)>& edit) {
    std::ifstream in(fs::path(MP_ASSET_DIR) / path);
    Json j = Json::parse(in);
    edit(j);
    // An output stream creates the file but not its folders, so these come first.
    fs::create_directories((root / path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a world reads it.
    std::ofstream(root / path) << j.dump(1);
}

// Searches depth first, the node itself before its "objects" and "children", and returns the first
// match, so of two objects with one name the earlier wins. The pointer leads into the tree itself,
// which lets the caller edit in place; null means the name was not found.
Json* FindIn(Json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    for (const char* key : {"objects", "children"})
        if (node.is_object() && node.contains(key))
            for (Json& child : node[key])
                if (Json* found = FindIn(child, name)) return found;
    return nullptr;
}

// The object of that name in a template or scene tree; a tree that lacks it fails the test, not the process.
Json& FindObject(Json& node, const std::string& name) {
    Json* found = FindIn(node, name);
    if (!found) throw std::runtime_error("no object " + name);
    return *found;
}

// Returns the first component of that type by reference, for editing in place. It throws when
// there is none, so an edit that misses its target fails the test instead of running it on an
// unchanged scene. An object without a component list gets a null one here, the loop runs zero
// times and the throw follows.
Json& ComponentOf(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type);
}

TEST(BadDataTest, StoredValuesOutOfRangeAreSetRightOnceAndStored) {
    struct Case { const char* key; int stored; int fixed; };
    // Gold may not be negative and the flags know only 0 and 1, so each value here is just outside
    // or far outside its range and must come back as 0.
    const std::vector<Case> cases = {{"curgold", -5, 0}, {"muteMusic", 7, 0}, {"muteSound", -1, 0}, {"muteShake", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        test::TempDir dir;
        // The valid stage beside the bad value shows that a repair leaves other keys alone.
        Store(dir.Path(), {{c.key, c.stored}, {"curstage", 2}});
        {
            // Made before the world so that it hears the start-up warnings. The braces end the
            // world before the store is read again below.
            LogCapture capture;
            test::GameWorld g({}, dir.Path());
            g.Frame();
            // Exactly one warning: the good stage value must not cause one, nor may the bad value
            // be reported twice.
            EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
            EXPECT_TRUE(capture.Contains(std::string("stored \"") + c.key + "\" = " + std::to_string(c.stored), LogLevel::Warning));
            EXPECT_EQ(MyGameLogic::Instance()->m_curStage, 2) << "the sound values stay";
        }
        EXPECT_EQ(Stored(dir.Path(), c.key), c.fixed);
    }
    test::TempDir dir;
    // The counterpart to the cases above: values within range come through unchanged.
    Store(dir.Path(), {{"curgold", 123}, {"muteMusic", 1}});
    test::GameWorld g({}, dir.Path());
    g.Frame();
    EXPECT_EQ(MyGameLogic::Instance()->m_curGold, 123);
    EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 1);
}

TEST(BadDataTest, AToggleIsOnDiskBeforeTheGameEnds) {
    test::TempDir dir;
    test::GameWorld g({}, dir.Path());
    g.Frame();
    g.Press("setBtn");
    g.Press("musicToggle");
    g.Press("shakeToggle");
    // Read by a second connection while the game runs, as after a kill.
    EXPECT_EQ(Stored(dir.Path(), "muteMusic"), 1);
    EXPECT_EQ(Stored(dir.Path(), "muteShake"), 1);
    // The sound toggle was never pressed, so its key may be missing; the default of 0 accepts that
    // as well as a stored 0.
    EXPECT_EQ(Stored(dir.Path(), "muteSound", 0), 0);
}

TEST(BadDataTest, ASceneWithoutWhatTheGameNeedsIsALoadErrorNamingIt) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        const char* message;
    };
    // Each edit breaks one thing in a copy of the main scene. The message must tell three states
    // apart: no such component, a component that is disabled, and one on an inactive object; for
    // the last two it also gives the object's path.
    const std::vector<Case> cases = {
        {"game logic disabled", [](Json& s) { ComponentOf(FindObject(s, "GameLogic"), "MyGameLogic")["enabled"] = false; },
         "the game needs a MyGameLogic and the one on /GameLogic is disabled"},
        {"game logic object inactive", [](Json& s) { FindObject(s, "GameLogic")["active"] = false; },
         "the game needs a MyGameLogic and the one on /GameLogic is on an inactive object"},
        {"no follow camera",
         [](Json& s) {
             auto& components = FindObject(s, "MainCamera")["components"];
             for (auto it = components.begin(); it != components.end(); ++it)
                 if ((*it)["type"] == "MyFollowCamera") {
                     // Erasing makes the iterator invalid, so the loop has to stop here.
                     components.erase(it);
                     break;
                 }
         },
         "the game needs a MyFollowCamera in the scene and there is none"},
        {"no shop", [](Json& s) { FindObject(s, "Shop")["components"] = Json::array(); },
         "the game needs a MyShopPanel in the scene and there is none"},
        {"ad manager disabled", [](Json& s) { ComponentOf(FindObject(s, "AdSdkManager"), "AdSdkManager")["enabled"] = false; },
         "the game needs an AdSdkManager and the one on /AdSdkManager is disabled"},
        {"sandbag inactive", [](Json& s) { FindObject(s, "SandBag")["active"] = false; },
         "the game needs a MySandBag and the one on /FinishPlant/SandBag is on an inactive object"},
        {"no result window linked", [](Json& s) { ComponentOf(FindObject(s, "Canvas"), "MainUI")["successPanel"] = nullptr; },
         "the game needs a MySuccessPanel in /Canvas's MainUI.successPanel and there is none"},
        {"result window disabled",
         [](Json& s) { ComponentOf(FindObject(s, "successPanel"), "MySuccessPanel")["enabled"] = false; },
         "the game needs a MySuccessPanel in /Canvas's MainUI.successPanel and the one on /Canvas/successPanel is disabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new overlay for each case keeps the edits from adding up.
        test::TempDir overlay;
        Overlay(overlay.Path(), "Scenes/main.json", c.edit);
        try {
            // Building the world loads the scene, so the error must come from this line; getting
            // past it is the failure.
            test::GameWorld g({}, {}, {overlay.Path().string()});
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Scenes/main.json"), std::string::npos) << e.what();
        }
    }
}

TEST(BadDataTest, NumbersOutOfRangeInRoadPiecesAndOverridesAreSurvived) {
    // A turn whose inner wall sits at -1e39 (an infinite float), and a runner 1e39 tall, on the stage with that turn.
    test::TempDir overlay;
    // The largest float is about 3.4e38, so -1e39 is a valid double in the JSON but becomes
    // infinite when narrowed to a float.
    Overlay(overlay.Path(), "Elements/Roads/Group_Z/Road_L.json",
            [](Json& t) { ComponentOf(FindObject(t, "InnerWall"), "CapsuleCollider")["center"] = {-1e39, 0, 0}; });
    LogCapture capture;
    // Editor mode starts the game on stage 3, so the damaged turn is really built. The other two
    // overrides carry the same kind of number by the --set route.
    test::GameWorld g({{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "3"},
                       {"CharacterController.height", "1e39"}, {"MyFollowCamera.wantedDistance", "1e39"}},
                      {}, {overlay.Path().string()});
    g.Frame();
    g.Press("startBtn");
    g.Seconds(2);
    // A warning names its source, the asset file or --set, and then the path down to the single
    // field, so the bad number can be found.
    EXPECT_TRUE(capture.Contains("Road_L.json: /GameStage/Road_L/InnerWall/CapsuleCollider.center", LogLevel::Warning));
    EXPECT_TRUE(capture.Contains("--set: /Character/CharacterController.height", LogLevel::Warning));
    EXPECT_TRUE(capture.Contains("--set: /MainCamera/MyFollowCamera.wantedDistance", LogLevel::Warning));
    const Vec3 at = MyCharacterControl::Instance()->GetTransform().Position();
    // isfinite is false for infinity and NaN alike, so this catches a bad number that has spread
    // into the runner's position.
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_GT(at.z, 3) << "the runner runs the road";
}

TEST(BadDataTest, MalformedStageEntriesAndTokensGetOneLineEach) {
    test::TempDir overlay;
    fs::create_directories(overlay.Path() / "Configs");
    // Tokens count from 0: "A-1" is 0, "Q-9" is 1, "A1" is 2, " A-1" with its leading space is 3
    // and "A-2" is 4. Only 0 and 4 are good, hence two road pieces. "stage_3" is refused although
    // its token is good, because there is no "stage_2" before it.
    std::ofstream(overlay.Path() / "Configs" / "stage.json") << R"({"stage_1":"A-1,Q-9,A1, A-1,A-2","junk":1,"stage_3":"A-1"})";
    LogCapture capture;
    test::GameWorld g({}, {}, {overlay.Path().string()});
    g.Frame();
    EXPECT_EQ(MyGameStage::Instance()->stageCount(), 1);
    EXPECT_EQ(MyGameStage::Instance()->roadCount(), 2);
    for (const char* line : {"stage_1: token 1 \"Q-9\" names no road piece", "stage_1: token 2 \"A1\" has no \"-\"",
                             "stage_1: token 3 \" A-1\" holds white space", "\"junk\" is not one of the stages",
                             "\"stage_3\" is not one of the stages"})
        EXPECT_TRUE(capture.Contains(line, LogLevel::Warning)) << line;
    // Three bad tokens and two bad keys make five, so nothing is reported twice and nothing else
    // complains.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 5);
}

} // namespace
