#include "support/UnitProject.hpp"

#include <boost/lexical_cast.hpp>

#include <optional>
#include <set>

namespace vesk::qrv::test {
namespace {

// One test case "t" of the model's top block diagram "top".
struct OneUnit {
    Graph graph{u"", false};
    ProjectBuilder p{graph};
    Artifact model = p.file("kf_model_file", "m.mdl");
    Artifact top = p.element(model, "kf_block_diagram", "top");
    Artifact tests = p.file("kf_test_file", "tests.mldatx");
    Artifact t = testCase("t");

    Artifact testCase(const std::string& address) {
        Artifact test = p.element(tests, "kf_test_case", address);
        p.traces(test, top);
        return test;
    }
    // A result file, written with that time unless it is to be missing.
    Artifact resultFile(const std::string& name, std::optional<std::int64_t> micros) {
        Artifact file = p.file("kf_result_file", name);
        if (micros)
            p.touch(file, *micros);
        return file;
    }
    Artifact result(const Artifact& container, const std::string& address, const Artifact& of) {
        Artifact r = p.inside(container, "kf_test_case_result", address);
        p.traces(r, of);
        return r;
    }
    Rows latest(const Item& start) {
        return rowsOf(*ask(graph, u"SELECT_UnitTestCasesAndLatestResults", start));
    }
};

struct OneTestCase : OneUnit, testing::Test {};

constexpr std::int64_t kBefore1970 = -3600LL * 1000000LL;

// A candidate result of t: its result set in a file of the given time (shared by candidates that
// name the same one, missing when none), the simulation that derived the set, and the rest.
struct Candidate {
    std::optional<std::int64_t> file;
    std::optional<std::uint64_t> simulation = std::nullopt;
    const char16_t* stamp = nullptr;
    bool hasSimResult = true;
    // A second simulation derives the result itself, so that the evidence trail ends twice.
    bool secondEvidence = false;
};

struct LatestResult : OneUnit {
    std::map<std::optional<std::int64_t>, Artifact> files;

