/*
 * Puts a thin layer between SQLite and the platform's file access, and lets a plan decide which
 * reads and writes return an error instead of reaching the disk. The constructor stores the plan,
 * looks up the current default VFS and registers a wrapper whose callbacks forward to it. Opening
 * a file wraps the real file handle together with its name, and the read and write callbacks check
 * that name against the plan before forwarding. The callbacks are plain function pointers with no
 * object behind them, so plan, tables and real VFS sit in one static state that each new instance
 * refills.
 */
#pragma once
// A SQLite VFS over the default one that fails chosen reads or writes, for fault tests: while a
// ScopedFaultVfs lives it is the default VFS, so every connection the code under test opens goes
// through it. One at a time.
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace testing_support {

struct FaultPlan {
    enum class Op { Read, Write };
    std::string fileSuffix;  // operations on files whose name ends with this fail
    Op op = Op::Read;
    // Returned to SQLite as it stands for whichever operation the plan picks; the default is a
    // read error, so a plan for writes names its own code.
    int error = SQLITE_IOERR_READ;
    // With skip 2 and count 1, the first two matching operations pass, the third fails and the
    // fourth passes again.
    int skip = 0;   // matching operations let through before the first failure
    int count = 1;  // failures after that (-1: every matching operation)
    int fired = 0;  // failures so far
};

class ScopedFaultVfs {
public:
    explicit ScopedFaultVfs(FaultPlan plan) {
        state().plan = std::move(plan);
        // Looked up before the wrapper is registered as default; afterwards the same call would
        // return the wrapper, and forwarding would recurse into itself.
        state().real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs& v = state().vfs;
        v = sqlite3_vfs{};
        v.iVersion = 2;
        // SQLite allocates this many bytes for each open file: the wrapper's File first, the real
        // VFS's own file structure right behind it.
        v.szOsFile = int(sizeof(File)) + state().real->szOsFile;
        v.mxPathname = state().real->mxPathname;
        v.zName = "stopline-fault";
        v.xOpen = open;
        v.xDelete = [](sqlite3_vfs*, const char* n, int s) { return real()->xDelete(real(), n, s); };
        v.xAccess = [](sqlite3_vfs*, const char* n, int f, int* out) {
            return real()->xAccess(real(), n, f, out);
        };
        v.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
            return real()->xFullPathname(real(), n, size, out);
        };
        v.xDlOpen = [](sqlite3_vfs*, const char* n) { return real()->xDlOpen(real(), n); };
        v.xDlError = [](sqlite3_vfs*, int n, char* msg) { real()->xDlError(real(), n, msg); };
        v.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return real()->xDlSym(real(), h, s); };
        v.xDlClose = [](sqlite3_vfs*, void* h) { real()->xDlClose(real(), h); };
        v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
        v.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
        v.xCurrentTime = [](sqlite3_vfs*, double* t) { return real()->xCurrentTime(real(), t); };
        v.xGetLastError = [](sqlite3_vfs*, int n, char* msg) {
            return real()->xGetLastError(real(), n, msg);
        };
        v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return real()->xCurrentTimeInt64(real(), t);
        };
        sqlite3_vfs_register(&v, 1);
    }
    ~ScopedFaultVfs() {
        sqlite3_vfs_unregister(&state().vfs);
        sqlite3_vfs_register(state().real, 1);  // the default again, whatever SQLite picked meanwhile
    }
    ScopedFaultVfs(const ScopedFaultVfs&) = delete;
    ScopedFaultVfs& operator=(const ScopedFaultVfs&) = delete;

    int fired() const { return state().plan.fired; }

