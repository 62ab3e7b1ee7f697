#pragma once
// Player preferences (settings, progress flags, last chosen route...) kept in a small SQLite file.
// Reads are served from memory; every write is committed to the file before it returns, alone or as part
// of a Transaction that groups several writes into one all-or-nothing change.
// Not thread-safe: use one store from one thread, and one store per file (each keeps its own copy in memory).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    // Opens or creates the store file. A file that SQLite reports as corrupt or not a database, or that is
    // not a store of ours, is renamed to a new, unused name beside it (with its -wal/-shm companions), one
    // clear line is written to the engine log, and a fresh store is created: nothing is overwritten or lost
    // silently. Any other failure to read it (an I/O error, no permission, a read-only directory) leaves
    // every file as it is and gives an error.
    static OpenResult open(const std::string& path);
    static std::unique_ptr<PreferenceStore> openInMemory();  // for tests and benchmarks

    struct Snapshot {
        bool found = false;          // false: there is no file at the path (not an error)
        bool damaged = false;        // the file is one that open() would set aside; error says why
        std::string error;           // non-empty when the entries could not be read
        std::vector<Entry> entries;  // sorted by key (byte order)
    };
    // Reads every entry of the store file at path without creating, changing or moving any file and
    // without logging, also beside a process that has the store open. For inspection tools.
    static Snapshot snapshot(const std::string& path);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Reads come from memory. A key holds one type; reading it as another type, or reading an absent key,
    // gives the default.
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool hasKey(const std::string& key) const;
    // Outside a Transaction every write goes to the database at once (a committed transaction in WAL mode),
    // so a process killed right after a write returned loses nothing. Writing a key with another type
    // replaces it. A write the database refuses (disk full, read-only) is logged and the value is kept in
    // memory. Inside a Transaction see there.
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Makes everything durable on disk (checkpoint of the WAL with full sync).
    void save();
    std::vector<Entry> entries() const;  // sorted by key (byte order)
    const std::string& path() const;

    // Groups writes so that all of them take effect or none does, in memory and in the file:
    //
    //     engine::PreferenceStore::Transaction purchase(store);
    //     store.setInt("Gold", gold - price);
    //     store.setInt("BusMaterial3-1-2", 1);
    //     if (!purchase.commit()) { /* neither key changed; the reason is in the log */ }
    //
    // - Reads inside see the transaction's own writes at once.
    // - Ending without commit() (an early return, an exception) rolls back: memory and file are as they
    //   were before the transaction began, and array views are rebuilt from the restored keys.
    // - A transaction begun while another is open on the same store joins it: its commit() only agrees
    //   and the outermost commit() writes the whole group; its rollback undoes the whole group, after
    //   which the outer one's commit() reports false.
    // - If a write inside fails (disk full, I/O error), the whole group is rolled back there and then,
    //   with one log line; the rest of the group's writes are dropped and commit() reports false.
    // - save() inside a transaction is carried out once the outermost one has committed.
    // - A process killed at any moment leaves the file with all of the group or none of it.
    // Transactions belong to one thread, like the store, and end in the reverse order of their start.
    class Transaction {
    public:
        explicit Transaction(PreferenceStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // True when the group's changes are kept (for an inner transaction: nothing has failed or been
        // rolled back so far). Call it once; the transaction is over afterwards.
        bool commit();

    private:
        PreferenceStore* store_;
        bool ended_ = false;
    };
    bool inTransaction() const { return txDepth_ > 0; }

    // A value computed from the keys of an array laid out as NAME_count and NAME_0, NAME_1, ... (its parsed
    // form, say), kept by the store until a write, deletion or rollback touches a key that begins with
    // NAME followed by "_"; the next call builds it again. build() is called as build() -> T and may read
    // this store. The reference stays valid until the next change of the store.
    template <class T, class Build>
    const T& arrayView(std::string_view name, Build&& build) const {
        const void* tag = typeTag<T>();
        for (const DerivedEntry& d : derived_)
            if (d.tag == tag && sameText(d.name, name))
                return static_cast<const DerivedHolder<T>&>(*d.holder).value;
        auto holder = std::make_unique<DerivedHolder<T>>(build());
        const T& value = holder->value;
        derived_.push_back(DerivedEntry{std::string(name), tag, std::move(holder)});
        return value;
    }

private:
    struct DerivedBase {
        virtual ~DerivedBase() = default;
    };
    template <class T>
    struct DerivedHolder final : DerivedBase {
        explicit DerivedHolder(T v) : value(std::move(v)) {}
        T value;
    };
    struct DerivedEntry {
        std::string name;
        const void* tag;
        std::unique_ptr<DerivedBase> holder;
    };

public:
    // Equality of short texts without a call to memcmp: array names and list values are a few bytes, and
    // on the list lookups' path the call costs more than the comparison.
    static bool sameText(std::string_view a, std::string_view b) {
        const size_t n = a.size();
        if (n != b.size()) return false;
        const char *p = a.data(), *q = b.data();
        auto load8 = [](const char* c) {
            uint64_t w;
            std::memcpy(&w, c, 8);
            return w;
        };
        auto load4 = [](const char* c) {
            uint32_t w;
            std::memcpy(&w, c, 4);
            return w;
        };
        if (n >= 8) {
            for (size_t i = 0; i + 8 <= n; i += 8)
                if (load8(p + i) != load8(q + i)) return false;
            return load8(p + n - 8) == load8(q + n - 8);  // the tail, overlapping the last whole block
        }
        if (n >= 4) return load4(p) == load4(q) && load4(p + n - 4) == load4(q + n - 4);
        for (size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }

private:
    // One address per type: cheaper to compare than type_info, and no RTTI on the read path.
    template <class T>
    static const void* typeTag() {
        static const char tag = 0;
        return &tag;
    }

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
    // Steps a write statement. Outside a transaction a failure is logged (once per run of failures) and
    // memory is kept as it is; inside one the transaction is rolled back. False when the write failed or
    // was dropped because its transaction had already failed.
    bool runWrite(sqlite3_stmt* st, const char* what, const std::string& key);
    // Inside a transaction: remembers the value a key had before the transaction first touched it.
    void remember(const std::string& key);
    void dropDerived(std::string_view key);
    void beginTransaction();
    bool endTransaction(bool commit);
    // Undoes the open transaction in the file and in memory; reason goes to the log.
    void rollbackAll(const std::string& reason);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unordered_map<std::string, Value> values_;
    std::string path_;
    bool writesFailing_ = false;

    int txDepth_ = 0;
    bool txFailed_ = false;  // the open group was rolled back; its remaining writes are dropped
    bool saveAfterCommit_ = false;
    // Keys touched by the open transaction and their values before it (absent: the key did not exist).
    std::unordered_map<std::string, std::pair<bool, Value>> undo_;
    mutable std::vector<DerivedEntry> derived_;
};

}  // namespace engine
