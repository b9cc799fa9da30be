// The stored settings: loading, saving and recovery of the SQLite file.
#include "engine/store/Settings.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace mp {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours ("MPST"), so another program's database is not taken for a store.
constexpr int kApplicationId = 0x4D505354;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT;"
    "PRAGMA application_id = 1297109844;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1297109844 && kSchemaVersion == 1, "keep kCreateSchema in step");

// Finalizes on scope exit so that early returns never leak a statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int PrepareResult() const { return m_rc; }
    sqlite3_stmt* Get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

std::string Describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

// Log lines stay single lines even when a key or an SQLite report holds line breaks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool Exec(sqlite3* db, const char* sql, std::string& reason) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    reason = Describe(db, rc);
    return false;
}

bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

constexpr const char* kSideFiles[] = {"-wal", "-journal", "-shm"};

// A file name as an SQLite URI path: every byte outside the plain set is percent-encoded.
std::string UriPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Persists the entry of each directory that create_directories adds, so the store's home
// does not vanish after power loss.
void SyncNewDirectories(const fs::path& dir, const fs::path& firstExisting) {
    for (fs::path p = dir; p != firstExisting && p.has_relative_path(); p = p.parent_path()) {
        int fd = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
}

bool MakeDirectory(const fs::path& dir, std::string& reason) {
    std::error_code ec;
    fs::path existing = dir;
    while (existing.has_relative_path() && !FileExists(existing)) existing = existing.parent_path();
    bool created = fs::create_directories(dir, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        reason = "exists and is not a directory";
        return false;
    }
    if (created) SyncNewDirectories(dir, existing);
    return true;
}

// Renames the file (and any SQLite side files) to the first free "<name>.corrupt-N".
bool MoveAside(const fs::path& path, fs::path& aside, std::string& reason) {
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = path;
        candidate += ".corrupt-" + std::to_string(n);
        bool taken = FileExists(candidate);
        for (const char* side : kSideFiles) taken = taken || FileExists(fs::path(candidate) += side);
        if (taken) continue;
        std::error_code ec;
        fs::rename(path, candidate, ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
        // A side file left behind would be replayed into the fresh store.
        for (const char* side : kSideFiles) {
            fs::path from = fs::path(path) += side;
            if (!FileExists(from)) continue;
            fs::rename(from, fs::path(candidate) += side, ec);
            if (ec) fs::remove(from, ec);
        }
        aside = candidate;
        return true;
    }
    reason = "no free name";
    return false;
}

// Renames a side file SQLite cannot use to the first free "<name>.stray-N".
bool SetAside(const fs::path& side, fs::path& aside, std::string& reason) {
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = side;
        candidate += ".stray-" + std::to_string(n);
        if (FileExists(candidate)) continue;
        std::error_code ec;
        fs::rename(side, candidate, ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
        aside = candidate;
        return true;
    }
    reason = "no free name";
    return false;
}

// Sets aside every side file that passes `stray`, one log line each; true if any was.
template <class Stray>
bool SetAsideSideFiles(const fs::path& path, Stray stray, const std::string& why) {
    bool any = false;
    for (const char* suffix : kSideFiles) {
        const fs::path side = fs::path(path) += suffix;
        if (!FileExists(side) || !stray(side)) continue;
        fs::path aside;
        std::string reason;
        if (SetAside(side, aside, reason)) {
            Log::Error(OneLine("settings: '" + side.string() + "' " + why + "; set it aside as '" + aside.string() +
                               "' and kept the store"));
            any = true;
        } else {
            Log::Error(OneLine("settings: '" + side.string() + "' " + why + " and could not be set aside (" + reason + ")"));
        }
    }
    return any;
}

// Header bytes 18 and 19 are the versions needed to write and to read the file (1 rollback journal,
// 2 write-ahead log). A write version above 2 makes every later save fail though the file reads fine
// (one flipped bit does it): it is set back to the read version, which is what SQLite wrote.
void RepairWriteVersion(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    unsigned char versions[2] = {};
    if (::pread(fd, versions, 2, 18) == 2 && versions[0] > 2 && (versions[1] == 1 || versions[1] == 2)) {
        const unsigned char was = versions[0];
        if (::pwrite(fd, &versions[1], 1, 18) == 1 && ::fsync(fd) == 0)
            Log::Error(OneLine("settings: store file '" + path.string() + "' was marked as writable only by a newer version (" +
                               "write version " + std::to_string(was) + "); set it back to " + std::to_string(versions[1])));
    }
    ::close(fd);
}

// Looks at an existing file before SQLite opens it: SQLite would act on side files (and may
// delete a write-ahead log) of a file that is not a database at all.
enum class Precheck { Absent, Plausible, NotDatabase, Unreadable, Error };
Precheck CheckHeader(const fs::path& path, std::string& reason) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return Precheck::Absent;
    if (!fs::is_regular_file(status)) {
        reason = "not a regular file";
        return Precheck::NotDatabase;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        reason = std::generic_category().message(err);
        return err == EACCES || err == EPERM ? Precheck::Unreadable : Precheck::Error;
    }
    static constexpr char kMagic[] = "SQLite format 3"; // with its NUL, the first 16 bytes
    char head[sizeof kMagic] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    int err = errno;
    ::close(fd);
    if (got < 0) {
        reason = std::generic_category().message(err);
        return err == EIO ? Precheck::Unreadable : Precheck::Error;
    }
    // An empty file is a database without tables, as SQLite treats it.
    if (got == 0) return Precheck::Plausible;
    if (got != sizeof head || !std::equal(head, head + sizeof head, kMagic)) {
        reason = "not an SQLite database";
        return Precheck::NotDatabase;
    }
    return Precheck::Plausible;
}

} // namespace

