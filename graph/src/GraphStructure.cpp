/*
 * Answers structural questions about an artifact: its container, its contents, the file it belongs
 * to and the item that derives it. Containment and derivation are read from relationships, while
 * the lists of files and of a file's elements come from model queries on the parent artifact.
 * Parent and container are separate links, so a nested element can have another element as
 * container and still have the file as parent.
 */
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/ArtifactModel.hpp>

#include <rk/ixo/query/Query.hpp>

#include <unordered_set>

namespace vesk::qrv {
namespace {

// The source of the item's first incoming containment, or null.
vesk::Item containerOf(const vesk::Item& item) {
    if (!item)
        return vesk::Item();
    for (const vesk::Relationship& r : item->getIncomingRelationships())
        if (r->getType() == vesk::RelationshipType::CONTAINS)
            return r->getSourceItem();
    return vesk::Item();
}

// Matches on the parent link alone. A null parent selects the artifacts that have none, which is
// how getAllFileArtifacts finds the files.
std::vector<vesk::Artifact> artifactsWithParent(const rk::ixo::Model& model, const vesk::Artifact& parent) {
    rk::ixo::query::Query<vesk::Artifact> q(model);
    q.constrain(vesk::Artifact::parentArtifact(), 0,
                rk::ixo::Value(rk::ixo::meta::Type::reference(), parent));
    return q.toVector();
}

} // namespace

vesk::Item Graph::getContainer(const vesk::Artifact& artifact) const {
    return containerOf(artifact);
}

// Direct contents only. A CONTAINS end that is not a live artifact is dropped by toArtifact.
std::vector<vesk::Artifact> Graph::getContents(const vesk::Artifact& artifact) const {
    std::vector<vesk::Artifact> out;
    if (!artifact)
        return out;
    for (const vesk::Relationship& r : artifact->getOutgoingRelationships())
        if (r->getType() == vesk::RelationshipType::CONTAINS)
            if (const vesk::Artifact a = toArtifact(r->getDestinationItem()))
                out.push_back(a);
    return out;
}

vesk::Artifact Graph::getChecksummedArtifact(const vesk::Artifact& artifact) const {
    if (!artifact)
        return vesk::Artifact();
    return artifact->getIsFile() ? artifact : artifact->getParentArtifact();
}

vesk::Artifact Graph::getRootArtifact(const vesk::Artifact& artifact) const {
    return getChecksummedArtifact(artifact);
}

// Climbs from the artifact through its containers and returns the nearest deriver. If T derives P
// and P contains E, asking for E gives T. When the file's derivationFlag is unset, the answer is
// null without a walk.
vesk::Item Graph::getDerivingTaskEvidence(const vesk::Artifact& artifact) const {
    const vesk::Artifact file = getChecksummedArtifact(artifact);
    if (!file || !file->derivationFlag)
        return vesk::Item();
    // Containment may run in a circle; an item met again ends the walk.
    std::unordered_set<const vesk::ItemImpl*> seen;
    for (vesk::Item current = artifact; current; current = containerOf(current)) {
        if (!seen.insert(current.get()).second)
            return vesk::Item();
        for (const vesk::Relationship& r : current->getIncomingRelationships())
            if (r->getType() == vesk::RelationshipType::DERIVES)
                return r->getSourceItem();
    }
    return vesk::Item();
}

std::vector<vesk::Artifact> Graph::getAllFileArtifacts() const {
    return artifactsWithParent(model, vesk::Artifact());
}

// The handle is checked before it becomes the query's parent, because a null parent would ask for
// files instead of elements.
std::vector<vesk::Artifact> Graph::getAllElementsOf(const vesk::Artifact& file) const {
    throwIfNotValidInModel(file, "Parent Artifact");
    return artifactsWithParent(model, file);
}

} // namespace vesk::qrv
