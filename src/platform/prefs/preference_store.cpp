#include "platform/prefs/preference_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/core/log.h"

namespace engine {
namespace {

// "STLP": marks the file as a Stopline preference store, so another SQLite file at the path is not taken for
// one.
constexpr int kApplicationId = 0x53544C50;
constexpr int kSchemaVersion = 1;

// Type codes as stored in the file; fixed here so the file format does not depend on the enum's order.
constexpr int kCodeInt = 1;
constexpr int kCodeFloat = 2;
constexpr int kCodeString = 3;

// rvalue has no declared type on purpose: a REAL-affinity column stores whole values as integers and turns
// -0.0 into 0.0. NaN cannot be a REAL in SQLite at all, so a NaN is kept as its bit pattern in ivalue.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ivalue INTEGER, rvalue, "
    "tvalue TEXT) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, ivalue, rvalue, tvalue FROM prefs";

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Runs one statement of constant text (pragmas, schema); returns "" or SQLite's message.
std::string exec(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    std::string err = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return err;
}

// SQLite's integrity messages span lines ("*** in database main ***\nPage 3: ..."); the log wants one.
std::string oneLine(std::string s) {
    const std::string banner = "*** in database main ***";
    if (s.rfind(banner, 0) == 0) s.erase(0, banner.size());
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    s.erase(0, s.find_first_not_of(' '));
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}

// Result of checking an existing file before we write anything to it.
struct FileCheck {
    enum class Verdict { Usable, Unreadable, Failed } verdict = Verdict::Usable;
    std::string reason;
};

// Says "file is truncated" when the header promises more pages than the file holds; SQLite only says
// "malformed".
std::string truncationNote(const std::string& path) {
    unsigned char h[100];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (n < 16 || std::memcmp(h, "SQLite format 3", 16) != 0) return "";
    if (n < sizeof h) return log::concat("file is truncated: ", size, " bytes, less than a database header");
    auto be32 = [&](int o) {
        return uint32_t(h[o]) << 24 | uint32_t(h[o + 1]) << 16 | uint32_t(h[o + 2]) << 8 | h[o + 3];
    };
    uint32_t pageSize = uint32_t(h[16]) << 8 | h[17];
    if (pageSize == 1) pageSize = 65536;
    uint32_t pages = be32(28);
    if (pages == 0 || be32(24) != be32(92)) return "";  // header page count not maintained
    long long expected = (long long)pages * pageSize;
    if (size >= expected) return "";
    return log::concat("file is truncated: ", size, " of ", expected, " bytes");
}

// Checks an existing, non-empty file on a read-only connection that never checkpoints or rolls back, so a
// file that turns out not to be ours is moved aside exactly as it was.
FileCheck checkFile(const std::string& path) {
    FileCheck r;
    // Reading a WAL-mode file creates an empty -wal and a -shm; those were not the user's, so they go again.
    const bool hadWal = exists(path + "-wal"), hadShm = exists(path + "-shm");
    auto tidy = [&] {
        struct stat st;
        if (hadWal || ::stat((path + "-wal").c_str(), &st) != 0 || st.st_size != 0) return;
        ::unlink((path + "-wal").c_str());
        if (!hadShm) ::unlink((path + "-shm").c_str());
    };
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](int code, std::string why) {
        switch (code & 0xff) {
            // Nothing wrong with the file itself: another process holds it, or we lack memory or rights.
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_NOMEM:
            case SQLITE_CANTOPEN:
            case SQLITE_PERM:
            case SQLITE_AUTH:
            case SQLITE_INTERRUPT:
                r.verdict = FileCheck::Verdict::Failed;
                break;
            default:
                r.verdict = FileCheck::Verdict::Unreadable;
                if ((code & 0xff) == SQLITE_NOTADB) why = "file is not a database";
                if ((code & 0xff) == SQLITE_CORRUPT) {
                    std::string t = truncationNote(path);
                    if (!t.empty()) why = t;
                }
        }
        r.reason = std::move(why);
        return r;
    };
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        tidy();
        return fail(rc, msg);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, 2000);

    // Runs a query that yields one integer; returns SQLite's extended code on failure, for the verdict.
    auto queryInt = [&](const char* sql, long long& out) -> int {
        sqlite3_stmt* st = nullptr;
        int c = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (c == SQLITE_OK) {
            c = sqlite3_step(st);
            if (c == SQLITE_ROW) {
                out = sqlite3_column_int64(st, 0);
                c = SQLITE_OK;
            }
        }
        if (c != SQLITE_OK) c = sqlite3_extended_errcode(db);
        sqlite3_finalize(st);
        return c;
    };
    auto done = [&](FileCheck result) {
        sqlite3_close(db);
        tidy();
        return result;
    };

