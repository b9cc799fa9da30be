// Tests of the stored settings: values, persistence, one-transaction saves, crashes and damaged files.
#include "engine/core/Log.h"
#include "engine/store/Settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Reads in binary mode up to the end, so the result can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the store file through a separate connection, as another program would.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it, and the result is checked after the
    // close, so a failing statement does not leave the connection open.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// "k000".."k099": sorted as numbered, so a failure at k050 comes after rows already written.
std::string BatchKey(int i) {
    // Works for 0 to 999: 7 has one digit and gets two zeros, giving k007. A fourth digit would
    // make the unsigned count of zeros wrap round.
    std::string digits = std::to_string(i);
    return "k" + std::string(3 - digits.size(), '0') + digits;
}

// Gives each test a temporary root of its own. The store's folder inside it is not created here,
// so tests that place a file before opening the store have to create the folder first.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mp-store-XXXXXX").string();
        // mkdtemp replaces the six X in place with a unique name, so m_root can be set only after
        // the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_dir = m_root / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path File() const { return m_dir / Settings::kFileName; }
    fs::path Aside(int n) const { return m_dir / ("settings.db.corrupt-" + std::to_string(n)); }
    std::unique_ptr<Settings> OpenStore() const { return Settings::Open(m_dir); }

    // Forks a child that opens the store, runs `body`, reports whether it succeeded through a pipe
    // and then blocks; the child is killed with SIGKILL as soon as the report arrives.
    void RunAndKill(const std::function<bool(Settings&)>& body) const {
        // The pipe makes the moment of the kill certain: the parent waits in read until the body
        // has finished, and only then sends the signal.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Opened after the fork because an SQLite connection must not be carried from one
            // process into another.
            auto store = Settings::Open(m_dir);
            char report = body(*store) ? '1' : '0';
            if (::write(fds[1], &report, 1) != 1) ::_exit(2);
            // Keeps the store open until the kill, so neither its destructor nor a close gets to
            // save anything. The loop returns to waiting if another signal ends pause.
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char report = 0;
        // Returns 0 instead of waiting for ever if the child dies early, which works because the
        // parent has closed its own writing end.
        ssize_t got = ::read(fds[0], &report, 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        ASSERT_EQ(got, 1);
        EXPECT_EQ(report, '1') << "the child's saves failed";
        // A child that ended in any other way might have closed the store properly, and the test
        // would prove nothing about a crash.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    fs::path m_root;
    fs::path m_dir;
};

TEST_F(SettingsTest, EmptyStoreGivesDefaults) {
    LogCapture capture;
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(fs::is_regular_file(File()));
    // Asking with a default does not store it: curstage is still missing at the end of the test.
    EXPECT_EQ(store->GetInt("curstage", 1), 1);
    EXPECT_EQ(store->GetInt("curgold"), 0);
    EXPECT_EQ(store->GetFloat("volume", 0.75f), 0.75f);
    EXPECT_EQ(store->GetFloat("volume"), 0.0f);
    EXPECT_EQ(store->GetString("ShopSave", "{\"tab_0\":0}"), "{\"tab_0\":0}");
    EXPECT_EQ(store->GetString("ShopSave"), "");
    EXPECT_FALSE(store->HasKey("curstage"));
    EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0);
}