Settings::Settings(fs::path path) : m_path(std::move(path)) {}

Settings::~Settings() { Close(); }

fs::path Settings::DefaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "munchpunch";
    const char* home = std::getenv("HOME");
    fs::path base;
    if (home && *home) {
        base = home;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        base = entry->pw_dir;
    }
    return base / ".local" / "share" / "munchpunch";
}

std::unique_ptr<Settings> Settings::Open(const fs::path& dir) {
    std::error_code ec;
    fs::path absoluteDir = fs::absolute(dir, ec);
    if (ec) absoluteDir = dir;
    // An absolute name also keeps SQLite from reading the path as a URI.
    std::unique_ptr<Settings> settings(new Settings(absoluteDir / kFileName));
    const std::string file = settings->m_path.string();

    std::string reason;
    if (!MakeDirectory(absoluteDir, reason)) {
        Log::Error(OneLine("settings: cannot create directory '" + absoluteDir.string() + "': " + reason +
                           "; settings are kept in memory only"));
        return settings;
    }

    // Side files SQLite cannot open at all would make a healthy store look damaged.
    SetAsideSideFiles(settings->m_path, [](const fs::path& side) {
        std::error_code ec;
        return !fs::is_regular_file(fs::symlink_status(side, ec));
    }, "is not a plain file");
    RepairWriteVersion(settings->m_path);

    OpenResult result = settings->TryOpen(reason);
    std::string ignored;
    if (result == OpenResult::Unusable && CheckHeader(settings->m_path, ignored) == Precheck::Plausible) {
        // A log of another database replayed over ours looks like damage: try the file on its own.
        settings->CloseDatabase();
        settings->m_values.clear();
        std::vector<std::pair<fs::path, fs::path>> moved;
        for (const char* suffix : kSideFiles) {
            const fs::path side = fs::path(settings->m_path) += suffix;
            fs::path aside;
            std::error_code ec;
            // The shared-memory index holds nothing of its own and is rebuilt from the log.
            if (std::string_view(suffix) == "-shm") fs::remove(side, ec);
            else if (FileExists(side) && SetAside(side, aside, ignored)) moved.emplace_back(side, aside);
        }
        if (!moved.empty()) {
            std::string alone;
            if (settings->TryOpen(alone) == OpenResult::Ok) {
                result = OpenResult::Ok;
                for (const auto& [side, aside] : moved)
                    Log::Error(OneLine("settings: '" + side.string() + "' does not belong to the store (" + reason +
                                       "); set it aside as '" + aside.string() + "' and kept the store"));
            } else {
                // Damaged on its own too: everything goes aside together below.
                settings->CloseDatabase();
                settings->m_values.clear();
                std::error_code ec;
                for (const auto& [side, aside] : moved) fs::rename(aside, side, ec);
            }
        }
    }
    if (result == OpenResult::Unusable) {
        settings->CloseDatabase();
        settings->m_values.clear();
        fs::path aside;
        std::string moveReason;
        if (!MoveAside(settings->m_path, aside, moveReason)) {
            Log::Error(OneLine("settings: store file '" + file + "' is unusable (" + reason +
                               ") and could not be moved aside (" + moveReason + "); settings are kept in memory only"));
            return settings;
        }
        Log::Error(OneLine("settings: store file '" + file + "' is unusable (" + reason + "); moved it to '" +
                           aside.string() + "' and starting with defaults"));
        result = settings->TryOpen(reason);
    }
    if (result != OpenResult::Ok) {
        settings->CloseDatabase();
        settings->m_values.clear();
        std::string readReason;
        if (FileExists(settings->m_path) && settings->LoadReadOnly(readReason)) {
            Log::Error(OneLine("settings: store file '" + file + "' can be read but not written (" + reason +
                               "); using what it holds, changes are kept in memory only"));
            return settings;
        }
        settings->m_values.clear();
        Log::Error(OneLine("settings: cannot open store file '" + file + "': " + reason +
                           "; settings are kept in memory only"));
    }
    return settings;
}

