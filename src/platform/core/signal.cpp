/*
 * Keeps a signal's handler list usable while handlers connect, disconnect or die during an emit.
 * Disconnecting clears a flag on the slot; compact() erases flagged slots and those of freed
 * owners once no emit runs. Connection handles hold a weak pointer and an id, so they may outlive
 * the list.
 */
#include "platform/core/signal.h"

#include <algorithm>

namespace engine {

namespace detail {

uint64_t SignalState::add(std::unique_ptr<SignalSlot> slot) {
    // Owners that died since the last emit are swept here, so a signal that is rarely emitted does
    // not collect the handlers of every behaviour that ever connected.
    if (!emitting_) compact();
    // Ids count up and are not reused, so a stale handle cannot match a later slot.
    slot->id = nextId_++;
    slots_.push_back(std::move(slot));
    return slots_.back()->id;
}

void SignalState::disconnect(uint64_t id) {
    for (auto& s : slots_)
        if (s->id == id) s->connected = false;
    if (!emitting_) compact();
}

void SignalState::disconnectOwner(const Component& owner) {
    for (auto& s : slots_)
        if (s->owner == &owner) s->connected = false;
    if (!emitting_) compact();
}

void SignalState::disconnectAll() {
    for (auto& s : slots_) s->connected = false;
    if (!emitting_) compact();
}

bool SignalState::isConnected(uint64_t id) const {
    for (auto& s : slots_)
        if (s->id == id) return callable(*s);
    return false;
}

size_t SignalState::connectionCount() const {
    return size_t(std::count_if(slots_.begin(), slots_.end(), [](auto& s) { return callable(*s); }));
}

bool SignalState::callable(const SignalSlot& s) {
    if (!s.connected) return false;
    if (!s.owner) return true;
    // The token is tested first, since a freed owner must not be dereferenced.
    return !s.ownerAlive.expired() && !s.owner->isDestroyPending();
}

void SignalState::endEmit() {
    // For an emit nested in another the count falls 2, 1, 0; erasing at 1 would shift the outer
    // loop's indices.
    if (--emitting_ == 0) compact();
}

void SignalState::compact() {
    std::erase_if(slots_, [](auto& s) { return !s->connected || (s->owner && s->ownerAlive.expired()); });
}

}  // namespace detail

void Connection::disconnect() {
    if (auto state = state_.lock()) state->disconnect(id_);
    state_.reset();
}

bool Connection::connected() const {
    auto state = state_.lock();
    return state && state->isConnected(id_);
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
        // Without the self check, a self-move would end its own connection here.
        connection_.disconnect();
        connection_ = std::exchange(o.connection_, {});
    }
    return *this;
}

}  // namespace engine
