/*
 * Drives queries through host calls, as a script would, and holds each answer against a native
 * query or a known list of elements. Most tests build a small graph natively, construct a query,
 * give it expressions or a configuration, run it on the graph or on an array of items, and then
 * read elements, connections, rows and checksums back. Elements are compared as handles, so the
 * host's graph value and the native pointer must stand for the same graph. The lifetime tests
 * watch the native objects while host values are dropped one after another.
 */
#include "ScriptFixture.hpp"
#include "support/NamedQueryNames.hpp"
#include "support/UnitProject.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <rk/ixo/query/Query.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Queries, their results and connections as scripts run and read them.
namespace vesk::hx::test {
namespace {

using namespace kelo::testhost;
using Elements = std::vector<rk::ixo::ModelElement>;
using vesk::qrv::QueryResult;

// Raised by the getters of a result whose run never finished, whichever kind of answer they read.
const char* const kNonFinalized = "vesk:qrvmsg:NonFinalizedResult";
// Raised by a getter that does not fit the kind of a finished result: getSequences on a traverse
// answer, or the element lists and getConnections on an answer made of rows.
const char* const kNonAvailable = "vesk:qrvmsg:NonAvailableAPI";

// Copies the raw eight bytes out of the host value, which only gives the number when the value is
// a uint64; the class check reports any other.
std::uint64_t checksumOf(const Value& value) {
    EXPECT_EQ(value.className(), "uint64");
    std::uint64_t out = 0;
    std::memcpy(&out, evGetData(value.get()), sizeof out);
    return out;
}

// Turns a list of typed handles into general elements, so that items, artifacts and relationships
// can all be compared with one operator.
template <class H> Elements elementsOfHandles(const std::vector<H>& handles) {
    return Elements(handles.begin(), handles.end());
}

// Files a, b, c, d with a > b > c and d > b, all REQUIRES; a run that derives c and a shared
// property of b.
class Queries : public ScriptTest {
protected:
    struct Chain {
        vesk::Artifact a, b, c, d;
        vesk::TaskEvidence run;
    };
    // b is the junction: an outgoing walk from b reaches c, an incoming one reaches a and d. The
    // run is joined to c only, by a relationship of another type, so it takes a case of its own to
    // show up in an answer.
    Chain chain() const {
        Chain out{file(u"/p/a.mdl"), file(u"/p/b.mdl"), file(u"/p/c.mdl"), file(u"/p/d.mdl"),
                  native->try_createTaskEvidence("kf_test_sim", "run1").first};
        relate(out.a, out.b);
        relate(out.b, out.c);
        relate(out.d, out.b);
        relate(out.run, out.c, RelationshipType::DERIVES);
        native->linkSharedProperty(
            native->addSharedProperty(
                vesk::SharedProperty::Builder(scratch).doSetName("owner").doSetValue(u"me").create()),
            out.b);
        return out;
    }
    Value any() const { return factory("exprAny"); }
    // Matches by UUID, so the roots of a query on the whole graph are this one item and nothing
    // else.
    Value rootAt(const vesk::Item& item) const {
        return factory("exprItemUuid", {text(vesk::qrv::uuidToUString(item.get()->getUuid()))});
    }
    // Each list of the host result against the native one, elements and classes.
    void expectSameAnswer(const Value& result, const QueryResult& expected) const {
        EXPECT_EQ(result.className(), "vesk.qrv.QueryResult");
        EXPECT_EQ(checksumOf(host->get(result, "Checksum")), expected.getChecksum());
        EXPECT_EQ(host->get(result, "HasErrors").logical(), expected.hasError());
        const Value configuration = host->get(result, "Configuration");
        EXPECT_EQ(configuration.className(), "vesk.qrv.QueryConfiguration");
        // The cast gives an empty handle when the element is of another class, so the assertion
        // has to come before the name is read through it.
        const auto read = vesk::handle_cast<vesk::qrv::QueryConfiguration>(configuration.modelElement());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getName(), expected.getConfiguration()->getName());
        // The native answer supplies elements; declared is looked at only for an empty list, as
        // the classes of a filled one are checked element by element.
        const struct {
            const char* method;
            Elements elements;
            const char* declared; // the class of an empty answer
        } lists[] = {
            {"getItems", elementsOfHandles(expected.getItems()), "vesk.Item"},
            {"getRootItems", elementsOfHandles(expected.getRootItems()), "vesk.Item"},
            {"getLeafItems", elementsOfHandles(expected.getLeafItems()), "vesk.Item"},
            {"getArtifacts", elementsOfHandles(expected.getArtifacts()), "vesk.Artifact"},
            {"getTaskEvidences", elementsOfHandles(expected.getTaskEvidences()), "vesk.TaskEvidence"},
            {"getRelationships", elementsOfHandles(expected.getRelationships()), "vesk.Relationship"},
            {"getSharedProperties", elementsOfHandles(expected.getSharedProperties()), "vesk.SharedProperty"},
        };
        for (const auto& l : lists) {
            const Value got = host->call(result, l.method);
            EXPECT_EQ(elementsOf(got), l.elements) << l.method;
            // With no element to take a class from, the array itself must carry the one the method
            // declares: a query that meets no run still answers getTaskEvidences with an empty
            // vesk.TaskEvidence array.
            if (l.elements.empty()) {
                EXPECT_EQ(got.className(), l.declared) << l.method;
            }
            // Each element must show its own class rather than the declared one. getItems is
            // declared as vesk.Item, yet an artifact in it has to appear under the class its meta
            // class names for the host.
            std::vector<std::string> classes;
            for (const rk::ixo::ModelElement& e : l.elements)
                classes.push_back(e.get()->metaClass().getHostClassName());
            EXPECT_EQ(classesOf(got), classes) << l.method;
        }
        const Value connections = host->call(result, "getConnections");
        // Stops on a different count, because the loop indexes the native list by the host's size.
        ASSERT_EQ(connections.size(), expected.getConnections().size());
        for (std::size_t i = 0; i < connections.size(); ++i) {
            const vesk::qrv::Connection& c = expected.getConnections()[i];
            // A host connection and a native one are different objects, so they are compared by
            // what they join, in the order left, relationship, right.
            EXPECT_EQ(endsOf(connections.element(i)),
                      (Elements{c.getLeftItem(), c.getRelationship(), c.getRightItem()}));
        }
    }
    // An absent end comes back as an empty handle, which lets callers write {} for it in an
    // expected list.
    Elements endsOf(const Value& connection) const {
        return {host->call(connection, "getLeftItem").modelElement(),
                host->call(connection, "getRelationship").modelElement(),
                host->call(connection, "getRightItem").modelElement()};
    }
};

TEST_F(Queries, ExpressionQueriesAnswerAsNativeQueries) {
    const Chain g = chain();
    const struct {
        const char* name;
        bool outgoing, incoming;
        int depth;
        std::vector<vesk::Item> startItems; // run on the graph when none
    } cases[] = {
        {"outgoing", true, false, -1, {}},          {"incoming", false, true, -1, {}},
        {"both ways, depth 1", true, true, 1, {}},  {"depth 0", true, false, 0, {}},
        {"on items", true, false, -1, {g.d, g.a}},  {"on items, both ways", true, true, -1, {g.c}},
        {"from the run", true, false, -1, {g.run}},
    };
    // Two empty lists agree without proving anything. This flag makes sure that at least one case
    // really returned a task evidence; the case that starts from the run is there for that.
    bool sawTaskEvidence = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value query = host->construct("vesk.qrv.Query");
        vesk::qrv::Query expected;
        // With no start items the query runs on the graph and the root expression picks b. With
        // start items the root expression lets everything through, so the given items alone decide
        // where the walk begins.
        if (c.startItems.empty()) {
            host->call(query, "setRootNodeExpression", {rootAt(g.b)}, 0);
            expected.setRootNodeExpression(vesk::qrv::exprItem(g.b.get()->getUuid()));
        } else {
            host->call(query, "setRootNodeExpression", {any()}, 0);
            expected.setRootNodeExpression(vesk::qrv::exprAny());
        }
        // From here on each step is given to the host query and to the native one in the same
        // order, so that any difference in the answers comes from the host side.
        if (c.outgoing) {
            host->call(query, "addOutgoingExpression", {any(), factory("exprRelationship"), any()}, 0);
            expected.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprRelationship(),
                                           vesk::qrv::exprAny());
        }
        // The incoming step wants an artifact in its last place while the other two accept
        // anything, so arguments passed on in another order can change the answer.
        if (c.incoming) {
            host->call(query, "addIncomingExpression", {any(), any(), factory("exprArtifact")}, 0);
            expected.addIncomingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(),
                                           vesk::qrv::exprArtifact());
        }
        host->call(query, "setMaximumTraverseDepth", {int32(c.depth)}, 0);
        expected.setMaximumTraverseDepth(c.depth);
        // Declared outside the branches because the comparison takes the result by reference and
        // the flag below reads it again.
        std::unique_ptr<QueryResult> answer;
        if (c.startItems.empty()) {
            answer = expected.execute(*native);
            expectSameAnswer(host->call(query, "execute", {graph}), *answer);
        } else {
            // Builds the host array in the order of startItems, since the lists are compared with
            // order.
            std::vector<Value> items;
            for (const vesk::Item& i : c.startItems)
                items.push_back(kelo::testhost::element(i));
            answer = expected.execute(c.startItems);
            expectSameAnswer(host->call(query, "execute", {objects(items)}), *answer);
        }
        sawTaskEvidence = sawTaskEvidence || !answer->getTaskEvidences().empty();
    }
    EXPECT_TRUE(sawTaskEvidence) << "no case reached the run";
}

