// Start sets of a graph: a type expression (answered from the model's type index) and a property
// constraint on the same type (a filter over every artifact), against a plain loop over a vector of
// the artifacts comparing the type field (the limit). One artifact in ten has the type.
#include "BenchSupport.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kType = "kf_block_diagram";

struct TypedGraph {
    std::unique_ptr<vesk::qrv::Graph> graph;
    std::vector<vesk::Artifact> artifacts;
};

// Never destroyed: graphs that outlive main would go after the framework's own statics.
TypedGraph& typedGraph(std::size_t n) {
    static auto& cache = *new std::map<std::size_t, TypedGraph>;
    auto& g = cache[n];
    if (!g.graph) {
        g.graph = std::make_unique<vesk::qrv::Graph>(u"", false);
        const rk::ixo::Model& model = g.graph->getModel();
        const vesk::Artifact file = vesk::Artifact::Builder(model).doSetType("kf_model_file").create();
        for (std::size_t i = 1; i < n; ++i)
            vesk::Artifact::Builder(model)
                .doSetType(i % 10 == 0 ? kType : "kf_subsystem")
                .doSetParentArtifact(file)
                .create();
        g.artifacts = vesk::qrv::collectAllArtifacts(model);
    }
    return g;
}

void run(benchmark::State& state, const vesk::qrv::IExpression& expression) {
    auto& g = typedGraph(static_cast<std::size_t>(state.range(0)));
    // The first question of a kind builds the model's index it reads, once for the graph: left out,
    // else a single first iteration over 0.2 s would stand for the figure.
    (void)expression.matchGraph(*g.graph);
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<vesk::Item> items = expression.matchGraph(*g.graph);
        found = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TypeExpression(benchmark::State& state) {
    run(state, *vesk::qrv::exprArtifact(kType));
}

void ConstraintExpression(benchmark::State& state) {
    run(state,
        *vesk::qrv::exprArtifact({vesk::qrv::ExpressionConstraint(u"Type", {u"kf_block_diagram"})}, {}, {}));
}

void PlainLoop(benchmark::State& state) {
    auto& g = typedGraph(static_cast<std::size_t>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<vesk::Item> items;
        for (const vesk::Artifact& artifact : g.artifacts)
            if (artifact->getType() == kType)
                items.push_back(artifact);
        found = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The two platform steps a constraint expression cannot avoid, alone: the class query that gives
// the collection, and the reflective read of the constrained property.
void ClassQueryOnly(benchmark::State& state) {
    auto& g = typedGraph(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const std::vector<vesk::Artifact> all = vesk::qrv::collectAllArtifacts(g.graph->getModel());
        benchmark::DoNotOptimize(all.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReflectiveReadOnly(benchmark::State& state) {
    auto& g = typedGraph(static_cast<std::size_t>(state.range(0)));
    const rk::ixo::meta::Property type = vesk::Item::type();
    const rk::ixo::Value wanted(rk::ixo::meta::Type::stdString(), kType);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const vesk::Artifact& artifact : g.artifacts)
            found += artifact->getValue(type) == wanted ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(TypeExpression)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConstraintExpression)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMicrosecond);

BENCHMARK(ClassQueryOnly)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReflectiveReadOnly)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