Settings::OpenResult Settings::TryOpen(std::string& reason) {
    // Only damage to the file itself makes it unusable; a busy lock or a full disk must never
    // cost the player their saved progress.
    auto classify = [this](int rc) {
        int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return OpenResult::Unusable;
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ) return OpenResult::Unusable;
        if (primary == SQLITE_CANTOPEN) {
            int err = m_db ? sqlite3_system_errno(m_db) : 0;
            bool denied = err == EACCES || err == EPERM || err == EISDIR;
            if (denied && FileExists(m_path)) return OpenResult::Unusable;
        }
        return OpenResult::Failed;
    };

    switch (CheckHeader(m_path, reason)) {
    case Precheck::Absent:
    case Precheck::Plausible: break;
    case Precheck::NotDatabase:
    case Precheck::Unreadable: return OpenResult::Unusable;
    case Precheck::Error: return OpenResult::Failed;
    }

    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        reason = Describe(m_db, rc);
        return classify(rc);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Until the contents are known to be ours, closing must not copy a log into the file.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        reason = "the file is read-only";
        return OpenResult::Failed;
    }

    {
        // The first read of the file: a foreign or damaged file shows up here.
        Statement check(m_db, "PRAGMA integrity_check");
        if (check.PrepareResult() != SQLITE_OK) {
            reason = Describe(m_db, check.PrepareResult());
            return classify(check.PrepareResult());
        }
        rc = sqlite3_step(check.Get());
        if (rc != SQLITE_ROW) {
            reason = Describe(m_db, rc);
            return classify(rc);
        }
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
        std::string verdict = text ? text : "";
        if (verdict != "ok") {
            reason = "integrity check: " + verdict;
            return OpenResult::Unusable;
        }
    }

    auto readInt = [this](const char* sql, int& out) {
        Statement stmt(m_db, sql);
        int step = stmt.PrepareResult() == SQLITE_OK ? sqlite3_step(stmt.Get()) : stmt.PrepareResult();
        if (step != SQLITE_ROW) return step;
        out = sqlite3_column_int(stmt.Get(), 0);
        return SQLITE_OK;
    };
    int objects = 0, applicationId = 0, version = 0;
    for (auto [sql, out] : {std::pair{"SELECT count(*) FROM sqlite_schema", &objects},
                            std::pair{"PRAGMA application_id", &applicationId},
                            std::pair{"PRAGMA user_version", &version}}) {
        rc = readInt(sql, *out);
        if (rc != SQLITE_OK) {
            reason = Describe(m_db, rc);
            return classify(rc);
        }
    }
    const bool fresh = objects == 0;
    if (!fresh && (applicationId != kApplicationId || version != kSchemaVersion)) {
        reason = "not a settings store (application id " + std::to_string(applicationId) + ", version " +
                 std::to_string(version) + ")";
        return OpenResult::Unusable;
    }

    // Validate the contents before anything writes to the file, so a file moved aside keeps its bytes.
    if (!fresh) {
        if (OpenResult loaded = Load(reason); loaded != OpenResult::Ok) return loaded;
    }

    // WAL with full sync makes each commit durable when it returns, without rewriting the file.
    if (!Exec(m_db, "PRAGMA synchronous = FULL", reason)) return OpenResult::Failed;
    {
        Statement mode(m_db, "PRAGMA journal_mode = WAL");
        rc = mode.PrepareResult() == SQLITE_OK ? sqlite3_step(mode.Get()) : mode.PrepareResult();
        if (rc != SQLITE_ROW) {
            reason = Describe(m_db, rc);
            return classify(rc);
        }
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0));
        if (!text || std::string_view(text) != "wal") {
            reason = std::string("cannot use write-ahead logging (journal mode ") + (text ? text : "?") + ")";
            return OpenResult::Failed;
        }
    }
    if (fresh && !Exec(m_db, kCreateSchema, reason)) {
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return OpenResult::Failed;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
}

bool Settings::LoadReadOnly(std::string& reason) {
    // A read-only folder cannot take the shared-memory file a write-ahead log needs; then the file
    // is read as it stands.
    for (bool immutable : {false, true}) {
        CloseDatabase();
        const std::string name = immutable ? UriPath(m_path.string()) + "?immutable=1" : m_path.string();
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE | (immutable ? SQLITE_OPEN_URI : 0);
        int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            reason = Describe(m_db, rc);
            continue;
        }
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (Load(reason) == OpenResult::Ok) {
            CloseDatabase();
            return true;
        }
    }
    CloseDatabase();
    m_values.clear();
    return false;
}