TEST_F(Queries, EachExecuteGivesANewResultAndExpressionsMayBeDroppedOnceGiven) {
    const Chain g = chain();
    const Value query = host->construct("vesk.qrv.Query");
    Value root = rootAt(g.a);
    Value item = factory("exprItem");
    Value step = factory("exprRelationship");
    // The watches must be set while the values still exist; afterwards they tell whether the
    // native expression has gone without keeping it alive.
    const auto rootNative = watch(root), stepNative = watch(step);
    host->call(query, "setRootNodeExpression", {root}, 0);
    host->call(query, "addOutgoingExpression", {item, step, item}, 0);
    // The query has been given all three by now, and item even twice. From here it must work from
    // what it took over, because the script's values are gone before the first run.
    root.reset();
    item.reset();
    step.reset();
    // Checked before execute, while the query is still alive: the query does not keep the script's
    // own expression objects.
    EXPECT_TRUE(rootNative.expired());
    EXPECT_TRUE(stepNative.expired());

    // The same query runs twice on an unchanged graph, which must give two result objects with
    // equal checksums.
    const Value first = host->call(query, "execute", {graph});
    const Value second = host->call(query, "execute", {graph});
    EXPECT_FALSE(first.sameObjectAs(second));
    // From a the outgoing steps go to b and then to c. d is missing because its relationship
    // points at b, and nothing leads to d.
    EXPECT_EQ(elementsOf(host->call(first, "getItems")), (Elements{g.a, g.b, g.c}));
    EXPECT_EQ(checksumOf(host->get(first, "Checksum")), checksumOf(host->get(second, "Checksum")));
}

