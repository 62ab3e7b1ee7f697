#pragma once
// The reward announcement: callbacks, each belonging to a component; a callback whose component has
// been destroyed is never called again and is dropped. (A stand-in for the engine's typed signal
// until it lands: the same connect / disconnect shape.)
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace game {

class RewardCompletedEvent {
public:
    using Handler = std::function<void(const std::string& kind)>;
    using Connection = int;

    // `fn` is called with each paid reward kind until disconnected or until `owner` is destroyed.
    Connection connect(engine::Component& owner, Handler fn);
    void disconnect(Connection id);
    // Callbacks whose owner still exists.
    size_t subscriberCount() const;
    bool hasSubscribers() const { return subscriberCount() > 0; }
    // Calls every live callback in the order they connected; one connected meanwhile waits for the
    // next raise, one disconnected meanwhile is not called.
    void raise(const std::string& kind);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        Connection id;
        engine::Ref<engine::Component> owner;
        Handler fn;
    };
    std::vector<Entry> entries_;
    Connection next_ = 1;
};

}  // namespace game
