// The stored settings: a durable key/value store of integers, floats and strings kept in SQLite.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace mp {

// All values live in memory and are read from there; the file is read once by Open.
//
// - A key holds one type at a time, the one last set. A getter of another type returns its
//   default, as for an absent key (GetFloat on an integer key gives the default, not a cast).
// - Set* and Delete* reach the disk at once (a phone may kill the game any moment after a toggle):
//   each is committed by itself, unless a Batch is open, which commits everything set while it was
//   open in one transaction when it closes. Save writes whatever is still pending (after a failed
//   commit) and returns true once it is on disk. A failed commit logs one error (then nothing more
//   until a commit succeeds again) and keeps the changes pending so that a later one can retry.
// - The destructor (and Close) saves pending changes: a clean exit keeps them.
// - A store file that cannot be read as ours is renamed to "settings.db.corrupt-N" (never
//   replacing an earlier one) with one logged error, and the store starts empty. A side file that
//   SQLite cannot use ("-wal", "-journal", "-shm" that is a folder, or a log that does not belong to
//   the file) is set aside as "<side>.stray-N" and the store kept. A header marked for a newer
//   writer is set back and the store kept.
// - A file that can be read but not written (read-only folder or mount) gives its values, and the
//   store runs in memory only, said once at open. If no file can be used at all, the store works in
//   memory only and Save returns false (reported once, at open).
// - A busy or locked file is never moved aside: the store then works in memory only for this run.
// - Not thread-safe: use it from one thread.
class Settings {
public:
    static constexpr const char* kFileName = "settings.db";

    // Opens (creating if needed) dir/settings.db. Never fails: see the memory-only mode above.
    static std::unique_ptr<Settings> Open(const std::filesystem::path& dir);
    // $XDG_DATA_HOME/munchpunch, or $HOME/.local/share/munchpunch when XDG_DATA_HOME is unset or empty.
    static std::filesystem::path DefaultDirectory();

    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;
    void SetInt(std::string_view key, int value);
    // NaN cannot be stored in the file, so it is refused with a warning and the key is left as it was.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    bool Save();

    // Holds back the commits of Set* and Delete* until the outermost batch ends, then commits them in one
    // transaction (a set of related values never reaches the disk half written).
    class Batch {
    public:
        explicit Batch(Settings& settings) : m_settings(settings) { ++m_settings.m_batchDepth; }
        ~Batch() {
            if (--m_settings.m_batchDepth == 0) m_settings.Commit();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Settings& m_settings;
    };
    // Saves pending changes and closes the file; afterwards the store is memory-only. Returns Save's result.
    bool Close();

    // False when there is no file behind the store (it could not be opened, or Close was called).
    bool IsPersistent() const { return m_db != nullptr; }
    const std::filesystem::path& FilePath() const { return m_path; }

private:
    using Value = std::variant<int, float, std::string>;
    enum class OpenResult { Ok, Unusable, Failed };

    explicit Settings(std::filesystem::path path);
    OpenResult TryOpen(std::string& reason);
    // Reads the values of a file SQLite will not let us write; true if it could.
    bool LoadReadOnly(std::string& reason);
    // Saves unless a batch is open; logs a failure only the first time in a row.
    void Commit();
    OpenResult Load(std::string& reason);
    void CloseDatabase();
    bool WriteChanges(std::string& reason);
    void Put(std::string_view key, Value value);

    std::filesystem::path m_path;
    sqlite3* m_db = nullptr;
    std::map<std::string, Value, std::less<>> m_values;
    // Keys set or deleted since the last successful Save.
    std::set<std::string, std::less<>> m_changed;
    // DeleteAll since the last successful Save: the file's rows go first.
    bool m_clearAll = false;
    int m_batchDepth = 0;
    bool m_failureReported = false;
};

} // namespace mp
