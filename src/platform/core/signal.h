#pragma once
// Typed signals: an event that carries values to its handlers (a reward kind, a finished download, a
// changed language). A handler connected with an owner component ends with that component, so no
// callback reaches a destroyed object; a handler without an owner is held by a ScopedConnection and
// ends with it. A behaviour connects with itself as the owner rather than keeping a ScopedConnection:
// only the owner form stops at once when the behaviour is destroyed, before the end of the frame.
//
// Emitting is safe against whatever a handler does:
//  - handlers run in the order they were connected;
//  - a handler connected during an emit is not called in that emit (it is from the next one on);
//  - a handler disconnected during an emit, by itself or another, is not called after that point;
//  - a handler whose owner is destroyed this frame (still present until the end of the frame) is not
//    called, nor is one whose owner has been freed;
//  - an emit stops when its signal is destroyed by one of the handlers.
// An owner that is disabled or inactive still receives, as it receives contact callbacks.
// Signals belong to the engine's thread, like everything else in core.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace engine {

namespace detail {

struct SignalSlot {
    virtual ~SignalSlot() = default;
    uint64_t id = 0;
    const Component* owner = nullptr;  // null: held by a ScopedConnection instead
    std::weak_ptr<const void> ownerAlive;
    bool connected = true;
};

// The handler list, shared with the connections so that a handle may outlive its signal, and kept
// alive by an emit so that a handler may destroy the signal it was called from.
class SignalState {
public:
    uint64_t add(std::unique_ptr<SignalSlot> slot);
    void disconnect(uint64_t id);
    void disconnectOwner(const Component& owner);
    void disconnectAll();
    bool isConnected(uint64_t id) const;
    size_t connectionCount() const;
    // Connected, and its owner (if any) neither freed nor destroyed this frame.
    static bool callable(const SignalSlot& s);

    void beginEmit() { ++emitting_; }
    void endEmit();
    void close() {
        closed_ = true;
        disconnectAll();
    }
    bool closed() const { return closed_; }
    const std::vector<std::unique_ptr<SignalSlot>>& slots() const { return slots_; }

private:
    void compact();
    // Slots are boxed so that a handler being called stays where it is while others connect.
    std::vector<std::unique_ptr<SignalSlot>> slots_;
    uint64_t nextId_ = 1;
    int emitting_ = 0;  // nested emits; the list is compacted only outside them
    bool closed_ = false;
};

}  // namespace detail

// A handle to one connection. Copies refer to the same connection; dropping a handle leaves the
// connection in place.
class Connection {
public:
    Connection() = default;
    void disconnect();
    bool connected() const;

private:
    template <class...>
    friend class Signal;
    Connection(std::weak_ptr<detail::SignalState> state, uint64_t id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<detail::SignalState> state_;
    uint64_t id_ = 0;
};

// Owns a connection without an owner component and ends it when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : connection_(std::exchange(o.connection_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept;
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.disconnect(); }

    void disconnect() { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }
    // Gives up the scope: the connection then lasts as long as its signal, or until disconnected.
    Connection release() { return std::exchange(connection_, {}); }

private:
    Connection connection_;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<detail::SignalState>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { state_->close(); }

    // The handler lasts until its owner is destroyed (or until disconnected through the handle).
    Connection connect(Component& owner, Handler fn) {
        auto slot = std::make_unique<Slot>();
        slot->owner = &owner;
        slot->ownerAlive = owner.lifeToken();
        slot->fn = std::move(fn);
        return Connection(state_, state_->add(std::move(slot)));
    }
    // The handler lasts as long as the returned scope.
    [[nodiscard]] ScopedConnection connect(Handler fn) {
        auto slot = std::make_unique<Slot>();
        slot->fn = std::move(fn);
        return ScopedConnection(Connection(state_, state_->add(std::move(slot))));
    }

    // Ends every connection made with this owner.
    void disconnect(const Component& owner) { state_->disconnectOwner(owner); }
    void disconnectAll() { state_->disconnectAll(); }
    // Connections that would be called by an emit now.
    size_t connectionCount() const { return state_->connectionCount(); }

    void emit(const Args&... args) const {
        std::shared_ptr<detail::SignalState> state = state_;
        state->beginEmit();
        struct End {
            detail::SignalState& s;
            ~End() { s.endEmit(); }
        } end{*state};
        // Handlers connected from here on sit past n.
        const size_t n = state->slots().size();
        for (size_t i = 0; i < n && !state->closed(); ++i) {
            const detail::SignalSlot& s = *state->slots()[i];
            if (detail::SignalState::callable(s)) static_cast<const Slot&>(s).fn(args...);
        }
    }

private:
    struct Slot : detail::SignalSlot {
        Handler fn;
    };
    std::shared_ptr<detail::SignalState> state_;
};

}  // namespace engine
