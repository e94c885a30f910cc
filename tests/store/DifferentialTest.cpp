#include "GraphFingerprint.hpp"
#include "RandomEdits.hpp"

#include "support/ScratchDir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Random graphs and random edits through the public members, applied to a graph in memory and to
// one that writes to its store. After every edit a graph opened anew over the store answers as the
// one in memory; every few edits the writing graph does too, then lets go of the store and opens
// it again, and a graph opened in another process, a fresh one, answers as the store's.
//
// VESK_DIFFERENTIAL_STEPS and VESK_DIFFERENTIAL_SEED make a longer run of other seeds;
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
    RandomEdits edits(seed);
    auto& knowledge = edits.knowledge();
    const std::filesystem::path knowledgeFile = dir / "knowledge.txt";
    for (const char* folder : {"memory", "store"})
        std::filesystem::create_directories(scratch / folder);
    auto memory = std::make_unique<Graph>(u"", false);
    auto stored = std::make_unique<Graph>(store.u16string(), false);

    for (int step = 1; step <= steps; ++step) {
        const vesk::qrv::test::Edit edit = edits.next(*memory);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + edit.label);
        const std::string inMemory = edit.apply(*memory, scratch / "memory");
        const std::string overStore = edit.apply(*stored, scratch / "store");
        if (trace)
            std::fprintf(stderr, "step %d: %s -> %s\n", step, edit.label.c_str(), inMemory.c_str());
        ASSERT_EQ(inMemory, overStore) << "the edit's own answer";

        const std::string expected = fingerprint(*memory, knowledge, Naming::Keys, true);
        const std::string actual = fingerprintOfStore(knowledge, Naming::Keys);
        ASSERT_TRUE(actual == expected) << "graphs opened anew over the store\n"
                                        << firstDifference(expected, actual);
        if (step % 5 != 0 && step != steps)
            continue;
        // The writer, with what it loaded lazily since it opened, and the store by element uuid.
        const std::string writer = fingerprint(*stored, knowledge, Naming::Keys, false);
        ASSERT_TRUE(expected.starts_with(writer)) << "the writing graph\n"
                                                  << firstDifference(expected, writer);
        const std::string byUuid = fingerprint(*stored, knowledge, Naming::Uuids, false);
        const std::string reader = fingerprintOfStore(knowledge, Naming::Uuids);
        ASSERT_TRUE(reader.starts_with(byUuid)) << "by element uuid\n" << firstDifference(reader, byUuid);
        if (step % 10 == 0 || step == steps) {
            knowledge.write(knowledgeFile);
            const std::filesystem::path elsewhere = dir / "process";
            std::filesystem::create_directories(elsewhere);
            const std::string other = fingerprintInAnotherProcess(store, knowledgeFile, elsewhere);
            ASSERT_TRUE(other == reader) << "a graph of another process\n" << firstDifference(reader, other);
        }
        stored.reset();
        stored = std::make_unique<Graph>(store.u16string(), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Differential, testing::Values(1u, 2u, 3u, 4u));

} // namespace
