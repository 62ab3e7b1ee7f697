/*
 * Keeps callbacks in a queue and moves the due ones into a separate list before calling them, so a
 * callback may queue more without upsetting the loop.
 */
#include "platform/ads/ad_deliveries.h"

#include <algorithm>

namespace engine {

void AdDeliveries::after(double due, std::weak_ptr<const void> alive, std::function<void()> fn) {
    queue_.push_back({due, next_++, std::move(alive), std::move(fn)});
}

void AdDeliveries::run(double now) {
    std::vector<Item> due;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Checked just before its own call, since an earlier callback may have released the owner.
    for (Item& i : due)
        if (!i.alive.expired() && i.fn) i.fn();
}

}  // namespace engine
