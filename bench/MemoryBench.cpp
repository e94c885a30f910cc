// Memory of a graph of the shared topology (Topology.hpp) built in memory through the public API,
// against plain structs holding the same fields and links: each in a process of its own, as the
// peak resident set over what the process held before building, and as the heap in use after, per
// item. The graph's indexes by id are filled, and it answers a lookup by id and one by address
// before it is measured, so that its lazily made indexes count.
//
// Run without arguments it writes Google Benchmark's JSON (--benchmark_out=<file>); with
// --figure=<GraphMemory|PlainMemory> --n=<items> it builds once and prints "<peak> <heap>" in bytes.
#include "BenchSupport.hpp"
#include "FreshProcess.hpp"
#include "Topology.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct PlainRelationship;

struct PlainItem {
    rk::ixo::Uuid uuid;
    rk::ixo::Uuid id;
    std::string type;
    std::u16string address;
    PlainItem* parent = nullptr;
    const void* storage = nullptr;
    std::vector<PlainRelationship*> outgoing;
    std::vector<PlainRelationship*> incoming;
};

struct PlainRelationship {
    rk::ixo::Uuid uuid;
    vesk::RelationshipType type;
    PlainItem* source;
    PlainItem* destination;
};

// Items and relationships each an object of its own, as the graph's are, and a map by id.
struct PlainGraph {
    std::vector<std::unique_ptr<PlainItem>> items;
    std::vector<std::unique_ptr<PlainRelationship>> relationships;
    std::unordered_map<rk::ixo::Uuid, PlainItem*, rk::ixo::UuidHash> byId;
    const rk::ixo::Uuid storageId = vesk::ArtifactStorage::createId("ws");

    PlainItem* add(std::unique_ptr<PlainItem> item) {
        item->uuid = rk::ixo::newRandomUuid();
        PlainItem* p = item.get();
        byId.emplace(p->id, p);
        items.push_back(std::move(item));
        return p;
    }
    PlainItem* file(std::size_t, const std::u16string& address) {
        auto item = std::make_unique<PlainItem>();
        item->id = vesk::Artifact::createFileId(address, storageId);
        item->type = "kf_model_file";
        item->address = address;
        item->storage = this;
        return add(std::move(item));
    }
    PlainItem* element(PlainItem* file, const std::u16string& address) {
        auto item = std::make_unique<PlainItem>();
        item->id = vesk::Artifact::createElementId(address, file->id);
        item->type = "kf_subsystem";
        item->address = address;
        item->parent = file;
        return add(std::move(item));
    }
    void relate(vesk::RelationshipType type, PlainItem* source, PlainItem* destination) {
        auto r = std::make_unique<PlainRelationship>(
            PlainRelationship{rk::ixo::newRandomUuid(), type, source, destination});
        source->outgoing.push_back(r.get());
        destination->incoming.push_back(r.get());
        relationships.push_back(std::move(r));
    }
};

std::size_t peakResident() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Relationships for n items: the topology makes 1.25 per item.
std::size_t relationshipsFor(std::size_t items) {
    return items * 5 / 4;
}

int figure(const std::string& name, std::size_t items) {
    const std::size_t peakBefore = peakResident(), heapBefore = heapInUse();
    std::size_t made = 0, heap = 0;
    if (name == "GraphMemory") {
        vesk::qrv::Graph graph(u"", false);
        const auto all = bench::build(graph.getModel(), relationshipsFor(items));
        graph.getArtifactIndex().populateAll();
        graph.getStorageIndex().populateAll();
        if (!graph.getArtifactIndex().findById(all.back()->getId()) ||
            !graph.getArtifactByAddress(bench::fileAddress(0), "ws"))
            throw std::runtime_error("an item is missing");
        made = all.size();
        heap = heapInUse() - heapBefore;
        std::printf("%zu %zu\n", peakResident() - peakBefore, heap);
        std::fflush(stdout);
        std::_Exit(made == bench::itemsFor(relationshipsFor(items)) ? 0 : 1);
    }
    if (name == "PlainMemory") {
        PlainGraph plain;
        made = bench::shape(plain, relationshipsFor(items)).size();
        heap = heapInUse() - heapBefore;
        std::printf("%zu %zu\n", peakResident() - peakBefore, heap);
        std::fflush(stdout);
        std::_Exit(made == bench::itemsFor(relationshipsFor(items)) ? 0 : 1);
    }
    throw std::runtime_error("no figure " + name);
}

int drive(const char* self, const std::string& out) {
    std::vector<std::string> entries;
    for (const std::int64_t n : bench::sizes(10000, 1000000)) {
        const auto items = bench::itemsFor(relationshipsFor(static_cast<std::size_t>(n)));
        for (const char* f : {"GraphMemory", "PlainMemory"}) {
            const std::string line =
                bench::runSelf(self, "--figure=" + std::string(f) + " --n=" + std::to_string(n));
            double peak = 0, heap = 0;
            if (std::sscanf(line.c_str(), "%lf %lf", &peak, &heap) != 2)
                throw std::runtime_error(std::string(f) + " printed " + line);
            const double perItemPeak = peak / static_cast<double>(items);
            const double perItemHeap = heap / static_cast<double>(items);
            std::printf("%zu items: %-12s peak %6.0f bytes per item, heap %6.0f\n", items, f, perItemPeak,
                        perItemHeap);
            std::fflush(stdout);
            entries.push_back(bench::entry(f, items, 0,
                                           ", \"peak_bytes_per_item\": " + std::to_string(perItemPeak) +
                                               ", \"heap_bytes_per_item\": " + std::to_string(perItemHeap)));
        }
    }
    bench::writeJson(self, out, entries);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::guardedMain(argc, argv, [&](std::map<std::string, std::string> args) {
        if (args.count("figure") != 0)
            return figure(args["figure"], std::stoul(args["n"]));
        return drive(argv[0], bench::jsonOut(args, "memory.json"));
    });
}
