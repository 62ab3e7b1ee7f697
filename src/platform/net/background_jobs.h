#pragma once
// One background thread for the web client's slow local work (reading asset files, decoding pictures),
// so that no frame pays for it. Work is handed in and collected on the main thread; the thread starts
// with the first job and ends with the owner.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/web_client.h"

namespace engine {

class BackgroundJobs {
public:
    using Work = std::function<WebResponse()>;
    BackgroundJobs() = default;
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void submit(uint64_t id, Work work);
    // A job not yet started is skipped; one under way runs to its end and its result is dropped.
    void cancel(uint64_t id);
    // The results finished so far, in the order they were submitted. With `waitForSubmitted`, first
    // waits until every job submitted before this call has finished.
    std::vector<std::pair<uint64_t, WebResponse>> collect(bool waitForSubmitted);
    size_t unfinished() const;

private:
    struct Job {
        uint64_t id;
        Work work;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the worker: a job came, or stop
    std::condition_variable finished_;  // the main thread: a job finished
    std::deque<Job> queue_;
    uint64_t running_ = 0;  // id of the job under way, 0: none
    bool runningCancelled_ = false;
    std::vector<std::pair<uint64_t, WebResponse>> results_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
