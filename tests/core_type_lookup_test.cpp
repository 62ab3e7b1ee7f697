// Lookups by type answer what dynamic_cast would: a base class finds its derived classes, in the order
// the components were added, and the registered bases agree with the C++ class tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/core/register.h"

namespace {

using engine::Component;
using engine::GameObject;

// The assets sit beside this source, so the directory is derived from the compiled path, which
// must contain a forward slash.
std::string assetsDir() {
    std::string f = __FILE__;
    return f.substr(0, f.find_last_of('/')) + "/data/assets";
}

// Not a component: found through the class tree only.
class Honkable {
public:
    // The virtual destructor makes the class polymorphic, which labels() needs to cross from a
    // Honkable pointer to the Labelled part of the same object.
    virtual ~Honkable() = default;
};

// Lets a test name what it found, whatever type it looked up.
class Labelled {
public:
    virtual ~Labelled() = default;
    std::string label;
};

class LookupPart : public engine::Behaviour, public Labelled {
    ENGINE_COMPONENT(LookupPart)
};
class LookupWheel : public LookupPart {
    ENGINE_COMPONENT(LookupWheel)
};
// Reachable two ways: through the registered chain of wheel and part, and through Honkable, which
// the registry does not know.
class LookupSpareWheel : public LookupWheel, public Honkable {
    ENGINE_COMPONENT(LookupSpareWheel)
};
// Shares Honkable with the spare wheel but is no LookupPart, so a Honkable lookup has to cross
// unrelated branches of the class tree.
class LookupSeat : public engine::Behaviour, public Labelled, public Honkable {
    ENGINE_COMPONENT(LookupSeat)
};
// Derives from a registered type without declaring a registered type of its own.
class LookupUnnamedWheel : public LookupWheel {};

// Registered before their bases, as static registrations in different files may be.
class LookupLateBase : public engine::Behaviour {
    ENGINE_COMPONENT(LookupLateBase)
};
class LookupEarlyChild : public LookupLateBase {
    ENGINE_COMPONENT(LookupEarlyChild)
};
class LookupEarlyGrandchild : public LookupEarlyChild {
    ENGINE_COMPONENT(LookupEarlyGrandchild)
};
// The order of these three lines matters: grandchild, child, base. Each of the first two names a
// base that is registered further down, so sorting them would take away what the late-base test
// checks.
ENGINE_REGISTER(LookupEarlyGrandchild, "TestLookupEarlyGrandchild", "TestLookupEarlyChild") {}
ENGINE_REGISTER(LookupEarlyChild, "TestLookupEarlyChild", "TestLookupLateBase") {}
ENGINE_REGISTER(LookupLateBase, "TestLookupLateBase", "") {}

ENGINE_REGISTER(LookupPart, "TestLookupPart", "") {}
// The third argument has to name the registered type of the real C++ base;
// RegisteredBasesAgreeWithTheClassTree compares the two.
ENGINE_REGISTER(LookupWheel, "TestLookupWheel", "TestLookupPart") {}
ENGINE_REGISTER(LookupSpareWheel, "TestLookupSpareWheel", "TestLookupWheel") {}
ENGINE_REGISTER(LookupSeat, "TestLookupSeat", "") {}

class TypeLookup : public ::testing::Test {
protected:
    // The order of the add calls is the order the tests expect back. The seat goes first, so a
    // lookup for a part or wheel must pass over a component that does not match.
    void SetUp() override {
        eng = std::make_unique<engine::Engine>(engine::EngineConfig{assetsDir(), 1});
        bus = eng->createObject("Bus");
        add<LookupSeat>(bus, "seat");
        add<LookupPart>(bus, "part");
        add<LookupWheel>(bus, "wheel");
        add<LookupSpareWheel>(bus, "spare");
        add<LookupUnnamedWheel>(bus, "unnamed");
        add<LookupWheel>(bus, "wheel2");
    }
    template <class T>
    static T* add(GameObject* g, const std::string& label) {
        T* c = g->addComponent<T>();
        c->label = label;
        return c;
    }
    // Casts across the object to its Labelled part, so it also works where T itself has no label,
    // as with Honkable or Component. A component without a Labelled base shows up as "?" instead
    // of being dropped, which keeps the count honest.
    template <class T>
    static std::vector<std::string> labels(const std::vector<T*>& found) {
        std::vector<std::string> out;
        for (T* t : found) {
            auto* l = dynamic_cast<const Labelled*>(t);
            out.push_back(l ? l->label : "?");
        }
        return out;
    }
    // A failed lookup becomes "none", so a missing component fails as a readable comparison and
    // not as a null dereference.
    template <class T>
    static std::string first(const GameObject& g) {
        T* t = g.getComponent<T>();
        return t ? labels(std::vector<T*>{t}).front() : "none";
    }
    using Labels = std::vector<std::string>;

