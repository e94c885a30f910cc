#pragma once

#include <string>

namespace vesk::qrv::test {

// The sixteen named queries: the selections over the whole graph, and the questions about a unit.
inline const std::u16string kWholeGraphQueries[] = {u"SELECT_AllUnits", u"SELECT_AllComponents",
                                                    u"SELECT_AllModelAndLibraryBlockDiagrams",
                                                    u"SELECT_AllFileArtifacts"};
inline const std::u16string kUnitQueries[] = {
    u"TRAVERSE_UnitDesign",
    u"SELECT_UnitDesign",
    u"SELECT_UnitTestCases",
    u"SELECT_UnitRequirements",
    u"SELECT_UnitTestCasesAndLatestResults",
    u"SELECT_UnitTestCasesWithLatestResults",
    u"SELECT_UnitRequirementsAndTests",
    u"SELECT_UnitTestCasesAndRequirements",
    u"SELECT_UnitModelsAndTestResults",
    u"TRAVERSE_UnitDownstreamAssociations",
    u"TRAVERSE_UnitUpstreamAssociations",
    u"SELECT_UnitAssociations",
};

} // namespace vesk::qrv::test
