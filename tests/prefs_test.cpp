/*
 * Exercises PreferenceStore through real SQLite files: typed values, reopening, refused writes,
 * files that are set aside, transactions, snapshots, and what survives a writer killed in
 * mid-work. The usual path is to write through one store, destroy it so that the file is closed,
 * and reopen it with openClean(), which also demands that the open logged nothing. Raw byte copies
 * and separate SQLite connections forge damaged or foreign files and inspect results behind the
 * store's back. The log history is shared by all steps of a test, so it has to be cleared before a
 * step whose messages are counted. The kill tests fork a writer that reports each finished write
 * over a pipe, and the parent then holds the reopened file to those reports.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fault_vfs.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "store_faults.h"

namespace {

using engine::PreferenceStore;
namespace fs = std::filesystem;
using namespace std::string_literals;

// A file that cannot be opened reads as an empty string, so callers that must tell a missing file
// from an empty one check fs::exists() as well.
std::string readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the whole content. The stream's destructor flushes and closes the file, so a reader or
// a SQLite connection opened after the call sees the bytes.
void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Deterministic junk, so a failing case can be reproduced byte for byte.
std::string junk(size_t n, uint32_t seed) {
    // The size is fixed up front and the loop overwrites each byte, so n = 0 gives an empty
    // string.
    std::string s(n, '\0');
    for (char& c : s) {
        // A linear congruential step that wraps modulo 2^32. The top byte is taken because the low
        // bits of such a generator repeat after short cycles. With seed 0 the first state is
        // 1013904223, whose top byte is 60, the character '<'.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return s;
}

// Runs one or more statements on a connection of its own, creating the file if it is missing. An
// ASSERT here returns from this helper alone, so a test that must not go on after a failure has to
// check HasFailure() itself.
void sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &err);
    // The message is copied before SQLite's buffer is freed, and the result is asserted after the
    // close, so a failing statement does not leave the connection open.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Gives the first column of the first row, or -1 when the file does not open, the query does not
// compile (a missing table, for example) or there is no row. A query whose real answer may be -1
// cannot be told from a failure. The read-only flag keeps a wrong path from creating a database.
long long sqlInt(const std::string& path, const char* query) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        // Finalizing or closing a null handle does nothing in SQLite, so the failure paths need no
        // branches of their own.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

// Gives each test a directory of its own and a quiet, empty log. The members are public because
// the case tables and free helpers further down call file() and makeStoreBytes() on the fixture
// from outside the class.
class PrefsTest : public ::testing::Test {
public:
    void SetUp() override {
        engine::log::setStderr(false);
        engine::log::clearHistory();
        std::string tmpl = (fs::temp_directory_path() / "stopline-prefs-XXXXXX").string();
        // mkdtemp() writes the generated name over the six X characters, so it needs the string's
        // own buffer and the final path is read back from there.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // dir_ is still empty if SetUp() failed before a directory existed, and then there is
        // nothing to remove. The error_code form keeps a failed cleanup from throwing out of the
        // teardown.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        engine::log::setStderr(true);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // Opens a store that is expected to be fine: no set-aside, no error, nothing logged.
    std::unique_ptr<PreferenceStore> openClean(const std::string& path) {
        // Clearing first means the check below sees just the lines of this open. Tests that count
        // log lines after calling openClean() also count from this point.
        engine::log::clearHistory();
        auto r = PreferenceStore::open(path);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_TRUE(r.setAsidePath.empty()) << r.setAsidePath;
        // The message after << is evaluated only when the check fails, so front() is never called
        // on an empty history.
        EXPECT_TRUE(engine::log::history().empty()) << engine::log::history().front();
        // A missing store shows up as a path mismatch here instead of a null dereference. It is
        // still returned as null, which is why callers assert on the result before using it.
        EXPECT_EQ(r.store ? r.store->path() : "", path);
        // The explicit move is required: r.store is a member of a local, not a local itself, so a
        // plain return would try to copy the unique_ptr.
        return std::move(r.store);
    }

    // The bytes of a genuine store holding `keys` entries, closed cleanly (so no -wal is left).
    std::string makeStoreBytes(int keys) {
        // The counter gives each call a new file name, so a second call in the same test does not
        // reopen and extend an earlier scratch store.
        const std::string p = file("scratch-" + std::to_string(scratch_++) + ".db");
        {
            auto s = openClean(p);
            if (!s) return "";
            // Each value is 200 bytes from its own seed, so the size grows with the key count: 300
            // keys carry at least 60000 bytes of values, enough for the cases that need a store of
            // many pages.
            for (int i = 0; i < keys; ++i) s->setString("key" + std::to_string(i), junk(200, uint32_t(i)));
        }
        EXPECT_FALSE(fs::exists(p + "-wal"));
        return readFile(p);
    }

    // Empty until SetUp() has created the directory; TearDown() relies on that.
    std::string dir_;
    int scratch_ = 0;
};

// ---- Types and defaults ----

TEST_F(PrefsTest, AbsentKeysAndOtherTypesReadAsTheDefault) {
    const std::string path = file("prefs.db");
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        // Zero-value defaults for keys never written.
        EXPECT_EQ(s->getInt("nope"), 0);
        EXPECT_EQ(s->getFloat("nope"), 0.0f);
        EXPECT_EQ(s->getString("nope"), "");
        EXPECT_FALSE(s->hasKey("nope"));
        s->setInt("int", 7);
        s->setFloat("float", 2.5f);
        s->setString("string", "12");  // looks numeric, still a string
    }
    struct Case {
        const char* key;
        bool present;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // Given defaults are -1 / -1.5 / "def": a value only comes back through the reader of its own type.
    const Case cases[] = {
        {"int", true, 7, -1.5f, "def"},    {"float", true, -1, 2.5f, "def"},
        {"string", true, -1, -1.5f, "12"}, {"absent", false, -1, -1.5f, "def"},
        {"INT", false, -1, -1.5f, "def"},  // keys are case-sensitive
    };
    auto memory = PreferenceStore::openInMemory();
    ASSERT_TRUE(memory);
    memory->setInt("int", 7);
    memory->setFloat("float", 2.5f);
    memory->setString("string", "12");
    auto reopened = openClean(path);
    ASSERT_TRUE(reopened);
    // The same table runs against a store that lives in memory and one that loaded its values from
    // a file, so the two must agree on types, defaults and case.
    for (const PreferenceStore* s : {memory.get(), reopened.get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(s->path() + " key " + c.key);
            EXPECT_EQ(s->hasKey(c.key), c.present);
            EXPECT_EQ(s->getInt(c.key, -1), c.asInt);
            EXPECT_EQ(s->getFloat(c.key, -1.5f), c.asFloat);
            EXPECT_EQ(s->getString(c.key, "def"), c.asString);
        }
    }
}

TEST_F(PrefsTest, ValuesRoundTripExactlyThroughReopen) {
    // Covers zero, a negative number and both ends of the int range, where a narrower or unsigned
    // conversion on the way to the file would show.
    const std::vector<std::pair<std::string, int>> ints = {
        {"i.zero", 0}, {"i.neg", -1}, {"i.min", INT_MIN}, {"i.max", INT_MAX}, {"i.big", 123456789}};
    // Picks the floats that a detour through text or arithmetic would change: signed zero, the
    // smallest denormal, both infinities and NaNs with particular bit patterns.
    const std::vector<std::pair<std::string, float>> floats = {
        {"f.negzero", -0.0f},
        {"f.tenth", 0.1f},
        {"f.third", 1.0f / 3.0f},
        {"f.whole", 3.0f},
        {"f.denorm", std::numeric_limits<float>::denorm_min()},
        {"f.max", FLT_MAX},
        {"f.lowest", std::numeric_limits<float>::lowest()},
        {"f.inf", std::numeric_limits<float>::infinity()},
        {"f.-inf", -std::numeric_limits<float>::infinity()},
        {"f.nan", std::bit_cast<float>(0x7fc12345u)},  // NaN with a payload
        {"f.-nan", std::bit_cast<float>(0xffc00001u)},
    };
    // The ""s suffix keeps the bytes after an embedded NUL, which a plain literal would lose on
    // conversion to std::string. The UTF-8 literal is split before its "e" because a hex escape
    // swallows any hex digit that follows it.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"s.empty", ""},
        {"s.utf8",
         "Haltestelle M\xc3\xbchlstra\xc3\x9f"
         "e \xe5\x85\xac\xe4\xba\xa4"},
        {"s.nul", "before\0after"s},
        {"s.quote", "it's \"quoted\"; DROP TABLE prefs; --"},
        {"s.long", junk(100000, 7)},  // binary bytes, spans overflow pages
        // Keys are outside input too.
        {"", "empty key"},
        {"'; DELETE FROM prefs; --", "injection key"},
        {"key\0with nul"s, "nul key"},
    };
    const std::string path = file("prefs.db");
    // Runs once before the close and once after the reopen, so a failure tells whether memory or
    // the file is wrong. The defaults 42, 42.0f and "default" match none of the stored values, so
    // a lost key cannot pass.
    auto check = [&](const PreferenceStore& s) {
        for (auto& [k, v] : ints) EXPECT_EQ(s.getInt(k, 42), v) << k;
        // Floats are compared by their bits, since == would accept 0.0f for -0.0f and would reject
        // a NaN even when it came back intact.
        for (auto& [k, v] : floats)
            EXPECT_EQ(std::bit_cast<uint32_t>(s.getFloat(k, 42.0f)), std::bit_cast<uint32_t>(v)) << k;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing 100000 bytes of junk.
        for (auto& [k, v] : strings) EXPECT_TRUE(s.getString(k, "default") == v) << k;
        // 5 ints, 11 floats and 8 strings must give 24 entries, so no key was dropped, merged with
        // another or invented.
        EXPECT_EQ(s.entries().size(), ints.size() + floats.size() + strings.size());
    };
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        for (auto& [k, v] : ints) s->setInt(k, v);
        for (auto& [k, v] : floats) s->setFloat(k, v);
        for (auto& [k, v] : strings) s->setString(k, v);
        check(*s);
    }
    auto s = openClean(path);
    ASSERT_TRUE(s);
    check(*s);
}

TEST_F(PrefsTest, WritingAnotherTypeReplacesTheKey) {
    const std::string path = file("prefs.db");
    auto s = openClean(path);
    ASSERT_TRUE(s);
    s->setInt("volume", 80);
    s->setString("volume", "loud");
    // The int must be gone and not merely hidden: the reader of the old type falls back to its
    // default as soon as the key holds a string.
    EXPECT_EQ(s->getInt("volume", -1), -1);
    EXPECT_EQ(s->getString("volume"), "loud");
    s->setFloat("volume", 0.75f);
    EXPECT_EQ(s->getString("volume", "gone"), "gone");
    EXPECT_EQ(s->getFloat("volume"), 0.75f);
    // The assignment below would open the file again before destroying the old store, so the store
    // is released first to make this a real close and reopen.
    s.reset();

    s = openClean(path);
    ASSERT_TRUE(s);
    auto e = s->entries();
    // A single entry shows that a key has one value in the file, not one per type.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, "volume");
    EXPECT_EQ(e[0].type, PreferenceStore::Type::Float);
    EXPECT_EQ(e[0].f, 0.75f);
    EXPECT_EQ(s->getInt("volume", -1), -1);
    EXPECT_EQ(s->getString("volume", "gone"), "gone");
}

TEST_F(PrefsTest, EntriesAreSortedByByteOrderWithTheirValues) {
    const std::string path = file("prefs.db");
    auto s = openClean(path);
    ASSERT_TRUE(s);
    // Written out of order; byte order puts uppercase before lowercase, a prefix before its extensions
    // (even one continued by a NUL byte) and UTF-8 lead bytes after ASCII.
    s->setString("z", "last ascii");
    s->setInt("\xc3\xa9t\xc3\xa9", 3);
    s->setFloat("ab", 1.5f);
    s->setInt("a", 1);
    s->setString("a\0b"s, "nul");
    s->setInt("A", 2);
    s->setInt("b", 4);
    s->setInt("", 5);
    const std::vector<std::string> order = {"", "A", "a", "a\0b"s, "ab", "b", "z", "\xc3\xa9t\xc3\xa9"};
    // Closing and reopening makes the order come from what was stored, not from the order of the
    // calls above.
    s.reset();
    s = openClean(path);
    ASSERT_TRUE(s);
    auto e = s->entries();
    ASSERT_EQ(e.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_TRUE(e[i].key == order[i]) << "position " << i;
    // Positions 2, 3 and 4 are "a", "a\0b" and "ab", an int, a string and a float, so each value
    // must have stayed with its own key through the sorting.
    EXPECT_EQ(e[2].type, PreferenceStore::Type::Int);
    EXPECT_EQ(e[2].i, 1);
    EXPECT_EQ(e[3].type, PreferenceStore::Type::String);
    EXPECT_EQ(e[3].s, "nul");
    EXPECT_EQ(e[4].type, PreferenceStore::Type::Float);
    EXPECT_EQ(e[4].f, 1.5f);
}

TEST_F(PrefsTest, DeletionsPersist) {
    const std::string path = file("prefs.db");
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        s->setInt("keep", 1);
        s->setInt("drop", 2);
        s->deleteKey("drop");
        // Deleting a key that does not exist must be harmless and leave the other keys as they
        // are.
        s->deleteKey("never-there");
        EXPECT_FALSE(s->hasKey("drop"));
        EXPECT_EQ(s->getInt("drop", -1), -1);
    }
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt("keep"), 1);
        EXPECT_FALSE(s->hasKey("drop"));
        s->deleteAll();
        EXPECT_TRUE(s->entries().empty());
        s->setInt("after", 3);  // the store stays usable after deleteAll
    }
    auto s = openClean(path);
    ASSERT_TRUE(s);
    auto e = s->entries();
    // "keep" was written in an earlier session, so its absence here shows that deleteAll() reached
    // the file and did not just empty the memory.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, "after");
}

// Nothing to lose in these, so they are taken over without a set-aside file or a log line.
TEST_F(PrefsTest, EmptyFilesOpenAsFreshStores) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"zero bytes", [](const std::string& p) { writeFile(p, ""); }},
        // What a store's very first open leaves if the process dies before the table is created.
        {"empty WAL-mode database", [](const std::string& p) { sql(p, "PRAGMA journal_mode=WAL;"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own file, so the second does not open what the first one turned into
        // a store.
        const std::string path = file(std::string(c.name) + ".db");
        c.make(path);
        ASSERT_TRUE(fs::exists(path));
        {
            auto s = openClean(path);
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->entries().empty());
            s->setInt("x", 1);
        }
        // The second open shows that the empty file became a real store that keeps its data.
        auto s = openClean(path);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt("x"), 1);
        // Looks at the directory itself as well as the path that open() returned, so a set-aside
        // file that went unreported would be found too.
        for (const auto& f : fs::directory_iterator(dir_))
            EXPECT_EQ(f.path().string().find(".unreadable-"), std::string::npos) << f.path();
    }
}

TEST_F(PrefsTest, SaveLeavesACompleteDatabaseFile) {
    const std::string path = file("prefs.db");
    auto s = openClean(path);
    ASSERT_TRUE(s);
    s->setInt("early", 1);
    // In WAL mode a commit lives in the -wal file until a checkpoint: the main file alone does not have it
    // yet.
    writeFile(file("before-save.db"), readFile(path));
    // The early copy may lack the row, giving 0, or lack the table altogether, giving -1. Both are
    // fine, so the check excludes just the value 1.
    EXPECT_NE(sqlInt(file("before-save.db"), "SELECT count(*) FROM prefs WHERE key = 'early'"), 1);
    s->save();
    // The copy is taken without its -wal while the store is still open, so a row found in it must
    // have been moved into the main file by save() and not by a close.
    writeFile(file("after-save.db"), readFile(path));
    EXPECT_EQ(sqlInt(file("after-save.db"), "SELECT ivalue FROM prefs WHERE key = 'early'"), 1);
    EXPECT_EQ(sqlInt(path, "PRAGMA application_id"), sqlInt(file("after-save.db"), "PRAGMA application_id"));
    EXPECT_TRUE(engine::log::history().empty());
}

// A write the file system refuses must neither crash nor lose the value for this session.
TEST_F(PrefsTest, FailedWriteIsLoggedOnceAndKeptInMemory) {
    // The store is opened and written once at normal limits, so the -wal file exists and its size
    // can serve as the cap.
    const std::string path = file("prefs.db");
    auto s = openClean(path);
    ASSERT_TRUE(s);
    s->setInt("small", 1);
    const auto walSize = fs::file_size(path + "-wal");
    {
        // Cap file growth at the WAL's current size: the next commit cannot be appended.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default.
        // With the signal ignored, the write fails with an error that the store can handle.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        capped.rlim_cur = rlim_t(walSize);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
        s->setString("big", junk(20000, 1));
        s->setInt("big2", 2);
        // No assertion stands between the successful cap and this line, so a failed check cannot
        // return early and leave the limit in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(s->getString("big"), junk(20000, 1));
    EXPECT_EQ(s->getInt("big2"), 2);
    ASSERT_EQ(engine::log::history().size(), 1u);  // the second failure in a row is not logged again
    EXPECT_NE(engine::log::history()[0].find("big"), std::string::npos) << engine::log::history()[0];
    EXPECT_NE(engine::log::history()[0].find(path), std::string::npos) << engine::log::history()[0];

    s->setInt("after", 3);  // writes work again once there is room
    // The store is closed and reopened because its memory still holds the refused values; the file
    // alone can show which writes arrived.
    s.reset();
    s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("small"), 1);
    EXPECT_EQ(s->getInt("after"), 3);
    EXPECT_FALSE(s->hasKey("big"));  // it really did not reach the file
    EXPECT_FALSE(s->hasKey("big2"));
}

// ---- Durability under SIGKILL ----

std::string killKey(uint32_t i) { return "k" + std::to_string(i); }
// Cycles through the three types so each one's write path is covered.
void writeKillValue(PreferenceStore& s, uint32_t i) {
    // The value follows from the index, so a checker needs nothing but the key: 6 is stored as the
    // int 45, 7 as the float 7.25 and 8 as the string "value-8".
    switch (i % 3) {
        case 0:
            s.setInt(killKey(i), int(i * 7 + 3));
            break;
        case 1:
            s.setFloat(killKey(i), float(i) + 0.25f);
            break;
        default:
            s.setString(killKey(i), "value-" + std::to_string(i));
            break;
    }
}
// Mirrors writeKillValue(), using the same expressions so that float rounding at large indexes is
// the same on both sides. The fallback for a missing key (-1, -1.0f or an empty string) equals
// none of the values written, so an absent key counts as wrong.
bool hasKillValue(const PreferenceStore& s, uint32_t i) {
    switch (i % 3) {
        case 0:
            return s.getInt(killKey(i), -1) == int(i * 7 + 3);
        case 1:
            return s.getFloat(killKey(i), -1.0f) == float(i) + 0.25f;
        default:
            return s.getString(killKey(i)) == "value-" + std::to_string(i);
    }
}

TEST_F(PrefsTest, EveryReturnedWriteSurvivesSigkill) {
    const std::string path = file("prefs.db");
    // The child sends an index only after the store's write call has returned, so an index in the
    // pipe stands for a value that must be found after the kill.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit() so that it does not run the test program's exit handlers or
    // flush output buffers copied by the fork. The codes 2 and 3 tell a failed open from a failed
    // report.
    if (pid == 0) {
        close(fds[0]);
        auto r = PreferenceStore::open(path);
        if (!r.store) _exit(2);
        for (uint32_t i = 0; i < 10000000; ++i) {
            writeKillValue(*r.store, i);
            // Writes this small are atomic on a pipe, so the kill cannot leave half an index for
            // the parent to read.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
        _exit(0);
    }
    // The parent has to give up its own writing end, or the reads after the kill would wait
    // forever instead of reaching end of file.
    close(fds[1]);
    auto readReport = [&](uint32_t& i) { return read(fds[0], &i, sizeof i) == ssize_t(sizeof i); };
    // A 64-bit signed value can hold -1 for "nothing reported yet" next to the whole range of
    // uint32_t indexes.
    int64_t last = -1;
    uint32_t i = 0;
    while (last < 500 && readReport(i)) last = i;
    kill(pid, SIGKILL);
    while (readReport(i)) last = i;  // reports already in the pipe count too
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that stopped by itself, because its open failed for example, is caught here and not
    // taken for a killed one.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(last, 500);

    auto s = openClean(path);  // a killed writer's WAL is recovered, not mistaken for damage
    ASSERT_TRUE(s);
    for (uint32_t k = 0; k <= uint32_t(last); ++k) ASSERT_TRUE(hasKillValue(*s, k)) << killKey(k);
    // Commits are atomic and in order: what is there is exactly k0..kM, all with the right values.
    const size_t n = s->entries().size();
    // There may be one entry more than was reported, when the kill fell between a commit and its
    // report: with 512 as the last report, the file holds 513 or 514 entries.
    ASSERT_GE(n, size_t(last) + 1);
    for (uint32_t k = 0; k < n; ++k) EXPECT_TRUE(hasKillValue(*s, k)) << killKey(k);
}

// ---- Unreadable files are set aside ----

struct UnreadableCase {
    // Becomes the last part of the test's name, so it must be unique and consist of letters,
    // digits or underscores.
    const char* name;
    // Writes the damaged file at the path (and companions if any).
    std::function<void(PrefsTest&, const std::string& path)> make;
};

// Adds the case parameter to the fixture, so each damaged file runs as a separate test in a fresh
// directory.
class UnreadableTest : public PrefsTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableTest, IsMovedAsideUnchangedAndAFreshStoreStarted) {
    const std::string path = file("prefs.db");
    GetParam().make(*this, path);
    // The makers use ASSERT inside helpers and lambdas, which ends those functions but not this
    // test, so a broken setup has to be stopped here.
    ASSERT_FALSE(HasFailure());
    // The bytes are recorded before open() can touch them; they are the reference for "unchanged"
    // below.
    const std::string original = readFile(path);
    const bool hadWal = fs::exists(path + "-wal");
    const std::string originalWal = readFile(path + "-wal");
    ASSERT_FALSE(original.empty());

    engine::log::clearHistory();
    auto r = PreferenceStore::open(path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_TRUE(r.error.empty()) << r.error;
    ASSERT_FALSE(r.setAsidePath.empty());
    // rfind() with position 0 can match at the start alone, which makes this a test for the
    // prefix.
    EXPECT_EQ(r.setAsidePath.rfind(path + ".unreadable-", 0), 0u) << r.setAsidePath;

    // Nothing lost: the old bytes sit unchanged beside the new store, with their WAL.
    EXPECT_TRUE(readFile(r.setAsidePath) == original);
    // Compared in both directions: an existing log must move along, and none may appear beside a
    // file that had none.
    EXPECT_EQ(fs::exists(r.setAsidePath + "-wal"), hadWal);
    if (hadWal) {
        EXPECT_TRUE(readFile(r.setAsidePath + "-wal") == originalWal);
    }

    // Exactly one line, naming both the file and where it went.
    const auto& lines = engine::log::history();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(r.setAsidePath), std::string::npos) << lines[0];
    // The set-aside name itself begins with the path, so searching for the path alone would be
    // satisfied by that name. The trailing space demands a separate mention of the original file.
    EXPECT_NE(lines[0].find(path + " "), std::string::npos) << lines[0];

    // The fresh store is empty, works, and is a proper store at the original path.
    EXPECT_TRUE(r.store->entries().empty());
    r.store->setInt("after", 9);
    r.store.reset();
    auto s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("after"), 9);
    // The one key written after the open must be alone: nothing of the old content leaked into the
    // new store.
    EXPECT_EQ(s->entries().size(), 1u);
}

// Copies a WAL-mode database while its writer still has commits only in the -wal file.
void makeOtherDatabaseWithPendingWal(PrefsTest& t, const std::string& p) {
    const std::string src = t.file("other.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    // Automatic checkpoints are switched off so that the table and its two rows stay in the -wal
    // file and do not move into the main file.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE laps(id INTEGER PRIMARY KEY, ms INTEGER);"
                           "INSERT INTO laps(ms) VALUES(61000),(59800);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Both files are copied while the connection is open, because closing the last connection
    // checkpoints the log and deletes it.
    writeFile(p, readFile(src));
    writeFile(p + "-wal", readFile(src + "-wal"));
    sqlite3_close(db);
    ASSERT_FALSE(readFile(p + "-wal").empty());
}

// Each entry builds a file that open() must set aside, and the snapshot test reuses the table to
// expect a damage report for the same files. They range from plain garbage, through a store cut at
// 60 bytes, short of SQLite's 100-byte header, to intact databases that belong to something else.
const UnreadableCase kUnreadableCases[] = {
    {"GarbageBytes", [](PrefsTest&, const std::string& p) { writeFile(p, junk(8192, 42)); }},
    {"PlainText", [](PrefsTest&, const std::string& p) { writeFile(p, "volume=80\nfullscreen=1\n"); }},
    {"TruncatedStore",
     [](PrefsTest& t, const std::string& p) {
         std::string bytes = t.makeStoreBytes(300);
         ASSERT_GT(bytes.size(), 40000u);
         // The extra 123 bytes keep the cut off a page boundary. With 4096-byte pages and 20 of
         // them, 81920 / 2 + 123 = 41083 bytes, which is ten pages and a fragment.
         writeFile(p, bytes.substr(0, bytes.size() / 2 + 123));
     }},
    {"StoreCutInsideItsHeader",
     [](PrefsTest& t, const std::string& p) { writeFile(p, t.makeStoreBytes(10).substr(0, 60)); }},
    {"StoreWithADamagedPage",
     [](PrefsTest& t, const std::string& p) {
         std::string bytes = t.makeStoreBytes(300);
         // SQLite keeps the page size big-endian at offsets 16 and 17 of the header: the bytes
         // 0x10 0x00 give 16 << 8 | 0 = 4096. The uint8_t casts stop a byte above 0x7f from being
         // sign-extended.
         const size_t page = size_t(uint8_t(bytes[16])) << 8 | uint8_t(bytes[17]);
         ASSERT_GT(bytes.size(), 4 * page);
         // The replacement has the length of the page it overwrites, so the header and the file
         // size still look right and the damage shows only when the page itself is read.
         bytes.replace(2 * page, page, junk(page, 5));  // the third page, inside the prefs table
         writeFile(p, bytes);
     }},
    {"OtherSqliteDatabase",
     [](PrefsTest&, const std::string& p) {
         sql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ana', 120);");
     }},
    {"OtherDatabaseWithAPendingWal", makeOtherDatabaseWithPendingWal},
    {"StoreOfAnotherSchemaVersion",
     [](PrefsTest& t, const std::string& p) {
         writeFile(p, t.makeStoreBytes(3));
         // Nothing but the version number of a genuine store changes, so that number alone must be
         // enough to turn the file away.
         sql(p, "PRAGMA user_version=2;");
     }},
    {"DatabaseWithAnotherApplicationId",
     [](PrefsTest&, const std::string& p) {
         // The file has a prefs table and a user_version of 1, so a matching table name and
         // version must not be enough for it to pass as a store.
         sql(p,
             "PRAGMA application_id=1234; PRAGMA user_version=1;"
             "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, rvalue, tvalue TEXT);");
     }},
};

// Names each test after its case, so a failure reads as the kind of damage and not as an index.
INSTANTIATE_TEST_SUITE_P(Prefs, UnreadableTest, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, SetAsideDatabaseKeepsItsPendingWalData) {
    // The moved -wal still belongs to its database: opening the set-aside file shows the commits it held.
    const std::string path = file("prefs.db");
    makeOtherDatabaseWithPendingWal(*this, path);
    ASSERT_FALSE(HasFailure());
    auto r = PreferenceStore::open(path);
    ASSERT_TRUE(r.store);
    ASSERT_FALSE(r.setAsidePath.empty());
    // SQLite looks for the log under the database's own name plus "-wal". The rows exist in that
    // log alone, so the sum of 120800 appears only if both files were renamed alike; otherwise
    // sqlInt() gives -1.
    EXPECT_EQ(sqlInt(r.setAsidePath, "SELECT sum(ms) FROM laps"), 61000 + 59800);
}

// Local time shifted by some seconds, written as eight digits, a hyphen and six digits: 15
// characters and a terminator in a buffer of 32. The squatter files get in the way only as long as
// this pattern equals the one in the store's set-aside names.
std::string stampIn(int seconds) {
    std::time_t t = std::time(nullptr) + seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

TEST_F(PrefsTest, SettingAsideNeverReplacesAnExistingFile) {
    const std::string path = file("prefs.db");
    // Occupy the names the next seconds would use, and a companion name of each "-2" variant.
    std::vector<std::string> squatters;
    // Covers the current second and the three after it, since the opens below run slightly later
    // than the clock reading here.
    for (int d = 0; d < 4; ++d) {
        const std::string base = path + ".unreadable-" + stampIn(d);
        squatters.push_back(base);
        // The "-2" name itself stays free and just its -wal is taken, so a search that checks the
        // main name alone would overwrite this file when it moves the log.
        squatters.push_back(base + "-2-wal");
    }
    // Each file contains its own name, so an overwritten file and two swapped ones would both be
    // noticed.
    for (const auto& q : squatters) writeFile(q, "squatter " + q);

    std::vector<std::string> asides;
    for (uint32_t round = 0; round < 3; ++round) {
        // The store of the previous round was destroyed with its loop body, so the junk replaces a
        // closed file. Rounds can fall within the same second, which makes them compete with each
        // other's names as well as with the squatters.
        writeFile(path, junk(5000, round));
        // The log gets different seeds from the main file (100 to 102 against 0 to 2), so a
        // mixed-up pair would not compare equal.
        writeFile(path + "-wal", junk(3000, 100 + round));
        auto r = PreferenceStore::open(path);
        ASSERT_TRUE(r.store) << r.error;
        ASSERT_FALSE(r.setAsidePath.empty());
        asides.push_back(r.setAsidePath);
    }
    for (const auto& q : squatters) EXPECT_EQ(readFile(q), "squatter " + q);
    for (uint32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(asides[round]);
        EXPECT_TRUE(readFile(asides[round]) == junk(5000, round));
        EXPECT_TRUE(readFile(asides[round] + "-wal") == junk(3000, 100 + round));
        for (uint32_t other = 0; other < round; ++other) EXPECT_NE(asides[round], asides[other]);
    }
}

TEST_F(PrefsTest, UnusableDirectoryGivesAnErrorAndNoStore) {
    // The parent directory does not exist, so there is neither a file to set aside nor a place for
    // a new one.
    const std::string path = file("missing-dir/prefs.db");
    auto r = PreferenceStore::open(path);
    EXPECT_FALSE(r.store);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.setAsidePath.empty());
    // SetUp() cleared the history, so the single line comes from this open.
    ASSERT_EQ(engine::log::history().size(), 1u);
    EXPECT_NE(engine::log::history()[0].find(path), std::string::npos);
}

// ---- Transactions ----

// The two-key change every purchase makes: the price paid and the item owned.
bool payAndOwn(PreferenceStore& s, int gold) {
    PreferenceStore::Transaction purchase(s);
    s.setInt("Gold", gold);
    s.setInt("Owned", 1);
    return purchase.commit();
}

TEST_F(PrefsTest, AFailedWriteInATransactionChangesNoKeyInMemoryOrOnDisk) {
    struct Case {
        const char* name;
        // Makes the file refuse the change, and returns the fault injector (if any) that must be alive
        // while the change is tried.
        std::function<std::unique_ptr<testing_support::ScopedFaultVfs>(const std::string& path)> fault;
    };
    const Case cases[] = {
        {"the second write is refused",
         [](const std::string& path) {
             EXPECT_TRUE(testing_support::refuseWritesOf(path, "Owned"));
             return nullptr;
         }},
        {"the commit cannot be written (disk full)",
         [](const std::string&) {
             testing_support::FaultPlan plan;
             // Targets the log alone, since that is where a commit is written in WAL mode, and
             // leaves the main file working. A count of -1 makes each matching write fail, so
             // trying again does not help.
             plan.fileSuffix = ".db-wal";
             plan.op = testing_support::FaultPlan::Op::Write;
             plan.error = SQLITE_FULL;
             plan.count = -1;
             return std::make_unique<testing_support::ScopedFaultVfs>(plan);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the leading "the " and keeps ten characters, giving "second wri.db" and "commit
        // can.db", so each case has its own file.
        const std::string path = file(std::string(c.name).substr(4, 10) + ".db");
        {
            auto s = openClean(path);
            ASSERT_TRUE(s);
            s->setInt("Gold", 500);
        }
        {
            // Declared before the store so that it is destroyed after it: the store opens, works
            // and closes while the injector is in place.
            auto fault = c.fault(path);
            auto s = openClean(path);
            ASSERT_TRUE(s);
            engine::log::clearHistory();
            EXPECT_FALSE(payAndOwn(*s, 100));
            EXPECT_EQ(s->getInt("Gold"), 500) << "memory is rolled back too";
            EXPECT_FALSE(s->hasKey("Owned"));
            ASSERT_EQ(engine::log::history().size(), 1u);
            EXPECT_NE(engine::log::history()[0].find("rolled back"), std::string::npos)
                << engine::log::history()[0];
            // Without a fault that really fired, the test could pass or fail for some other
            // reason. The first case returns no injector, so there is nothing to count.
            if (fault) {
                EXPECT_GT(fault->fired(), 0);
            }
        }
        // Opened after the injector is gone, so this reads what is truly in the file and not the
        // memory of the store that rolled back.
        auto s = openClean(path);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt("Gold"), 500) << "and so is the file";
        EXPECT_FALSE(s->hasKey("Owned"));
        s->setInt("After", 1);  // the store works on
        EXPECT_EQ(s->getInt("After"), 1);
    }
}

TEST_F(PrefsTest, ATransactionThatEndsWithoutCommitRestoresMemoryAndFile) {
    const std::string path = file("prefs.db");
    auto disk = openClean(path);
    auto memory = PreferenceStore::openInMemory();
    ASSERT_TRUE(disk && memory);
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> body;  // runs inside a transaction that is never committed
    };
    const Case cases[] = {
        {"writes of all types, new and existing keys",
         [](PreferenceStore& s) {
             s.setInt("Gold", 1);
             s.setString("Name", "changed");
             s.setFloat("New", 2.5f);
             s.setInt("Gold", 2);  // a key written twice comes back to its value before the group
         }},
        {"deletions", [](PreferenceStore& s) { s.deleteKey("Gold"), s.deleteKey("Name"); }},
        {"deleting everything", [](PreferenceStore& s) { s.deleteAll(); }},
        {"a key changing its type", [](PreferenceStore& s) { s.setString("Gold", "many"); }},
        {"an exception in the middle",
         [](PreferenceStore& s) {
             s.setInt("Gold", 7);
             throw std::runtime_error("interrupted");
         }},
    };
    // The starting values are written once per store, not once per case, so each rollback must
    // restore them fully or the next case starts from the wrong state.
    for (PreferenceStore* s : {disk.get(), memory.get()}) {
        s->setInt("Gold", 500);
        s->setString("Name", "bus");
        for (const Case& c : cases) {
            SCOPED_TRACE(s->path() + ": " + c.name);
            // When the body throws, the transaction's destructor runs during unwinding and rolls
            // back before the handler is entered.
            try {
                PreferenceStore::Transaction tx(*s);
                c.body(*s);
            } catch (const std::runtime_error&) {
            }
            EXPECT_FALSE(s->inTransaction());
            EXPECT_EQ(s->getInt("Gold"), 500);
            EXPECT_EQ(s->getString("Name"), "bus");
            EXPECT_FALSE(s->hasKey("New"));
            // Counting the entries catches any leftover key that the checks by name do not ask
            // for.
            EXPECT_EQ(s->entries().size(), 2u);
        }
    }
    // The file is closed and read afresh, because memory could have been restored while the file
    // kept some of the writes.
    disk.reset();
    auto s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("Gold"), 500);
    EXPECT_EQ(s->getString("Name"), "bus");
    EXPECT_EQ(s->entries().size(), 2u);
}

TEST_F(PrefsTest, ReadsInsideATransactionSeeItsWritesAndACommitKeepsThem) {
    const std::string path = file("prefs.db");
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        s->setInt("Gold", 500);
        // Declared after the store in the same scope, so it is destroyed first, while the store it
        // refers to still exists.
        PreferenceStore::Transaction tx(*s);
        s->setInt("Gold", s->getInt("Gold") - 200);
        EXPECT_EQ(s->getInt("Gold"), 300);
        s->setString("Bus", "mustang");
        s->deleteKey("Gone");
        s->save();  // carried out after the commit
        EXPECT_TRUE(tx.commit());
        // The repeated call is refused but must not undo the first commit, which the reopen below
        // confirms with 300 and "mustang".
        EXPECT_FALSE(tx.commit()) << "a transaction commits once";
        EXPECT_FALSE(s->inTransaction());
        EXPECT_TRUE(engine::log::history().empty());
    }
    auto s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("Gold"), 300);
    EXPECT_EQ(s->getString("Bus"), "mustang");
}

TEST_F(PrefsTest, AnInnerTransactionJoinsTheOuterOne) {
    auto s = PreferenceStore::openInMemory();
    ASSERT_TRUE(s);
    s->setInt("Gold", 500);
    {
        // The inner commit only agrees: the outer rollback undoes the inner group's writes as well.
        PreferenceStore::Transaction outer(*s);
        s->setInt("Gold", 400);
        {
            PreferenceStore::Transaction inner(*s);
            s->setInt("Owned", 1);
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(s->getInt("Owned"), 1);
        EXPECT_TRUE(s->inTransaction());
    }
    // The outer group ended without a commit, so the 400 written before the inner group and the
    // key written inside it are both gone.
    EXPECT_EQ(s->getInt("Gold"), 500);
    EXPECT_FALSE(s->hasKey("Owned"));

    {
        // An inner rollback undoes the whole group; the outer one can no longer commit, and later writes
        // of the group are dropped.
        PreferenceStore::Transaction outer(*s);
        s->setInt("Gold", 400);
        { PreferenceStore::Transaction inner(*s); }
        // The rollback takes effect as soon as the inner object is destroyed, while the outer one
        // is still alive.
        EXPECT_EQ(s->getInt("Gold"), 500);
        s->setInt("Late", 1);
        EXPECT_FALSE(s->hasKey("Late"));
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(s->getInt("Gold"), 500);

    // Both agree: everything is kept.
    PreferenceStore::Transaction outer(*s);
    s->setInt("Gold", 300);
    PreferenceStore::Transaction inner(*s);
    s->setInt("Owned", 1);
    // The inner object commits first because it joined last. Both are still in scope at the end of
    // the test, when their destructors have nothing left to roll back.
    EXPECT_TRUE(inner.commit());
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(s->getInt("Gold"), 300);
    EXPECT_EQ(s->getInt("Owned"), 1);
    s->setInt("Single", 1);  // writes outside a group still work
    EXPECT_EQ(s->getInt("Single"), 1);
}

// A cached array view must never outlive a change of its keys, including a rollback.
TEST_F(PrefsTest, ArrayViewsAreRebuiltAfterEveryChangeOfTheirKeys) {
    auto s = PreferenceStore::openInMemory();
    ASSERT_TRUE(s);
    // Counts runs of the builder, which is how the test tells a cached view from a rebuilt one
    // that happens to look the same.
    int builds = 0;
    auto view = [&] {
        // The builder reads its keys through the store, so the resulting text shows which state it
        // was built from: a count of 1 and "a" give "1:a".
        return s->arrayView<std::string>("L", [&] {
            ++builds;
            return std::to_string(s->getInt("L_count")) + ":" + s->getString("L_0");
        });
    };
    s->setInt("L_count", 1);
    s->setString("L_0", "a");
    EXPECT_EQ(view(), "1:a");
    EXPECT_EQ(view(), "1:a");
    EXPECT_EQ(builds, 1) << "kept while nothing changes";
    s->setInt("L2_count", 5);  // another array: "L2_" does not begin with "L_"
    s->setInt("Lx", 5);
    EXPECT_EQ(view(), "1:a");
    EXPECT_EQ(builds, 1);

    // The changes build on each other: "1:a" becomes "1:b", then "3:b", then "3:" once the element
    // is deleted, and "0:" when everything is gone. Reordering them would require new expected
    // values.
    const std::function<void()> changes[] = {
        [&] { s->setString("L_0", "b"); },
        [&] { s->setInt("L_count", 3); },
        [&] { s->deleteKey("L_0"); },
        [&] { s->deleteAll(); },
        [&] {
            s->setString("L_0", "c");
            PreferenceStore::Transaction tx(*s);
            s->setString("L_0", "inside");
            // This call caches a view of the uncommitted value. The transaction is then rolled
            // back as the lambda ends, so the next view must be "0:c" and not the cached
            // "0:inside".
            EXPECT_EQ(view(), "0:inside") << "reads inside a transaction see its writes";
        },
    };
    const char* expected[] = {"1:b", "3:b", "3:", "0:", "0:c"};
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        EXPECT_EQ(view(), expected[i]);
    }
}

// ---- Transactions under SIGKILL ----

// A child runs purchase-shaped transactions (gold, a list count and the new element) without pause and is
// killed at random moments; after each kill every transaction is in the file whole or not at all, and
// every one the child reported as committed is there.
TEST_F(PrefsTest, NoTransactionIsHalfWrittenWhenTheWriterIsKilled) {
    const std::string path = file("prefs.db");
    // The fixed seed repeats the same targets and delays on each run, though the point at which
    // the kill lands still depends on scheduling.
    std::mt19937 random(20261222);
    // All rounds share one file, so later rounds also start from whatever the previous kill left
    // behind.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto r = PreferenceStore::open(path);
            if (!r.store) _exit(2);
            PreferenceStore& s = *r.store;
            // Continues from the stored count, so the sequence has no gap across rounds. For n = 7
            // a transaction writes gold 700, list_7 = "L7" and a count of 8.
            for (int n = s.getInt("list_count");; ++n) {
                PreferenceStore::Transaction tx(s);
                s.setInt("gold", n * 100);
                const std::string index = std::to_string(n);
                s.setString(std::string("list_").append(index), std::string("L").append(index));
                s.setInt("list_count", n + 1);
                if (!tx.commit()) _exit(3);
                // Sent after commit() returned true, so a number in the pipe is a promise that
                // this transaction is in the file.
                if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
            }
        }
        close(fds[1]);
        int reported = -1, n = 0;
        const int target = std::uniform_int_distribution<int>(5, 300)(random);
        for (int seen = 0; seen < target && read(fds[0], &n, sizeof n) == ssize_t(sizeof n); ++seen)
            reported = n;
        // The moment within the last transaction is random too.
        usleep(std::uniform_int_distribution<useconds_t>(0, 400)(random));
        // Numbers still in the pipe are read after the kill, because those transactions were
        // reported as committed too and must be found.
        kill(pid, SIGKILL);
        while (read(fds[0], &n, sizeof n) == ssize_t(sizeof n)) reported = n;
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;

        // The store is closed at the end of the round, so no SQLite connection is open when the
        // next round forks; a connection must not be carried across a fork.
        auto s = openClean(path);
        ASSERT_TRUE(s);
        const int count = s->getInt("list_count");
        // count - 1 is the number of the last whole transaction. It may exceed the last report by
        // one, if the kill came after a commit and before its report, but it must not fall below
        // it.
        ASSERT_GE(count - 1, reported) << "a committed transaction was lost";
        // The three keys of a transaction are tied together by n, so a half-written group would
        // break this equation: a count of 8 requires gold 700.
        EXPECT_EQ(s->getInt("gold", -1), (count - 1) * 100) << "gold and the list disagree";
        EXPECT_EQ(s->getString("list_" + std::to_string(count - 1)), "L" + std::to_string(count - 1));
        // An element numbered like the count belongs to a transaction whose new count never
        // arrived.
        EXPECT_FALSE(s->hasKey("list_" + std::to_string(count))) << "an element past the count was written";
    }
}

// ---- Failures that say nothing about the file leave it alone ----

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dir)) names.push_back(f.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to let two listings be
    // compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PrefsTest, AGoodSaveIsNotSetAsideWhenReadingItFailsWithAnIoError) {
    const std::string path = file("prefs.db");
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        s->setInt("Gold", 123456);
    }
    const std::string bytes = readFile(path);
    const auto before = listing(dir_);
    struct Case {
        const char* name;
        int count;
    };
    // One failing read may look like a passing hiccup and constant failure like a broken disk; in
    // both cases open() must give up without touching the file.
    for (Case c : {Case{"the first read fails", 1}, Case{"every read fails", -1}}) {
        SCOPED_TRACE(c.name);
        testing_support::FaultPlan plan;
        // The suffix with its slash matches the main file and not its -wal, which ends
        // differently.
        plan.fileSuffix = "/prefs.db";
        plan.op = testing_support::FaultPlan::Op::Read;
        plan.error = SQLITE_IOERR_READ;
        plan.count = c.count;
        // Lives for one pass of the loop, so the final open after the loop reads without faults.
        testing_support::ScopedFaultVfs eio(plan);
        engine::log::clearHistory();
        auto r = PreferenceStore::open(path);
        EXPECT_GT(eio.fired(), 0);
        EXPECT_FALSE(r.store);
        EXPECT_TRUE(r.setAsidePath.empty()) << r.setAsidePath;
        EXPECT_NE(r.error.find("I/O"), std::string::npos) << r.error;
        // "unreadable" is the word used for files that are set aside, and this message must not
        // suggest that the save itself is bad.
        EXPECT_EQ(r.error.find("unreadable"), std::string::npos) << r.error;
        EXPECT_EQ(listing(dir_), before);
        // The test's own reads use a file stream and do not go through SQLite, so the injected
        // fault does not reach them.
        EXPECT_TRUE(readFile(path) == bytes);
        auto snap = PreferenceStore::snapshot(path);
        EXPECT_FALSE(snap.damaged) << "an I/O error is no sign of damage";
    }
    auto s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("Gold"), 123456);
}

// Runs fn as the unprivileged user "nobody" in a child process when we are root (CI), or as ourselves
// otherwise; returns fn's exit code, or -1 when no other user can be had.
int runUnprivileged(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (geteuid() == 0) {
            const gid_t nogroup = 65534;
            // The groups go first, because once the user id is dropped the process no longer has
            // the right to change them. Setting the real, effective and saved ids together leaves
            // no way back to root.
            if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0 ||
                setresuid(65534, 65534, 65534) != 0)
                _exit(125);
        }
        // fn's result becomes the exit status, so it should lie between 0 and 255 and must not be
        // 125, which marks a failed change of user. Leaving through _exit() keeps the child from
        // running the rest of the tests.
        _exit(fn());
    }
    int status = 0;
    // A child that was killed by a signal also counts as -1, the same as having no other user to
    // run as.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status);
}

TEST_F(PrefsTest, AGoodSaveInAReadOnlyDirectoryIsLeftAloneAndTheErrorSaysSo) {
    const std::string path = file("prefs.db");
    {
        auto s = openClean(path);
        ASSERT_TRUE(s);
        s->setInt("Gold", 777);
    }
    // The save stays the user's own and writable; only the directory refuses new files (-wal, -shm).
    if (geteuid() == 0) {
        // mkdtemp() made the directory private to its owner. 0755 lets the other user enter and
        // read it, but not create files in it.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // root's, so read-only for nobody
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    }
    const std::string bytes = readFile(path);
    const auto before = listing(dir_);
    // The child has its own copy of memory, and a check failing there would not reach this test,
    // so its findings travel back as text to be checked here.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int code = runUnprivileged([&] {
        close(pipeFds[0]);
        engine::log::setStderr(false);
        auto r = PreferenceStore::open(path);
        // One line each for the outcome, the set-aside path and the error, in the order in which
        // the parent reads them back.
        std::string report = (r.store ? "store\n" : "no store\n") + r.setAsidePath + "\n" + r.error;
        // The parent waits for the child to exit before it reads, so the report has to fit in the
        // pipe's buffer; a much larger one would block both sides.
        if (write(pipeFds[1], report.data(), report.size()) < 0) return 2;
        return 0;
    });
    // The parent's copy of the writing end must be closed, or the read loop below would never see
    // the end of the data.
    close(pipeFds[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
    close(pipeFds[0]);
    // Access is restored before anything below can skip or return, since the last open here and
    // the cleanup of the directory both need write permission.
    chmod(dir_.c_str(), 0700);
    if (code < 0) GTEST_SKIP() << "cannot run as another user here (no setuid rights), and we are root";
    ASSERT_EQ(code, 0);
    std::istringstream lines(report);
    std::string opened, aside, error;
    std::getline(lines, opened);
    std::getline(lines, aside);
    std::getline(lines, error);
    EXPECT_EQ(opened, "no store");
    EXPECT_EQ(aside, "");
    EXPECT_EQ(error.find("unreadable"), std::string::npos) << error;
    EXPECT_NE(error.find("not writable"), std::string::npos) << error;
    EXPECT_EQ(listing(dir_), before);
    EXPECT_TRUE(readFile(path) == bytes);
    auto s = openClean(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("Gold"), 777);
}

// ---- Snapshots read without changing anything ----

TEST_F(PrefsTest, ASnapshotChangesNoFileAndReportsDamage) {
    const std::string path = file("prefs.db");
    auto snap = PreferenceStore::snapshot(path);
    // A missing file is reported as not found and is not an error, so callers have to look at
    // found before they rely on the entries.
    EXPECT_FALSE(snap.found);
    EXPECT_TRUE(snap.error.empty());
    EXPECT_TRUE(listing(dir_).empty()) << "a missing save is not created";

    // Beside a writer that has the store open, its commits so far are seen, and its files kept.
    auto writer = openClean(path);
    ASSERT_TRUE(writer);
    writer->setInt("Gold", 42);
    writer->setString("Bus", "golf");
    auto before = listing(dir_);
    snap = PreferenceStore::snapshot(path);
    EXPECT_TRUE(snap.found);
    EXPECT_TRUE(snap.error.empty()) << snap.error;
    ASSERT_EQ(snap.entries.size(), 2u);
    // Entries come in byte order, so "Bus" is at position 0 and "Gold" at position 1.
    EXPECT_EQ(snap.entries[0].key, "Bus");
    EXPECT_EQ(snap.entries[1].i, 42);
    EXPECT_EQ(listing(dir_), before);
    // Shows that the snapshot left no lock behind that would stop the writer.
    writer->setInt("Gold", 43);  // and the writer goes on
    writer.reset();

    // A closed store: no -wal or -shm is made to read it.
    before = listing(dir_);
    snap = PreferenceStore::snapshot(path);
    EXPECT_EQ(snap.entries.size(), 2u);
    EXPECT_EQ(snap.entries[1].i, 43);
    EXPECT_EQ(listing(dir_), before);

    // Every file open() would set aside is reported as damaged, and stays exactly as it was.
    for (const UnreadableCase& c : kUnreadableCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own subdirectory, so the listing covers just the damaged file and its
        // companions. The scratch stores that some makers create go to the parent directory.
        const std::string sub = file(c.name);
        fs::create_directory(sub);
        const std::string p = sub + "/prefs.db";
        c.make(*this, p);
        ASSERT_FALSE(HasFailure());
        const auto names = listing(sub);
        std::vector<std::string> contents;
        // Every file of the case is recorded, a -wal included, because recovering or checkpointing
        // the log would change contents without changing any name.
        for (const auto& n : names) contents.push_back(readFile(sub + "/" + n));
        snap = PreferenceStore::snapshot(p);
        EXPECT_TRUE(snap.found);
        // Unlike the injected I/O errors above, these files are at fault themselves, so here the
        // damaged flag is required.
        EXPECT_TRUE(snap.damaged);
        EXPECT_FALSE(snap.error.empty());
        EXPECT_TRUE(snap.entries.empty());
        EXPECT_EQ(listing(sub), names);
        for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(readFile(sub + "/" + names[i]) == contents[i]);
    }
}

}  // namespace