TEST_F(Queries, AQueryRefusesAnEmptyExpression) {
    const Value query = host->construct("vesk.qrv.Query");
    const Value a = any();
    // Each triple has the empty value in a different place, so every argument is checked by
    // itself; with the two methods below that makes six refused calls.
    const std::vector<std::vector<Value>> triples = {{empty(), a, a}, {a, empty(), a}, {a, a, empty()}};
    EXPECT_EQ(raised([&] { host->call(query, "setRootNodeExpression", {empty()}, 0); }), "invalid_argument");
    for (const char* method : {"addOutgoingExpression", "addIncomingExpression"})
        for (const auto& args : triples)
            EXPECT_EQ(raised([&] { host->call(query, method, args, 0); }), "invalid_argument") << method;

    // Nothing of a refused call stays: the query walks no step.
    const Chain g = chain();
    host->call(query, "setRootNodeExpression", {rootAt(g.b)}, 0);
    // b has neighbours in both directions, c outgoing and a and d incoming, so a step left behind
    // by a refused call would add items to this list.
    EXPECT_EQ(elementsOf(host->call(host->call(query, "execute", {graph}), "getItems")), (Elements{g.b}));
}

// An empty array of items is an item array, not an empty graph: the query runs, on nothing;
// elements that are no items are dropped before the root expression sees them.
TEST_F(Queries, AnItemArrayRunsTheQueryOnItsItemsEvenWhenEmpty) {
    const Chain g = chain();
    const Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression", {any()}, 0);
    host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0);
    // Fetched from the graph, since chain() does not return the relationships it makes.
    const vesk::Relationship ab = native->getRelationship(g.a, RelationshipType::REQUIRES, g.b);
    // The two empty arrays differ in class only, and both must count as item arrays. In the last
    // case the relationship is dropped, b becomes the root through the expression that accepts
    // anything, and the outgoing step adds c.
    const struct {
        const char* name;
        Value items;
        Elements expected;
    } cases[] = {
        {"no items", emptyOf("vesk.Item"), {}},
        {"no artifacts", emptyOf("vesk.Artifact"), {}},
        {"a relationship among them",
         objects({kelo::testhost::element(ab), kelo::testhost::element(g.b)}),
         {g.b, g.c}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value result = host->call(query, "execute", {c.items});
        EXPECT_FALSE(host->get(result, "HasErrors").logical());
        EXPECT_EQ(elementsOf(host->call(result, "getItems")), c.expected);
        // c is reached by a step and is no root, so b stands alone here. With no items there is no
        // root either.
        EXPECT_EQ(elementsOf(host->call(result, "getRootItems")),
                  c.expected.empty() ? Elements{} : Elements{g.b});
    }
}

