/*
 * Runs submitted jobs one after another on a single worker thread and keeps their results until
 * collect takes them. One mutex guards the queue, the results and the state of the running job,
 * but it is released while the work itself runs, so submit and cancel do not wait for a slow job.
 */
#include "platform/net/background_jobs.h"

#include <algorithm>

namespace engine {

BackgroundJobs::~BackgroundJobs() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // Joined without the lock, since run must take the mutex to see stop_; holding it here would
    // deadlock.
    if (thread_.joinable()) thread_.join();
}

void BackgroundJobs::submit(uint64_t id, Work work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({id, std::move(work)});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void BackgroundJobs::cancel(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [id](const Job& j) { return j.id == id; });
    std::erase_if(results_, [id](const auto& r) { return r.first == id; });
    if (running_ == id) runningCancelled_ = true;
    finished_.notify_all();
}

std::vector<std::pair<uint64_t, WebResponse>> BackgroundJobs::collect(bool waitForSubmitted) {
    std::unique_lock lock(mutex_);
    // Job ids must not be 0, because 0 in running_ means that the worker is idle.
    if (waitForSubmitted) finished_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    return std::exchange(results_, {});
}

size_t BackgroundJobs::unfinished() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + (running_ != 0 ? 1 : 0);
}

void BackgroundJobs::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = job.id;
        runningCancelled_ = false;
        lock.unlock();
        WebResponse result = job.work();
        job.work = nullptr;  // whatever the work held goes here, off the main thread too
        lock.lock();
        if (!runningCancelled_) results_.emplace_back(job.id, std::move(result));
        // Cleared under the same lock that stored the result, so a waiter in collect finds the
        // result once it sees the worker idle.
        running_ = 0;
        finished_.notify_all();
    }
}

}  // namespace engine
