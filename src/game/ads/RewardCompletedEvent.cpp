/*
 * Keeps callbacks in connection order, each tied to an owner, and calls them by ID so that the
 * list may change during a raise.
 */
#include "game/ads/RewardCompletedEvent.h"

#include <algorithm>

namespace game {

RewardCompletedEvent::Connection RewardCompletedEvent::connect(engine::Component& owner, Handler fn) {
    Connection id = next_++;
    entries_.push_back({id, engine::Ref<engine::Component>(&owner), std::move(fn)});
    return id;
}

void RewardCompletedEvent::disconnect(Connection id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

size_t RewardCompletedEvent::subscriberCount() const {
    return size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return bool(e.owner); }));
}

void RewardCompletedEvent::raise(const std::string& kind) {
    std::erase_if(entries_, [](const Entry& e) { return !e.owner; });
    std::vector<Connection> ids;
    // The IDs are copied first because a callback may connect or disconnect, which can move or
    // erase entries. With 1, 2 and 3 connected, if 1 disconnects 2, the search for 2 fails and 3
    // is called next.
    for (const Entry& e : entries_) ids.push_back(e.id);
    for (Connection id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end() || !it->owner) continue;
        // A copy: the callback may disconnect itself.
        Handler fn = it->fn;
        fn(kind);
    }
}

}  // namespace game