TEST_F(SettingsTest, EachTypeRoundTripsAcrossReopen) {
    struct IntCase { std::string key; int value; };
    struct FloatCase { std::string key; float value; };
    struct StringCase { std::string key; std::string value; };
    const std::vector<IntCase> ints = {
        {"curstage", 7}, {"zero", 0}, {"negative", -42}, {"max", INT_MAX}, {"min", INT_MIN}};
    // Compared exactly after the reopening. A third has no short decimal form, the smallest and
    // largest values test the ends of the range, and 3.0 must not come back as an integer.
    const std::vector<FloatCase> floats = {{"third", 1.0f / 3.0f},
                                           {"whole", 3.0f},
                                           {"negative float", -2.5e-7f},
                                           {"tiny", std::numeric_limits<float>::denorm_min()},
                                           {"huge", std::numeric_limits<float>::max()},
                                           {"infinite", std::numeric_limits<float>::infinity()}};
    // The s suffix keeps the length, so bytes after a NUL count: the value a, NUL, b, NUL has four
    // bytes. The key with the quote works only if keys are not pasted into the SQL text.
    const std::vector<StringCase> strings = {
        {"ShopSave", R"({"tab_0":1,"am_0_2":1})"},
        {"empty", ""},
        {"", "empty key"},
        {"quote'); DROP TABLE settings; --", "it's ok"},
        {"nul\0inside"s, "a\0b\0"s},
        {"unicode ключ", "значение ✓"},
        {"long", std::string(100000, 'x')},
    };
    {
        auto store = OpenStore();
        for (const auto& c : ints) store->SetInt(c.key, c.value);
        for (const auto& c : floats) store->SetFloat(c.key, c.value);
        for (const auto& c : strings) store->SetString(c.key, c.value);
        ASSERT_TRUE(store->Save());
    }
    auto store = OpenStore();
    for (const auto& c : ints) {
        // 12345 and 0.5 are not among the values stored under these keys, so getting them shows
        // that the default was used.
        EXPECT_EQ(store->GetInt(c.key, 12345), c.value) << c.key;
        EXPECT_EQ(store->GetFloat(c.key, 0.5f), 0.5f) << c.key << " must stay an integer";
    }
    for (const auto& c : floats) {
        EXPECT_EQ(store->GetFloat(c.key, 0.5f), c.value) << c.key;
        EXPECT_EQ(store->GetInt(c.key, 12345), 12345) << c.key << " must stay a float";
    }
    for (const auto& c : strings) {
        EXPECT_EQ(store->GetString(c.key, "default"), c.value) << c.key;
        EXPECT_EQ(store->GetInt(c.key, 12345), 12345) << c.key << " must stay a string";
    }
    EXPECT_FALSE(store->HasKey("nul")) << "a key must not be cut at a NUL byte";
}

TEST_F(SettingsTest, OtherTypesGetterGivesDefaultInMemoryAndAfterReopen) {
    // Run on the live store and again on a reopened one, so both the values in memory and those
    // loaded from the file have to keep their types.
    auto check = [](const Settings& store) {
        EXPECT_EQ(store.GetInt("i"), 12);
        EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(store.GetString("i", "d"), "d");
        EXPECT_EQ(store.GetFloat("f"), 2.5f);
        EXPECT_EQ(store.GetInt("f", -1), -1);
        EXPECT_EQ(store.GetString("f", "d"), "d");
        EXPECT_EQ(store.GetString("s"), "12");
        EXPECT_EQ(store.GetInt("s", -1), -1) << "strings are not parsed";
        EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
        // The last set type replaces the earlier one.
        EXPECT_EQ(store.GetString("changed"), "now text");
        EXPECT_EQ(store.GetInt("changed", -1), -1);
        EXPECT_TRUE(store.HasKey("i") && store.HasKey("f") && store.HasKey("s"));
    };
    auto store = OpenStore();
    store->SetInt("i", 12);
    store->SetFloat("f", 2.5f);
    store->SetString("s", "12");
    store->SetInt("changed", 5);
    ASSERT_TRUE(store->Save());
    store->SetString("changed", "now text");
    ASSERT_TRUE(store->Save());
    check(*store);
    store.reset();
    check(*OpenStore());
}

TEST_F(SettingsTest, NanIsRefusedAndDoesNotBlockLaterSaves) {
    auto store = OpenStore();
    store->SetFloat("f", 1.5f);
    LogCapture capture;
    // SQLite turns a NaN into NULL. A table that forbids NULL would refuse the row, and as long as
    // it was waiting to be written every later save would fail with it, so the value has to be
    // stopped here.
    store->SetFloat("f", std::nanf(""));
    store->SetFloat("g", std::nanf(""));
    EXPECT_TRUE(capture.Contains("NaN", LogLevel::Warning));
    EXPECT_EQ(store->GetFloat("f"), 1.5f);
    EXPECT_FALSE(store->HasKey("g"));
    store->SetInt("other", 3);
    EXPECT_TRUE(store->Save());
    store.reset();
    store = OpenStore();
    EXPECT_EQ(store->GetFloat("f"), 1.5f);
    EXPECT_EQ(store->GetInt("other"), 3);
}

