#pragma once

#include "ProjectBuilder.hpp"

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/ArtifactModel.hpp>
#include <vesk/Features.hpp>
#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <jw/i18n/convert.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vesk::qrv::test {

using Names = std::vector<std::string>;
using Rows = std::vector<Names>;

// A time of day on 2024-03-14 (UTC), in microseconds since 1970.
inline std::int64_t onTestDay(int hour, int minute = 0) {
    return (1710374400LL + hour * 3600LL + minute * 60LL) * 1000000LL;
}

// --- reading answers ---------------------------------------------------------------------------

inline std::u16string startOf(const Item& item) {
    return uuidToUString(item.get()->getUuid());
}

// Runs a named query through the graph's cache, with a start point unless none is given.
inline std::shared_ptr<const QueryResult> ask(const Graph& graph, const std::u16string& name,
                                              const std::u16string* start = nullptr) {
    const QueryConfigurationFactory factory;
    const QueryConfiguration configuration = factory.createNamedQueryConfiguration(name);
    if (start != nullptr)
        configuration->setParameter(u"StartPointUuid", *start);
    return graph.liveQuery(configuration);
}
inline std::shared_ptr<const QueryResult> ask(const Graph& graph, const std::u16string& name,
                                              const Item& start) {
    const std::u16string text = startOf(start);
    return ask(graph, name, &text);
}

// A file by its name, an element by its address, a task evidence by its custom id, none as "-".
inline std::string nameOf(const Item& item) {
    if (!item)
        return "-";
    if (const Artifact a = toArtifact(item))
        return a->getIsFile()
                   ? std::filesystem::path(jw::i18n::to_string(a->getAddress())).filename().string()
                   : jw::i18n::to_string(a->getAddress());
    if (const TaskEvidence t = toTaskEvidence(item))
        return t->getCustomId();
    return "?";
}

template <class H> Names namesOf(const std::vector<H>& items) {
    Names names;
    for (const H& item : items)
        names.push_back(nameOf(item));
    return names;
}

inline Rows rowsOf(const QueryResult& select) {
    Rows rows;
    for (const QueryResult::Row& row : select.getSequences())
        rows.push_back(namesOf(row));
    return rows;
}

inline std::string typeName(RelationshipType type) {
    switch (type) {
    case RelationshipType::REQUIRES:
        return "REQUIRES";
    case RelationshipType::CONTAINS:
        return "CONTAINS";
    case RelationshipType::DERIVES:
        return "DERIVES";
    case RelationshipType::TRACES:
        return "TRACES";
    }
    return "?";
}

// "left TYPE right", the left item being the one the walk stood on.
inline Names connectionsOf(const QueryResult& traversal) {
    Names names;
    for (const Connection& c : traversal.getConnections())
        names.push_back(nameOf(c.getLeftItem()) + " " + typeName(c.getRelationship()->getType()) + " " +
                        nameOf(c.getRightItem()));
    return names;
}

// The checksum a SELECT answer of exactly these rows has.
inline std::uint64_t checksumOfRows(const std::vector<QueryResult::Row>& rows) {
    QueryResult expected(QueryResultType::SELECT);
    expected.getSequencesMutable() = rows;
    expected.finalize();
    return expected.getChecksum();
}

// Keeps the feature switch as each test found it.
struct SwitchGuard : testing::Test {
    const bool multiModelUnit = vesk::features::VESKMultiModelUnit;
    void TearDown() override { vesk::features::VESKMultiModelUnit = multiModelUnit; }
};

// Two units, alpha and beta, and the library component lib, each a model's top block diagram; the
// requirements they implement and their tests verify, the tests of alpha with results from four
// simulation runs and two bench sessions, and the test of beta with one result.
struct UnitProject : SwitchGuard {
    Graph graph;
    ProjectBuilder p{graph};
    Item alpha, beta;

