/*
 * Ties an exclusive flock to the life of a movable object. The acquire function opens the file,
 * tries for the lock and reports the outcome in the returned object's status, which keeps a
 * descriptor only when the lock is held. Moves hand that descriptor on, so a single object closes
 * it.
 */
#include "platform/os/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

DirectoryLock DirectoryLock::acquire(const std::string& dir, const std::string& fileName) {
    DirectoryLock lock;
    const std::string path = dir + "/" + fileName;
    // Close-on-exec: a launched browser must not keep the directory locked after the game has quit.
    lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.fd_ < 0) {
        lock.error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return lock;
    }
    int rc;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; only a call interrupted
    // by a signal is repeated.
    do {
        rc = ::flock(lock.fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.status_ = Status::Held;
        return lock;
    }
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(lock.fd_);
    lock.fd_ = -1;
    if (err == EWOULDBLOCK) {
        lock.status_ = Status::Busy;
        lock.error_ = "another process holds " + path;
    } else {
        lock.error_ = "cannot lock " + path + ": " + std::strerror(err);
    }
    return lock;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), error_(std::move(other.error_)) {
    // The source has given up its descriptor, so it must stop reporting Held.
    other.status_ = Status::Failed;
}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        // Any lock held so far is released before the other's is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        error_ = std::move(other.error_);
        other.status_ = Status::Failed;
    }
    return *this;
}

}  // namespace engine