TEST_F(SettingsTest, DeletionsArePersisted) {
    {
        auto store = OpenStore();
        for (const char* key : {"a", "b", "c", "d"}) store->SetInt(key, 1);
        ASSERT_TRUE(store->Save());
    }
    {
        auto store = OpenStore();
        store->DeleteKey("a");
        store->DeleteKey("never there");
        // b is saved already, so the delete and the new value meet in the same session and their
        // order decides.
        store->DeleteKey("b");
        store->SetInt("b", 2); // set again after the delete: the later change wins
        EXPECT_FALSE(store->HasKey("a"));
        ASSERT_TRUE(store->Save());
    }
    {
        auto store = OpenStore();
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetInt("b"), 2);
        EXPECT_EQ(store->GetInt("c"), 1);
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("c"));
        store->SetString("after", "x");
        ASSERT_TRUE(store->Save());
    }
    auto store = OpenStore();
    for (const char* key : {"a", "b", "c", "d"}) EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetString("after"), "x");
}

TEST_F(SettingsTest, BatchIsOneTransactionAndAFailedCommitCanBeRetried) {
    auto store = OpenStore();
    store->SetString("old", "kept");
    // Another writer makes one row of the batch fail halfway through.
    RunSql(File(), "CREATE TRIGGER fail BEFORE INSERT ON settings WHEN NEW.key = 'k050' "
                   "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
    {
        LogCapture capture;
        {
            // The block's end commits: k000 to k049 go in before k050 fails, so there is something
            // to roll back. The destructor cannot return a result, which leaves the log line as
            // the sign of the failure.
            Settings::Batch batch(*store);
            for (int i = 0; i < 100; ++i) {
                const std::string key = BatchKey(i);
                store->SetInt(key, i);
            }
            store->DeleteKey("old");
        }
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
        EXPECT_TRUE(capture.Contains("injected failure", LogLevel::Error));
        EXPECT_FALSE(store->Save());
        EXPECT_EQ(capture.Count(LogLevel::Error), 1) << "a failure in a row is reported once";
    }
    EXPECT_EQ(store->GetInt("k050", -1), 50) << "memory keeps the values after a failed save";
    EXPECT_FALSE(store->HasKey("old"));
    {
        auto onDisk = OpenStore();
        EXPECT_FALSE(onDisk->HasKey("k000")) << "rows before the failure must be rolled back";
        EXPECT_FALSE(onDisk->HasKey("k099"));
        EXPECT_EQ(onDisk->GetString("old"), "kept") << "the deletion must be rolled back too";
    }

    RunSql(File(), "DROP TRIGGER fail;");
    // Nothing is set again: the failed changes are still waiting and are written now that the
    // trigger is gone.
    EXPECT_TRUE(store->Save());
    store.reset();
    store = OpenStore();
    for (int i = 0; i < 100; ++i) {
        const std::string key = BatchKey(i);
        EXPECT_EQ(store->GetInt(key, -1), i) << key;
    }
    EXPECT_FALSE(store->HasKey("old"));
}

TEST_F(SettingsTest, EverySetSurvivesSigkillAndAnOpenBatchIsLostWhole) {
    const std::string shop = R"({"tab_0":2,"ad_1_3":1})";
    // Declared outside the body, since a batch local to it would end and commit before the child
    // reports. Only the child's copy is filled; the parent's stays empty.
    std::optional<Settings::Batch> open;  // the child dies inside it
    RunAndKill([&](Settings& store) {
        store.SetInt("curstage", 1);
        store.SetString("ShopSave", "old");
        // 1, then 4, then 5 inside the open batch: the file must end at 4, the last value outside
        // it.
        store.SetInt("curstage", 4);
        store.SetFloat("volume", 0.25f);
        store.DeleteKey("ShopSave");
        store.SetString("ShopSave", shop);
        store.SetInt("muteMusic", 1);  // a toggle, no Save: on disk at once
        open.emplace(store);
        store.SetInt("curgold", 99);
        store.SetInt("curstage", 5);
        // A store that had fallen back to memory would report failure here rather than puzzle the
        // checks below.
        return store.IsPersistent();
    });
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("curstage", 1), 4);
    EXPECT_EQ(store->GetString("ShopSave"), shop);
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
    EXPECT_EQ(store->GetInt("muteMusic"), 1);
    EXPECT_FALSE(store->HasKey("curgold"));
}

TEST_F(SettingsTest, CleanCloseSavesPendingChanges) {
    {
        // The first store is left to its destructor and the second is closed by hand; both have to
        // leave their changes in the file.
        auto store = OpenStore();
        store->SetInt("muteMusic", 1);
        store->SetString("name", "left by the destructor");
    }
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("muteMusic"), 1);
        EXPECT_EQ(store->GetString("name"), "left by the destructor");
        store->SetInt("muteSound", 1);
        EXPECT_TRUE(store->Close());
        EXPECT_FALSE(store->IsPersistent());
        store->SetInt("after close", 1);
        EXPECT_FALSE(store->Save()) << "a closed store has no file to write";
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("muteSound"), 1);
    EXPECT_FALSE(store->HasKey("after close"));
}