    // Gives, for each candidate, its result and the evidence it would be chosen with.
    std::vector<std::pair<std::string, std::string>> add(const std::vector<Candidate>& candidates) {
        std::vector<std::pair<std::string, std::string>> names;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            const std::string n = std::to_string(i);
            Artifact& file = files[c.file];
            if (!file)
                file = resultFile("results" + std::to_string(files.size()) + ".mldatx", c.file);
            const Artifact set = p.inside(file, "kf_test_resultset", "set" + n);
            const Artifact r = result(set, "set" + n + "/t", t);
            if (c.hasSimResult)
                r->setPropertyValue(u"HasSimResult", u"true");
            if (c.simulation)
                p.derives(p.simulation("sim" + n, *c.simulation, c.stamp), set);
            if (c.secondEvidence)
                p.derives(p.simulation("extra" + n, 1), r);
            names.emplace_back(nameOf(r), c.simulation && !c.secondEvidence ? "sim" + n : "-");
        }
        return names;
    }
};

TEST(LatestResult, ChoosesByEvidenceTimeThenExportStampThenFileTime) {
    const std::int64_t at10 = onTestDay(10), at11 = onTestDay(11);
    const std::uint64_t ms10 = static_cast<std::uint64_t>(at10 / 1000),
                        ms11 = static_cast<std::uint64_t>(at11 / 1000);
    const struct {
        const char* name;
        std::vector<Candidate> candidates;
        int winner; // -1: none
    } cases[] = {
        {"no results", {}, -1},
        {"later simulation", {{at10, 5}, {at10, 7}}, 1},
        {"later simulation met first", {{at10, 7}, {at10, 5}}, 0},
        {"tie, later export", {{at10, 7, u"100"}, {at10, 7, u"200"}}, 1},
        {"tie, later export met first", {{at10, 7, u"200"}, {at10, 7, u"100"}}, 0},
        {"tie, equal exports", {{at10, 7, u"100"}, {at10, 7, u"100"}}, 0},
        {"tie, first without export", {{at10, 7}, {at10, 7, u"200"}}, 0},
        {"tie, second without export", {{at10, 7, u"100"}, {at10, 7}}, 0},
        {"bad export never compared", {{at10, 7, u"12x"}, {at10, 9, u"100"}}, 1},
        {"later simulation without sim result", {{at10, 5}, {at11, 9, nullptr, false}}, 0},
        {"without sim result, not even by file", {{at11, 9, nullptr, false}}, -1},
        {"two evidences compete by file", {{at10, 5}, {at11, 7, nullptr, true, true}}, 1},
        {"evidence beside a bare container", {{at11, std::nullopt, nullptr, true, true}}, 0},
        {"newer file", {{at10}, {at11}}, 1},
        {"newer file met first", {{at11}, {at10}}, 0},
        {"same file", {{at10}, {at10}}, 0},
        {"file before 1970", {{kBefore1970}}, -1},
        {"missing file", {{std::nullopt}}, -1},
        {"missing file after an old one", {{kBefore1970}, {std::nullopt}}, -1},
        {"simulation at time 0", {{at10, 0}}, -1},
        {"simulation tying with a file time", {{at10}, {at11, ms10, u"200"}}, 0},
        {"simulation later than a file time", {{at10}, {at10, ms11}}, 1},
        {"file later than a simulation", {{at10, ms10 - 1}, {at10 + 1000}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LatestResult fresh;
        const auto names = fresh.add(c.candidates);
        const Names expected =
            c.winner < 0 ? Names{"t", "-", "-"} : Names{"t", names[c.winner].first, names[c.winner].second};
        EXPECT_EQ(fresh.latest(fresh.top), Rows{expected});
        const Names shorter = c.winner < 0 ? Names{"t"} : Names{"t", names[c.winner].first};
        EXPECT_EQ(rowsOf(*ask(fresh.graph, u"SELECT_UnitTestCasesWithLatestResults", fresh.top)),
                  Rows{shorter});
    }
}

TEST(LatestResult, BadExportStampInATieFails) {
    for (const auto& candidates :
         {std::vector<Candidate>{{onTestDay(10), 7, u"100"}, {onTestDay(10), 7, u"12x"}},
          std::vector<Candidate>{{onTestDay(10), 7, u"12x"}, {onTestDay(10), 7, u"100"}}}) {
        LatestResult fresh;
        fresh.add(candidates);
        EXPECT_THROW(fresh.latest(fresh.top), boost::bad_lexical_cast);
        for (const std::u16string name :
             {u"SELECT_UnitTestCasesWithLatestResults", u"SELECT_UnitModelsAndTestResults"})
            EXPECT_THROW(ask(fresh.graph, name, fresh.top), boost::bad_lexical_cast);
    }
}

// A query that fails after its sub-queries ran takes their answers out of the cache again, so that
// a test case added since is found by the sub-query.
TEST(LatestResult, AFailingQueryLeavesTheCacheAsItWasBeforeIt) {
    LatestResult fresh;
    fresh.add({{onTestDay(10), 7, u"100"}, {onTestDay(10), 7, u"12x"}});
    EXPECT_THROW(fresh.latest(fresh.top), boost::bad_lexical_cast);
    fresh.testCase("u");
    EXPECT_EQ(rowsOf(*ask(fresh.graph, u"SELECT_UnitTestCases", fresh.top)), (Rows{{"t"}, {"u"}}));

    LatestResult asked;
    asked.add({{onTestDay(10), 7, u"100"}, {onTestDay(10), 7, u"12x"}});
    ask(asked.graph, u"SELECT_UnitTestCases", asked.top);
    EXPECT_THROW(asked.latest(asked.top), boost::bad_lexical_cast);
    asked.testCase("u");
    EXPECT_EQ(rowsOf(*ask(asked.graph, u"SELECT_UnitTestCases", asked.top)), (Rows{{"t"}}))
        << "an answer cached before the run stays";
}

// A result recorded as a file of its own has no parent: its own file's time counts.
TEST_F(OneTestCase, ResultThatIsAFileUsesItsOwnTime) {
    const Artifact older = resultFile("older.mldatx", onTestDay(10));
    result(older, "older/t", t);
    const Artifact own = resultFile("own.mldatx", onTestDay(11));
    own->setType("kf_test_case_result");
    p.traces(own, t);
    EXPECT_EQ(latest(top), (Rows{{"t", "own.mldatx", "-"}}));
}

// A block diagram that no test case traces to is its own only test case.
TEST_F(OneTestCase, StartWithoutTestCasesIsItsOwnTestCase) {
    const Artifact other = p.element(model, "kf_block_diagram", "other");
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCases", other)), Rows{{"other"}});
    EXPECT_EQ(latest(other), (Rows{{"other", "-", "-"}}));
    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitTestCasesWithLatestResults", other)), Rows{{"other"}});
}

TEST_F(OneTestCase, ModelsCarryTheLatestResultsFoundInResultSets) {
    const Artifact u = testCase("u");
    const Artifact v = testCase("v");
    const Artifact file = resultFile("run.mldatx", onTestDay(10));
    result(p.inside(file, "kf_test_resultset", "S1"), "S1/t", t);
    result(p.inside(p.inside(file, "kf_test_resultset", "S2"), "kf_folder", "S2/folder"), "S2/folder/u", u);
    // Not in any result set.
    result(file, "loose/v", v);

    EXPECT_EQ(rowsOf(*ask(graph, u"SELECT_UnitModelsAndTestResults", top)),
              (Rows{{"top", "S1/t", "S1", "S2/folder/u", "S2"}}));

    // A library's block diagram is no model.
    const Artifact library = p.file("kf_library_file", "lib.slx");
    const Artifact block = p.element(library, "kf_block_diagram", "block");
    EXPECT_TRUE(ask(graph, u"SELECT_UnitModelsAndTestResults", block)->getSequences().empty());
}

} // namespace
} // namespace vesk::qrv::test