Settings::OpenResult Settings::Load(std::string& reason) {
    Statement select(m_db, "SELECT key, value FROM settings");
    if (select.PrepareResult() != SQLITE_OK) {
        reason = "unexpected layout: " + Describe(m_db, select.PrepareResult());
        return OpenResult::Unusable;
    }
    m_values.clear();
    int rc;
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.Get();
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), sqlite3_column_bytes(row, 0));
        switch (sqlite3_column_type(row, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(row, 1);
            if (v < INT_MIN || v > INT_MAX) {
                reason = "integer out of range under key '" + key + "'";
                return OpenResult::Unusable;
            }
            m_values.insert_or_assign(std::move(key), Value(static_cast<int>(v)));
            break;
        }
        case SQLITE_FLOAT:
            m_values.insert_or_assign(std::move(key), Value(static_cast<float>(sqlite3_column_double(row, 1))));
            break;
        case SQLITE_TEXT: {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            m_values.insert_or_assign(std::move(key), Value(std::string(text, sqlite3_column_bytes(row, 1))));
            break;
        }
        default:
            reason = "unexpected value type under key '" + key + "'";
            return OpenResult::Unusable;
        }
    }
    if (rc != SQLITE_DONE) {
        reason = Describe(m_db, rc);
        int primary = rc & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? OpenResult::Unusable : OpenResult::Failed;
    }
    return OpenResult::Ok;
}

void Settings::CloseDatabase() {
    if (!m_db) return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int Settings::GetInt(std::string_view key, int def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Settings::GetFloat(std::string_view key, float def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Settings::GetString(std::string_view key, std::string_view def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

void Settings::Put(std::string_view key, Value value) {
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    m_changed.emplace(key);
    Commit();
}

void Settings::SetInt(std::string_view key, int value) { Put(key, Value(value)); }

void Settings::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, which the file refuses; storing it would make every Save fail.
    if (std::isnan(value)) {
        Log::Warning(OneLine("settings: refused to store NaN under key '" + std::string(key) + "'"));
        return;
    }
    Put(key, Value(value));
}

void Settings::SetString(std::string_view key, std::string_view value) { Put(key, Value(std::string(value))); }

bool Settings::HasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void Settings::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return; // memory holds every stored key, so the file lacks it too
    m_values.erase(it);
    m_changed.emplace(key);
    Commit();
}

void Settings::DeleteAll() {
    m_values.clear();
    m_changed.clear();
    m_clearAll = true;
    Commit();
}

void Settings::Commit() {
    if (m_batchDepth == 0 && m_db) Save();
}

bool Settings::WriteChanges(std::string& reason) {
    if (!Exec(m_db, "BEGIN IMMEDIATE", reason)) return false;
    auto fail = [&](int rc) {
        reason = Describe(m_db, rc);
        if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (m_clearAll) {
        int rc = sqlite3_exec(m_db, "DELETE FROM settings", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    Statement upsert(m_db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    Statement remove(m_db, "DELETE FROM settings WHERE key = ?1");
    if (upsert.PrepareResult() != SQLITE_OK) return fail(upsert.PrepareResult());
    if (remove.PrepareResult() != SQLITE_OK) return fail(remove.PrepareResult());

    for (const std::string& key : m_changed) {
        auto it = m_values.find(key);
        sqlite3_stmt* stmt = it == m_values.end() ? remove.Get() : upsert.Get();
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != m_values.end()) {
            const Value& value = it->second;
            if (const int* i = std::get_if<int>(&value))
                sqlite3_bind_int(stmt, 2, *i);
            else if (const float* f = std::get_if<float>(&value))
                sqlite3_bind_double(stmt, 2, *f);
            else {
                const std::string& s = std::get<std::string>(value);
                sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    sqlite3_reset(upsert.Get());
    sqlite3_reset(remove.Get());
    int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return true;
}

bool Settings::Save() {
    if (!m_db) return false;
    if (m_changed.empty() && !m_clearAll) return true;
    std::string reason;
    if (!WriteChanges(reason)) {
        // A full disk fails every commit; one line says so until one succeeds again.
        if (!m_failureReported)
            Log::Error(OneLine("settings: could not save " + std::to_string(m_changed.size()) + " changed key(s) to '" +
                               m_path.string() + "': " + reason + "; they stay pending"));
        m_failureReported = true;
        return false;
    }
    m_failureReported = false;
    m_changed.clear();
    m_clearAll = false;
    return true;
}

bool Settings::Close() {
    if (!m_db) return false;
    bool saved = Save();
    CloseDatabase();
    return saved;
}

} // namespace mp