// The bytes of a genuine store spanning many pages, closed cleanly so all is in the main file.
std::string RealStoreBytes(const fs::path& dir) {
    {
        auto store = Settings::Open(dir);
        {
            // One batch makes the 300 rows a single transaction. Their values alone are 60000
            // bytes, so half of the file is still far more than its header.
            Settings::Batch batch(*store);
            for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
        }
        store->Close();
    }
    std::string bytes = ReadBytes(dir / Settings::kFileName);
    fs::remove(dir / Settings::kFileName);
    return bytes;
}

// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores but no spaces.
struct DamageCase {
    const char* name;
    // Puts the damaged file in place (the directory exists).
    std::function<void(const fs::path& file)> damage;
};

class SettingsDamageTest : public SettingsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SettingsDamageTest, FileIsMovedAsideWithOneLogLineAndStoreStartsEmpty) {
    fs::create_directories(m_dir);
    GetParam().damage(File());
    // The folder case has no bytes to compare; there the file inside it shows that the right thing
    // was moved.
    const bool isFile = fs::is_regular_file(File());
    const std::string before = isFile ? ReadBytes(File()) : "";

    LogCapture capture;
    std::unique_ptr<Settings> store;
    ASSERT_NO_THROW(store = OpenStore());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error) + capture.Count(LogLevel::Warning), 1);
    // The closing quote makes the match end with the file's name, so a longer name that merely
    // starts with it does not count.
    EXPECT_TRUE(capture.Contains(File().string() + "'", LogLevel::Error));
    EXPECT_TRUE(capture.Contains(Aside(1).string(), LogLevel::Error));

    ASSERT_TRUE(fs::exists(Aside(1)));
    if (isFile) {
        // Compared inside EXPECT_TRUE to keep thousands of raw bytes out of the failure message.
        EXPECT_TRUE(ReadBytes(Aside(1)) == before)
            << "the moved-aside file must keep its " << before.size() << " bytes";
    } else {
        EXPECT_TRUE(fs::exists(Aside(1) / "inside"));
    }

    EXPECT_TRUE(store->IsPersistent());
    // key1 is in the genuine store the damaged files are made from: a cut file must not give back
    // part of its values.
    EXPECT_FALSE(store->HasKey("key1"));
    EXPECT_FALSE(store->HasKey("x"));
    EXPECT_EQ(store->GetInt("curstage", 1), 1);
    store->SetInt("curstage", 3);
    EXPECT_TRUE(store->Save());
    store.reset();
    EXPECT_EQ(OpenStore()->GetInt("curstage", 1), 3) << "the fresh store must work";
}

