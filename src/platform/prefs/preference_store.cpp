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
    bool empty = false;  // usable, and holds no table at all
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

// Only these say that the bytes themselves are not a store we can use; SQLITE_FORMAT is what our own checks
// give a SQLite file that is not a preference store. Every other failure (I/O errors, permissions, a
// read-only directory, locks, memory) says nothing about the file, so the file must be left alone.
bool meansUnreadable(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT;
}

// A file: URI for path, with the characters that URIs give a meaning escaped.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(uint8_t(c)));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// A read-only connection to an existing file that never checkpoints, rolls back or recovers into the
// file, so a file that turns out not to be ours stays exactly as it was. Without a -wal beside the file
// nothing is pending, and the file is opened immutable: no -wal or -shm is created just to read it.
struct Reader {
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    std::string error;
    bool createdShm = false;
    std::string path;

    explicit Reader(const std::string& p) : path(p) {
        const bool hasWal = exists(p + "-wal"), hadShm = exists(p + "-shm");
        const std::string uri = fileUri(p, hasWal ? "mode=ro" : "immutable=1");
        rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            db = nullptr;
        } else {
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_busy_timeout(db, 2000);
        }
        // Reading beside a -wal builds its index in a -shm; one we made for this read goes again.
        createdShm = hasWal && !hadShm;
    }
    ~Reader() {
        sqlite3_close(db);
        if (createdShm) ::unlink((path + "-shm").c_str());
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

// Checks an existing, non-empty file before we write anything to it (or, for a snapshot, read it).
FileCheck checkFile(Reader& reader) {
    FileCheck r;
    const std::string& path = reader.path;
    auto fail = [&](int code, std::string why) {
        r.verdict = meansUnreadable(code) ? FileCheck::Verdict::Unreadable : FileCheck::Verdict::Failed;
        if ((code & 0xff) == SQLITE_NOTADB) why = "file is not a database";
        if ((code & 0xff) == SQLITE_CORRUPT) {
            std::string t = truncationNote(path);
            if (!t.empty()) why = t;
        }
        r.reason = std::move(why);
        return r;
    };
    if (!reader.db) return fail(reader.rc, reader.error);
    sqlite3* db = reader.db;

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

    long long appId = 0, version = 0, tables = 0;
    int rc;
    if ((rc = queryInt("PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = queryInt("PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = queryInt("SELECT count(*) FROM sqlite_schema", tables)) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db);
        return fail(rc, msg);
    }
    if (appId == 0 && version == 0 && tables == 0) {
        r.empty = true;  // an empty database: adopt it
        return r;
    }
    if (appId != kApplicationId) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08llx", (unsigned long long)(uint32_t)appId);
        return fail(SQLITE_FORMAT,
                    log::concat("a SQLite database that is not a preference store, application_id 0x", hex));
    }
    if (version != kSchemaVersion) {
        return fail(SQLITE_FORMAT,
                    log::concat("unsupported schema version ", version, ", expected ", kSchemaVersion));
    }

    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string first = text ? text : "";
        sqlite3_finalize(st);
        if (first != "ok") return fail(SQLITE_CORRUPT, "integrity check failed: " + oneLine(first));
    } else {
        rc = sqlite3_extended_errcode(db);
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return fail(rc, msg);
    }
    // The columns we read must all be there.
    rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) return fail(SQLITE_FORMAT, std::string("bad prefs table: ") + sqlite3_errmsg(db));
    return r;
}

// One row of kSelectAll as an entry; false for a type code this build does not know (the row is left
// alone).
bool readRow(sqlite3_stmt* st, PreferenceStore::Entry& e) {
    auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
    e.key.assign(k ? k : "", size_t(sqlite3_column_bytes(st, 0)));
    switch (sqlite3_column_int(st, 1)) {
        case kCodeInt:
            e.type = PreferenceStore::Type::Int;
            e.i = sqlite3_column_int(st, 2);
            return true;
        case kCodeFloat:
            e.type = PreferenceStore::Type::Float;
            if (sqlite3_column_type(st, 3) == SQLITE_NULL)
                e.f = std::bit_cast<float>(uint32_t(sqlite3_column_int64(st, 2)));
            else
                e.f = float(sqlite3_column_double(st, 3));
            return true;
        case kCodeString: {
            e.type = PreferenceStore::Type::String;
            auto* t = static_cast<const char*>(sqlite3_column_blob(st, 4));
            e.s.assign(t ? t : "", size_t(sqlite3_column_bytes(st, 4)));
            return true;
        }
        default:
            return false;
    }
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
            FileCheck check;
            {
                Reader reader(path);
                check = checkFile(reader);
            }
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
        // SQLite only says "unable to open database file" when it cannot create the -wal beside the file.
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if (::access(dir.c_str(), W_OK) != 0) err += log::concat("; the directory ", dir, " is not writable");
        r.error =
            log::concat("cannot open preference store ", path, ": ", err, "; the file was left as it is");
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

PreferenceStore::Snapshot PreferenceStore::snapshot(const std::string& path) {
    Snapshot r;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        r.found = err != ENOENT && err != ENOTDIR;
        if (r.found) r.error = log::concat("cannot read ", path, ": ", std::strerror(err));
        return r;
    }
    r.found = true;
    if (!S_ISREG(st.st_mode)) {
        r.error = path + " is not a regular file";
        return r;
    }
    if (st.st_size == 0) return r;  // what a store holds before its first write: nothing
    Reader reader(path);
    FileCheck check = checkFile(reader);
    if (check.verdict != FileCheck::Verdict::Usable) {
        r.damaged = check.verdict == FileCheck::Verdict::Unreadable;
        r.error = check.reason;
        return r;
    }
    if (check.empty) return r;
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(reader.db, kSelectAll, -1, &q, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            Entry e;
            if (readRow(q, e)) r.entries.push_back(std::move(e));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        r.damaged = meansUnreadable(sqlite3_extended_errcode(reader.db));
        r.error = sqlite3_errmsg(reader.db);
        r.entries.clear();
    }
    sqlite3_finalize(q);
    std::sort(r.entries.begin(), r.entries.end(),
              [](const Entry& x, const Entry& y) { return x.key < y.key; });
    return r;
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
        Entry e;
        if (!readRow(st, e)) continue;
        values_.insert_or_assign(std::move(e.key), Value{e.type, e.i, e.f, std::move(e.s)});
    }
    std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return err;
}