    UnitProject() : UnitProject(u"") {}
    // Over the store at that path; in memory only for an empty one.
    explicit UnitProject(const std::u16string& store) : graph(store, false) {
        const Artifact alphaModel = p.file("kf_model_file", "alpha.mdl");
        const Artifact a = p.inside(alphaModel, "kf_block_diagram", "alpha");
        const Artifact controller = p.inside(a, "kf_subsystem", "alpha/Controller");
        const Artifact filter = p.inside(controller, "kf_subsystem", "alpha/Controller/Filter");
        const Artifact plant = p.inside(a, "kf_subsystem", "alpha/Plant");
        p.share(a, "unit", u"alpha");

        // A model that alpha references but that is no unit of its own.
        const Artifact sensorsModel = p.file("kf_model_file", "sensors.mdl");
        const Artifact sensors = p.inside(sensorsModel, "kf_block_diagram", "sensors");
        const Artifact imu = p.inside(sensors, "kf_subsystem", "sensors/Imu");
        // The sensor model reads alpha's bus definitions back.
        p.require(imu, a);

        const Artifact library = p.file("kf_library_file", "lib.slx");
        const Artifact lib = p.inside(library, "kf_block_diagram", "lib");
        p.inside(lib, "kf_subsystem", "lib/Saturation");
        p.share(lib, "component", u"lib");

        const Artifact betaModel = p.file("kf_model_file", "beta.mdl");
        const Artifact b = p.inside(betaModel, "kf_block_diagram", "beta");
        const Artifact drive = p.inside(b, "kf_subsystem", "beta/Drive");
        p.share(b, "unit", u"beta");

        p.require(controller, sensors);
        p.require(plant, lib);
        p.require(drive, lib);

        const Artifact requirements = p.file("kf_req_file", "requirements.slreqx");
        std::vector<Artifact> req;
        for (int i = 1; i <= 5; ++i)
            req.push_back(p.inside(requirements, "kf_req", "REQ-" + std::to_string(i)));
        const Artifact links = p.file("kf_link_file", "links.slmx");
        p.link(links, "LNK-1", u"Implement", controller, req[0]);
        p.link(links, "LNK-2", u"Implement", plant, req[1]);
        p.link(links, "LNK-3", u"Implement", filter, req[0]);
        p.link(links, "LNK-4", u"Implement", drive, req[2]);

        const Artifact alphaTests = p.file("kf_test_file", "alpha_tests.mldatx");
        const Artifact nominal = p.inside(alphaTests, "kf_test_case", "Nominal");
        const Artifact step = p.inside(nominal, "kf_test_step", "Nominal/Step");
        const Artifact overload = p.inside(alphaTests, "kf_test_case", "Overload");
        const Artifact sweep = p.inside(alphaTests, "kf_test_case", "Sweep");
        const Artifact startup = p.inside(alphaTests, "kf_test_case", "Startup");
        for (const Artifact& test : {nominal, overload, sweep, startup})
            p.traces(test, a);
        p.link(links, "LNK-5", u"Verify", nominal, req[0]);
        p.link(links, "LNK-6", u"Verify", step, req[1]);
        p.link(links, "LNK-7", u"Verify", overload, req[2]);
        // A verification link from the design implements nothing.
        p.link(links, "LNK-8", u"Verify", plant, req[3]);
        p.link(links, "LNK-9", u"Verify", sweep, req[1]);
        p.link(links, "LNK-10", u"Implement", a, req[4]);

        const Artifact betaTests = p.file("kf_test_file", "beta_tests.mldatx");
        const Artifact driveTest = p.inside(betaTests, "kf_test_case", "DriveTest");
        p.traces(driveTest, b);
        p.link(links, "LNK-11", u"Verify", driveTest, req[2]);

        // Runs 2 and 3 share their simulation time; run 3 was exported later. Run 4 produced no
        // simulation output.
        const std::uint64_t day12 = 1710234000000ULL, day13 = 1710320400000ULL, day14 = 1710417600000ULL;
        run("run1.mldatx", "Run1", p.simulation("run1", day12, u"1710234060000"),
            {{nominal, true}, {driveTest, true}});
        run("run2.mldatx", "Run2", p.simulation("run2", day13, u"1710320460000"),
            {{nominal, true}, {overload, true}});
        run("run3.mldatx", "Run3", p.simulation("run3", day13, u"1710320520000"), {{overload, true}});
        run("run4.mldatx", "Run4", p.simulation("run4", day14), {{nominal, false}});
        // Bench sessions leave results without a simulation behind them.
        p.touch(run("Morning.mldatx", "Morning", TaskEvidence(), {{sweep, false}}), onTestDay(10));
        p.touch(run("Noon.mldatx", "Noon", TaskEvidence(), {{sweep, false}}), onTestDay(11));

        alpha = a;
        beta = b;
    }

    // A result file with its result set holding one result "<set>/<test>" per test case, the set
    // derived by the simulation when there is one; gives the file.
    Artifact run(const std::string& name, const std::string& set, const TaskEvidence& simulation,
                 const std::vector<std::pair<Artifact, bool>>& results) {
        Artifact file = p.file("kf_result_file", name);
        const Artifact resultSet = p.inside(file, "kf_test_resultset", set);
        if (simulation)
            p.derives(simulation, resultSet);
        for (const auto& [test, hasSimResult] : results) {
            const Artifact result = p.inside(resultSet, "kf_test_case_result", set + "/" + nameOf(test));
            if (hasSimResult)
                result->setPropertyValue(u"HasSimResult", u"true");
            p.traces(result, test);
        }
        return file;
    }

    // The checksum of a SELECT answer of these rows, "-" standing for none.
    std::uint64_t checksumOf(const Rows& rows) const {
        std::vector<QueryResult::Row> items;
        for (const Names& row : rows) {
            items.emplace_back();
            for (const std::string& name : row)
                items.back().push_back(name == "-" ? Item() : p[name]);
        }
        return checksumOfRows(items);
    }

    // Names sorted by the element uuids of their items.
    Names byUuid(Names names) const {
        std::sort(names.begin(), names.end(), [this](const std::string& x, const std::string& y) {
            return p[x].get()->getUuid() < p[y].get()->getUuid();
        });
        return names;
    }
};

} // namespace vesk::qrv::test
