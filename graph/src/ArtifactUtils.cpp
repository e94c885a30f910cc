/*
 * Both helpers take one step from an artifact to its file: a file stands for itself, an element
 * for its parent.
 */
#include <vesk/qrv/ArtifactUtils.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/Artifact.hpp>

namespace vesk::qrv::utils {

bool isHealthy(const vesk::Artifact& artifact) {
    if (!artifact)
        return false;
    if (artifact->getIsFile())
        return artifact->statusWord == 0;
    const vesk::Artifact parent = artifact->getParentArtifact();
    // The parent's word overrides the element's own: 0 on the element and 3 on its parent gives
    // false.
    return (parent ? parent->statusWord : artifact->statusWord) == 0;
}

std::unordered_set<vesk::Artifact> getAllFileArtifacts(const std::vector<vesk::Item>& items) {
    std::unordered_set<vesk::Artifact> files;
    for (const vesk::Item& item : items) {
        const vesk::Artifact artifact = toArtifact(item);
        if (!artifact)
            continue;
        files.insert(artifact->getIsFile() ? artifact : artifact->getParentArtifact());
    }
    return files;
}

} // namespace vesk::qrv::utils
