/*
 * Answers which tests and requirements belong to a unit, and which test verifies which
 * requirement. Test cases are found from the start point, requirements from the unit's whole
 * design. The third selection joins the two through the links of each test, and the last turns
 * that join round to list tests per requirement. The later selections run the earlier ones by
 * query name with the same configuration, and rely on uuid order to match and merge items.
 */
#include "NamedQueryFunctions.hpp"
#include "NamedQuerySupport.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/Query.hpp>

#include <vesk/ArtifactModel.hpp>

#include <algorithm>
#include <iterator>
#include <map>

namespace vesk::qrv {
namespace {

// Tests the element type alone, because the step that leads into a link has already tested its
// link type.
std::unique_ptr<IExpression> plainLink() {
    return exprArtifact({ExpressionConstraint(u"Type", {u"kf_req_link"})}, {}, {});
}

std::unique_ptr<IExpression> linkOfType(const char16_t* linkType) {
    return exprArtifact({ExpressionConstraint(u"Type", {u"kf_req_link"})},
                        {ExpressionConstraint(u"LinkType", {linkType})}, {});
}

// From any item along TRACES into a link of the type, then from the link along TRACES into a
// requirement: two steps deep.
void followLinks(Query& query, const char16_t* linkType) {
    query.setRootNodeExpression(exprAny());
    query.addOutgoingExpression(exprAny(), exprRelationshipTraces(), linkOfType(linkType));
    query.addOutgoingExpression(plainLink(), exprRelationshipTraces(), exprArtifact(std::string("kf_req")));
    query.setMaximumTraverseDepth(2);
}

// Must give the same order as named::sortByUuid, since the intersection below compares with it
// ranges sorted by that function.
bool byUuid(const vesk::Item& a, const vesk::Item& b) {
    return a.get()->getUuid() < b.get()->getUuid();
}

// Drops each item that equals the one before it.
void dropRepeats(std::vector<vesk::Item>& items) {
    // Only neighbours are compared, so equal items must already stand together: A A B becomes A B,
    // but A B A stays as it is.
    items.erase(std::unique(items.begin(), items.end(),
                            [](const vesk::Item& a, const vesk::Item& b) {
                                return a.get()->getUuid() == b.get()->getUuid();
                            }),
                items.end());
}

} // namespace

// Looks one TRACES step back from the start point itself, not from the design below it. The step
// applies to a block diagram only, so a test case traced just to a subsystem inside the unit is
// not listed.
std::unique_ptr<QueryResult> selectUnitTestCases(const vesk::qrv::QueryConfiguration& configuration,
                                                 const Graph& graph) {
    const vesk::Artifact start = named::readStartPoint(configuration, graph);
    Query query;
    query.setRootNodeExpression(exprAny());
    query.addIncomingExpression(exprArtifact(std::string("kf_block_diagram")), exprRelationshipTraces(),
                                exprArtifact(std::string("kf_test_case")));
    query.setMaximumTraverseDepth(1);
    const std::unique_ptr<QueryResult> traversal = query.execute(vesk::Item(start));
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    for (const vesk::Item& leaf : traversal->getLeafItems())
        if (toArtifact(leaf))
            select->getSequencesMutable().push_back({leaf});
    return select;
}

std::unique_ptr<QueryResult> selectUnitRequirements(const vesk::qrv::QueryConfiguration& configuration,
                                                    const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto design = named::subQuery(factory, u"TRAVERSE_UnitDesign", configuration, graph);
    Query query;
    followLinks(query, u"Implement");
    const std::unique_ptr<QueryResult> traversal = query.execute(design->getItems());
    // A walk can also end at a design item or a link that leads no further, so the leaves are
    // filtered by type.
    for (const vesk::Item& leaf : traversal->getLeafItems())
        if (castToArtifactOfType(leaf, "kf_req"))
            select->getSequencesMutable().push_back({leaf});
    return select;
}

// Each row is a test followed by the unit's requirements it verifies. A test that verifies none of
// them still gets a row, holding the test alone; without test cases the result has no rows.
std::unique_ptr<QueryResult>
selectUnitTestCasesAndRequirements(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto testCases = named::subQuery(factory, u"SELECT_UnitTestCases", configuration, graph);
    if (testCases->getSequences().empty())
        return select;
    std::vector<vesk::Item> tests = named::firstItems(*testCases);
    named::sortByUuid(tests);
    const auto requirements = named::subQuery(factory, u"SELECT_UnitRequirements", configuration, graph);
    std::vector<vesk::Item> unitRequirements = named::firstItems(*requirements);
    named::sortByUuid(unitRequirements);

    Query containment;
    containment.setRootNodeExpression(exprAny());
    containment.addOutgoingExpression(exprArtifact(), exprRelationshipContains(), exprArtifact());
    containment.setMaximumTraverseDepth(-1);
    Query verification;
    followLinks(verification, u"Verify");

    for (const vesk::Item& test : tests) {
        // The links are followed from everything the test contains, so a Verify link on an inner
        // element counts for the test as a whole.
        const std::unique_ptr<QueryResult> contents = containment.execute(test);
        const std::unique_ptr<QueryResult> verified = verification.execute(contents->getItems());
        std::vector<vesk::Item> found;
        for (const vesk::Item& item : verified->getItems())
            if (castToArtifactOfType(item, "kf_req"))
                found.push_back(item);
        // Two elements of one test can verify the same requirement. Sorting brings such repeats
        // together for dropRepeats and also gives the order the intersection needs.
        named::sortByUuid(found);
        dropRepeats(found);
        QueryResult::Row row{test};
        // With R1, R2, R4 found and R2, R3, R4 in the unit, the row becomes test, R2, R4. As found
        // holds each requirement once, none is written twice, even if unitRequirements repeats it.
        std::set_intersection(found.begin(), found.end(), unitRequirements.begin(), unitRequirements.end(),
                              std::back_inserter(row), byUuid);
        select->getSequencesMutable().push_back(std::move(row));
    }
    return select;
}

// Turns the rows of tests round. From T1: R1, R2 and T2: R2, with R3 also in the unit, come R1:
// T1, then R2: T1, T2, then R3 alone, so an unverified requirement stays visible.
std::unique_ptr<QueryResult>
selectUnitRequirementsAndTests(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph) {
    std::unique_ptr<QueryResult> select = makeSelectQueryResult(configuration);
    const vesk::qrv::QueryConfigurationFactory factory;
    const auto requirements = named::subQuery(factory, u"SELECT_UnitRequirements", configuration, graph);
    if (requirements->getSequences().empty())
        return select;
    const auto testsAndRequirements =
        named::subQuery(factory, u"SELECT_UnitTestCasesAndRequirements", configuration, graph);

    // Keyed by uuid, so the rows come out in uuid order and a repeated requirement shares one
    // entry.
    std::map<boost::uuids::uuid, std::pair<vesk::Item, std::vector<vesk::Item>>> verifiedBy;
    for (const vesk::Item& requirement : named::firstItems(*requirements))
        verifiedBy.try_emplace(requirement.get()->getUuid(), requirement, std::vector<vesk::Item>{});
    // The first item of a row is the test, so its requirements start at index 1.
    for (const QueryResult::Row& row : testsAndRequirements->getSequences())
        for (std::size_t i = 1; i < row.size(); ++i)
            if (auto it = verifiedBy.find(row[i].get()->getUuid()); it != verifiedBy.end())
                it->second.second.push_back(row.front());
    for (auto& [uuid, entry] : verifiedBy) {
        auto& tests = entry.second;
        // No sort is needed here: the rows were read in the uuid order of their tests, so repeats
        // of a test are neighbours.
        dropRepeats(tests);
        QueryResult::Row row{entry.first};
        row.insert(row.end(), tests.begin(), tests.end());
        select->getSequencesMutable().push_back(std::move(row));
    }
    return select;
}

} // namespace vesk::qrv
