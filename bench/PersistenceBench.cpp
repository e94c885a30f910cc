// Saving and loading a graph in XML and JSON against the raw libraries on the same document: the
// saved file parsed into a DOM by pugixml and saved again, parsed by nlohmann-json and dumped again
// (the peers). Each benchmark reports the document's MB/s, the peer's, and x_raw: its time over the
// peer's (best of three peer runs, made after the timed loop).
//
// LoadPeak*: the resident memory a load adds at its highest, against the graph's own size (the
// peak that building the same graph in memory adds) plus the file's size; each load and each build
// in a process of its own (this program run with --figure=...), the least of a few runs.
#include "BenchSupport.hpp"
#include "FreshProcess.hpp"

#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>

#include <jw/i18n/convert.hpp>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using vesk::qrv::Graph;

// Per file: the file, eight elements it contains, a task evidence that derived it, and a
// requirement from its first element to the first element of the file before: ten items, ten
// relationships.
constexpr std::int64_t kItemsPerFile = 10;
constexpr int kElementsPerFile = 8;

std::u16string number(std::int64_t i) {
    return jw::i18n::to_ustring(std::to_string(i));
}

std::unique_ptr<Graph> makeGraph(std::int64_t items) {
    auto graph = std::make_unique<Graph>(u"", false);
    const auto storage = graph->addStorage(vesk::ArtifactStorage::Builder(rk::ixo::Model::create())
                                               .doSetCustomId("ws")
                                               .doSetId(vesk::ArtifactStorage::createId("ws"))
                                               .create());
    vesk::Artifact previous;
    for (std::int64_t f = 0; f < items / kItemsPerFile; ++f) {
        const auto file = graph->try_createArtifact(u"/project/model_" + number(f) + u".mdl", storage).first;
        file->setCustomData(u"revision", number(f % 97));
        vesk::Artifact first;
        for (int e = 0; e < kElementsPerFile; ++e) {
            const auto element = graph->try_createArtifact(u"subsystem/block_" + number(e), file).first;
            element->setPropertyValue(u"BlockType", u"SubSystem");
            graph->addRelationship(file, vesk::RelationshipType::CONTAINS, element, false);
            if (e == 0)
                first = element;
        }
        const auto task = graph->try_createTaskEvidence("kf_test_sim", "run_" + std::to_string(f)).first;
        graph->addRelationship(task, vesk::RelationshipType::DERIVES, file, true);
        if (previous)
            graph->addRelationship(first, vesk::RelationshipType::REQUIRES, previous, false);
        previous = first;
    }
    return graph;
}

struct Format {
    const char* extension;
    bool (Graph::*save)(const std::u16string&) const;
    void (Graph::*load)(const std::u16string&);
};
const Format kXml{".xml", &Graph::saveAsXml, &Graph::loadFromXml};
const Format kJson{".json", &Graph::saveAsJson, &Graph::loadFromJson};

struct Saved {
    Graph* graph = nullptr;
    std::string path;
    std::size_t bytes = 0;
};

// The graph of n items, made once per size, and its file in that format, written once. Never
// destroyed: graphs that outlive main would go after the framework's own statics.
Saved& saved(const Format& format, std::int64_t items) {
    static auto& graphs = *new std::map<std::int64_t, std::unique_ptr<Graph>>;
    static std::map<std::pair<const Format*, std::int64_t>, Saved> files;
    auto& graph = graphs[items];
    if (!graph)
        graph = makeGraph(items);
    auto& s = files[{&format, items}];
    if (s.graph == nullptr) {
        s.graph = graph.get();
        s.path = bench::scratch().file("graph_" + std::to_string(items) + format.extension);
        (graph.get()->*format.save)(jw::i18n::to_ustring(s.path));
        s.bytes = std::filesystem::file_size(s.path);
    }
    return s;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double bestOfThree(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, seconds(Clock::now() - start));
    }
    return best;
}