private:
    // SQLite hands the callbacks a pointer to base, which is cast back to File, so base has to
    // stay the first member.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        const char* name;  // SQLite keeps it valid until the file is closed
    };
    struct State {
        sqlite3_vfs vfs;
        sqlite3_vfs* real = nullptr;
        sqlite3_io_methods methods;
        FaultPlan plan;
    };
    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_vfs* real() { return state().real; }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Decides one operation and uses up the plan as it goes, so it must be called exactly once per
    // read or write. Operations of the other kind or on other files leave skip and count
    // untouched.
    static bool fails(sqlite3_file* f, FaultPlan::Op op) {
        FaultPlan& p = state().plan;
        const char* name = reinterpret_cast<File*>(f)->name;
        const size_t n = std::strlen(name), m = p.fileSuffix.size();
        // Compares the last m characters of the name: for "-wal" and "/tmp/a.db-wal", m is 4 and n
        // is 13, so the comparison starts at name + 9. The n < m test comes first to keep that
        // pointer inside the name.
        if (op != p.op || n < m || p.fileSuffix.compare(0, m, name + n - m) != 0) return false;
        if (p.skip > 0) {
            --p.skip;
            return false;
        }
        if (p.count == 0) return false;
        // A count of -1 is never decremented, so it never reaches the zero that ends the failures.
        if (p.count > 0) --p.count;
        ++p.fired;
        return true;
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        // SQLite passes a null name for temporary files; the empty string keeps strlen in fails()
        // valid.
        f->name = name ? name : "";
        int rc = real()->xOpen(real(), name, f->real, flags, outFlags);
        if (rc != SQLITE_OK || !f->real->pMethods) {
            // SQLite calls xClose only when pMethods is set, so null marks a file that has nothing
            // to close.
            f->base.pMethods = nullptr;
            return rc;
        }
        sqlite3_io_methods& m = state().methods;
        m = sqlite3_io_methods{};
        m.iVersion = 2;  // no memory-mapped reads: every read goes through xRead
        m.xClose = [](sqlite3_file* x) { return inner(x)->pMethods->xClose(inner(x)); };
        m.xRead = [](sqlite3_file* x, void* buf, int n, sqlite3_int64 off) {
            // A failing read returns before the real file is asked, leaving the buffer as it was.
            if (fails(x, FaultPlan::Op::Read)) return state().plan.error;
            return inner(x)->pMethods->xRead(inner(x), buf, n, off);
        };
        m.xWrite = [](sqlite3_file* x, const void* buf, int n, sqlite3_int64 off) {
            if (fails(x, FaultPlan::Op::Write)) return state().plan.error;
            return inner(x)->pMethods->xWrite(inner(x), buf, n, off);
        };
        m.xTruncate = [](sqlite3_file* x, sqlite3_int64 size) {
            return inner(x)->pMethods->xTruncate(inner(x), size);
        };
        m.xSync = [](sqlite3_file* x, int fl) { return inner(x)->pMethods->xSync(inner(x), fl); };
        m.xFileSize = [](sqlite3_file* x, sqlite3_int64* size) {
            return inner(x)->pMethods->xFileSize(inner(x), size);
        };
        m.xLock = [](sqlite3_file* x, int l) { return inner(x)->pMethods->xLock(inner(x), l); };
        m.xUnlock = [](sqlite3_file* x, int l) { return inner(x)->pMethods->xUnlock(inner(x), l); };
        m.xCheckReservedLock = [](sqlite3_file* x, int* out) {
            return inner(x)->pMethods->xCheckReservedLock(inner(x), out);
        };
        m.xFileControl = [](sqlite3_file* x, int op, void* arg) {
            return inner(x)->pMethods->xFileControl(inner(x), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* x) { return inner(x)->pMethods->xSectorSize(inner(x)); };
        m.xDeviceCharacteristics = [](sqlite3_file* x) {
            return inner(x)->pMethods->xDeviceCharacteristics(inner(x));
        };
        // The shared-memory methods come with version 2 and are what WAL mode needs. Access to the
        // mapped index bypasses xRead and xWrite, so the plan neither counts nor fails it.
        m.xShmMap = [](sqlite3_file* x, int pg, int size, int extend, void volatile** out) {
            return inner(x)->pMethods->xShmMap(inner(x), pg, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* x, int off, int n, int fl) {
            return inner(x)->pMethods->xShmLock(inner(x), off, n, fl);
        };
        m.xShmBarrier = [](sqlite3_file* x) { inner(x)->pMethods->xShmBarrier(inner(x)); };
        m.xShmUnmap = [](sqlite3_file* x, int del) { return inner(x)->pMethods->xShmUnmap(inner(x), del); };
        f->base.pMethods = &m;
        return SQLITE_OK;
    }
};

}  // namespace testing_support
