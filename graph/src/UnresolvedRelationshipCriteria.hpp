#pragma once

#include <vesk/Handles.hpp>

#include <rk/ixo/Model.hpp>

#include <string>
#include <vector>

namespace vesk::qrv {

// Refuses criteria that do not fit the strategy.
void validateResolutionCriteria(const vesk::ResolutionType& strategy,
                                const vesk::ResolutionCriteria& criteria);
// Extensions in order; an empty one is skipped, one without a leading "." gets one.
vesk::SymbolResolutionCriteria
buildSymbolResolutionCriteria(const rk::ixo::Model& model, const std::vector<std::u16string>& fileExtensions,
                              bool caseSensitive, const std::u16string& customCriteria);

} // namespace vesk::qrv
