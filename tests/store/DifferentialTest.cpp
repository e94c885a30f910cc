#include "GraphFingerprint.hpp"
#include "RandomEdits.hpp"

#include "support/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Random graphs and random edits through the public members, applied to a graph in memory, to one
// that writes to its store, and to a reading graph over a copy of the store, which keeps its edits
// in memory. After every edit the edits answer alike, an edit that raised has changed nothing, the
// edited reading graph and a graph opened anew over the store answer as the one in memory, and so
// does a graph loaded from what the one in memory saves as XML and as JSON, checksums included;
// every few edits the writing graph does too, the store loaded into memory answers as the store,
// the writer lets go of the store and opens it again, and a graph opened in another process, a
// fresh one, answers as the store's.
//
// VESK_DIFFERENTIAL_STEPS and VESK_DIFFERENTIAL_SEED make a longer run of other seeds,
// VESK_DIFFERENTIAL_REOPEN the edits between reopenings (5);
// VESK_DIFFERENTIAL_TRACE=1 prints each edit with its answer.
namespace {

using vesk::qrv::Graph;
using vesk::qrv::test::GraphFingerprint;
using vesk::qrv::test::RandomEdits;
using vesk::qrv::test::ScratchDir;
using Naming = GraphFingerprint::Naming;

int setting(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoi(value) : otherwise;
}

// The fingerprint that a fresh process takes of the store.
std::string fingerprintInAnotherProcess(const std::filesystem::path& store,
                                        const std::filesystem::path& knowledge,
                                        const std::filesystem::path& scratch) {
    const std::string command = std::string(VESK_STORE_FINGERPRINT) + " '" + store.string() + "' '" +
                                knowledge.string() + "' uuids '" + scratch.string() + "'";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return status == 0 ? out : out + "\nexit status " + std::to_string(status);
}

class Differential : public testing::TestWithParam<std::uint32_t> {
public:
    ScratchDir dir;
    std::filesystem::path store = dir / "graph.db";
    std::filesystem::path scratch = dir.path();

    // Of the graph in memory, or of the writing graph, all on that one graph.
    std::string fingerprint(Graph& graph, const vesk::qrv::test::Knowledge& knowledge, Naming naming,
                            bool withFiles) {
        GraphFingerprint f(graph, knowledge, naming, scratch);
        return withFiles ? f.text() + f.savedText() : f.text();
    }
    std::string quickFingerprint(Graph& graph, const vesk::qrv::test::Knowledge& knowledge, Naming naming) {
        return GraphFingerprint(graph, knowledge, naming, scratch).text(false);
    }
    // Of a graph in memory loaded from what `graph` saves: by element uuid, which the files keep.
    std::string fingerprintOfRoundTrip(const Graph& graph, const vesk::qrv::test::Knowledge& knowledge,
                                       bool xml, bool quick) {
        const std::u16string file = (scratch / (xml ? "round.xml" : "round.json")).u16string();
        xml ? graph.saveAsXml(file) : graph.saveAsJson(file);
        Graph loaded(u"", false);
        xml ? loaded.loadFromXml(file) : loaded.loadFromJson(file);
        return quick ? quickFingerprint(loaded, knowledge, Naming::Uuids)
                     : fingerprint(loaded, knowledge, Naming::Uuids, false);
    }
    // Of the store, each section on a reading graph opened anew.
    std::string fingerprintOfStore(const vesk::qrv::test::Knowledge& knowledge, Naming naming) {
        return GraphFingerprint::text([&] { return std::make_shared<Graph>(store.u16string(), true); },
                                      knowledge, naming, scratch);
    }
};

// The first difference of two fingerprints, with some lines around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = a.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    return "expected: " + a.substr(start, 600) + "\n  actual: " + b.substr(start, 600);
}