TEST_F(Queries, WithoutAGraphTheAnswerIsAnUnfinishedTraverseResult) {
    const Chain g = chain();
    const Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression", {rootAt(g.a)}, 0);
    host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0);
    // An empty value in place of the graph raises nothing at this point. The call returns a result
    // that reports errors and has checksum 0, and only reading its contents raises.
    const Value unfinished = host->call(query, "execute", {empty()});
    EXPECT_TRUE(host->get(unfinished, "HasErrors").logical());
    EXPECT_EQ(checksumOf(host->get(unfinished, "Checksum")), 0u);
    EXPECT_EQ(raised([&] { host->call(unfinished, "getItems"); }), kNonFinalized);
    // On a finished traverse result getSequences raises the other message, the one for a getter
    // that does not fit. Being unfinished therefore counts before the kind of the answer.
    EXPECT_EQ(raised([&] { host->call(unfinished, "getSequences"); }), kNonFinalized);

    // The same query then answers in full, so a run without a graph leaves nothing behind in it.
    const Value answer = host->call(query, "execute", {graph});
    EXPECT_FALSE(host->get(answer, "HasErrors").logical());
    EXPECT_EQ(elementsOf(host->call(answer, "getItems")), (Elements{g.a, g.b, g.c}));
}

TEST_F(Queries, TheHiddenConstructorMakesAnUnfinishedResult) {
    // Gives the same state as a run without a graph: checksum 0, errors reported and contents
    // refused. A configuration can be read even so.
    const Value result = host->construct("vesk.qrv.QueryResult");
    EXPECT_EQ(checksumOf(host->get(result, "Checksum")), 0u);
    EXPECT_TRUE(host->get(result, "HasErrors").logical());
    EXPECT_EQ(host->get(result, "Configuration").className(), "vesk.qrv.QueryConfiguration");
    EXPECT_EQ(raised([&] { host->call(result, "getItems"); }), kNonFinalized);
}

TEST_F(Queries, ConnectionsAreNewObjectsOnEachCall) {
    const Chain g = chain();
    const Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression", {rootAt(g.a)}, 0);
    // With a root and no steps nothing is walked, so there is no connection to give. The empty
    // answer still has the class and is 1 by 0, the row shape that a filled answer has too.
    const Value rootsOnly = host->call(query, "execute", {graph});
    const Value none = host->call(rootsOnly, "getConnections");
    EXPECT_EQ(none.className(), "vesk.qrv.Connection");
    EXPECT_EQ(none.rows(), 1u);
    EXPECT_EQ(none.cols(), 0u);

    // Steps may be added after a run; the next execute uses them. From a the walk takes a to b and
    // b to c, hence the two connections below.
    host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0);
    const Value result = host->call(query, "execute", {graph});
    const Value first = host->call(result, "getConnections");
    const Value second = host->call(result, "getConnections");
    EXPECT_EQ(first.className(), "vesk.qrv.Connection");
    ASSERT_EQ(first.rows(), 1u);
    ASSERT_EQ(first.cols(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Each call wraps the connections anew, so a script cannot compare them by identity, only by
    // what they join.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(first.element(i).sameObjectAs(second.element(i)));
        EXPECT_EQ(endsOf(first.element(i)), endsOf(second.element(i)));
    }
    // The connections follow the walk from the root, so the one from a to b comes first.
    EXPECT_EQ(endsOf(first.element(0)),
              (Elements{g.a, native->getRelationship(g.a, RelationshipType::REQUIRES, g.b), g.b}));
}

