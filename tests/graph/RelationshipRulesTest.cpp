/*
 * Checks which rule, if any, refuses a proposed relationship between artifacts, task evidences and
 * slots. Each table case gets a fresh World, lets its setup draw relationships straight into the
 * model, and then asks verdict about one further relationship, which is judged but not drawn.
 * verdict turns the RuleViolation exception into the rule's name, so acceptance and refusal are
 * both compared as plain strings. A second test runs the same check on cyclic graphs, where a walk
 * that did not remember its path would not return.
 */
#include "RelationshipRules.hpp"

#include <vesk/qrvmsg/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

using vesk::RelationshipType;
using R = RelationshipType;

// A small world: file F with elements E1, E2, E3; file G with element H; task evidences T, U, V;
// a slot S.
struct World {
    // The members depend on their order of declaration, since each initializer uses earlier ones:
    // the model first, then the storage that file() needs, then the files that element() takes as
    // parents. Reordering them would read members before they are constructed.
    rk::ixo::Model m = rk::ixo::Model::create();
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(m).create();
    vesk::Artifact F = file(), G = file();
    vesk::Artifact E1 = element(F), E2 = element(F), E3 = element(F), H = element(G);
    vesk::TaskEvidence T = task(), U = task(), V = task();
    vesk::Slot S = vesk::Slot::Builder(m).create();

    vesk::Artifact file() { return vesk::Artifact::Builder(m).doSetStorage(storage).create(); }
    vesk::Artifact element(const vesk::Artifact& f) {
        return vesk::Artifact::Builder(m).doSetParentArtifact(f).create();
    }
    vesk::TaskEvidence task() { return vesk::TaskEvidence::Builder(m).create(); }
    // Writes the relationship with the builder and asks no rule, so a setup can hold what verdict
    // would refuse, such as the task T requiring the slot S, which is REQUIRES_1 when judged.
    void draw(const vesk::Item& s, R type, const vesk::Item& d) {
        vesk::Relationship::Builder(m).doSetType(type).doSetSourceItem(s).doSetDestinationItem(d).create();
    }
};

// The rule that fails, or "" when the relationship is accepted.
std::string verdict(const vesk::Item& s, R type, const vesk::Item& d) {
    try {
        vesk::qrv::checkRelationshipRules(s, type, d);
    } catch (const corvel::core::except::Exception<vesk::qrvmsg::RuleViolation>& e) {
        // The first argument of the message carries the rule's name. An exception of another type
        // is not caught here and fails the test instead of passing as a verdict.
        return std::get<std::string>(e.message().args.at(0));
    }
    return "";
}

struct Case {
    const char* name;
    std::function<void(World&)> setup; // relationships already there
    // Returns a std::string, so the comparison with the expected literal goes by content and not
    // by pointer.
    std::function<std::string(World&)> check;
    const char* expected;
};

// The whole text is needed because verdicts are compared for equality: plain DERIVES_2 is a
// different expected verdict, used where a task would derive into a file that feeds it.
const char* const kOutputTasks =
    "DERIVES_2 (additional constraint that output tasks shall not have artifact outputs yet)";