    long long appId = 0, version = 0, tables = 0;
    if ((rc = queryInt("PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = queryInt("PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = queryInt("SELECT count(*) FROM sqlite_schema", tables)) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db);
        return done(fail(rc, msg));
    }
    if (appId == 0 && version == 0 && tables == 0) return done(r);  // an empty database: adopt it
    if (appId != kApplicationId) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08llx", (unsigned long long)(uint32_t)appId);
        return done(
            fail(SQLITE_FORMAT,
                 log::concat("a SQLite database that is not a preference store, application_id 0x", hex)));
    }
    if (version != kSchemaVersion) {
        return done(fail(SQLITE_FORMAT,
                         log::concat("unsupported schema version ", version, ", expected ", kSchemaVersion)));
    }

    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string first = text ? text : "";
        sqlite3_finalize(st);
        if (first != "ok") return done(fail(SQLITE_CORRUPT, "integrity check failed: " + oneLine(first)));
    } else {
        rc = sqlite3_extended_errcode(db);
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return done(fail(rc, msg));
    }
    // The columns we read must all be there.
    rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        return done(fail(SQLITE_FORMAT, std::string("bad prefs table: ") + sqlite3_errmsg(db)));
    return done(r);
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // File systems without RENAME_NOREPLACE: link() fails rather than replace.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    if (exists(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the file and its companions to "<path>.unreadable-<YYYYMMDD-HHMMSS>[-N]", a name none of them has
// yet. Returns "" and sets aside, or an error text.
std::string moveAside(const std::string& path, std::string& aside) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 1; n < 10000; ++n) {
        std::string cand = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = exists(cand);
        for (const char* c : kCompanions) taken = taken || exists(cand + c);
        if (taken) continue;
        int e = renameNoReplace(path, cand);
        if (e == EEXIST) continue;  // someone took the name meanwhile
        if (e != 0) return log::concat("cannot move ", path, " to ", cand, ": ", std::strerror(e));
        aside = cand;
        // A WAL left beside a fresh store would be replayed into it, so companions must go too.
        for (const char* c : kCompanions) {
            if (!exists(path + c)) continue;
            e = renameNoReplace(path + c, cand + c);
            if (e != 0) return log::concat("cannot move ", path, c, " to ", cand, c, ": ", std::strerror(e));
        }
        return "";
    }
    return "no unused name left beside " + path;
}

int typeCode(PreferenceStore::Type t) {
    switch (t) {
        case PreferenceStore::Type::Int:
            return kCodeInt;
        case PreferenceStore::Type::Float:
            return kCodeFloat;
        case PreferenceStore::Type::String:
            break;
    }
    return kCodeString;
}

}  // namespace

PreferenceStore::PreferenceStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PreferenceStore::~PreferenceStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    sqlite3_close(db_);  // the last connection checkpoints and removes the WAL
}

PreferenceStore::OpenResult PreferenceStore::open(const std::string& path) {
    OpenResult r;
    struct stat st;
    std::string reason;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            r.error = "preference store " + path + " is not a regular file";
            log::error(r.error);
            return r;
        }
        if (st.st_size > 0) {
            FileCheck check = checkFile(path);
            if (check.verdict == FileCheck::Verdict::Failed) {
                r.error = log::concat("cannot open preference store ", path, ": ", check.reason);
                log::error(r.error);
                return r;
            }
            if (check.verdict == FileCheck::Verdict::Unreadable) {
                reason = check.reason;
                std::string err = moveAside(path, r.setAsidePath);
                if (!err.empty()) {
                    r.error =
                        log::concat("preference store ", path, " is unreadable (", reason, ") and ", err);
                    log::error(r.error);
                    return r;
                }
            }
        }
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string err;
    if (rc != SQLITE_OK) {
        err = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
    } else {
        std::unique_ptr<PreferenceStore> store(new PreferenceStore(db, path));
        err = store->init(true);
        if (err.empty()) r.store = std::move(store);
    }

    if (!r.setAsidePath.empty()) {
        std::string head = log::concat("preference store ", path, " is unreadable (", reason,
                                       "); moved it aside to ", r.setAsidePath);
        if (err.empty()) {
            log::warn(head, " and started a fresh store");
        } else {
            r.error = head + ", but could not start a fresh store: " + err;
            log::error(r.error);
        }
    } else if (!err.empty()) {
        r.error = log::concat("cannot open preference store ", path, ": ", err);
        log::error(r.error);
    }
    return r;
}

std::unique_ptr<PreferenceStore> PreferenceStore::openInMemory() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(db, ":memory:"));
    std::string err = store->init(false);
    if (!err.empty()) {
        log::error("cannot open in-memory preference store: ", err);
        return nullptr;
    }
    return store;
}