bool PreferenceStore::runWrite(sqlite3_stmt* st, const char* what, const std::string& key) {
    int rc = sqlite3_step(st);
    std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) {
        if (txDepth_ == 0) writesFailing_ = false;
        return true;
    }
    if (txDepth_ > 0) {
        rollbackAll(log::concat("cannot write ", what, key, " (", message, ")"));
    } else if (!writesFailing_) {
        // One line per run of failures: a full disk would otherwise flood the log with every setting change.
        log::error(
            "preference store ", path_, ": cannot write ", what, key, " (", message,
            "); keeping the value in memory only, further failures are not logged until a write succeeds");
        writesFailing_ = true;
    }
    return false;
}

void PreferenceStore::remember(const std::string& key) {
    if (txDepth_ == 0 || undo_.count(key)) return;
    auto it = values_.find(key);
    if (it == values_.end())
        undo_.emplace(key, std::pair<bool, Value>{false, Value{}});
    else
        undo_.emplace(key, std::pair<bool, Value>{true, it->second});
}

void PreferenceStore::dropDerived(std::string_view key) {
    if (derived_.empty()) return;
    std::erase_if(derived_, [&](const DerivedEntry& d) {
        return key.size() > d.name.size() && key[d.name.size()] == '_' && key.starts_with(d.name);
    });
}

void PreferenceStore::put(const std::string& key, Value v) {
    if (txFailed_) return;  // the group this write belongs to is already undone
    remember(key);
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
    if (!runWrite(upsert_, "key ", key) && txDepth_ > 0) return;
    dropDerived(key);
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
    if (txFailed_) return;
    remember(key);
    sqlite3_bind_text64(delete_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (!runWrite(delete_, "the deletion of key ", key) && txDepth_ > 0) return;
    dropDerived(key);
    values_.erase(key);
}

void PreferenceStore::deleteAll() {
    if (txFailed_) return;
    for (const auto& [k, v] : values_) remember(k);
    if (!runWrite(deleteAll_, "the deletion of all keys", "") && txDepth_ > 0) return;
    derived_.clear();
    values_.clear();
}

// ---- Transactions ----

PreferenceStore::Transaction::Transaction(PreferenceStore& store) : store_(&store) {
    store.beginTransaction();
}

PreferenceStore::Transaction::~Transaction() {
    if (!ended_) store_->endTransaction(false);
}

bool PreferenceStore::Transaction::commit() {
    if (ended_) return false;
    ended_ = true;
    return store_->endTransaction(true);
}

void PreferenceStore::beginTransaction() {
    if (txDepth_++ > 0) return;  // joins the open group
    txFailed_ = false;
    saveAfterCommit_ = false;
    undo_.clear();
    // IMMEDIATE takes the write lock now, so the commit cannot fail for want of it.
    if (std::string e = exec(db_, "BEGIN IMMEDIATE"); !e.empty()) {
        log::error("preference store ", path_, ": cannot begin a transaction (", e,
                   "); none of its changes are made");
        txFailed_ = true;
    }
}

bool PreferenceStore::endTransaction(bool commit) {
    --txDepth_;
    if (!commit) {
        if (!txFailed_) rollbackAll("");
    } else if (txDepth_ == 0 && !txFailed_) {
        if (std::string e = exec(db_, "COMMIT"); !e.empty()) rollbackAll("cannot commit (" + e + ")");
    }
    const bool kept = commit && !txFailed_;
    if (txDepth_ > 0) return kept;
    undo_.clear();
    txFailed_ = false;
    if (kept && saveAfterCommit_) {
        saveAfterCommit_ = false;
        save();
    }
    return kept;
}

void PreferenceStore::rollbackAll(const std::string& reason) {
    // Some errors (a full disk, I/O) end SQLite's transaction on their own; others leave it open.
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    const size_t changed = undo_.size();
    for (auto& [key, old] : undo_) {
        if (old.first)
            values_.insert_or_assign(key, std::move(old.second));
        else
            values_.erase(key);
    }
    undo_.clear();
    derived_.clear();
    txFailed_ = true;
    if (!reason.empty())
        log::error("preference store ", path_, ": ", reason, "; rolled back the ", changed,
                   " key(s) changed together with it");
}

void PreferenceStore::save() {
    if (txDepth_ > 0) {
        // A checkpoint now would not hold the open group; it follows the commit instead.
        saveAfterCommit_ = true;
        return;
    }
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