// Four groups: bytes that are no database, a genuine store altered or cut short, valid databases
// whose content is not ours, and a folder with the file's name.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDamageTest,
    ::testing::Values(
        DamageCase{"GarbageBytes",
                   [](const fs::path& file) {
                       std::string bytes;
                       for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
                       WriteBytes(file, bytes);
                   }},
        DamageCase{"TextFile", [](const fs::path& file) { WriteBytes(file, "curstage=4\ncurgold=100\n"); }},
        DamageCase{"DamagedMagic",
                   [](const fs::path& file) {
                       std::string bytes = RealStoreBytes(file.parent_path());
                       // An SQLite file starts with a 16-byte signature; the replacement has the
                       // same length, so the rest stays where it was.
                       bytes.replace(0, 16, "NOT A DATABASE!!");
                       WriteBytes(file, bytes);
                   }},
        DamageCase{"DamagedPageSize",
                   [](const fs::path& file) {
                       std::string bytes = RealStoreBytes(file.parent_path());
                       // Bytes 16 and 17 hold the page size, high byte first. 3 is neither a power
                       // of two nor within the allowed sizes.
                       bytes[16] = 0x00;
                       bytes[17] = 0x03;
                       WriteBytes(file, bytes);
                   }},
        DamageCase{"TruncatedToHalf",
                   [](const fs::path& file) {
                       std::string bytes = RealStoreBytes(file.parent_path());
                       // The signature and header survive, but the header tells of more pages than
                       // the file still has.
                       WriteBytes(file, bytes.substr(0, bytes.size() / 2));
                   }},
        DamageCase{"TruncatedInsideHeader",
                   [](const fs::path& file) {
                       std::string bytes = RealStoreBytes(file.parent_path());
                       // The SQLite header takes 100 bytes, so 60 end inside it.
                       WriteBytes(file, bytes.substr(0, 60));
                   }},
        DamageCase{"ForeignDatabase",
                   [](const fs::path& file) {
                       // No file exists yet, so sqlite3_open creates one: a valid database without
                       // our id or table.
                       RunSql(file, "CREATE TABLE scores (name TEXT, points INTEGER);"
                                    "INSERT INTO scores VALUES ('a', 1);");
                   }},
        DamageCase{"OurIdWrongLayout",
                   [](const fs::path& file) {
                       // The id and version match but the columns are name and data instead of key
                       // and value, so the id alone must not be enough.
                       RunSql(file, "CREATE TABLE settings (name TEXT, data BLOB);"
                                    "PRAGMA application_id = 1297109844; PRAGMA user_version = 1;");
                   }},
        DamageCase{"ValueOfUnknownType",
                   [](const fs::path& file) {
                       // The layout is right here and a STRICT table with an ANY column takes a
                       // blob, yet the settings have just integers, floats and strings, so the row
                       // cannot be read as one of them.
                       RunSql(file, "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT;"
                                    "INSERT INTO settings VALUES ('blob', x'0102');"
                                    "PRAGMA application_id = 1297109844; PRAGMA user_version = 1;");
                   }},
        DamageCase{"DirectoryInPlaceOfFile",
                   [](const fs::path& file) {
                       fs::create_directory(file);
                       WriteBytes(file / "inside", "x");
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, MovingAsideNeverReplacesAnEarlierCopy) {
    fs::create_directories(m_dir);
    WriteBytes(File(), std::string(3000, 'A'));
    // The unnamed store lives to the end of the statement: it moves the A file aside, saves into a
    // fresh file and closes before the B bytes replace that file.
    OpenStore()->SetInt("lost", 1);
    WriteBytes(File(), std::string(3000, 'B'));
    {
        LogCapture capture;
        auto store = OpenStore();
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
        EXPECT_TRUE(capture.Contains(Aside(2).string(), LogLevel::Error));
        EXPECT_FALSE(store->HasKey("lost"));
    }
    EXPECT_TRUE(ReadBytes(Aside(1)) == std::string(3000, 'A'));
    EXPECT_TRUE(ReadBytes(Aside(2)) == std::string(3000, 'B'));
}

TEST_F(SettingsTest, StaleSideFilesAreMovedWithTheDamagedFile) {
    fs::create_directories(m_dir);
    WriteBytes(File(), std::string(4096, 'G'));
    // operator+= appends to the name itself, where / would add a path part. A log left behind
    // would lie next to the fresh store under the name SQLite looks for.
    WriteBytes(fs::path(File()) += "-wal", std::string(5000, 'W'));
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(ReadBytes(fs::path(Aside(1)) += "-wal") == std::string(5000, 'W'));
    store->SetInt("x", 1);
    EXPECT_TRUE(store->Save());
}

TEST_F(SettingsTest, EmptyFileIsAFreshStore) {
    fs::create_directories(m_dir);
    // SQLite takes a file of zero bytes for a new database, so there is nothing to set aside.
    WriteBytes(File(), "");
    LogCapture capture;
    auto store = OpenStore();
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    EXPECT_FALSE(fs::exists(Aside(1)));
    store->SetInt("x", 1);
    EXPECT_TRUE(store->Save());
}

TEST_F(SettingsTest, UnusableDirectoryKeepsSettingsInMemoryOnly) {
    struct Case { const char* name; fs::path dir; };
    // A plain file in the way stops root too, which a folder without write permission would not.
    const fs::path plainFile = m_root / "plain-file";
    WriteBytes(plainFile, "not a directory");
    const std::vector<Case> cases = {{"parent is a file", plainFile / "store"},
                                     {"directory is a file", plainFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        std::unique_ptr<Settings> store;
        ASSERT_NO_THROW(store = Settings::Open(c.dir));
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(store->IsPersistent());
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
        EXPECT_TRUE(capture.Contains("memory only", LogLevel::Error));
        EXPECT_EQ(store->GetInt("curstage", 1), 1);
        store->SetInt("curstage", 2);
        store->SetString("s", "v");
        EXPECT_EQ(store->GetInt("curstage", 1), 2);
        EXPECT_EQ(store->GetString("s"), "v");
        store->DeleteKey("s");
        EXPECT_FALSE(store->HasKey("s"));
        EXPECT_FALSE(store->Save());
        store.reset();
        EXPECT_EQ(capture.Count(LogLevel::Error), 1) << "the failure is reported once, at open";
        EXPECT_EQ(ReadBytes(plainFile), "not a directory");
    }
}

// A store holding progress, closed cleanly (nothing left in side files).
void WriteProgress(const fs::path& dir) {
    auto store = Settings::Open(dir);
    store->SetInt("curstage", 5);
    store->SetInt("curgold", 123);
    store->Close();
}

// The defaults differ from the stored values, so a store that lost them cannot pass.
void ExpectProgress(Settings& store) {
    EXPECT_EQ(store.GetInt("curstage", 1), 5);
    EXPECT_EQ(store.GetInt("curgold", 0), 123);
}

TEST_F(SettingsTest, SideFilesTheStoreCannotUseAreSetAsideAndTheStoreKept) {
    struct Case {
        const char* name;
        const char* side;
        std::function<void(const fs::path& side, const fs::path& dir)> place;
    };
    const auto folder = [](const fs::path& side, const fs::path&) {
        fs::create_directory(side);
        WriteBytes(side / "inside", "x");
    };
    const std::vector<Case> cases = {
        {"wal is a folder", "-wal", folder},
        {"journal is a folder", "-journal", folder},
        {"shm is a folder", "-shm", folder},
        {"wal of another database", "-wal",
         [](const fs::path& side, const fs::path& dir) {
             // A log with committed frames that were never copied into its own file.
             const fs::path other = dir / "other.db";
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
             // Without this the last connection to close would copy the log into its database and
             // delete it, and there would be no -wal file to borrow.
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE scores (name TEXT, points INTEGER);"
                                        "INSERT INTO scores VALUES ('a', 1);", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
             ASSERT_TRUE(fs::file_size(fs::path(other) += "-wal") > 0);
             fs::copy_file(fs::path(other) += "-wal", side);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        WriteProgress(m_dir);
        const fs::path side = fs::path(File()) += c.side;
        c.place(side, m_dir);
        LogCapture capture;
        auto store = OpenStore();
        ExpectProgress(*store);
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
        EXPECT_TRUE(capture.Contains(side.string() + "'", LogLevel::Error));
        EXPECT_TRUE(fs::exists(fs::path(side) += ".stray-1"));
        EXPECT_FALSE(fs::exists(Aside(1))) << "the store itself is not moved aside";
        store->SetInt("curgold", 124);
        store.reset();
        EXPECT_EQ(OpenStore()->GetInt("curgold", 0), 124);
    }
}

TEST_F(SettingsTest, AHeaderMarkedForANewerWriterIsSetBack) {
    WriteProgress(m_dir);
    std::string bytes = ReadBytes(File());
    // Byte 18 of the header is the write version: 2 stands for write-ahead logging, and SQLite
    // opens a file with a higher number for reading only. The read version in byte 19 is left
    // alone, so the values can still be read.
    ASSERT_EQ(bytes[18], 2);
    bytes[18] = 3;
    WriteBytes(File(), bytes);
    LogCapture capture;
    auto store = OpenStore();
    ExpectProgress(*store);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains("newer version", LogLevel::Error));
    store->SetInt("curstage", 6);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1) << "saving works again";
    store.reset();
    EXPECT_EQ(OpenStore()->GetInt("curstage", 1), 6);
}

// Opens the store in a child that has given up root (which writes anywhere), and checks that the
// progress reads and that changes stay in memory.
TEST_F(SettingsTest, AStoreThatCanBeReadButNotWrittenGivesItsValues) {
    struct Case { const char* name; bool folderReadOnly; bool fileReadOnly; };
    const std::vector<Case> cases = {{"read-only folder", true, false}, {"read-only file", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        WriteProgress(m_dir);
        // mkdtemp gives the root to its owner alone; without the execute bit the child, once
        // another user, could not reach the folder inside.
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(m_dir, c.folderReadOnly ? fs::perms(0555) : fs::perms(0777));
        fs::permissions(File(), c.fileReadOnly ? fs::perms(0444) : fs::perms(0666));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process may no longer change it.
            // Someone who is not root already is bound by the permissions and skips this.
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
            LogCapture capture;
            auto store = Settings::Open(m_dir);
            // Expectations that fail in a child do not reach the parent's results, so failed
            // checks are counted and become the exit status. Six checks can reach 6 at most, which
            // leaves 10 free.
            int failures = 0;
            failures += store->GetInt("curstage", 1) != 5;
            failures += store->GetInt("curgold", 0) != 123;
            failures += store->IsPersistent();
            failures += capture.Count(LogLevel::Error) != 1 || !capture.Contains("can be read but not written", LogLevel::Error);
            store->SetInt("curgold", 200);
            failures += store->GetInt("curgold", 0) != 200;
            store.reset();
            failures += capture.Count(LogLevel::Error) != 1;
            ::_exit(failures);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed in the child (10: could not drop root)";
        // Write permission has to return before the store is opened again and the folder cleared
        // for the next case.
        fs::permissions(m_dir, fs::perms(0777));
        fs::permissions(File(), fs::perms(0666));
        // The child changed the gold to 200 in memory; 123 here shows that it did not reach the
        // file.
        ExpectProgress(*OpenStore());
    }
}

// Sets or clears an environment variable for the lifetime of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : m_name(name) {
        // Copied into a string because setenv and unsetenv may invalidate what getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Not copied, so the name must outlive the object, as the literals used here do.
    const char* m_name;
    // No value means that the variable was not set before, and the destructor then removes it
    // again.
    std::optional<std::string> m_old;
};

TEST(SettingsDefaultDirectory, FollowsXdgDataHomeThenHome) {
    struct Case { const char* xdg; const char* home; fs::path expected; };
    const std::vector<Case> cases = {
        {"/xdg/data", "/home/player", "/xdg/data/munchpunch"},
        {"", "/home/player", "/home/player/.local/share/munchpunch"},
        {nullptr, "/home/player", "/home/player/.local/share/munchpunch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // Both variables get their old state back at the end of each round, so the cases do not
        // influence one another.
        EnvOverride xdg("XDG_DATA_HOME", c.xdg);
        EnvOverride home("HOME", c.home);
        EXPECT_EQ(Settings::DefaultDirectory(), c.expected);
    }
}

// A folder the player may read but not write: one error line, the game runs on values in memory, and
// the stored file is left as it was (never moved aside as damaged).
TEST_F(SettingsTest, ReadOnlyFolderKeepsSettingsInMemoryAndLeavesTheFileAlone) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "with a stored file" : "empty");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        if (stored) {
            auto store = OpenStore();
            store->SetInt("curstage", 3);
            ASSERT_TRUE(store->Save());
        }
        const std::string before = stored ? ReadBytes(File()) : "";
        using fs::perms;
        fs::permissions(m_dir, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec | perms::others_read |
                                   perms::others_exec);
        // Lets the child pass through the root after it changes user, leaving the folder below as
        // the sole obstacle.
        fs::permissions(m_root, perms::all);
        // Root writes anywhere: the child drops to an ordinary user first.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
            // Each check has its own bit, so a status of 5 means the store was persistent and the
            // value was lost.
            int failed = 0;
            {
                LogCapture capture;
                auto store = OpenStore();
                failed |= store->IsPersistent() ? 1 : 0;
                failed |= capture.Count(LogLevel::Error) == 1 && capture.Contains("memory only", LogLevel::Error) ? 0 : 2;
                store->SetInt("curstage", 4);
                failed |= store->GetInt("curstage", 1) == 4 ? 0 : 4;
                failed |= store->Save() ? 8 : 0;
                store.reset();
                failed |= capture.Count(LogLevel::Error) == 1 ? 0 : 16;
            }
            ::_exit(failed);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Comes before the checks, so that TearDown can delete the folder even if one of them ends
        // the test.
        fs::permissions(m_dir, perms::owner_all);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 persistent, 2 not one error line, 4 value lost, 8 saved, 16 more lines";
        if (stored) {
            EXPECT_EQ(ReadBytes(File()), before);
            for (const auto& entry : fs::directory_iterator(m_dir)) EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
            // 3 and not the child's 4, so what was set in memory stayed there.
            EXPECT_EQ(OpenStore()->GetInt("curstage", 1), 3);
        }
    }
}

} // namespace
} // namespace mp