// Once the relationships walked are removed from the graph, the host's copies of a result's
// connections still tell source from destination as they did when the walk took them.
TEST_F(Queries, ConnectionsKeepTheirDirectionForTheHostOnceTheirRelationshipsAreGone) {
    const Chain g = chain();
    const Value query = host->construct("vesk.qrv.Query");
    // Starting at b and walking both ways gives connections whose root end is the source of one
    // and the destination of others, so a direction lost later would be noticed.
    host->call(query, "setRootNodeExpression", {rootAt(g.b)}, 0);
    host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0);
    host->call(query, "addIncomingExpression", {any(), any(), any()}, 0);
    const Value result = host->call(query, "execute", {graph});
    const Value before = host->call(result, "getConnections");
    // Guards against a comparison of empty or one-sided lists, which would pass without testing
    // direction.
    ASSERT_GE(before.size(), 2u);
    std::vector<Elements> expected;
    // The ends are read out as elements now, before anything is removed, so the expected values do
    // not depend on what the connections say later.
    for (std::size_t i = 0; i < before.size(); ++i)
        expected.push_back({host->call(before.element(i), "getSourceItem").modelElement(),
                            host->call(before.element(i), "getDestinationItem").modelElement()});
    // toVector collects all relationships before the first one is removed, so the loop does not
    // walk a query over a model it is changing.
    for (const vesk::Relationship& r :
         rk::ixo::query::Query<vesk::Relationship>(native->getModel()).toVector())
        native->removeRelationship(r);
    // Asked for again on purpose: this call makes new host objects, so the direction has to come
    // from what the result holds and not from the objects in before.
    const Value after = host->call(result, "getConnections");
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((Elements{host->call(after.element(i), "getSourceItem").modelElement(),
                            host->call(after.element(i), "getDestinationItem").modelElement()}),
                  expected[i])
            << i;
}

TEST_F(Queries, ConnectionsTellSourceAndDestinationByTheRelationship) {
    const vesk::Artifact a = file(u"/p/a.mdl");
    const vesk::Artifact b = file(u"/p/b.mdl");
    const vesk::Relationship ab = relate(a, b);
    const Value va = kelo::testhost::element(a), vb = kelo::testhost::element(b),
                vab = kelo::testhost::element(ab);
    // The left item is the source only if the relationship starts at it. Walked backwards, b is on
    // the left and a on the right of a relationship from a to b: isLeftItemSource is false, so the
    // source is the right item, a, and the destination the left one, b.
    const struct {
        const char* name;
        std::vector<Value> args;
        bool leftIsSource;
        Elements leftRelationshipRight, sourceDestination;
    } cases[] = {
        {"none", {}, false, {{}, {}, {}}, {{}, {}}},
        {"walked forwards", {va, vab, vb}, true, {a, ab, b}, {a, b}},
        {"walked backwards", {vb, vab, va}, false, {b, ab, a}, {a, b}},
        {"without relationship", {va, empty(), vb}, false, {a, {}, b}, {b, a}},
        {"without left item", {empty(), vab, vb}, false, {{}, ab, b}, {b, {}}},
    };
    // The cases with missing parts follow the same rule: whenever the left item does not count as
    // source, the right one does. Without a relationship, a left and b right give source b and
    // destination a; without a left item the source is b and the destination is empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value connection = host->construct("vesk.qrv.Connection", c.args);
        EXPECT_EQ(connection.className(), "vesk.qrv.Connection");
        EXPECT_EQ(host->call(connection, "isLeftItemSource").logical(), c.leftIsSource);
        EXPECT_EQ(endsOf(connection), c.leftRelationshipRight);
        EXPECT_EQ((Elements{host->call(connection, "getSourceItem").modelElement(),
                            host->call(connection, "getDestinationItem").modelElement()}),
                  c.sourceDestination);
    }
}

