#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include "LiveEntry.hpp"

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {

using corvel::core::except::throwMessage;

bool Graph::removeArtifact(const vesk::Artifact& artifact) {
    return removeContained(artifact);
}

// What a removed artifact does to its relationships, applied to any item a containment takes with
// it: the open ends of other items' unresolved relationships go back to their slots; every other
// relationship goes, with its cascades.
bool Graph::removeContained(const vesk::Item& given) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    const vesk::Item item = given; // NOLINT(performance-unnecessary-copy-initialization)
    if (!belongsToGraph(item))
        return false;
    // The index entry to retire is read first: a cascade may destroy the item.
    const boost::uuids::uuid id = item->getId();
    const bool artifact = isArtifact(item);
    const bool evidence = isTaskEvidence(item);
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    for (const vesk::Relationship& r : item->getIncomingRelationships().toVector()) {
        if (!belongsToGraph(r))
            continue;
        if (!r->destinationIsOwner && r->getSlot())
            disconnectRelationship(r, false);
        else
            removeRelationship(r);
    }
    for (const vesk::Relationship& r : item->getOutgoingRelationships().toVector()) {
        if (!belongsToGraph(r))
            continue;
        if (r->destinationIsOwner && r->getSlot())
            disconnectRelationship(r, false);
        else
            removeRelationship(r);
    }
    // Retired once gone: an item the store refuses to destroy stays whole, and stays indexed.
    if (belongsToGraph(item))
        item->destroy();
    if (artifact)
        artifactIndex->tombstone(id, item);
    else if (evidence)
        taskEvidenceIndex->tombstone(id, item);
    transaction.commit();
    return true;
}

bool Graph::removeTaskEvidence(const vesk::TaskEvidence& given) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    const vesk::TaskEvidence evidence = given; // NOLINT(performance-unnecessary-copy-initialization)
    if (!belongsToGraph(evidence))
        return false;
    const boost::uuids::uuid id = evidence->getId();
    for (const vesk::Relationship& r : evidence->getIncomingRelationships().toVector())
        removeRelationship(r);
    for (const vesk::Relationship& r : evidence->getOutgoingRelationships().toVector())
        removeRelationship(r);
    if (belongsToGraph(evidence))
        evidence->destroy();
    taskEvidenceIndex->tombstone(id, evidence);
    return true;
}

bool Graph::removeItem(const vesk::Item& item) {
    if (!belongsToGraph(item))
        return false;
    if (const vesk::Artifact artifact = toArtifact(item))
        return removeArtifact(artifact);
    if (const vesk::TaskEvidence evidence = toTaskEvidence(item))
        return removeTaskEvidence(evidence);
    return false;
}

bool Graph::removeStorage(const vesk::ArtifactStorage& given) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    const vesk::ArtifactStorage storage = given; // NOLINT(performance-unnecessary-copy-initialization)
    if (!belongsToGraph(storage))
        return false;
    const boost::uuids::uuid id = storage->getId();
    for (const vesk::Artifact& file : storage->getArtifacts())
        removeArtifact(file);
    storage->destroy();
    storageIndex->tombstone(id, storage);
    return true;
}

bool Graph::removeSharedProperty(const vesk::SharedProperty& given) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    const vesk::SharedProperty property = given; // NOLINT(performance-unnecessary-copy-initialization)
    if (!belongsToGraph(property))
        return false;
    const boost::uuids::uuid id = property->getId();
    property->destroy();
    sharedPropertyIndex->tombstone(id, property);
    return true;
}

vesk::Artifact Graph::moveArtifact(const vesk::Artifact& given, const vesk::ArtifactStorage& newStorage,
                                   const std::u16string& newAddress) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    vesk::Artifact file = given; // NOLINT(performance-unnecessary-copy-initialization)
    if (!belongsToGraph(file))
        throwMessage(qrvmsg::InvalidExternalElement("Artifact"));
    if (!file->getIsFile())
        throwMessage(qrvmsg::NoFileArtifact());
    if (newStorage && !belongsToGraph(newStorage))
        throwMessage(qrvmsg::InvalidExternalElement("new storage"));
    const vesk::ArtifactStorage storage = newStorage ? newStorage : file->getStorage();
    const std::u16string address = newAddress.empty() ? file->getAddress() : newAddress;
    const boost::uuids::uuid id =
        vesk::Artifact::createFileId(address, storage ? storage->getId() : boost::uuids::uuid{});
    if (vesk::Artifact there = liveEntry(artifactIndex->findById(id)))
        return there;

    // A file's slots are those that name its address: taken before the address changes.
    const std::vector<vesk::Slot> slots = file->getSlots();
    // One commit of the store: a writer killed halfway leaves no file moved without its elements.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    if (!newAddress.empty())
        file->setAddress(newAddress);
    if (newStorage)
        file->setStorage(newStorage);
    rekey(*artifactIndex, file, id);
    for (const vesk::Artifact& element : getAllElementsOf(file))
        rekey(*artifactIndex, element, vesk::Artifact::createElementId(element->getAddress(), id));
    for (const vesk::Slot& slot : slots)
        if (slot->getParentAddressResolutionStrategy() == vesk::ResolutionType::FILE_PATH)
            moveSlot(slot, file->getAddress(), std::u16string());
    transaction.commit();
    return file;
}

// By value, as the interface declares it.
void Graph::moveSlot(vesk::Slot slot, // NOLINT(performance-unnecessary-value-param)
                     const std::u16string& parentAddress, const std::u16string& address) {
    if (!slot)
        return;
    // One commit of the store: a writer killed halfway leaves no slot naming half its new place.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    slot->setParentAddress(parentAddress);
    if (!address.empty())
        slot->setAddress(address);
    slot->refresh();
    transaction.commit();
}

bool Graph::updateArtifact(const vesk::Artifact& target, const vesk::Artifact& source) const {
    // Host callers can pass empty arrays, which arrive as null handles.
    if (!target || !source)
        throwMessage(qrvmsg::InvalidElement("Artifact"));
    // One commit of the store: a writer killed halfway leaves no artifact half updated.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    target->update(source);
    transaction.commit();
    return true;
}

} // namespace vesk::qrv
