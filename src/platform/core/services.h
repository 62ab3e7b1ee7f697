#pragma once
// The engine's services, keyed by type: the interfaces are declared by the modules that define them
// (input, os, net, ads, ...), so core names none of them. A key is the address of a variable made once
// per type, which needs no run-time type information and costs one comparison per entry on lookup.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

template <class T>
struct ServiceKey {
    static inline const char id = 0;
    // Where T was found last, in whichever registry: tried first, since a service is looked up many
    // times per frame from a list that only changes when services come and go.
    static inline std::atomic<size_t> hint{0};
};

class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services() { clear(); }

    // The service registered under T, or null.
    template <class T>
    T* find() const {
        const void* key = &ServiceKey<T>::id;
        const size_t hint = ServiceKey<T>::hint.load(std::memory_order_relaxed);
        if (hint < entries_.size() && entries_[hint].key == key) return static_cast<T*>(entries_[hint].ptr);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key == key) {
                ServiceKey<T>::hint.store(i, std::memory_order_relaxed);
                return static_cast<T*>(entries_[i].ptr);
            }
        return nullptr;
    }

    // Registers `service` under T, in place of what was registered under T before (an owned service
    // that is replaced stays alive until the registry is cleared).
    template <class T>
    void add(T& service) {
        remove<T>();
        entries_.push_back(Entry{&ServiceKey<T>::id, static_cast<void*>(&service)});
    }

    // Keeps `service` until the registry is cleared; owned services go in the reverse order of their
    // arrival, so a backend may use those handed in before it.
    template <class T>
    T& own(std::unique_ptr<T> service) {
        T& ref = *service;
        owned_.push_back(Owned{service.release(), [](void* p) { delete static_cast<T*>(p); }});
        return ref;
    }

    template <class T>
    void remove() {
        const void* key = &ServiceKey<T>::id;
        std::erase_if(entries_, [key](const Entry& e) { return e.key == key; });
    }

    void clear() {
        entries_.clear();
        while (!owned_.empty()) {
            Owned o = owned_.back();
            owned_.pop_back();
            o.destroy(o.ptr);
        }
    }

private:
    struct Entry {
        const void* key;
        void* ptr;
    };
    struct Owned {
        void* ptr;
        void (*destroy)(void*);
    };
    std::vector<Entry> entries_;
    std::vector<Owned> owned_;
};

}  // namespace engine