TEST_F(Queries, NativeObjectsDieWithTheirLastHostValue) {
    const Chain g = chain();
    Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression", {rootAt(g.a)}, 0);
    host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0);
    Value result = host->call(query, "execute", {graph});
    // Only the first connection is kept; the array it came from is a temporary and is gone after
    // this statement, so this value is the last holder of its native object.
    Value connection = host->call(result, "getConnections").element(0);
    Value made = host->construct("vesk.qrv.Connection");
    // All four are watched before the first reset, since a dropped value can no longer be asked
    // for its native object.
    const auto q = watch(query), r = watch(result), c = watch(connection), m = watch(made);
    query.reset();
    EXPECT_TRUE(q.expired());
    // The result must not lean on the query that made it: its items are still read after the query
    // has gone.
    EXPECT_FALSE(r.expired());
    EXPECT_EQ(elementsOf(host->call(result, "getItems")), (Elements{g.a, g.b, g.c}));
    result.reset();
    EXPECT_TRUE(r.expired());
    // The connection in turn outlives its result and still knows its ends. For the first one that
    // is a on the left, as the walk began there.
    EXPECT_EQ(endsOf(connection)[0], g.a);
    connection.reset();
    made.reset();
    EXPECT_TRUE(c.expired());
    EXPECT_TRUE(m.expired());
}

TEST_F(Queries, TheGraphDiesWithItsLastHostValue) {
    // The fixture's own storage handle is let go as well, so that the graph value is what is left
    // to drop.
    storage = {};
    const auto graphNative = watch(graph);
    graph.reset();
    // Cleared so that nothing reaches the graph through this pointer once its host value is gone.
    native = nullptr;
    EXPECT_TRUE(graphNative.expired());
}

// The small unit project of the support fixtures, in the graph behind the host.
class NamedQueries : public Queries {
protected:
    // p has to stay declared before unit: members are initialised in order of declaration, and
    // buildSmallUnit needs the finished builder.
    struct Project {
        vesk::qrv::test::ProjectBuilder p;
        vesk::Item unit;
        explicit Project(vesk::qrv::Graph& graph) : p(graph), unit(vesk::qrv::test::buildSmallUnit(p)) {}
    };

    vesk::qrv::QueryConfigurationFactory configurations;

    vesk::qrv::QueryConfiguration configuration(const std::u16string& name, const vesk::Item& start) const {
        vesk::qrv::QueryConfiguration out = configurations.createNamedQueryConfiguration(name);
        // Only queries about one unit take a start point, and the underscore decides: a name with
        // "_Unit" in it gets the UUID, while SELECT_AllUnits does not, because there "Unit"
        // follows "All".
        if (name.find(u"_Unit") != std::u16string::npos)
            out->setParameter(u"StartPointUuid", vesk::qrv::uuidToUString(start.get()->getUuid()));
        return out;
    }
};