    std::unique_ptr<engine::Engine> eng;
    GameObject* bus = nullptr;
};

TEST_F(TypeLookup, ABaseFindsItsDerivedClassesInOrder) {
    EXPECT_EQ(first<LookupPart>(*bus), "part");
    EXPECT_EQ(first<LookupWheel>(*bus), "wheel");  // not the plain part before it
    EXPECT_EQ(first<LookupSpareWheel>(*bus), "spare");
    EXPECT_EQ(first<LookupSeat>(*bus), "seat");
    EXPECT_EQ(first<LookupUnnamedWheel>(*bus), "unnamed");  // not the wheel its registered type names
    EXPECT_EQ(first<Honkable>(*bus), "seat");
    EXPECT_EQ(first<LookupLateBase>(*bus), "none");

    EXPECT_EQ(labels(bus->getComponents<LookupPart>()),
              (Labels{"part", "wheel", "spare", "unnamed", "wheel2"}));
    EXPECT_EQ(labels(bus->getComponents<LookupWheel>()), (Labels{"wheel", "spare", "unnamed", "wheel2"}));
    EXPECT_EQ(labels(bus->getComponents<LookupSpareWheel>()), (Labels{"spare"}));
    EXPECT_EQ(labels(bus->getComponents<LookupUnnamedWheel>()), (Labels{"unnamed"}));
    EXPECT_EQ(labels(bus->getComponents<Honkable>()), (Labels{"seat", "spare"}));
    EXPECT_EQ(labels(bus->getComponents<engine::Behaviour>()),
              (Labels{"seat", "part", "wheel", "spare", "unnamed", "wheel2"}));
    // The components on the bus are all behaviours, so asking for the root class must give the
    // same list in the same order.
    EXPECT_EQ(labels(bus->getComponents<Component>()), labels(bus->getComponents<engine::Behaviour>()));
}

TEST_F(TypeLookup, AComponentBeingDestroyedIsPassedOver) {
    // No frame runs after this, so the component is still waiting to be freed. Lookups must skip
    // it at once, which makes the spare wheel the first match.
    eng->destroy(bus->getComponent<LookupWheel>());
    EXPECT_EQ(first<LookupWheel>(*bus), "spare");
    EXPECT_EQ(labels(bus->getComponents<LookupPart>()), (Labels{"part", "spare", "unnamed", "wheel2"}));
    EXPECT_EQ(eng->findObjectOfType<LookupWheel>()->label, "spare");
}

TEST_F(TypeLookup, TheSceneIsSearchedDepthFirstPersistentObjectsFirst) {
    GameObject* trailer = eng->createObject("Trailer");
    // Made after the trailer but placed under the bus, so its wheel comes before the trailer's in
    // a depth-first walk. A search in creation order or level by level would swap them.
    GameObject* axle = eng->createObject("Axle", bus);
    add<LookupWheel>(axle, "axle wheel");
    add<LookupSpareWheel>(trailer, "trailer spare");
    GameObject* depot = eng->createObject("Depot");
    add<LookupWheel>(depot, "depot wheel");
    // The depot is made last, yet its wheel is found first because persistent objects are searched
    // before the scene.
    depot->dontDestroyOnLoad();

    EXPECT_EQ(eng->findObjectOfType<LookupWheel>()->label, "depot wheel");
    EXPECT_EQ(labels(eng->findObjectsOfType<LookupWheel>()),
              (Labels{"depot wheel", "wheel", "spare", "unnamed", "wheel2", "axle wheel", "trailer spare"}));
    EXPECT_EQ(labels(eng->findObjectsOfType<Honkable>()), (Labels{"seat", "spare", "trailer spare"}));
    // The search includes the bus itself, where the spare is. The axle's plain wheel is no match.
    EXPECT_EQ(labels(bus->getComponentsInChildren<LookupSpareWheel>()), (Labels{"spare"}));
    EXPECT_EQ(axle->getComponentInParent<LookupSeat>()->label, "seat");
    EXPECT_EQ(trailer->getComponentInParent<LookupSeat>(), nullptr);
}

TEST_F(TypeLookup, ATypeRegisteredBeforeItsBaseIsFoundThroughIt) {
    GameObject* g = eng->createObject("Late");
    auto* grandchild = g->addComponent<LookupEarlyGrandchild>();
    auto* base = g->addComponent<LookupLateBase>();
    // The grandchild was added first, so a lookup of the late base must return it and not go on to
    // the exact match after it.
    EXPECT_EQ(g->getComponent<LookupLateBase>(), grandchild);
    EXPECT_EQ(g->getComponent<LookupEarlyChild>(), grandchild);
    EXPECT_EQ(g->getComponents<LookupLateBase>(), (std::vector<LookupLateBase*>{grandchild, base}));
    // Compared by address: the base link has to lead to the very TypeInfo that the base class
    // reports, although it was registered later.
    EXPECT_EQ(LookupEarlyGrandchild::staticType().base(), &LookupEarlyChild::staticType());
    EXPECT_EQ(LookupEarlyChild::staticType().base(), &LookupLateBase::staticType());
}

// Every registered type of the whole program, the game's included: a registered base that differs from
// the class's real base would make lookups of that base miss it, or find what is not one.
TEST_F(TypeLookup, RegisteredBasesAgreeWithTheClassTree) {
    const auto& registry = engine::TypeRegistry::instance();
    std::vector<const engine::TypeInfo*> types;
    for (const std::string& name : registry.names()) types.push_back(registry.find(name));
    GameObject* holder = eng->createObject("Holder");
    holder->setActive(false);  // built, not woken: no hooks run
    int checked = 0;
    for (const engine::TypeInfo* t : types) {
        // Types that cannot be created are skipped as objects but still take part as bases in the
        // inner loop.
        if (!t->create) continue;
        Component* c = holder->attach(t->create());
        // A class that lacks its own declaration would report its parent's type, and the
        // comparisons below would then test the wrong lineage.
        ASSERT_EQ(&c->typeInfo(), t) << t->name << " does not declare its own registered type";
        // Compares against the full list, unrelated types included, so a base wrongly claimed is
        // caught as well as one left out.
        for (const engine::TypeInfo* base : types) {
            ASSERT_NE(base->isInstance, nullptr) << base->name;
            EXPECT_EQ(c->lineage().isA(base->lineage), base->isInstance(*c))
                << t->name << (base->isInstance(*c) ? " is a " : " is not a ") << base->name;
            ++checked;
        }
    }
    // Counts pairs, not types: 32 creatable types among 32 registered ones would give 1024.
    // Without this, a nearly empty registry would pass with little compared.
    EXPECT_GT(checked, 1000);
}

}  // namespace