TEST_P(Differential, AGraphOverItsStoreAnswersAsTheGraphInMemory) {
    const int steps = setting("VESK_DIFFERENTIAL_STEPS", 45);
    const auto seed = static_cast<std::uint32_t>(setting("VESK_DIFFERENTIAL_SEED", 0)) + GetParam();
    const bool trace = setting("VESK_DIFFERENTIAL_TRACE", 0) != 0;
    const int reopen = std::max(1, setting("VESK_DIFFERENTIAL_REOPEN", 5));
    RandomEdits edits(seed);
    auto& knowledge = edits.knowledge();
    const std::filesystem::path knowledgeFile = dir / "knowledge.txt";
    for (const char* folder : {"memory", "store", "edited"})
        std::filesystem::create_directories(scratch / folder);
    auto memory = std::make_unique<Graph>(u"", false);
    auto stored = std::make_unique<Graph>(store.u16string(), false);
    // A reading graph over a copy of the store that no one writes, edited as the others are: its
    // edits stay in memory while it loads the rest from the copy.
    std::unique_ptr<Graph> edited;
    const std::filesystem::path frozen = dir / "frozen" / "graph.db";
    const auto freeze = [&] {
        edited.reset();
        std::filesystem::remove_all(frozen.parent_path());
        std::filesystem::create_directories(frozen.parent_path());
        for (const std::string side : {"", "-wal"})
            if (std::filesystem::exists(store.string() + side))
                std::filesystem::copy_file(store.string() + side, frozen.string() + side);
        edited = std::make_unique<Graph>(frozen.u16string(), true);
    };
    // The first copy is of the new, empty store the writer made.
    stored.reset();
    freeze();
    stored = std::make_unique<Graph>(store.u16string(), false);
    // Every edit with its answer, shown when a comparison fails, to replay the failing run.
    struct EditLog {
        std::uint32_t seed;
        std::string text;
        ~EditLog() {
            if (testing::Test::HasFailure())
                std::fprintf(stderr, "seed %u, the edits:\n%s", seed, text.c_str());
        }
    } log{seed, {}};

    for (int step = 1; step <= steps; ++step) {
        const vesk::qrv::test::Edit edit = edits.next(*memory);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + edit.label);
        // With the names the edit brings, so that it compares with the fingerprint after it.
        const std::string before = quickFingerprint(*memory, knowledge, Naming::Keys);
        const std::string inMemory = edit.apply(*memory, scratch / "memory");
        const std::string overStore = edit.apply(*stored, scratch / "store");
        const std::string onReader = edit.apply(*edited, scratch / "edited");
        const std::string line =
            "step " + std::to_string(step) + ": " + edit.label + " -> " + inMemory + "\n";
        log.text += line;
        if (trace)
            std::fputs(line.c_str(), stderr);
        ASSERT_EQ(inMemory, overStore) << "the edit's own answer";
        ASSERT_EQ(inMemory, onReader) << "the edit's own answer on the edited reading graph";

        const std::string expected = fingerprint(*memory, knowledge, Naming::Keys, true);
        const std::string after = quickFingerprint(*memory, knowledge, Naming::Keys);
        const bool raised = inMemory.starts_with(vesk::qrv::test::kRaised);
        ASSERT_TRUE(!raised || after == before) << "an edit that raised changed the graph\n"
                                                << firstDifference(before, after);
        // The named queries, which take most of the time, only before a reopening.
        const bool quick = step % reopen != 0 && step != steps;
        const std::string inMemoryByUuid = quick ? quickFingerprint(*memory, knowledge, Naming::Uuids)
                                                 : fingerprint(*memory, knowledge, Naming::Uuids, false);
        // Files write a reference to a destroyed element (the file of an element whose file was
        // removed) as none, so a graph that holds one loads as another.
        const bool refersToDestroyed = inMemoryByUuid.find("dead vesk.") != std::string::npos;
        for (const bool xml : {true, false}) {
            if (refersToDestroyed)
                break;
            const std::string loaded = fingerprintOfRoundTrip(*memory, knowledge, xml, quick);
            ASSERT_TRUE(loaded == inMemoryByUuid) << (xml ? "an XML" : "a JSON") << " round trip\n"
                                                  << firstDifference(inMemoryByUuid, loaded);
        }
        if (quick) {
            const std::string onEdited = quickFingerprint(*edited, knowledge, Naming::Keys);
            ASSERT_TRUE(onEdited == after) << "the edited reading graph\n"
                                           << firstDifference(after, onEdited);
        }
        const std::string actual = fingerprintOfStore(knowledge, Naming::Keys);
        ASSERT_TRUE(actual == expected) << "graphs opened anew over the store\n"
                                        << firstDifference(expected, actual);
        if (quick)
            continue;
        // The writer, with what it loaded lazily since it opened, and the store by element uuid.
        const std::string writer = fingerprint(*stored, knowledge, Naming::Keys, false);
        ASSERT_TRUE(expected.starts_with(writer)) << "the writing graph\n"
                                                  << firstDifference(expected, writer);
        const std::string byUuid = fingerprint(*stored, knowledge, Naming::Uuids, false);
        const std::string reader = fingerprintOfStore(knowledge, Naming::Uuids);
        ASSERT_TRUE(reader.starts_with(byUuid)) << "by element uuid\n" << firstDifference(reader, byUuid);
        // What the store holds, in memory: traversals and named queries with their checksums too.
        for (const bool xml : {true, false}) {
            if (refersToDestroyed)
                break;
            const std::string loaded =
                fingerprintOfRoundTrip(Graph(store.u16string(), true), knowledge, xml, false);
            ASSERT_TRUE(reader.starts_with(loaded))
                << "the store in memory by " << (xml ? "XML" : "JSON") << "\n"
                << firstDifference(reader, loaded);
        }
        if (step % (2 * reopen) == 0 || step == steps) {
            knowledge.write(knowledgeFile);
            const std::filesystem::path elsewhere = dir / "process";
            std::filesystem::create_directories(elsewhere);
            const std::string other = fingerprintInAnotherProcess(store, knowledgeFile, elsewhere);
            ASSERT_TRUE(other == reader) << "a graph of another process\n" << firstDifference(reader, other);
        }
        // Its saves load what it has not loaded yet: last before the copy is made anew.
        const std::string editedWithFiles = fingerprint(*edited, knowledge, Naming::Keys, true);
        ASSERT_TRUE(editedWithFiles == expected) << "the edited reading graph, saved\n"
                                                 << firstDifference(expected, editedWithFiles);
        stored.reset();
        freeze();
        stored = std::make_unique<Graph>(store.u16string(), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, testing::Values(1u, 2u, 3u, 4u));

} // namespace
