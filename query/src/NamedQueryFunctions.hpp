/*
 * Declares the functions that namedQueryTable lists, one for each named query. Query::execute
 * calls them through the registry, then sets the configuration on the result and finalizes it, so
 * they must not return null.
 */
#pragma once

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <memory>

namespace vesk::qrv {

// One macro keeps the declarations to the signature that NamedQueryFunction wraps. It is undefined
// again below, so it does not reach the including files.
#define VESK_NAMED_QUERY(fn)                                                                                 \
    std::unique_ptr<QueryResult> fn(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph)

VESK_NAMED_QUERY(selectAllUnits);
VESK_NAMED_QUERY(selectAllComponents);
VESK_NAMED_QUERY(traverseUnitDesign);
VESK_NAMED_QUERY(selectUnitDesign);
VESK_NAMED_QUERY(selectUnitTestCases);
VESK_NAMED_QUERY(selectUnitRequirements);
VESK_NAMED_QUERY(selectUnitTestCasesAndLatestResults);
VESK_NAMED_QUERY(selectUnitTestCasesWithLatestResults);
VESK_NAMED_QUERY(selectUnitRequirementsAndTests);
VESK_NAMED_QUERY(selectUnitTestCasesAndRequirements);
VESK_NAMED_QUERY(selectUnitModelsAndTestResults);
VESK_NAMED_QUERY(traverseUnitDownstreamAssociations);
VESK_NAMED_QUERY(traverseUnitUpstreamAssociations);
VESK_NAMED_QUERY(selectUnitAssociations);
VESK_NAMED_QUERY(selectAllModelAndLibraryBlockDiagrams);
VESK_NAMED_QUERY(selectAllFileArtifacts);

#undef VESK_NAMED_QUERY

} // namespace vesk::qrv