void report(benchmark::State& state, std::size_t bytes, double ours, double peer) {
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peer_MB/s"] = static_cast<double>(bytes) / 1e6 / peer;
    state.counters["x_raw"] = ours / iterations / peer;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- save ------------------------------------------------------------------------------------------

void save(
    benchmark::State& state, const Format& format,
    const std::function<std::function<void()>(const std::string& document, const std::string& out)>& peer) {
    Saved& s = saved(format, state.range(0));
    const std::string out = bench::scratch().file("saved" + std::string(format.extension));
    const std::u16string target = jw::i18n::to_ustring(out);
    bench::settleHeap();
    Clock::duration ours{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(((*s.graph).*format.save)(target));
        ours += Clock::now() - start;
    }
    report(state, s.bytes, seconds(ours), bestOfThree(peer(s.path, out)));
}

void SaveXml(benchmark::State& state) {
    save(state, kXml, [](const std::string& document, const std::string& out) {
        auto doc = std::make_shared<pugi::xml_document>();
        doc->load_file(document.c_str());
        return [doc, out] { doc->save_file(out.c_str()); };
    });
}

void SaveJson(benchmark::State& state) {
    save(state, kJson, [](const std::string& document, const std::string& out) {
        auto json = std::make_shared<nlohmann::json>(nlohmann::json::parse(readAll(document)));
        return [json, out] { std::ofstream(out, std::ios::binary) << json->dump(2); };
    });
}

// --- load ------------------------------------------------------------------------------------------

void load(benchmark::State& state, const Format& format,
          const std::function<void(const std::string&)>& peer) {
    Saved& s = saved(format, state.range(0));
    const std::u16string path = jw::i18n::to_ustring(s.path);
    // The target holds what the last iteration loaded: every load also replaces a graph's contents.
    Graph target(u"", false);
    bench::settleHeap();
    Clock::duration ours{};
    for (auto _ : state) {
        const auto start = Clock::now();
        (target.*format.load)(path);
        ours += Clock::now() - start;
    }
    if (target.getModel()->size() != s.graph->getModel()->size())
        state.SkipWithError("the loaded graph differs");
    // Room for the peer's document.
    target.clear();
    bench::settleHeap();
    report(state, s.bytes, seconds(ours), bestOfThree([&] { peer(s.path); }));
}

void LoadXml(benchmark::State& state) {
    load(state, kXml, [](const std::string& document) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(document.c_str()));
    });
}

void LoadJson(benchmark::State& state) {
    load(state, kJson, [](const std::string& document) {
        nlohmann::json json = nlohmann::json::parse(readAll(document));
        benchmark::DoNotOptimize(json);
    });
}

// --- peak memory of a load, in a process of its own ---------------------------------------------

// The resident set's high-water mark restarted at the present size; the peak added since.
class PeakSince {
public:
    PeakSince() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = read().now;
    }
    std::size_t added() const { return read().peak - start_; }

private:
    struct Resident {
        std::size_t now = 0;
        std::size_t peak = 0;
    };
    static Resident read() {
        Resident r;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0)
                r.now = std::stoull(line.substr(6)) * 1024;
            else if (line.rfind("VmHWM:", 0) == 0)
                r.peak = std::stoull(line.substr(6)) * 1024;
        }
        return r;
    }
    std::size_t start_ = 0;
};

// The child: --figure=Load --file=<path> prints "<peak added> <seconds>", --figure=Build --n=<items>
// "<peak added>". Exits at once: tearing the graph down is no part of the figure.
int figure(const std::map<std::string, std::string>& args) {
    (void)vesk::MetaPackageVesk::getInstance();
    if (args.at("figure") == "Load") {
        const std::string& path = args.at("file");
        const Format& format = path.ends_with(kJson.extension) ? kJson : kXml;
        auto* graph = new Graph(u"", false);
        const PeakSince peak;
        const auto start = Clock::now();
        (graph->*format.load)(jw::i18n::to_ustring(path));
        std::printf("%zu %.9f\n", peak.added(), seconds(Clock::now() - start));
    } else {
        const PeakSince peak;
        const Graph* graph = makeGraph(std::stoll(args.at("n"))).release();
        std::printf("%zu %zu\n", peak.added(), graph->getModel()->size());
    }
    std::fflush(stdout);
    std::_Exit(0);
}

const char* self = nullptr;

void loadPeak(benchmark::State& state, const Format& format) {
    const Saved& s = saved(format, state.range(0));
    const int runs = state.range(0) >= 1000000 ? 2 : 3;
    double least = -1, took = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            double added = 0, t = 0;
            const std::string line = bench::runSelf(self, "--figure=Load --file=" + s.path);
            if (std::sscanf(line.c_str(), "%lf %lf", &added, &t) != 2)
                throw std::runtime_error("the load printed " + line);
            if (least < 0 || added < least)
                least = added, took = t;
        }
        state.SetIterationTime(took);
    }
    const double graph = bench::bestOf(self, "--figure=Build --n=" + std::to_string(state.range(0)), runs);
    state.counters["file_MB"] = static_cast<double>(s.bytes) / 1e6;
    state.counters["graph_MB"] = graph / 1e6;
    state.counters["peak_MB"] = least / 1e6;
    state.counters["x_bound"] = least / (graph + static_cast<double>(s.bytes));
}

void LoadPeakXml(benchmark::State& state) {
    loadPeak(state, kXml);
}

void LoadPeakJson(benchmark::State& state) {
    loadPeak(state, kJson);
}

} // namespace

BENCHMARK(SaveXml)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadXml)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveJson)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadJson)->Apply(bench::decades<10000, 1000000>)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPeakXml)
    ->Apply(bench::decades<10000, 1000000>)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPeakJson)
    ->Apply(bench::decades<10000, 1000000>)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::guardedMain(argc, argv, [&](const std::map<std::string, std::string>& args) {
        if (args.count("figure") != 0)
            return figure(args);
        self = argv[0];
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
