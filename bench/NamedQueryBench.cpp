// The sixteen named queries on generated projects of 10 to 1,000 units: cold (the live-query cache
// emptied before every question), with only the two whole-graph unit and component lists kept (what
// a session holds after its first question), and answered from the cache. Unit questions go to the
// units in turn, so every unit's answers are computed and, in the cached run, kept.
#include "BenchSupport.hpp"
#include "NamedQueries.hpp"
#include "support/ProjectBuilder.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <jw/i18n/convert.hpp>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vesk::Artifact;

constexpr int kSubsystems = 4; // under the top block diagram, each with as many below it
constexpr int kRequirements = 10;
constexpr int kTestCases = 8; // each with two steps
constexpr int kRuns = 3;      // simulation runs, then one bench session without simulation
constexpr std::uint64_t kDay = 1710374400000ULL;

// A project of `units` units sharing one library component. Per unit: a model of 21 block
// diagrams and subsystems, 10 requirements with 10 implementation links, 8 test cases with 16
// steps and 16 verification links, and 32 results in 4 result sets.
class Project {
public:
    explicit Project(int units)
        : graph_(std::make_unique<vesk::qrv::Graph>(u"", false)), p_(*graph_, "bench") {
        const Artifact library = p_.file("kf_library_file", "lib.slx");
        lib_ = p_.element(library, "kf_block_diagram", "lib");
        p_.share(lib_, "component", u"lib");
        for (int i = 0; i < 10; ++i)
            p_.inside(lib_, "kf_subsystem", "lib/B" + std::to_string(i));
        for (int u = 0; u < units; ++u)
            addUnit(std::string("u").append(std::to_string(u)));
        artifacts_ = vesk::qrv::collectAllArtifacts(graph_->getModel()).size();
    }

    const vesk::qrv::Graph& graph() const { return *graph_; }
    vesk::qrv::Graph& graph() { return *graph_; }
    const std::vector<Artifact>& units() const { return units_; }
    std::size_t artifacts() const { return artifacts_; }

private:
    void addUnit(const std::string& name) {
        const Artifact model = p_.file("kf_model_file", name + ".mdl");
        const Artifact top = p_.inside(model, "kf_block_diagram", name);
        p_.share(top, "unit", jw::i18n::to_ustring(name));
        std::vector<Artifact> leaves;
        for (int i = 0; i < kSubsystems; ++i) {
            const Artifact sub = p_.inside(top, "kf_subsystem", name + "/S" + std::to_string(i));
            p_.require(sub, lib_);
            for (int j = 0; j < kSubsystems; ++j)
                leaves.push_back(p_.inside(sub, "kf_subsystem",
                                           name + "/S" + std::to_string(i) + "/" + std::to_string(j)));
        }
        // A reference into the previous unit's model, which the design does not enter.
        if (!units_.empty())
            p_.require(leaves.front(), units_.back());

        const Artifact reqFile = p_.file("kf_req_file", name + ".slreqx");
        const Artifact linkFile = p_.file("kf_link_file", name + ".slmx");
        std::vector<Artifact> reqs;
        for (int r = 0; r < kRequirements; ++r) {
            reqs.push_back(p_.inside(reqFile, "kf_req", name + "/REQ-" + std::to_string(r)));
            p_.link(linkFile, name + "/impl-" + std::to_string(r), u"Implement",
                    leaves[static_cast<std::size_t>(r)], reqs.back());
        }

        const Artifact testFile = p_.file("kf_test_file", name + "_tests.mldatx");
        std::vector<Artifact> tests;
        for (int t = 0; t < kTestCases; ++t) {
            const std::string tn = name + "/T" + std::to_string(t);
            tests.push_back(p_.inside(testFile, "kf_test_case", tn));
            p_.traces(tests.back(), top);
            for (int s = 0; s < 2; ++s) {
                const Artifact step =
                    p_.inside(tests.back(), "kf_test_step", tn + "/step" + std::to_string(s));
                p_.link(linkFile, tn + "/verify" + std::to_string(s), u"Verify", step,
                        reqs[static_cast<std::size_t>(t + s) % reqs.size()]);
            }
        }

        for (int r = 0; r <= kRuns; ++r) {
            const std::string rn = name + "_run" + std::to_string(r);
            const Artifact results = p_.file("kf_result_file", rn + ".mldatx");
            const Artifact set = p_.inside(results, "kf_test_resultset", rn);
            if (r < kRuns) {
                const std::u16string stamp = jw::i18n::to_ustring(std::to_string(kDay + r));
                p_.derives(p_.simulation(rn, kDay + static_cast<std::uint64_t>(r) * 60000, stamp.c_str()),
                           set);
            } else {
                // The bench session's file, an hour before the simulations.
                p_.touch(results, static_cast<std::int64_t>(kDay - 3600000) * 1000);
            }
            for (std::size_t t = 0; t < tests.size(); ++t) {
                const Artifact result = p_.inside(set, "kf_test_case_result", rn + "/" + std::to_string(t));
                if (r < kRuns)
                    result->setPropertyValue(u"HasSimResult", u"true");
                p_.traces(result, tests[t]);
            }
        }
        units_.push_back(top);
    }

