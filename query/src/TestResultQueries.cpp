/*
 * Answers three queries about unit test cases and their results. The first walks from each test
 * case to its results, looks for the simulation behind each result and lets Best keep the latest.
 * The other two run SELECT_UnitTestCasesAndLatestResults as a sub-query and reshape its rows,
 * reading the test case from the first place and the result from the second. One drops the
 * evidence, the other sets the results beside the block diagrams of the unit design.
 */
#include "NamedQueryFunctions.hpp"
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

#include <jw/filesystem/basic_path.hpp>
#include <jw/filesystem/operations.hpp>
#include <jw/i18n/convert.hpp>

#include <boost/lexical_cast.hpp>

namespace vesk::qrv {
namespace {

constexpr const char16_t* kHasSimResult = u"HasSimResult";
constexpr const char16_t* kExportTimeStamp = u"ExportTimeStamp";

// lexical_cast throws on text that is not a number. Callers check that the property is there, not
// what it holds.
unsigned long exportTimeStamp(const vesk::TaskEvidence& evidence) {
    return boost::lexical_cast<unsigned long>(
        jw::i18n::to_string(evidence->getPropertyValue(kExportTimeStamp)));
}

// The latest result of one test case, with the evidence that chose it.
struct Best {
    // Candidates are offered one by one through consider(). Those with evidence compete by its
    // time, those without by their file's time, and both are measured against the same time field.
    // It starts at 0 and only a greater time replaces it, so a candidate whose time is 0 is never
    // chosen.
    vesk::Artifact result;
    vesk::TaskEvidence evidence;
    std::uint64_t time = 0;

    void consider(const vesk::Artifact& candidate, const vesk::TaskEvidence& candidateEvidence) {
        if (!candidateEvidence) {
            byFileTime(candidate);
            return;
        }
        // Asked only of candidates with evidence; those judged by file time need no such property.
        if (!candidate->hasProperty(kHasSimResult))
            return;
        const std::uint64_t t = candidateEvidence->getTime();
        // The later time wins, and a tie goes to the greater export stamp: with equal times, stamp
        // 7 replaces stamp 5, and another 7 changes nothing.
        if (t > time) {
            take(candidate, candidateEvidence, t);
        } else if (t == time && evidence && candidateEvidence->hasProperty(kExportTimeStamp) &&
                   evidence->hasProperty(kExportTimeStamp)) {
            // A tie with no evidence to compare against lets the best stay.
            const unsigned long mine = exportTimeStamp(candidateEvidence);
            if (mine > exportTimeStamp(evidence))
                take(candidate, candidateEvidence, time);
        }
    }

    void byFileTime(const vesk::Artifact& candidate) {
        // A result that is a file stands for its own file.
        const vesk::Artifact parent = candidate->getParentArtifact();
        const vesk::Artifact file = parent ? parent : candidate;
        const std::int64_t ms = jw::filesystem::status(jw::filesystem::basic_path(file->getAddress()))
                                    .last_write_time()
                                    .milliseconds_since_epoch();
        // Compared as signed: a file from before 1970 (or a missing one) never wins.
        if (ms > 0 && static_cast<std::uint64_t>(ms) > time)
            take(candidate, vesk::TaskEvidence(), static_cast<std::uint64_t>(ms));
    }

