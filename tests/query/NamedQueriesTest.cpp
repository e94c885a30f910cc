/*
 * Runs the named queries on a sample project and compares their answers by item name. Selections
 * answer in rows; traversals answer in roots, items, leaves and connections. Most tests ask
 * through the graph's result cache, whose keys hold the query name and start point but not the
 * multi-model switch, so a test must clear the cache after flipping the switch or changing the
 * graph to get a fresh answer. Others build a smaller graph, or write the project to a store and
 * ask a second graph opened over it. The last ones cover wrong names and wrong start points.
 */
#include "support/NamedQueryNames.hpp"
#include "support/ScratchDir.hpp"
#include "support/UnitProject.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Query.hpp>

#include <corvel/core/except/Exception.hpp>

#include <stdexcept>

namespace vesk::qrv::test {
namespace {

// Decides by the prefix of the query name which parts of a result are worth reading: lists and
// connections for a traversal, rows for anything else.
bool isTraversal(const std::u16string& name) {
    return name.starts_with(u"TRAVERSE_");
}

std::string text(const std::u16string& name) {
    return jw::i18n::to_string(name);
}

// head is taken by value, so a list passed in stays as it was and can be used for several rows.
Names concat(Names head, const Names& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Everything a named answer shows, by name, with its checksum and error flag.
std::string describe(const std::u16string& name, const QueryResult& result) {
    // Everything goes into one string, so two answers can be compared with a single EXPECT_EQ and
    // a failure shows both in full.
    std::string out = std::to_string(result.getChecksum()) + (result.hasError() ? " error" : "");
    // Writes the label even when the list is empty. One empty row therefore reads differently from
    // no rows at all.
    const auto list = [&out](const char* what, const Names& names) {
        out += std::string("\n") + what + ":";
        for (const std::string& item : names)
            out += " " + item;
    };
    if (!isTraversal(name)) {
        for (const Names& row : rowsOf(result))
            list("row", row);
        return out;
    }
    list("roots", namesOf(result.getRootItems()));
    list("items", namesOf(result.getItems()));
    list("leaves", namesOf(result.getLeafItems()));
    list("connections", connectionsOf(result));
    return out;
}

// A base class rather than a member of the fixture below: bases are built in the order they are
// listed, so the folder exists before UnitProject opens its store in it. Destruction runs the
// other way, and the folder outlives the project.
struct StoreFolder {
    ScratchDir dir{"vesk-units"};
};

// The project written to a store as it is built.
struct StoredUnitProject : StoreFolder, UnitProject {
    StoredUnitProject() : UnitProject((dir / "units.db").u16string()) {}
};

// These queries take no start point and look at the whole graph. sensors shows how the selections
// differ: it is listed among the block diagrams, but neither as a unit nor as a component.
TEST_F(UnitProject, WholeGraphSelectionsListEveryMatchInModelOrder) {
    const struct {
        std::u16string name;
        Rows rows;
    } cases[] = {
        {u"SELECT_AllUnits", {{"alpha"}, {"beta"}}},
        {u"SELECT_AllComponents", {{"lib"}}},
        {u"SELECT_AllModelAndLibraryBlockDiagrams", {{"alpha"}, {"sensors"}, {"lib"}, {"beta"}}},
        {u"SELECT_AllFileArtifacts",
         {{"alpha.mdl"},
          {"sensors.mdl"},
          {"lib.slx"},
          {"beta.mdl"},
          {"requirements.slreqx"},
          {"links.slmx"},
          {"alpha_tests.mldatx"},
          {"beta_tests.mldatx"},
          {"run1.mldatx"},
          {"run2.mldatx"},
          {"run3.mldatx"},
          {"run4.mldatx"},
          {"Morning.mldatx"},
          {"Noon.mldatx"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.name));
        const auto result = ask(graph, c.name);
        EXPECT_EQ(rowsOf(*result), c.rows);
        // Worked out from the expected rows, so the checksum must belong to exactly these names in
        // this order.
        EXPECT_EQ(result->getChecksum(), checksumOf(c.rows));
    }
}

// Links made out of model order, an artifact with two unit properties, a task evidence, a removed
// artifact, an unlinked and a renamed property: the answer is still the artifacts that carry the
// name, once each, in model order, as filtering every artifact finds them.
TEST(NamedQueries, UnitsAndComponentsAreTheArtifactsCarryingTheirName) {
    Graph graph(u"", false);
    ProjectBuilder p(graph);
    const Artifact file = p.file("kf_model_file", "m.mdl");
    // Names count from 1 and the vector from 0: e[0] is the element "e1", e[7] is "e8".
    std::vector<Artifact> e;
    for (int i = 1; i <= 8; ++i)
        e.push_back(p.element(file, "kf_block_diagram", "e" + std::to_string(i)));
    // e3 gets the property first and e2 is linked to the same one afterwards. The answer must
    // still list e2 before e3.
    p.share(e[2], "unit", u"x");
    graph.linkSharedProperty(e[2]->findSharedProperty("unit", u"x"), e[1]);
    // Two unit properties on e1 give two matches but may give only one row.
    p.share(e[0], "unit", u"y");
    p.share(e[0], "unit", u"z");
    p.share(e[3], "component", u"c");
    p.share(e[3], "unit", u"w");
    // Carries the name "unit" but is a task evidence, not an artifact, so it must not show up.
    p.share(p.simulation("run", 0), "unit", u"t");
    p.share(e[4], "unit", u"gone");
    graph.removeArtifact(e[4]);
    p.share(e[5], "owner", u"o");
    // Renaming "owner" to "unit" brings e6 into the units, and renaming "component" to "owner"
    // further down takes e8 out of the components. No link is made or removed by either call, so a
    // lookup by name must follow changes of the property as well as links.
    graph.changeSharedProperty(e[5]->findSharedProperty("owner", u"o"), "unit", u"o");
    p.share(e[6], "unit", u"v");
    // e7 loses its only unit property again and drops out, as the removed e5 does.
    graph.unlinkSharedProperty(e[6]->findSharedProperty("unit", u"v"), e[6]);
    p.share(e[7], "component", u"c2");
    graph.changeSharedProperty(e[7]->findSharedProperty("component", u"c2"), "owner", u"c2");

    const struct {
        const char16_t* query;
        const char16_t* name;
        Names rows;
    } cases[] = {
        {u"SELECT_AllUnits", u"unit", {"e1", "e2", "e3", "e4", "e6"}},
        {u"SELECT_AllComponents", u"component", {"e4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.query));
        const auto result = ask(graph, c.query);
        Rows expected;
        // The same rows as items, which checksumOfRows() takes, beside the rows of names that are
        // compared directly.
        std::vector<QueryResult::Row> items;
        for (const std::string& name : c.rows) {
            expected.push_back({name});
            items.push_back({p[name]});
        }
        EXPECT_EQ(rowsOf(*result), expected);
        EXPECT_EQ(result->getChecksum(), checksumOfRows(items));
        // Reaches the same list by another way, through an expression instead of the named query.
        // The constraint gives no values, so x, y, z, w and o all meet it by the property's name
        // alone.
        const auto filtered =
            exprAnd(exprArtifact(), exprArtifact({}, {}, {ExpressionConstraint(c.name, {})}))
                ->matchGraph(graph);
        EXPECT_EQ(namesOf(filtered), c.rows);
    }
}

TEST(NamedQueries, WholeGraphSelectionsOfAnEmptyGraphHaveNoRows) {
    const Graph graph(u"", false);
    for (const std::u16string& name : kWholeGraphQueries) {
        SCOPED_TRACE(text(name));
        EXPECT_TRUE(ask(graph, name)->getSequences().empty());
    }
}

// The switch picks what a REQUIRES relationship may not lead into: off, other models' top block
// diagrams (sensors); on, other units and components (lib), the start itself not among them.
TEST_F(UnitProject, DesignFollowsTheSwitch) {
    // With the switch off, alpha/Controller's link to sensors is not followed but alpha/Plant's
    // link to lib is. With it on, it is the other way round, which makes alpha/Plant a leaf.
    // sensors/Imu then leads back to alpha: that adds a connection but no second item, and
    // sensors/Imu is no leaf.
    const struct {
        bool multiModelUnit;
        Names items, leaves, connections;
        // One row of the models query each. lib belongs to the design when the switch is off but
        // gets no row; sensors gets one when the switch is on.
        Names models;
    } cases[] = {
        {false,
         {"alpha", "alpha/Controller", "alpha/Controller/Filter", "alpha/Plant", "lib", "lib/Saturation"},
         {"alpha/Controller/Filter", "lib/Saturation"},
         {"alpha CONTAINS alpha/Controller", "alpha/Controller CONTAINS alpha/Controller/Filter",
          "alpha CONTAINS alpha/Plant", "alpha/Plant REQUIRES lib", "lib CONTAINS lib/Saturation"},
         {"alpha"}},
        {true,
         {"alpha", "alpha/Controller", "alpha/Controller/Filter", "sensors", "sensors/Imu", "alpha/Plant"},
         {"alpha/Controller/Filter", "alpha/Plant"},
         {"alpha CONTAINS alpha/Controller", "alpha/Controller CONTAINS alpha/Controller/Filter",
          "alpha/Controller REQUIRES sensors", "sensors CONTAINS sensors/Imu", "sensors/Imu REQUIRES alpha",
          "alpha CONTAINS alpha/Plant"},
         {"alpha", "sensors"}},
    };
    // The latest results of Nominal, Overload and Sweep, each followed by the name in front of its
    // slash. Startup has no result and adds nothing. The same tail is expected behind every model,
    // so it is appended to each row.
    const Names pairs = {"Run2/Nominal", "Run2", "Run3/Overload", "Run3", "Noon/Sweep", "Noon"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiModelUnit ? "multi-model units" : "single-model units");
        // Needed because the switch is not part of the cache key: the second pass would otherwise
        // get the design of the first.
        graph.clearLiveQueryResultCache();
        vesk::features::VESKMultiModelUnit = c.multiModelUnit;

        const auto design = ask(graph, u"TRAVERSE_UnitDesign", alpha);
        EXPECT_EQ(namesOf(design->getRootItems()), Names{"alpha"});
        EXPECT_EQ(namesOf(design->getItems()), c.items);
        EXPECT_EQ(namesOf(design->getLeafItems()), c.leaves);
        EXPECT_EQ(connectionsOf(*design), c.connections);

        // The selection is the traversal's item list with one item to a row, in the same order.
        Rows designRows;
        for (const std::string& item : c.items)
            designRows.push_back({item});
        EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitDesign", alpha)), designRows);

        Rows modelRows;
        for (const std::string& model : c.models)
            modelRows.push_back(concat({model}, pairs));
        EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitModelsAndTestResults", alpha)), modelRows);
    }
}

TEST_F(UnitProject, CachedDesignKeepsTheSwitchItWasComputedWith) {
    const auto before = ask(graph, u"TRAVERSE_UnitDesign", alpha);
    vesk::features::VESKMultiModelUnit = !vesk::features::VESKMultiModelUnit;
    // Compares the pointers: the cached object itself has to come back although the switch now
    // asks for another design.
    EXPECT_EQ(ask(graph, u"TRAVERSE_UnitDesign", alpha), before);
    graph.clearLiveQueryResultCache();
    // A result computed afresh is another object in any case, so from here on checksums are
    // compared. before can still be read, because the test shares ownership of it.
    EXPECT_NE(ask(graph, u"TRAVERSE_UnitDesign", alpha)->getChecksum(), before->getChecksum());
    vesk::features::VESKMultiModelUnit = !vesk::features::VESKMultiModelUnit;
    // Cleared a second time, since the question above has stored the design for the flipped
    // switch.
    graph.clearLiveQueryResultCache();
    EXPECT_EQ(ask(graph, u"TRAVERSE_UnitDesign", alpha)->getChecksum(), before->getChecksum());
}

TEST_F(UnitProject, TestCasesAndRequirementsOfEachUnit) {
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCases", alpha)),
              (Rows{{"Nominal"}, {"Overload"}, {"Sweep"}, {"Startup"}}));
    // Reached from two design elements, REQ-1 is one row; REQ-4 is only verified from the design.
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitRequirements", alpha)),
              (Rows{{"REQ-5"}, {"REQ-1"}, {"REQ-2"}}));

    // Nominal verifies REQ-2 through its step; Overload verifies only beta's REQ-3.
    const std::map<std::string, Names> testRows = {
        {"Nominal", concat({"Nominal"}, byUuid({"REQ-1", "REQ-2"}))},
        {"Overload", {"Overload"}},
        {"Sweep", {"Sweep", "REQ-2"}},
        {"Startup", {"Startup"}}};
    // This query's rows are expected in uuid order, unlike the plain list of test cases above,
    // which comes in the order of reaching them. The rows are therefore written down by name and
    // put in order by byUuid(), also within a row that has several requirements.
    Rows expected;
    for (const std::string& test : byUuid({"Nominal", "Overload", "Sweep", "Startup"}))
        expected.push_back(testRows.at(test));
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCasesAndRequirements", alpha)), expected);

    // The same verification links read from the other side: REQ-2 lists Nominal and Sweep, REQ-5
    // has no test and stands alone. REQ-4 gets no row, as it is not among the unit's requirements.
    const std::map<std::string, Names> requirementRows = {
        {"REQ-1", {"REQ-1", "Nominal"}},
        {"REQ-2", concat({"REQ-2"}, byUuid({"Nominal", "Sweep"}))},
        {"REQ-5", {"REQ-5"}}};
    expected.clear();
    for (const std::string& requirement : byUuid({"REQ-1", "REQ-2", "REQ-5"}))
        expected.push_back(requirementRows.at(requirement));
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitRequirementsAndTests", alpha)), expected);

    // Answers are kept per start point: beta gets its own.
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCases", beta)), (Rows{{"DriveTest"}}));
    // Overload verifies REQ-3 as well but is a test case of alpha, so beta's row names only
    // DriveTest.
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitRequirementsAndTests", beta)), (Rows{{"REQ-3", "DriveTest"}}));
}

// Test cases come in the order in which their relationships reach the block diagram, not in the
// order they were made, also from a graph opened over the store.
TEST(NamedQueries, TestCasesComeInTheOrderTheyTraceToTheBlockDiagram) {
    // Declared before the graphs, so that it is destroyed after them and the store's folder lasts
    // as long as they use it.
    const StoreFolder folder;
    const std::u16string store = folder.dir.u16("tests.db");
    Rows expected;
    std::u16string start;
    {
        // The inner block ends the writing graph before the store is opened again. expected and
        // start live outside it because both graphs are asked the same question.
        Graph graph(store, false);
        ProjectBuilder p(graph);
        const Artifact model = p.file("kf_model_file", "m.mdl");
        const Artifact diagram = p.element(model, "kf_block_diagram", "m/top");
        const Artifact tests = p.file("kf_test_file", "t.mldatx");
        std::vector<Artifact> made;
        for (const char* name : {"T1", "T2", "T3", "T4"})
            made.push_back(p.element(tests, "kf_test_case", name));
        // Links are made from T3, T1, T4 and T2 in this order, and the rows must follow it. An
        // answer in order of creation would begin with T1.
        for (const std::size_t i : {2U, 0U, 3U, 1U}) {
            p.traces(made[i], diagram);
            expected.push_back({nameOf(made[i])});
        }
        start = startOf(diagram);
        EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCases", &start)), expected);
    }
    const Graph reopened(store, true);
    // start is a uuid written down before the first graph was closed, so the block diagram must
    // keep its uuid in the store.
    EXPECT_EQ(rowsOf(*ask(reopened, u"SELECT_UnitTestCases", &start)), expected);
}

TEST_F(UnitProject, LatestResultOfEveryTestCase) {
    // Nominal: run 2 is later than run 1, run 4 has no simulation result. Overload: runs 2 and 3
    // tie, run 3 was exported later. Sweep: no simulation, the 11:00 bench file is newer.
    const Rows expected = {{"Nominal", "Run2/Nominal", "run2"},
                           {"Overload", "Run3/Overload", "run3"},
                           {"Sweep", "Noon/Sweep", "-"},
                           {"Startup", "-", "-"}};
    // This form keeps its three columns and puts "-" where there is nothing: Sweep has a result
    // but no simulation, Startup has neither. The form asked below leaves the gap out, so
    // Startup's row there is its name alone.
    const auto latest = ask(graph, u"SELECT_UnitTestCasesAndLatestResults", alpha);
    EXPECT_EQ(rowsOf(*latest), expected);
    EXPECT_EQ(latest->getChecksum(), checksumOf(expected));
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCasesWithLatestResults", alpha)),
              (Rows{{"Nominal", "Run2/Nominal"},
                    {"Overload", "Run3/Overload"},
                    {"Sweep", "Noon/Sweep"},
                    {"Startup"}}));
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCasesAndLatestResults", beta)),
              (Rows{{"DriveTest", "Run1/DriveTest", "run1"}}));
}

// Every item of the design is a root, including those that alpha reaches through CONTAINS.
// REQUIRES is not followed here, so no connection leads from alpha/Plant to lib; lib is present
// only because it is a root.
TEST_F(UnitProject, UpstreamAssociationsFollowTracesForward) {
    const auto upstream = ask(graph, u"TRAVERSE_UnitUpstreamAssociations", alpha);
    const Names design = {"alpha", "alpha/Controller", "alpha/Controller/Filter", "alpha/Plant",
                          "lib",   "lib/Saturation"};
    EXPECT_EQ(namesOf(upstream->getRootItems()), design);
    // The walk goes into the contained elements before an element's own traces:
    // alpha/Controller/Filter brings in LNK-3 and REQ-1 before alpha/Controller adds LNK-1. REQ-1
    // is reached again through LNK-1, which gives a second connection but no second entry here.
    EXPECT_EQ(namesOf(upstream->getArtifacts()), concat(design, {"LNK-3", "REQ-1", "LNK-1", "LNK-2", "REQ-2",
                                                                 "LNK-8", "REQ-4", "LNK-10", "REQ-5"}));
    // Requirements end their chains. lib/Saturation is a leaf as well, as nothing leads on from
    // it.
    EXPECT_EQ(namesOf(upstream->getLeafItems()),
              (Names{"REQ-1", "REQ-2", "REQ-4", "REQ-5", "lib/Saturation"}));
    EXPECT_EQ(
        connectionsOf(*upstream),
        (Names{"alpha CONTAINS alpha/Controller", "alpha/Controller CONTAINS alpha/Controller/Filter",
               "alpha/Controller/Filter TRACES LNK-3", "LNK-3 TRACES REQ-1", "alpha/Controller TRACES LNK-1",
               "LNK-1 TRACES REQ-1", "alpha CONTAINS alpha/Plant", "alpha/Plant TRACES LNK-2",
               "LNK-2 TRACES REQ-2", "alpha/Plant TRACES LNK-8", "LNK-8 TRACES REQ-4", "alpha TRACES LNK-10",
               "LNK-10 TRACES REQ-5", "lib CONTAINS lib/Saturation"}));
}

TEST_F(UnitProject, DownstreamAssociationsFollowTracesBack) {
    const auto downstream = ask(graph, u"TRAVERSE_UnitDownstreamAssociations", alpha);
    const Names design = {"alpha", "alpha/Controller", "alpha/Controller/Filter", "alpha/Plant",
                          "lib",   "lib/Saturation"};
    // Depth first again: each test case is followed by its steps and results before the next one
    // begins.
    const Names tests = {"Nominal",      "Nominal/Step",  "Run1/Nominal",  "Run2/Nominal",
                         "Run4/Nominal", "Overload",      "Run2/Overload", "Run3/Overload",
                         "Sweep",        "Morning/Sweep", "Noon/Sweep",    "Startup"};
    EXPECT_EQ(namesOf(downstream->getRootItems()), design);
    EXPECT_EQ(namesOf(downstream->getArtifacts()), concat(design, tests));
    // Startup has neither steps nor results and is therefore a leaf itself, while Nominal,
    // Overload and Sweep lead on to theirs.
    EXPECT_EQ(namesOf(downstream->getLeafItems()),
              (Names{"alpha/Controller/Filter", "alpha/Plant", "Nominal/Step", "Run1/Nominal", "Run2/Nominal",
                     "Run4/Nominal", "Run2/Overload", "Run3/Overload", "Morning/Sweep", "Noon/Sweep",
                     "Startup", "lib/Saturation"}));
    // A connection is written in the direction of the walk: "alpha TRACES Nominal" stands for a
    // relationship that leads from the test case to the block diagram.
    EXPECT_EQ(connectionsOf(*downstream),
              (Names{"alpha CONTAINS alpha/Controller", "alpha/Controller CONTAINS alpha/Controller/Filter",
                     "alpha CONTAINS alpha/Plant", "alpha TRACES Nominal", "Nominal CONTAINS Nominal/Step",
                     "Nominal TRACES Run1/Nominal", "Nominal TRACES Run2/Nominal",
                     "Nominal TRACES Run4/Nominal", "alpha TRACES Overload", "Overload TRACES Run2/Overload",
                     "Overload TRACES Run3/Overload", "alpha TRACES Sweep", "Sweep TRACES Morning/Sweep",
                     "Sweep TRACES Noon/Sweep", "alpha TRACES Startup", "lib CONTAINS lib/Saturation"}));
}

TEST_F(UnitProject, AssociationsAreOneRowUpstreamFirst) {
    const auto associations = ask(graph, u"SELECT_UnitAssociations", alpha);
    const Names upstream = namesOf(ask(graph, u"TRAVERSE_UnitUpstreamAssociations", alpha)->getArtifacts());
    // The design items are reached downstream too but are already in the upstream part, so only
    // the test cases, steps and results are added. No item appears twice in the row.
    const Names downstreamOnly = {"Nominal",      "Nominal/Step",  "Run1/Nominal",  "Run2/Nominal",
                                  "Run4/Nominal", "Overload",      "Run2/Overload", "Run3/Overload",
                                  "Sweep",        "Morning/Sweep", "Noon/Sweep",    "Startup"};
    const Rows expected = {concat(upstream, downstreamOnly)};
    EXPECT_EQ(rowsOf(*associations), expected);
    // The order within the row is part of the checksum: one that holds from run to run.
    EXPECT_EQ(associations->getChecksum(), checksumOf(expected));
}

// Each question asked first thing of a graph just opened over the store, nothing loaded, answers
// as the graph that wrote it.
TEST_F(StoredUnitProject, AGraphReopenedOverTheStoreAnswersAlike) {
    // All queries of both groups are run. The whole-graph ones are given a start point too, so
    // that a single loop can serve them all.
    std::vector<std::u16string> names(std::begin(kWholeGraphQueries), std::end(kWholeGraphQueries));
    names.insert(names.end(), std::begin(kUnitQueries), std::end(kUnitQueries));
    for (const bool multiModel : {false, true}) {
        vesk::features::VESKMultiModelUnit = multiModel;
        // The writing graph lives through both passes and would answer the second from the first
        // one's results. The graphs opened below are new for each question and start without
        // cached answers.
        graph.clearLiveQueryResultCache();
        for (const std::u16string& name : names)
            for (const char* start : {"alpha", "beta", "lib", "Nominal"}) {
                SCOPED_TRACE(text(name) + " from " + start + (multiModel ? ", multi-model units" : ""));
                // The reference is the answer of the graph that wrote the store. A start such as
                // Nominal, which is no unit, is fine here, as only agreement is checked.
                const std::string expected = describe(name, *ask(graph, name, p[start]));
                const Graph reopened(dir.u16("units.db"), true);
                EXPECT_EQ(describe(name, *ask(reopened, name, p[start])), expected);
                // Loaded out of order first: the answer is still the same.
                const Graph loaded(dir.u16("units.db"), true);
                // Items are fetched by uuid from scattered places of the project. ASSERT_TRUE ends
                // the test if one is not found, since the comparison below would then prove
                // nothing about the order of loading.
                for (const char* item : {"Noon/Sweep", "run3", "REQ-4", "lib", "Startup", "beta", "LNK-5",
                                         "alpha/Plant", "Run2/Overload", "Nominal/Step"})
                    ASSERT_TRUE(findItemByUuid(loaded.getModel(), p[item].get()->getUuid()));
                EXPECT_EQ(describe(name, *ask(loaded, name, p[start])), expected);
            }
    }
}

TEST_F(UnitProject, SecondRunIsServedFromTheCache) {
    for (const auto& names :
         {std::vector<std::u16string>(std::begin(kWholeGraphQueries), std::end(kWholeGraphQueries)),
          std::vector<std::u16string>(std::begin(kUnitQueries), std::end(kUnitQueries))})
        for (const std::u16string& name : names) {
            SCOPED_TRACE(text(name));
            const auto first = ask(graph, name, alpha);
            // Equal pointers, so the second answer is the first object and not a new one with the
            // same content.
            EXPECT_EQ(ask(graph, name, alpha), first);
        }
}

// Sub-queries go through the cache under the same keys as callers' own questions, so an answer
// computed inside another query is what a later caller gets, however the graph changed since.
TEST_F(UnitProject, SubQueriesAreCachedAsTheyWereComputed) {
    // Only these two questions are asked before the graph changes. The five queries in the loop
    // below are never asked by name until afterwards, so an old answer to them can only come from
    // work done inside these two.
    const auto associations = ask(graph, u"SELECT_UnitAssociations", alpha);
    const auto models = ask(graph, u"SELECT_UnitModelsAndTestResults", alpha);
    // The change would show in fresh answers: alpha/Probe becomes part of the design, and the new
    // test case Probe traces to alpha.
    const Artifact probe = p.element(toArtifact(p["alpha.mdl"]), "kf_subsystem", "alpha/Probe");
    p.contains(alpha, probe);
    p.traces(p.element(toArtifact(p["alpha_tests.mldatx"]), "kf_test_case", "Probe"), alpha);

    for (const std::u16string name : {u"TRAVERSE_UnitDesign", u"TRAVERSE_UnitUpstreamAssociations",
                                      u"TRAVERSE_UnitDownstreamAssociations", u"SELECT_UnitTestCases",
                                      u"SELECT_UnitTestCasesAndLatestResults"}) {
        SCOPED_TRACE(text(name));
        const auto cached = ask(graph, name, alpha);
        // Traversals and selections are brought to one flat list of names, so the same two counts
        // fit both.
        Names items;
        if (isTraversal(name))
            items = namesOf(cached->getItems());
        else
            for (const Names& row : rowsOf(*cached))
                items = concat(items, row);
        // Zero means that the answer was computed before the change.
        EXPECT_EQ(std::count(items.begin(), items.end(), "alpha/Probe"), 0);
        EXPECT_EQ(std::count(items.begin(), items.end(), "Probe"), 0);
    }

    graph.clearLiveQueryResultCache();
    // The counterpart to the zero counts: after clearing, both new elements are found, each at the
    // end of its list. The earlier absence thus came from the cache and not from elements that
    // cannot be reached.
    EXPECT_EQ(namesOf(ask(graph, u"TRAVERSE_UnitDesign", alpha)->getItems()).back(), "alpha/Probe");
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCases", alpha)).back(), Names{"Probe"});
    // Answers handed out before the cache was cleared stay readable.
    EXPECT_EQ(rowsOf(*associations).size(), 1u);
    // models has lost its cache entry as well and is kept alive by this test alone.
    EXPECT_EQ(rowsOf(*models).front().front(), "alpha");
}

TEST_F(UnitProject, NamedQueryRunThroughQueryCarriesItsConfiguration) {
    const QueryConfigurationFactory factory;
    const QueryConfiguration configuration = factory.createNamedQueryConfiguration(u"SELECT_UnitTestCases");
    // QueryConfiguration is a handle: const protects the variable, not the configuration it refers
    // to, so a parameter can still be set. It is set before the query is built from it.
    configuration->setParameter(u"StartPointUuid", startOf(beta));
    Query query(configuration);
    // execute() gives the caller a result of its own, whereas the live queries above share theirs
    // with the cache.
    const std::unique_ptr<QueryResult> result = query.execute(graph);
    EXPECT_EQ(rowsOf(*result), (Rows{{"DriveTest"}}));
    EXPECT_EQ(result->getConfiguration()->getName(), u"SELECT_UnitTestCases");
    // The result must bring along the parameters, not just the name, as they are what tells this
    // answer from that of another unit.
    EXPECT_EQ(result->getConfiguration()->getParameter(u"StartPointUuid"), startOf(beta));
}

TEST_F(UnitProject, NamesAreMatchedExactly) {
    // Each variant is off by little: letter case of the prefix, a blank at the end, a letter
    // missing, nothing at all. None may be mended or taken for the nearest name.
    for (const std::u16string name : {u"select_AllUnits", u"SELECT_AllUnits ", u"SELECT_AllUnit", u""}) {
        SCOPED_TRACE(text(name));
        try {
            ask(graph, name);
            // Reached only if ask() returned. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const corvel::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.get_error_id(), "vesk:query:InvalidNamedQueryName");
        }
    }
}

// The third text looks like a uuid but its last group has 11 digits instead of 12. It must be
// refused, not padded, and by each unit query with the same message.
TEST_F(UnitProject, EveryUnitQueryRefusesAStartPointThatIsNoUuid) {
    for (const std::u16string& start :
         {std::u16string(), std::u16string(u"alpha"), std::u16string(u"0b9f3c4e-5d2a-4c1b-9e8f-7a6b5c4d3e2")})
        for (const std::u16string& name : kUnitQueries) {
            SCOPED_TRACE(text(name) + " from '" + text(start) + "'");
            try {
                ask(graph, name, &start);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                // what() returns a character pointer, so the texts are compared, not the
                // addresses.
                EXPECT_STREQ(e.what(), "invalid uuid string");
            }
        }
}

// A task evidence, or a uuid that names nothing, is no start artifact: empty answers, and one empty
// row of associations.
TEST_F(UnitProject, UnitQueriesFromNoArtifactAreEmpty) {
    // The second text is well formed, and the braces are accepted, so it raises no error as the
    // texts in the test above do; it merely names no element.
    const std::u16string starts[] = {startOf(p["run2"]), u"{0b9f3c4e-5d2a-4c1b-9e8f-7a6b5c4d3e2f}"};
    for (const std::u16string& start : starts) {
        graph.clearLiveQueryResultCache();
        for (const std::u16string& name : kUnitQueries) {
            SCOPED_TRACE(text(name) + " from " + text(start));
            const auto result = ask(graph, name, &start);
            // Associations are a single row by design, so without a start artifact the row remains
            // and is empty. Rows{Names{}} is a list with one empty row, which differs from a
            // result without sequences.
            if (isTraversal(name))
                EXPECT_TRUE(result->getItems().empty());
            else if (name == u"SELECT_UnitAssociations")
                EXPECT_EQ(rowsOf(*result), Rows{Names{}});
            else
                EXPECT_TRUE(result->getSequences().empty());
        }
    }
}

} // namespace
} // namespace vesk::qrv::test
