/*
 * Pairs each query name with the function that answers it. namedQueryRegistry copies the pairs
 * into its map, where Query::execute looks up the configuration's name; a name not listed here is
 * refused as invalid.
 */
#include "NamedQueries.hpp"

#include "NamedQueryFunctions.hpp"

namespace vesk::qrv {

// Names must match exactly, including case, and be unique: the registry's emplace ignores a second
// entry of the same name. Renaming SELECT_AllUnits or SELECT_AllComponents also affects subQuery,
// which compares against those texts.
std::vector<std::pair<std::u16string, NamedQueryFunction>> namedQueryTable() {
    return {
        {u"SELECT_AllUnits", selectAllUnits},
        {u"SELECT_AllComponents", selectAllComponents},
        {u"TRAVERSE_UnitDesign", traverseUnitDesign},
        {u"SELECT_UnitDesign", selectUnitDesign},
        {u"SELECT_UnitTestCases", selectUnitTestCases},
        {u"SELECT_UnitRequirements", selectUnitRequirements},
        {u"SELECT_UnitTestCasesAndLatestResults", selectUnitTestCasesAndLatestResults},
        {u"SELECT_UnitTestCasesWithLatestResults", selectUnitTestCasesWithLatestResults},
        {u"SELECT_UnitRequirementsAndTests", selectUnitRequirementsAndTests},
        {u"SELECT_UnitTestCasesAndRequirements", selectUnitTestCasesAndRequirements},
        {u"SELECT_UnitModelsAndTestResults", selectUnitModelsAndTestResults},
        {u"TRAVERSE_UnitDownstreamAssociations", traverseUnitDownstreamAssociations},
        {u"TRAVERSE_UnitUpstreamAssociations", traverseUnitUpstreamAssociations},
        {u"SELECT_UnitAssociations", selectUnitAssociations},
        {u"SELECT_AllModelAndLibraryBlockDiagrams", selectAllModelAndLibraryBlockDiagrams},
        {u"SELECT_AllFileArtifacts", selectAllFileArtifacts},
    };
}

} // namespace vesk::qrv