TEST_F(NamedQueries, EveryNamedQueryAnswersAsItDoesNatively) {
    const Project project(*native);
    bool sawEmptyCell = false;
    // Both groups of names go through the same loop; configuration() sorts out which of them need
    // the start point.
    std::vector<std::u16string> names(std::begin(vesk::qrv::test::kUnitQueries),
                                      std::end(vesk::qrv::test::kUnitQueries));
    names.insert(names.end(), std::begin(vesk::qrv::test::kWholeGraphQueries),
                 std::end(vesk::qrv::test::kWholeGraphQueries));
    for (const std::u16string& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const vesk::qrv::QueryConfiguration config = configuration(name, project.unit);
        // The host query and the native one below are built from the same configuration, so both
        // run with the same parameters.
        const Value query = host->construct("vesk.qrv.Query", {kelo::testhost::element(config)});
        const Value result = host->call(query, "execute", {graph});
        const std::unique_ptr<QueryResult> expected = vesk::qrv::Query(config).execute(*native);
        EXPECT_EQ(checksumOf(host->get(result, "Checksum")), expected->getChecksum());
        EXPECT_EQ(host->get(result, "HasErrors").logical(), expected->hasError());
        // An unfinished result has checksum 0 too, so two runs that both found nothing could
        // agree. A value other than 0 shows that the project gives this query something to answer.
        EXPECT_NE(expected->getChecksum(), 0u) << "the project gives this query nothing to answer";

        const Value configurationValue = host->get(result, "Configuration");
        EXPECT_EQ(configurationValue.className(), "vesk.qrv.QueryConfiguration");
        const auto read = vesk::handle_cast<vesk::qrv::QueryConfiguration>(configurationValue.modelElement());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getName(), name);

        // The prefix tells the kind of answer. Traverse queries give element lists and refuse
        // getSequences; the remaining ones give rows and refuse the lists, as checked at the end
        // of the loop body.
        if (name.starts_with(u"TRAVERSE_")) {
            expectSameAnswer(result, *expected);
            EXPECT_EQ(raised([&] { host->call(result, "getSequences"); }), kNonAvailable);
            continue;
        }
        // Rows come as a cell of cells: n by 1 outside, and each row 1 by its number of columns.
        // Two rows of three columns are a 2 by 1 cell holding two 1 by 3 cells.
        const Value rows = host->call(result, "getSequences");
        EXPECT_EQ(rows.className(), "cell");
        ASSERT_EQ(rows.rows(), expected->getSequences().size());
        ASSERT_EQ(rows.cols(), 1u);
        for (std::size_t i = 0; i < rows.rows(); ++i) {
            const Value row = rows.cell(i);
            const QueryResult::Row& want = expected->getSequences()[i];
            EXPECT_EQ(row.className(), "cell");
            EXPECT_EQ(row.rows(), 1u);
            ASSERT_EQ(row.cols(), want.size());
            for (std::size_t j = 0; j < want.size(); ++j) {
                const Value item = row.cell(j);
                EXPECT_EQ(item.modelElement(), want[j]) << i << "," << j;
                // A column without an element stays in its row as an empty value, so that later
                // columns keep their index; a filled one has the element's own class.
                if (want[j]) {
                    EXPECT_EQ(item.className(), want[j].get()->metaClass().getHostClassName());
                } else {
                    EXPECT_TRUE(item.isEmpty());
                    sawEmptyCell = true;
                }
            }
        }
        for (const char* method : {"getSharedProperties", "getItems", "getRootItems", "getLeafItems",
                                   "getArtifacts", "getTaskEvidences", "getRelationships", "getConnections"})
            EXPECT_EQ(raised([&] { host->call(result, method); }), kNonAvailable) << method;
    }
    // Without this the branch for empty cells could go unused and the test would still pass.
    EXPECT_TRUE(sawEmptyCell) << "no row has an empty cell";
}

TEST_F(NamedQueries, ANamedQueryIsLockedRunsOnAnyGraphAndItsAnswerOutlivesIt) {
    const Project project(*native);
    const Value query = host->construct(
        "vesk.qrv.Query", {kelo::testhost::element(configuration(u"SELECT_AllUnits", project.unit))});
    // A query made from a configuration has its steps fixed by it, so all three methods that
    // change expressions are refused with this one message.
    const std::string locked = "vesk:query:LockedNonExpressionQuery";
    EXPECT_EQ(raised([&] { host->call(query, "setRootNodeExpression", {any()}, 0); }), locked);
    EXPECT_EQ(raised([&] { host->call(query, "addOutgoingExpression", {any(), any(), any()}, 0); }), locked);
    EXPECT_EQ(raised([&] { host->call(query, "addIncomingExpression", {any(), any(), any()}, 0); }), locked);
    // Runs after the refused calls, which must leave the query usable.
    Value result = host->call(query, "execute", {graph});
    const Value rows = host->call(result, "getSequences");
    // The project has a single unit, hence one row with that unit in its first column.
    ASSERT_EQ(rows.rows(), 1u);
    EXPECT_EQ(rows.cell(0).cell(0).modelElement(), project.unit);

    // A graph with nothing to select gives no rows; a query needs a configuration.
    const Value rowsOfNone =
        host->call(host->call(query, "execute", {host->construct("vesk.Graph")}), "getSequences");
    // With no rows the answer keeps its class and its one column, 0 by 1, so a script can loop
    // over it like any other.
    EXPECT_EQ(rowsOfNone.className(), "cell");
    EXPECT_EQ(rowsOfNone.rows(), 0u);
    EXPECT_EQ(rowsOfNone.cols(), 1u);
    EXPECT_EQ(raised([&] { host->construct("vesk.qrv.Query", {empty()}); }), "invalid_argument");

    // What the script read from the result outlives it.
    const Value configuration = host->get(result, "Configuration");
    // Both the configuration and rows were read from this result, and both are used again below,
    // after its last host value has gone.
    result.reset();
    const auto read = vesk::handle_cast<vesk::qrv::QueryConfiguration>(configuration.modelElement());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getName(), u"SELECT_AllUnits");
    EXPECT_EQ(rows.cell(0).cell(0).modelElement(), project.unit);
}

} // namespace
} // namespace vesk::hx::test