    std::unique_ptr<vesk::qrv::Graph> graph_;
    vesk::qrv::test::ProjectBuilder p_;
    Artifact lib_;
    std::vector<Artifact> units_;
    std::size_t artifacts_ = 0;
};

// Emptied before main returns: a graph outliving the model framework's own statics cannot be torn
// down.
std::map<int, std::unique_ptr<Project>>& projects() {
    static std::map<int, std::unique_ptr<Project>> cache;
    return cache;
}

Project& project(int units) {
    auto& p = projects()[units];
    if (!p)
        p = std::make_unique<Project>(units);
    return *p;
}

bool isWholeGraph(const std::u16string& name) {
    return name.starts_with(u"SELECT_All");
}

// One configuration per unit (one in all for the whole-graph selections), made before timing.
struct Questions {
    vesk::qrv::QueryConfigurationFactory factory;
    std::vector<vesk::qrv::QueryConfiguration> perUnit;

    Questions(const Project& p, const std::u16string& name) {
        if (isWholeGraph(name)) {
            perUnit.push_back(factory.createNamedQueryConfiguration(name));
            return;
        }
        for (const Artifact& unit : p.units()) {
            perUnit.push_back(factory.createNamedQueryConfiguration(name));
            perUnit.back()->setParameter(u"StartPointUuid", vesk::qrv::uuidToUString(unit.get()->getUuid()));
        }
    }
};

enum class Mode { Cold, Cached };

void keepLists(const Project& p) {
    for (const std::u16string name : {u"SELECT_AllComponents", u"SELECT_AllUnits"})
        p.graph().liveQuery(Questions(p, name).perUnit.front());
}

void NamedQuery(benchmark::State& state, const std::u16string& name, Mode mode) {
    Project& p = project(static_cast<int>(state.range(0)));
    const Questions questions(p, name);
    p.graph().clearLiveQueryResultCache();
    if (mode == Mode::Cached)
        for (const auto& q : questions.perUnit)
            p.graph().liveQuery(q);
    std::size_t i = 0;
    for (auto _ : state) {
        if (mode == Mode::Cold) {
            state.PauseTiming();
            p.graph().clearLiveQueryResultCache();
            state.ResumeTiming();
        }
        const auto result = p.graph().liveQuery(questions.perUnit[i]);
        benchmark::DoNotOptimize(result.get());
        i = i + 1 == questions.perUnit.size() ? 0 : i + 1;
    }
    p.graph().clearLiveQueryResultCache();
    state.counters["artifacts"] = static_cast<double>(p.artifacts());
    state.SetItemsProcessed(state.iterations());
}

// One pass over all units per iteration: making the two lists again for every question would
// cost far more than most questions themselves.
void NamedQueryListsKept(benchmark::State& state, const std::u16string& name) {
    Project& p = project(static_cast<int>(state.range(0)));
    const Questions questions(p, name);
    for (auto _ : state) {
        state.PauseTiming();
        p.graph().clearLiveQueryResultCache();
        keepLists(p);
        state.ResumeTiming();
        for (const auto& q : questions.perUnit)
            benchmark::DoNotOptimize(p.graph().liveQuery(q).get());
    }
    p.graph().clearLiveQueryResultCache();
    state.counters["artifacts"] = static_cast<double>(p.artifacts());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(questions.perUnit.size()));
}

// A unit is about 150 items: BENCH_MAX counts items here too.
std::int64_t maxUnits() {
    return bench::maxSize(1000, 100000) / 100;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const auto& [mode, label] : {std::pair{Mode::Cold, "Cold"}, std::pair{Mode::Cached, "Cached"}})
        for (const auto& [name, function] : vesk::qrv::namedQueryTable())
            benchmark::RegisterBenchmark((std::string(label) + "/" + jw::i18n::to_string(name)).c_str(),
                                         NamedQuery, name, mode)
                ->RangeMultiplier(10)
                ->Range(10, maxUnits());
    // With the two lists kept, whole-graph selections would only repeat the cold run.
    for (const auto& [name, function] : vesk::qrv::namedQueryTable())
        if (!isWholeGraph(name))
            benchmark::RegisterBenchmark(("ListsKept/" + jw::i18n::to_string(name)).c_str(),
                                         NamedQueryListsKept, name)
                ->RangeMultiplier(10)
                ->Range(10, maxUnits());
    benchmark::RunSpecifiedBenchmarks();
    projects().clear();
    benchmark::Shutdown();
}
