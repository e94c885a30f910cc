/*
 * Checks that queries over items give the same elements in the same order as a plain scan, before
 * and after the items change. The fixture keeps every item it makes in a list in creation order,
 * and the scan filters that list by class and constraints without using the model's own lookup.
 * Each probe, a set of constraints, is run for four classes, through the typed query and through
 * the reflective one. The main test applies one change after another to the same model and repeats
 * all probes after each.
 */
#include "Support.hpp"

namespace {

using namespace vesk;
using namespace vesk::test;

using Constraints = std::vector<std::pair<Property, Value>>;

// Each id is shared by a file and a task evidence, so looking one up over items must give two
// elements of different classes, while over artifacts it gives one.
const Uuid kId1{{0x01}};
const Uuid kId2{{0x02}};

// Items of every class, interleaved, with ids, types, addresses and parents that overlap, and a
// record of everything made so that queries can be checked against a plain scan.
class ItemQueries : public ::testing::Test {
protected:
    // The order of these calls is the order the queries must report, and the classes alternate on
    // purpose.
    void SetUp() override {
        f1 = file(u"/a", "t0", kId1);
        t1 = evidence("t0", kId1);
        e1 = element(f1, u"/a/x", "t1");
        s1 = slot("t0");
        f2 = file(u"/b", "t1", kId2);
        e2 = element(f1, u"/a", "t0"); // an element with a file's address
        t2 = evidence("t1", kId2);
        e3 = element(f2, u"/b/y", "t0");
        // Not items: queries over items never list them.
        Relationship::Builder(m).doSetSourceItem(f1).doSetDestinationItem(t1).create();
        ArtifactStorage::Builder(m).create();
        SharedProperty::Builder(m).create();
    }

    // All helpers pass what they build through keep. An item made without it would be missing from
    // the scan and make correct queries look wrong.
    Artifact file(const std::u16string& address, const std::string& type, const Uuid& id = {}) {
        return keep(Artifact::Builder(m).doSetAddress(address).doSetType(type).doSetId(id).create());
    }
    Artifact element(const Artifact& parent, const std::u16string& address, const std::string& type) {
        return keep(
            Artifact::Builder(m).doSetParentArtifact(parent).doSetAddress(address).doSetType(type).create());
    }
    TaskEvidence evidence(const std::string& type, const Uuid& id = {}) {
        return keep(TaskEvidence::Builder(m).doSetType(type).doSetId(id).create());
    }
    Slot slot(const std::string& type) { return keep(Slot::Builder(m).doSetType(type).create()); }
    // Stores the item under its base class but returns the concrete handle. The stored handle also
    // keeps a destroyed item readable, so the scan can still ask whether it is live.
    template <class H> H keep(H item) {
        made.push_back(item);
        return item;
    }

    // What a query of class T with these constraints must give: the live elements of the class and
    // its subclasses, in creation order, that satisfy every constraint.
    template <class T> std::vector<ModelElement> scan(const Constraints& constraints) const {
        std::vector<ModelElement> out;
        for (const Item& i : made) {
            // The class of the element itself, not of the Item handle it is kept under.
            const auto& c = i.get()->metaClass();
            bool pass = i->isLive() && c.isSameOrDerivedFrom(T::metaClass());
            // The owner test has to come before the read, because a property can be read only from
            // a class that has it. An address constraint on a slot thus gives no match and no
            // failed read, and the && stops there.
            for (const auto& [p, v] : constraints)
                pass = pass && c.isSameOrDerivedFrom(p.getOwner()) && p.get(*i.get()) == v;
            if (pass)
                out.push_back(i);
        }
        return out;
    }

    template <class T>
    void expectQueryMatchesScan(const Constraints& constraints, const std::string& label) const {
        Query<T> q(m);
        for (const auto& [p, v] : constraints)
            q.constrain(p, 0, v);
        // Taken fresh on each call, because the items change between steps.
        const std::vector<ModelElement> expected = scan<T>(constraints);
        EXPECT_EQ(generic(q.toVector()), expected) << label;
        EXPECT_EQ(q.count(), expected.size()) << label;

        // Runs the same constraints a second way, where the model is passed to each call. Both
        // ways must agree on count, content and order.
        auto reflective = q.createReflectiveQuery(1);
        reflective.setOption(0, 0);
        reflective.setOption(1, 0);
        EXPECT_EQ(reflective.count(m), expected.size()) << label;
        auto results = reflective.execute(m);
        // Asked before iterating, so the loop below also shows that counting does not use up the
        // results.
        EXPECT_EQ(results.count(), expected.size()) << label;
        std::vector<ModelElement> iterated;
        // A null handle marks the end of the results.
        for (ModelElement e = results.next(); e; e = results.next())
            iterated.push_back(e);
        EXPECT_EQ(iterated, expected) << label;
    }

    struct Probe {
        std::string name;
        Constraints constraints;
    };