std::string PreferenceStore::init(bool onDisk) {
    sqlite3_busy_timeout(db_, 2000);
    if (onDisk) {
        sqlite3_stmt* st = nullptr;
        std::string mode;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            mode = t ? t : "";
        }
        sqlite3_finalize(st);
        if (mode != "wal") return "cannot switch to WAL mode: " + std::string(sqlite3_errmsg(db_));
        // With WAL, NORMAL loses nothing when the process dies; only power loss can drop the newest commits,
        // which save() guards against.
        if (std::string e = exec(db_, "PRAGMA synchronous=NORMAL"); !e.empty()) return e;
    }

    sqlite3_stmt* st = nullptr;
    long long appId = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        appId = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (appId == 0) {
        // New (or empty) file: mark it ours and create the table in one transaction.
        const std::string setup[] = {"BEGIN IMMEDIATE", log::concat("PRAGMA application_id=", kApplicationId),
                                     log::concat("PRAGMA user_version=", kSchemaVersion), kCreateTable,
                                     "COMMIT"};
        for (const std::string& sql : setup) {
            if (std::string e = exec(db_, sql.c_str()); !e.empty()) {
                exec(db_, "ROLLBACK");
                return "cannot create the store: " + e;
            }
        }
    } else if (appId != kApplicationId) {
        return appId < 0 ? std::string(sqlite3_errmsg(db_))
                         : "file changed while opening; not a preference store";
    }

    if (sqlite3_prepare_v2(db_,
                           "INSERT OR REPLACE INTO prefs(key, type, ivalue, rvalue, tvalue) "
                           "VALUES(?1, ?2, ?3, ?4, ?5)",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM prefs", -1, &deleteAll_, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db_);

    if (sqlite3_prepare_v2(db_, kSelectAll, -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
        std::string key(k ? k : "", size_t(sqlite3_column_bytes(st, 0)));
        Value v;
        switch (sqlite3_column_int(st, 1)) {
            case kCodeInt:
                v.type = Type::Int;
                v.i = sqlite3_column_int(st, 2);
                break;
            case kCodeFloat:
                v.type = Type::Float;
                if (sqlite3_column_type(st, 3) == SQLITE_NULL)
                    v.f = std::bit_cast<float>(uint32_t(sqlite3_column_int64(st, 2)));
                else
                    v.f = float(sqlite3_column_double(st, 3));
                break;
            case kCodeString: {
                v.type = Type::String;
                auto* t = static_cast<const char*>(sqlite3_column_blob(st, 4));
                v.s.assign(t ? t : "", size_t(sqlite3_column_bytes(st, 4)));
                break;
            }
            default:
                continue;  // a type this build does not know: leave the row alone
        }
        values_.emplace(std::move(key), std::move(v));
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return err;
}

void PreferenceStore::runWrite(sqlite3_stmt* st, const char* what, const std::string& key) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        writesFailing_ = false;
    } else if (!writesFailing_) {
        // One line per run of failures: a full disk would otherwise flood the log with every setting change.
        log::error(
            "preference store ", path_, ": cannot write ", what, key, " (", sqlite3_errmsg(db_),
            "); keeping the value in memory only, further failures are not logged until a write succeeds");
        writesFailing_ = true;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

void PreferenceStore::put(const std::string& key, Value v) {
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert_, 2, typeCode(v.type));
    switch (v.type) {
        case Type::Int:
            sqlite3_bind_int(upsert_, 3, v.i);
            break;
        case Type::Float:
            if (std::isnan(v.f))
                sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(v.f));
            else
                sqlite3_bind_double(upsert_, 4, double(v.f));
            break;
        case Type::String:
            sqlite3_bind_text64(upsert_, 5, v.s.data(), v.s.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
    }
    runWrite(upsert_, "key ", key);
    values_.insert_or_assign(key, std::move(v));
}

int PreferenceStore::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Int ? it->second.i : def;
}

float PreferenceStore::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Float ? it->second.f : def;
}

std::string PreferenceStore::getString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::String ? it->second.s : def;
}

bool PreferenceStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void PreferenceStore::setInt(const std::string& key, int v) {
    Value val;
    val.type = Type::Int;
    val.i = v;
    put(key, std::move(val));
}

void PreferenceStore::setFloat(const std::string& key, float v) {
    Value val;
    val.type = Type::Float;
    val.f = v;
    put(key, std::move(val));
}

void PreferenceStore::setString(const std::string& key, const std::string& v) {
    Value val;
    val.type = Type::String;
    val.s = v;
    put(key, std::move(val));
}

void PreferenceStore::deleteKey(const std::string& key) {
    sqlite3_bind_text64(delete_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    runWrite(delete_, "the deletion of key ", key);
    values_.erase(key);
}

void PreferenceStore::deleteAll() {
    runWrite(deleteAll_, "the deletion of all keys", "");
    values_.clear();
}

void PreferenceStore::save() {
    // With synchronous=NORMAL SQLite syncs the WAL before and the database after a checkpoint; FULL waits for
    // readers so that every frame reaches the database file.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        log::error("preference store ", path_, ": cannot save (", sqlite3_errmsg(db_), ")");
        return;
    }
    if (path_ == ":memory:") return;
    // A new store's directory entry is only durable once the directory itself is synced.
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::vector<PreferenceStore::Entry> PreferenceStore::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(Entry{k, v.type, v.i, v.f, v.s});
    // std::string compares through char_traits<char>, which orders bytes as unsigned: byte order.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

const std::string& PreferenceStore::path() const { return path_; }

}  // namespace engine
