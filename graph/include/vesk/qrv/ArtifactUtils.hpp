#pragma once

#include <vesk/qrv/Export.hpp>

#include <vesk/Handles.hpp>

#include <unordered_set>
#include <vector>

namespace vesk::qrv::utils {

// Whether the status word of the artifact's file is 0. A null artifact is not healthy; an element
// without a parent is judged by its own word.
VESK_QRV_EXPORT bool isHealthy(const vesk::Artifact& artifact);

// The files the artifacts among the items belong to; other items are skipped.
VESK_QRV_EXPORT std::unordered_set<vesk::Artifact> getAllFileArtifacts(const std::vector<vesk::Item>& items);

} // namespace vesk::qrv::utils