    // The three change together, so the evidence belongs to the result kept. A choice by file time
    // clears earlier evidence, whose stamp would otherwise decide a later tie.
    void take(const vesk::Artifact& r, const vesk::TaskEvidence& e, std::uint64_t t) {
        result = r;
        evidence = e;
        time = t;
    }
};

} // namespace

std::unique_ptr<QueryResult>
selectUnitTestCasesAndLatestResults(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto testCases = named::subQuery(factory, u"SELECT_UnitTestCases", configuration, graph);
    if (testCases->getSequences().empty())
        return select;

    Query results;
    results.setRootNodeExpression(exprArtifact(std::string("kf_test_case")));
    results.addIncomingExpression(exprArtifact(std::string("kf_test_case")), exprRelationshipTraces(),
                                  exprArtifact(std::string("kf_test_case_result")));
    // One step is enough: only results directly tied to the test case are wanted. Both queries are
    // set up once and executed again for each test case or result.
    results.setMaximumTraverseDepth(1);
    // Up from a result to what contains it, and from everything reached back along DERIVES to the
    // simulation that derived it.
    Query evidences;
    evidences.setRootNodeExpression(exprAny());
    evidences.addIncomingExpression(exprArtifact(std::string("kf_test_case_result")),
                                    exprRelationshipContains(), exprAny());
    evidences.addIncomingExpression(exprAny(), exprRelationshipDerives(),
                                    exprTaskEvidence(std::string("kf_test_sim")));

    for (const vesk::Item& test : named::firstItems(*testCases)) {
        Best best;
        const std::unique_ptr<QueryResult> found = results.execute(test);
        for (const Connection& connection : found->getConnections()) {
            const vesk::Artifact candidate = toArtifact(connection.getRightItem());
            // An end that is no artifact cannot be a result.
            if (!candidate)
                continue;
            const std::unique_ptr<QueryResult> trail = evidences.execute(vesk::Item(candidate));
            const auto& leaves = trail->getLeafItems();
            vesk::TaskEvidence evidence;
            // Only a single leaf of the right type counts as evidence. If the trail ends in two
            // simulations, or in something else, the evidence stays null and the candidate is
            // judged by its file time.
            if (leaves.size() == 1)
                if (const vesk::TaskEvidence t = toTaskEvidence(leaves.front());
                    t && t->getType() == "kf_test_sim")
                    evidence = t;
            best.consider(candidate, evidence);
        }
        // A test case without a usable result still gets its row: three places, the last two null.
        select->getSequencesMutable().push_back({test, best.result, best.evidence});
    }
    return select;
}

std::unique_ptr<QueryResult>
selectUnitTestCasesWithLatestResults(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto latest =
        named::subQuery(factory, u"SELECT_UnitTestCasesAndLatestResults", configuration, graph);
    for (const QueryResult::Row& row : latest->getSequences()) {
        // A null result shortens the row: a test case followed by two nulls becomes the test case
        // alone, while a full row keeps its first two places.
        if (row.size() > 1 && row[1])
            select->getSequencesMutable().push_back({row[0], row[1]});
        else
            select->getSequencesMutable().push_back({row[0]});
    }
    return select;
}

std::unique_ptr<QueryResult>
selectUnitModelsAndTestResults(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto latest =
        named::subQuery(factory, u"SELECT_UnitTestCasesAndLatestResults", configuration, graph);

    // Up from a result through what contains it, stopping at a result set.
    Query resultSets;
    resultSets.setRootNodeExpression(exprArtifact());
    resultSets.addIncomingExpression(exprNot(exprArtifact(std::string("kf_test_resultset"))),
                                     exprRelationshipContains(), exprArtifact());
    // Flat, not nested: a result, its result set, the next result, its result set.
    std::vector<vesk::Item> pairs;
    for (const QueryResult::Row& row : latest->getSequences()) {
        if (row.size() < 2 || !row[1])
            continue;
        const std::unique_ptr<QueryResult> climb = resultSets.execute(row[1]);
        const auto& leaves = climb->getLeafItems();
        // A result is kept only if the climb ends in one place and that is a result set; any other
        // result is left out of the pairs.
        if (leaves.size() == 1 && castToArtifactOfType(leaves.front(), "kf_test_resultset")) {
            pairs.push_back(row[1]);
            pairs.push_back(leaves.front());
        }
    }

    const auto design = named::subQuery(factory, u"TRAVERSE_UnitDesign", configuration, graph);
    for (const vesk::Artifact& artifact : design->getArtifacts()) {
        // Only elements that are block diagrams go on; the parent check below narrows them to
        // those directly inside a model file.
        if (!artifact->getIsElement() || artifact->getType() != "kf_block_diagram")
            continue;
        // An element without a parent is no model.
        const vesk::Artifact parent = artifact->getParentArtifact();
        if (!parent || parent->getType() != "kf_model_file")
            continue;
        QueryResult::Row row{artifact};
        // Each diagram gets the whole list, since no pair is matched to a particular model: three
        // pairs make a row of 1 + 6 = 7 places, no pairs a row of the diagram alone.
        row.insert(row.end(), pairs.begin(), pairs.end());
        select->getSequencesMutable().push_back(std::move(row));
    }
    return select;
}

} // namespace vesk::qrv
