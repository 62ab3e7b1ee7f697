#pragma once
// Player preferences (settings, progress flags, last chosen route...) kept in a small SQLite file.
// Reads are served from memory; every write is committed to the file before it returns.
// Not thread-safe: use one store from one thread, and one store per file (each keeps its own copy in memory).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PreferenceStore {
public:
    enum class Type { Int, Float, String };
    struct Entry {
        std::string key;
        Type type;
        int i = 0;
        float f = 0;
        std::string s;
    };
    struct OpenResult {
        std::unique_ptr<PreferenceStore> store;  // always set unless the directory itself is unusable
        std::string setAsidePath;                // non-empty when an unreadable file was moved aside
        std::string error;                       // non-empty when no store could be opened at all
    };
    // Opens or creates the store file. A file that is corrupt, truncated or not a store is renamed to a new,
    // unused name beside it (with its -wal/-shm companions), one clear line is written to the engine log,
    // and a fresh store is created: nothing is overwritten or lost silently.
    static OpenResult open(const std::string& path);
    static std::unique_ptr<PreferenceStore> openInMemory();  // for tests and benchmarks
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Reads come from memory. A key holds one type; reading it as another type, or reading an absent key,
    // gives the default.
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool hasKey(const std::string& key) const;
    // Every write goes to the database at once (a committed transaction in WAL mode), so a process
    // killed right after a write returned loses nothing. Writing a key with another type replaces it.
    // A write the database refuses (disk full, read-only) is logged and the value is kept in memory.
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Makes everything durable on disk (checkpoint of the WAL with full sync).
    void save();
    std::vector<Entry> entries() const;  // sorted by key (byte order)
    const std::string& path() const;

private:
    struct Value {
        Type type = Type::Int;
        int i = 0;
        float f = 0;
        std::string s;
    };

    PreferenceStore(sqlite3* db, std::string path);
    // Sets up pragmas and schema, prepares statements and loads all rows; returns an error text or "".
    std::string init(bool onDisk);
    void put(const std::string& key, Value v);
    // Steps a write statement; on failure logs (once per run of failures) and keeps memory as it is.
    void runWrite(sqlite3_stmt* st, const char* what, const std::string& key);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unordered_map<std::string, Value> values_;
    std::string path_;
    bool writesFailing_ = false;
};

}  // namespace engine
