#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include "LiveEntry.hpp"

#include <vesk/ArtifactModel.hpp>

#include <optional>
#include <vector>

namespace vesk::qrv {

using corvel::core::except::throwMessage;

// Removals cascade as deep as containment and derivation chains go, so the cascade keeps its own
// stack of the removals under way instead of recursing. The innermost removal is on top and
// advances first, so every step happens in the order nested calls would take them.
class Graph::Cascade {
public:
    explicit Cascade(Graph& owner) : graph(owner) {}
    Cascade(const Cascade&) = delete;
    Cascade& operator=(const Cascade&) = delete;
    // A failure ends the removals under way innermost first, as unwinding nested calls would.
    ~Cascade() {
        while (!removals.empty())
            removals.pop_back();
    }

    // What a removed artifact does to its relationships, applied to any item a containment takes
    // with it: the open ends of other items' unresolved relationships go back to their slots; every
    // other relationship goes, with its cascades.
    bool removeContained(const vesk::Item& item) { return run(enterContained(item)); }
    bool removeTaskEvidence(const vesk::TaskEvidence& evidence) { return run(enterTaskEvidence(evidence)); }
    bool removeRelationship(const vesk::Relationship& relationship) {
        if (!graph.belongsToGraph(relationship))
            return false;
        // The relationship and its cascade in one commit of the store: a writer killed halfway leaves
        // no contents without their containment.
        rk::ixo::Transaction transaction = graph.model->beginTransaction(false);
        const bool removed = run(destroyRelationship(relationship));
        transaction.commit();
        return removed;
    }

private:
    // One item being removed: its relationships are handled one at a time, the incoming ones
    // first; the outgoing ones are read once the incoming ones are handled.
    struct Removal {
        vesk::Item item;
        // The index entry to retire is read first: a cascade may destroy the item.
        boost::uuids::uuid id;
        bool artifact;
        bool evidence;
        // Containments only: a task evidence removed as such runs in no transaction.
        std::optional<rk::ixo::Transaction> transaction;
        std::vector<vesk::Relationship> relationships;
        std::size_t next = 0;
        bool outgoing = false;
    };

    bool enterContained(const vesk::Item& given) {
        // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
        const vesk::Item item = given; // NOLINT(performance-unnecessary-copy-initialization)
        if (!graph.belongsToGraph(item))
            return false;
        Removal removal{item, item->getId(), isArtifact(item), isTaskEvidence(item), {}, {}};
        removal.transaction.emplace(graph.model->beginTransaction(false));
        removal.relationships = item->getIncomingRelationships().toVector();
        removals.push_back(std::move(removal));
        return true;
    }

    bool enterTaskEvidence(const vesk::TaskEvidence& given) {
        // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
        const vesk::TaskEvidence evidence = given; // NOLINT(performance-unnecessary-copy-initialization)
        if (!graph.belongsToGraph(evidence))
            return false;
        Removal removal{evidence, evidence->getId(), false, true, {}, {}};
        removal.relationships = evidence->getIncomingRelationships().toVector();
        removals.push_back(std::move(removal));
        return true;
    }

    // Destroys the relationship and starts what it takes with it: the contents of a containment,
    // a task evidence left without outputs.
    bool destroyRelationship(const vesk::Relationship& relationship) {
        if (!graph.belongsToGraph(relationship))
            return false;
        const vesk::RelationshipType type = relationship->getType();
        const vesk::Item source = relationship->getSourceItem();
        const vesk::Item destination = relationship->getDestinationItem();
        relationship->destroy();
        if (type == vesk::RelationshipType::CONTAINS)
            enterContained(destination);
        if (type == vesk::RelationshipType::DERIVES) {
            const vesk::TaskEvidence task = toTaskEvidence(source);
            if (task && task->getOutgoingRelationships().empty())
                enterTaskEvidence(task);
        }
        return true;
    }

    // Advances the innermost removal until none is left; gives what the first step gave.
    bool run(bool started) {
        while (!removals.empty())
            advance();
        return started;
    }

    void advance() {
        Removal& top = removals.back();
        if (top.next < top.relationships.size()) {
            // Copied: handling it may start a removal, which moves the one on top.
            const vesk::Relationship r = top.relationships[top.next++];
            const bool outgoing = top.outgoing;
            // A task evidence removed as such: every relationship goes, with its cascades.
            if (!top.transaction) {
                destroyRelationship(r);
                return;
            }
            if (!graph.belongsToGraph(r))
                return;
            // The item at the open end of a relationship with a slot: it goes back to its slot.
            if (r->destinationIsOwner == outgoing && r->getSlot())
                graph.disconnectRelationship(r, false);
            else
                destroyRelationship(r);
            return;
        }
        if (!top.outgoing) {
            top.outgoing = true;
            top.next = 0;
            top.relationships = top.item->getOutgoingRelationships().toVector();
            return;
        }
        finish(top);
        removals.pop_back();
    }

    void finish(Removal& removal) {
        // Retired once gone: an item the store refuses to destroy stays whole, and stays indexed.
        if (graph.belongsToGraph(removal.item))
            removal.item->destroy();
        if (removal.artifact)
            graph.artifactIndex->tombstone(removal.id, removal.item);
        else if (removal.evidence)
            graph.taskEvidenceIndex->tombstone(removal.id, removal.item);
        if (removal.transaction)
            removal.transaction->commit();
    }

    Graph& graph;
    std::vector<Removal> removals;
};

bool Graph::removeArtifact(const vesk::Artifact& artifact) {
    return Cascade(*this).removeContained(artifact);
}

bool Graph::removeTaskEvidence(const vesk::TaskEvidence& evidence) {
    return Cascade(*this).removeTaskEvidence(evidence);
}

bool Graph::removeRelationship(const vesk::Relationship& relationship) {
    return Cascade(*this).removeRelationship(relationship);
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