TEST(RelationshipRules, Verdicts) {
    const auto none = [](World&) {};
    const Case cases[] = {
        {"file contains own element", none, [](World& w) { return verdict(w.F, R::CONTAINS, w.E1); }, ""},
        {"file contains other file's element", none, [](World& w) { return verdict(w.F, R::CONTAINS, w.H); },
         "CONTAINS_3"},
        {"file contains a file", none, [](World& w) { return verdict(w.F, R::CONTAINS, w.G); }, "CONTAINS_2"},
        {"task contains", none, [](World& w) { return verdict(w.T, R::CONTAINS, w.E1); }, "CONTAINS_1"},
        {"contains a task", none, [](World& w) { return verdict(w.F, R::CONTAINS, w.T); }, "CONTAINS_1"},
        {"element contains sibling", none, [](World& w) { return verdict(w.E1, R::CONTAINS, w.E2); }, ""},
        {"element contains foreign element", none, [](World& w) { return verdict(w.E1, R::CONTAINS, w.H); },
         "CONTAINS_3"},
        {"requires between artifacts", none, [](World& w) { return verdict(w.E1, R::REQUIRES, w.H); }, ""},
        {"requires to a slot", none, [](World& w) { return verdict(w.E1, R::REQUIRES, w.S); }, ""},
        {"requires from a task", none, [](World& w) { return verdict(w.T, R::REQUIRES, w.E1); },
         "REQUIRES_1"},
        {"requires to a task", none, [](World& w) { return verdict(w.E1, R::REQUIRES, w.T); }, "REQUIRES_1"},
        {"traces to a task", none, [](World& w) { return verdict(w.E1, R::TRACES, w.T); }, "TRACES_1"},
        {"traces to a slot", none, [](World& w) { return verdict(w.S, R::TRACES, w.E1); }, ""},
        {"derives between artifacts", none, [](World& w) { return verdict(w.F, R::DERIVES, w.E1); },
         "DERIVES_1"},
        {"derives from a slot", none, [](World& w) { return verdict(w.S, R::DERIVES, w.T); }, "DERIVES_1"},
        {"derives to a slot", none, [](World& w) { return verdict(w.T, R::DERIVES, w.S); }, "DERIVES_1"},
        {"task derives artifact", none, [](World& w) { return verdict(w.T, R::DERIVES, w.E1); }, ""},
        {"artifact into task with task outputs", [](World& w) { w.draw(w.T, R::DERIVES, w.U); },
         [](World& w) { return verdict(w.E1, R::DERIVES, w.T); }, ""},
        {"artifact into task with artifact output downstream",
         [](World& w) {
             // The output that counts lies two steps away, T to U to H. With only the first step,
             // as in the case before, E1 may still feed T. The second step is a TRACES
             // relationship, so outputs are not limited to derivations.
             w.draw(w.T, R::DERIVES, w.U);
             w.draw(w.U, R::TRACES, w.H);
         },
         [](World& w) { return verdict(w.E1, R::DERIVES, w.T); }, kOutputTasks},
        {"artifact into task with slot output", [](World& w) { w.draw(w.T, R::REQUIRES, w.S); },
         [](World& w) { return verdict(w.E1, R::DERIVES, w.T); }, kOutputTasks},
        {"task fed by the file itself", [](World& w) { w.draw(w.F, R::DERIVES, w.T); },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E2); }, "DERIVES_2"},
        {"task fed through a task chain by a sibling",
         [](World& w) {
             // E1 reaches T through U, and E1 and E2 are elements of the same file F. Deriving E2
             // from T would therefore lead from F back into F. In the next case the input H
             // belongs to G, and the same derivation is accepted.
             w.draw(w.E1, R::DERIVES, w.U);
             w.draw(w.U, R::DERIVES, w.T);
         },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E2); }, "DERIVES_2"},
        {"task fed by another file", [](World& w) { w.draw(w.H, R::DERIVES, w.T); },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E2); }, ""},
        {"second deriver of one artifact", [](World& w) { w.draw(w.U, R::DERIVES, w.E1); },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E1); }, "DERIVES_3"},
        {"same deriver again", [](World& w) { w.draw(w.T, R::DERIVES, w.E1); },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E1); }, ""},
        {"container derived by another",
         [](World& w) {
             // U derives the outermost element while T asks for the innermost, so the conflict is
             // found only by climbing two containments, E3 to E2 to E1.
             w.draw(w.E1, R::CONTAINS, w.E2);
             w.draw(w.E2, R::CONTAINS, w.E3);
             w.draw(w.U, R::DERIVES, w.E1);
         },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E3); }, "DERIVES_3"},
        {"content derived by another",
         [](World& w) {
             // The same chain the other way: the conflict sits two containments below the element
             // T asks for.
             w.draw(w.E1, R::CONTAINS, w.E2);
             w.draw(w.E2, R::CONTAINS, w.E3);
             w.draw(w.U, R::DERIVES, w.E3);
         },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E1); }, "DERIVES_3"},
        {"parent without containment does not count", [](World& w) { w.draw(w.U, R::DERIVES, w.F); },
         [](World& w) { return verdict(w.T, R::DERIVES, w.E1); }, ""},
        {"other codes pass", none, [](World& w) { return verdict(w.T, RelationshipType{0}, w.T); }, ""},
        {"code five passes", none, [](World& w) { return verdict(w.S, RelationshipType{5}, w.T); }, ""},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the relationships of one setup from changing the verdict
        // of the next.
        World w;
        c.setup(w);
        EXPECT_EQ(c.check(w), c.expected) << c.name;
    }
}

// Graphs built without the checks can hold cycles; every walk must still end.
TEST(RelationshipRules, WalksEndOnCycles) {
    World w;
    w.draw(w.U, R::DERIVES, w.V);
    w.draw(w.V, R::DERIVES, w.U);
    w.draw(w.E1, R::CONTAINS, w.E2);
    w.draw(w.E2, R::CONTAINS, w.E1);
    w.draw(w.V, R::DERIVES, w.T);
    w.draw(w.T, R::DERIVES, w.V);
    w.draw(w.S, R::TRACES, w.T); // a slot feeding a task has no file: passed over
    // The outputs of U run round U, V and T without meeting an artifact or a slot, so nothing
    // forbids a new input.
    EXPECT_EQ(verdict(w.E3, R::DERIVES, w.U), "");
    EXPECT_EQ(verdict(w.T, R::DERIVES, w.E1), "");
    // Drawn only now because it gives U an artifact output, which would also turn the first
    // verdict above into a refusal. E2 shares a containment cycle with E1, so U counts as another
    // deriver of E1.
    w.draw(w.U, R::DERIVES, w.E2);
    EXPECT_EQ(verdict(w.T, R::DERIVES, w.E1), "DERIVES_3");
}

} // namespace
