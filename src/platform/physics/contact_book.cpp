/*
 * Turns the contact begins and ends that Box2D reports during a step into an ordered list of
 * enter, stay and exit events. The listener hooks only queue raw records by collider id; collect
 * replays them into the pair map, settles each pair's state and emits events from it. Overlaps
 * given through touch land in the same map, so they must come before the collect that should see
 * them. An enter counts as reported only once claim accepts it, and that flag decides whether a
 * later exit is due.
 */
#include "platform/physics/contact_book.h"

namespace engine::physics_detail {

namespace {

Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace

PairKey ContactBook::keyOf(const Collider& a, const Collider& b, bool trigger) {
    // Ids 7 and 3 give {3, 7} in either argument order, so both orders find the same pair.
    return a.id_ < b.id_ ? PairKey{a.id_, b.id_, trigger} : PairKey{b.id_, a.id_, trigger};
}

Collider* ContactBook::live(uint64_t id) const {
    auto it = live_.find(id);
    return it == live_.end() ? nullptr : it->second;
}

void ContactBook::add(Collider& c) {
    // Ids are not reused: a collider added again gets a new one, so raw records queued under its
    // old id cannot match it.
    c.id_ = nextId_++;
    live_[c.id_] = &c;
}

std::vector<ContactEvent> ContactBook::remove(Collider& c) {
    live_.erase(c.id_);
    std::vector<ContactEvent> exits;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        const PairKey& k = it->first;
        if (k.lo != c.id_ && k.hi != c.id_) {
            ++it;
            continue;
        }
        const Pair& p = it->second;
        // Solid pairs end without an event, and so does an overlap whose enter was never claimed.
        if (k.trigger && p.reported)
            exits.push_back(ContactEvent{ContactKind::TriggerExit, k, p.lo, p.hi, {}, {}});
        it = pairs_.erase(it);
    }
    return exits;
}

void ContactBook::separate(const Collider& c) {
    for (auto& [k, p] : pairs_) {
        if (k.lo != c.id_ && k.hi != c.id_) continue;
        // The reported flag stays: if the pair begins again before the next collect, it carries on
        // as a stay instead of a second enter.
        p.touching = false;
        p.sensed = false;
        p.sensedNow = false;
    }
}

void ContactBook::touch(Collider& a, Collider& b) {
    Pair& p = pairs_[keyOf(a, b, true)];
    if (!p.lo) {
        p.lo = a.id_ < b.id_ ? &a : &b;
        p.hi = a.id_ < b.id_ ? &b : &a;
    }
    if (p.touching && !p.sensed) return;  // Box2D holds this pair
    p.sensed = true;
    p.sensedNow = true;
}

void ContactBook::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Raw r{colliderOf(fa)->id_, colliderOf(fb)->id_, true, fa->IsSensor() || fb->IsSensor(), {0, 0}, {0, 0}};
    if (!r.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int n = contact->GetManifold()->pointCount;
        b2Vec2 p(0, 0);
        for (int i = 0; i < n; ++i) p += wm.points[i];
        // Two points at x 1 and 3 give 2; with no points, the middle between the bodies avoids a
        // division by zero.
        p = n > 0 ? (1.0f / float(n)) * p
                  : 0.5f * (fa->GetBody()->GetPosition() + fb->GetBody()->GetPosition());
        r.point = p;
        r.velocityA = fa->GetBody()->GetLinearVelocityFromWorldPoint(p) -
                      fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
    }
    raw_.push_back(r);
}

void ContactBook::EndContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    // The trigger flag is part of the pair key, so it is worked out as in BeginContact for the end
    // to find its pair.
    raw_.push_back(Raw{
        colliderOf(fa)->id_, colliderOf(fb)->id_, false, fa->IsSensor() || fb->IsSensor(), {0, 0}, {0, 0}});
}

void ContactBook::collect(std::vector<ContactEvent>& out) {
    out.clear();
    // Raw events in the order Box2D gave them; ones naming a collider that has left are stale.
    for (const Raw& r : raw_) {
        Collider* a = live(r.a);
        Collider* b = live(r.b);
        if (!a || !b) continue;
        PairKey key = keyOf(*a, *b, r.trigger);
        if (r.begin) {
            Pair& p = pairs_[key];
            bool aIsLo = a->id_ < b->id_;
            if (!p.lo) {
                p.lo = aIsLo ? a : b;
                p.hi = aIsLo ? b : a;
            }
            p.touching = true;
            p.sensed = false;
            if (!r.trigger) {
                p.point = r.point;
                // With a as id 9 and b as id 4, a velocityA of (2, 0) becomes (-2, 0), since lo is
                // then b.
                p.loVelocity = aIsLo ? r.velocityA : -r.velocityA;
            }
        } else if (auto it = pairs_.find(key); it != pairs_.end() && !it->second.sensed) {
            // Replay order matters: an end followed by a begin leaves the pair touching with no
            // exit, while a begin followed by an end drops a new pair without any event.
            it->second.touching = false;
        }
    }
    raw_.clear();

    // Collisions go straight into the answer; the other groups wait their turn.
    exits_.clear();
    enters_.clear();
    stays_.clear();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        const PairKey& k = it->first;
        Pair& p = it->second;
        if (p.sensed) {
            // A sensed pair lives from one collect to the next only if touch was called again in
            // between.
            p.touching = p.sensedNow;
            p.sensedNow = false;
        }
        if (!p.touching) {
            if (k.trigger && p.reported)
                exits_.push_back(ContactEvent{ContactKind::TriggerExit, k, p.lo, p.hi, {}, {}});
            it = pairs_.erase(it);
            continue;
        }
        if (!k.trigger) {
            // The flag is not set here, so an enter that goes unclaimed is emitted again by the
            // next collect while the pair still touches.
            if (!p.reported) {
                float y = 0.5f * (p.lo->bounds().center().y + p.hi->bounds().center().y);
                out.push_back(ContactEvent{ContactKind::CollisionEnter,
                                           k,
                                           p.lo,
                                           p.hi,
                                           {p.point.x, y, p.point.y},
                                           {p.loVelocity.x, 0, p.loVelocity.y}});
            }
        } else if (!p.reported) {
            enters_.push_back(ContactEvent{ContactKind::TriggerEnter, k, p.lo, p.hi, {}, {}});
        } else {
            stays_.push_back(ContactEvent{ContactKind::TriggerStay, k, p.lo, p.hi, {}, {}});
        }
        ++it;
    }
    for (auto* group : {&exits_, &enters_, &stays_}) {
        out.insert(out.end(), group->begin(), group->end());
        group->clear();  // no collider is held on to until the next step
    }
}

bool ContactBook::claim(const ContactEvent& e) {
    if (!e.lo.get() || !e.hi.get()) return false;
    if (e.kind == ContactKind::TriggerExit) return true;  // its pair is gone already
    auto it = pairs_.find(e.key);
    // An earlier callback may have removed or separated a collider since collect ran.
    if (it == pairs_.end() || !it->second.touching) return false;
    Pair& p = it->second;
    if (e.kind == ContactKind::TriggerStay) return p.reported;
    if (p.reported) return false;
    // Set before the caller runs any hook, so a hook that removes one of the colliders still gets
    // the matching trigger exit from remove.
    p.reported = true;
    return true;
}

}  // namespace engine::physics_detail
