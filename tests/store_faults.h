#pragma once
// Saves that refuse chosen writes, for tests of all-or-nothing changes.
#include <sqlite3.h>

#include <string>

namespace testing_support {

// A trigger in the file makes SQLite refuse every write of one key, exactly where a full disk would: in
// the middle of a group of writes. Call it on a closed store file.
inline bool refuseWritesOf(const std::string& path, const std::string& key) {
    // Trigger bodies take no parameters: the key goes in as an SQL string literal.
    std::string literal = "'";
    for (char c : key) literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    static int serial = 0;
    const std::string sql = "CREATE TRIGGER refuse" + std::to_string(serial++) +
                            " BEFORE INSERT ON prefs WHEN NEW.key = " + literal +
                            " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace testing_support
