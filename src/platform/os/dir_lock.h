#pragma once
// Keeps a second process off a directory: an exclusive advisory lock (flock) on a lock file inside it,
// held for as long as the DirectoryLock lives and released by the kernel when the process ends, however
// it ends. Only processes that ask for the same lock are kept out; readers that do not ask still read.
#include <string>

namespace engine {

class DirectoryLock {
public:
    enum class Status { Held, Busy, Failed };

    // Creates dir/fileName when missing (mode 0600) and locks it without waiting.
    static DirectoryLock acquire(const std::string& dir, const std::string& fileName);

    DirectoryLock() = default;
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    Status status() const { return status_; }
    bool held() const { return status_ == Status::Held; }
    // Busy or Failed: what went wrong, naming the lock file.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    Status status_ = Status::Failed;
    std::string error_;
};

}  // namespace engine
