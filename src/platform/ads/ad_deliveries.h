#pragma once
// The stand-in networks' notifications waiting for their time: each is delivered at the first frame
// start at or after its due time (unscaled seconds since start), in the order of due time and then of
// arrival, unless what it concerns is gone by then.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AdDeliveries {
public:
    void after(double due, std::weak_ptr<const void> alive, std::function<void()> fn);
    // Delivers what is due at `now`; a notification queued meanwhile waits for a later call, so none
    // is delivered inside the call that caused it.
    void run(double now);
    size_t pending() const { return queue_.size(); }

private:
    struct Item {
        double due;
        uint64_t order;
        std::weak_ptr<const void> alive;
        std::function<void()> fn;
    };
    std::vector<Item> queue_;
    uint64_t next_ = 0;
};

}  // namespace engine