    // Built anew for every step. The parents are the fixture's handles, so once f1 is destroyed
    // the probes still ask for a dead parent, and query and scan must agree on that too.
    std::vector<Probe> probes() const {
        std::vector<Probe> out = {{"no constraint", {}}};
        const std::pair<const char*, Uuid> ids[] = {{"id1", kId1}, {"id2", kId2}, {"nil", Uuid{}}};
        for (const auto& [name, id] : ids)
            out.push_back({std::string("id ") + name, {{Item::id(), uuidValue(id)}}});
        // No item ever has type t9, so that probe covers a value that is not found. The address
        // /none does the same below.
        for (const char* type : {"t0", "t1", "t9"})
            out.push_back({std::string("type ") + type, {{Item::type(), stdText(type)}}});
        for (const char16_t* address : {u"/a", u"/b", u"/a/x", u"", u"/none"}) {
            const std::string name = "address '" + ascii(address) + "'";
            out.push_back({name, {{Artifact::address(), text(address)}}});
            // A null parent is a real constraint. At first, address /a alone gives f1 and e2, and
            // together with the null parent it gives only f1.
            out.push_back(
                {name + " of a file",
                 {{Artifact::address(), text(address)}, {Artifact::parentArtifact(), ref(Artifact())}}});
        }
        const std::pair<const char*, Artifact> parents[] = {
            {"no parent", Artifact()}, {"parent f1", f1}, {"parent f2", f2}};
        for (const auto& [name, parent] : parents) {
            out.push_back({name, {{Artifact::parentArtifact(), ref(parent)}}});
            out.push_back({std::string(name) + " and type t0",
                           {{Item::type(), stdText("t0")}, {Artifact::parentArtifact(), ref(parent)}}});
        }
        return out;
    }

    // Probes on address or parent also run over task evidences and slots, which have neither, and
    // must then give nothing.
    void expectIndexesMatchScan(const std::string& step) const {
        for (const Probe& probe : probes()) {
            const std::string label = step + ", " + probe.name;
            expectQueryMatchesScan<Item>(probe.constraints, label + ", over items");
            expectQueryMatchesScan<Artifact>(probe.constraints, label + ", over artifacts");
            expectQueryMatchesScan<TaskEvidence>(probe.constraints, label + ", over task evidences");
            expectQueryMatchesScan<Slot>(probe.constraints, label + ", over slots");
        }
    }

    Model m = Model::create();
    std::vector<Item> made;
    Artifact f1, f2, e1, e2, e3;
    TaskEvidence t1, t2;
    Slot s1;
};

TEST_F(ItemQueries, ItemsComeInterleavedInCreationOrder) {
    // The expected order is f1, t1, e1, s1, f2, e2, t2, e3. Joining one list per class would put
    // all artifacts first and fail.
    EXPECT_EQ(generic(Query<Item>(m).toVector()), generic(made));
    EXPECT_EQ(Query<Item>(m).count(), made.size());
    EXPECT_EQ(generic(Query<Artifact>(m).toVector()), (std::vector<ModelElement>{f1, e1, f2, e2, e3}));
    EXPECT_EQ(generic(Query<TaskEvidence>(m).toVector()), (std::vector<ModelElement>{t1, t2}));
}

TEST_F(ItemQueries, NullParentSelectsTheFiles) {
    Query<Artifact> files(m);
    files.constrain(Artifact::parentArtifact(), 0, ref(Artifact()));
    // Leaving the constraint out would give all five artifacts, so a null value must not be
    // treated as no constraint.
    EXPECT_EQ(files.toVector(), (std::vector<Artifact>{f1, f2}));
    Query<Artifact> fileAtA(m);
    fileAtA.constrain(Artifact::address(), 0, text(u"/a"));
    fileAtA.constrain(Artifact::parentArtifact(), 0, ref(Artifact()));
    EXPECT_EQ(fileAtA.singleResult(), f1) << "not the element with the same address";
}

TEST_F(ItemQueries, IndexedConstraintsAgreeWithAScanThroughEveryChange) {
    const Property parent = Artifact::parentArtifact();
    // Each change works on what the earlier ones left, so the order matters. By the time f1 is
    // destroyed, e1 and e2 are gone and the element under it is f2, which became its child three
    // changes before.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"as made", [] {}},
        {"an artifact takes a task evidence's id", [&] { f1->setId(kId2); }},
        {"a slot changes type", [&] { s1->setType("t1"); }},
        {"the oldest item changes type", [&] { f1->setType("t1"); }},
        {"an element takes a file's address", [&] { e1->setAddress(u"/b"); }},
        {"an element moves to another file", [&] { e1->setValue(parent, ref(f2)); }},
        {"an element loses its parent", [&] { e3->setValue(parent, ref(Artifact())); }},
        {"a file gains a parent", [&] { f2->setValue(parent, ref(f1)); }},
        {"an element with a parent is destroyed", [&] { e2->destroy(); }},
        {"another element with a parent is destroyed", [&] { e1->destroy(); }},
        {"a file with an element under it is destroyed", [&] { f1->destroy(); }},
        {"a task evidence is destroyed", [&] { t1->destroy(); }},
        {"new items take the places of the destroyed",
         [&] {
             // Still live here are s1, f2, t2 and e3. The new items must follow them in the
             // results, even if the model puts them where destroyed ones used to be.
             file(u"/a", "t0", kId1);
             element(f2, u"/a", "t1");
             evidence("t0", kId1);
         }},
        {"ids go back to nil",
         [&] {
             // Leaves f2 as the only item with kId2: f1 took that id in the first change but has
             // been destroyed since.
             t2->setId(Uuid{});
             e3->setId(Uuid{});
         }},
    };
    for (const auto& [step, apply] : steps) {
        apply();
        expectIndexesMatchScan(step);
        // Later changes build on this state and would only repeat the same mismatch, so the test
        // stops at the first step that fails.
        if (HasFailure())
            FAIL() << "stopped after: " << step;
    }
}

} // namespace
