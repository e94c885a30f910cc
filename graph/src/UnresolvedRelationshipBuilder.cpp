/*
 * Describes a relationship of which only one end, the owner, is known, and writes it into a graph
 * with a slot in place of the other end. The slot carries the addresses, the resolution strategy
 * and optional criteria by which the missing end can be found later. A builder is filled by the
 * factory functions, by its setters or from an existing relationship; createIntoGraph then
 * validates it, finds the owner in the target graph and creates slot and relationship. Criteria
 * belong to a model of their own until they are copied into the graph's model.
 */
#include "LiveEntry.hpp"
#include "UnresolvedRelationshipCriteria.hpp"

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <vesk/ArtifactModel.hpp>

#include <stdexcept>

namespace vesk::qrv {

using corvel::core::except::throwMessage;

namespace {

// Supplies the name for the mismatch message; a code outside the two known strategies gives "?".
const char* strategyName(vesk::ResolutionType strategy) {
    switch (strategy) {
    case vesk::ResolutionType::FILE_PATH:
        return "FILE_PATH";
    case vesk::ResolutionType::SYMBOL_RESOLUTION:
        return "SYMBOL_RESOLUTION";
    }
    return "?";
}

} // namespace

// There is no owner by default, so createIntoGraph refuses the builder until setSource or
// setDestination has been called with an item.
UnresolvedRelationshipBuilder::UnresolvedRelationshipBuilder()
    // No type yet: 0, the code an unset or bad host type gives.
    : relationshipType(vesk::RelationshipType{0}),
      parentAddressResolutionStrategy(vesk::ResolutionType::FILE_PATH), relationshipOwnerIsSource(true) {}

// Takes over everything createIntoGraph needs, so a relationship can be written again, also into
// another graph.
UnresolvedRelationshipBuilder::UnresolvedRelationshipBuilder(const vesk::Relationship& relationship)
    : UnresolvedRelationshipBuilder() {
    // A null relationship and one without a slot are reported alike, since neither holds anything
    // to resolve.
    const vesk::Slot slot = relationship ? relationship->getSlot() : vesk::Slot();
    if (!slot)
        throwMessage(qrvmsg::InvalidElement("Relationship"));
    parentAddress = slot->getParentAddress();
    parentAddressResolutionStrategy = slot->getParentAddressResolutionStrategy();
    address = slot->getAddress();
    relationshipType = relationship->getType();
    if (const vesk::ResolutionCriteria criteria = slot->getParentAddressResolutionCriteria()) {
        // The criteria are copied into a fresh model, so the builder doesn't depend on the slot it
        // was read from.
        criteriaModel = rk::ixo::Model::create();
        parentAddressResolutionCriteria = criteria->copyInto(criteriaModel);
    }
    // The owner is the known end and the flag tells which side it is on; the other end is not
    // carried over.
    relationshipOwnerIsSource = !relationship->destinationIsOwner;
    relationshipOwner =
        relationshipOwnerIsSource ? relationship->getSourceItem() : relationship->getDestinationItem();
    for (const auto& [key, value] : slot->getCustomData())
        customProperties.emplace(key, value);
}

// The shareable base is constructed anew instead of being moved, so the new builder takes no
// sharing state from the old one.
UnresolvedRelationshipBuilder::UnresolvedRelationshipBuilder(UnresolvedRelationshipBuilder&& other) noexcept
    : StdShareable(), relationshipType(other.relationshipType), parentAddress(std::move(other.parentAddress)),
      parentAddressResolutionStrategy(other.parentAddressResolutionStrategy),
      criteriaModel(std::move(other.criteriaModel)),
      parentAddressResolutionCriteria(std::move(other.parentAddressResolutionCriteria)),
      address(std::move(other.address)), relationshipOwner(std::move(other.relationshipOwner)),
      relationshipOwnerIsSource(other.relationshipOwnerIsSource),
      customProperties(std::move(other.customProperties)) {}

// Moves the members only; the base part of this object stays as it is.
UnresolvedRelationshipBuilder&
UnresolvedRelationshipBuilder::operator=(UnresolvedRelationshipBuilder&& other) noexcept {
    relationshipType = other.relationshipType;
    parentAddress = std::move(other.parentAddress);
    parentAddressResolutionStrategy = other.parentAddressResolutionStrategy;
    criteriaModel = std::move(other.criteriaModel);
    parentAddressResolutionCriteria = std::move(other.parentAddressResolutionCriteria);
    address = std::move(other.address);
    relationshipOwner = std::move(other.relationshipOwner);
    relationshipOwnerIsSource = other.relationshipOwnerIsSource;
    customProperties = std::move(other.customProperties);
    return *this;
}

UnresolvedRelationshipBuilder::~UnresolvedRelationshipBuilder() = default;

int UnresolvedRelationshipBuilder::getSharingType() const {
    return 0;
}

std::string UnresolvedRelationshipBuilder::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.UnresolvedRelationshipBuilder";
}

// Null is ignored and leaves earlier criteria in place, so this setter can't be used to remove
// them.
void UnresolvedRelationshipBuilder::setParentAddressResolutionCriteria(vesk::ResolutionCriteria criteria) {
    if (!criteria)
        return;
    // Holding the model keeps the criteria usable after the caller has dropped its own handle to
    // it, as symbol() does on return.
    criteriaModel = criteria->getModel();
    parentAddressResolutionCriteria = std::move(criteria);
}

// Source and destination share one owner field: a call here replaces what setDestination stored,
// and the other way round. The last call wins.
void UnresolvedRelationshipBuilder::setSource(vesk::Item item) {
    relationshipOwner = std::move(item);
    relationshipOwnerIsSource = true;
}

void UnresolvedRelationshipBuilder::setDestination(vesk::Item item) {
    relationshipOwner = std::move(item);
    relationshipOwnerIsSource = false;
}

// By value, as callers built against the published signature expect.
boost::uuids::uuid UnresolvedRelationshipBuilder::createIntoGraph(
    std::shared_ptr<Graph> graph) const { // NOLINT(performance-unnecessary-value-param)
    // The null test must precede the dereference that hands over to the reference overload.
    if (!graph)
        throw std::invalid_argument("createIntoGraph needs a graph");
    return createIntoGraph(*graph);
}

// Criteria and owner are checked before anything is created, so a failure there leaves no slot in
// the model. The builder itself stays unchanged and can be used again. Returns the uuid of the new
// relationship.
boost::uuids::uuid UnresolvedRelationshipBuilder::createIntoGraph(Graph& graph) const {
    validateResolutionCriteria(parentAddressResolutionStrategy, parentAddressResolutionCriteria);
    if (!relationshipOwner)
        throwMessage(qrvmsg::ResolutionMissingOwner());
    vesk::Item owner = relationshipOwner;
    // An owner from elsewhere is replaced by the item with the same id in this graph, looked up
    // among the artifacts first and the task evidences second. liveEntry turns a removed or dead
    // match into null.
    if (!graph.belongsToGraph(owner)) {
        owner = liveEntry(graph.getArtifactIndex().findById(owner->getId()));
        // The id comes from relationshipOwner here, because owner is already null at this point.
        if (!owner)
            owner = liveEntry(graph.getTaskEvidenceIndex().findById(relationshipOwner->getId()));
    }
    if (!owner)
        throwMessage(qrvmsg::InvalidElement("Relationship Owner Item"));

    const rk::ixo::Model& model = graph.getModel();
    const vesk::Slot slot = vesk::Slot::Builder(model)
                                .doSetParentAddress(parentAddress)
                                .doSetParentAddressResolutionStrategy(parentAddressResolutionStrategy)
                                .doSetAddress(address)
                                .create();
    // Each call makes its own copy in the graph's model, so relationships created from one builder
    // don't share criteria.
    if (parentAddressResolutionCriteria)
        slot->setParentAddressResolutionCriteria(parentAddressResolutionCriteria->copyInto(model));
    slot->refresh();
    for (const auto& [key, value] : customProperties)
        slot->setCustomData(key, value);
    vesk::Relationship relationship;
    try {
        // The slot takes the side the owner doesn't have. The last argument is true when the owner
        // is the destination.
        relationship = relationshipOwnerIsSource ? graph.addRelationship(owner, relationshipType, slot, false)
                                                 : graph.addRelationship(slot, relationshipType, owner, true);
    } catch (...) {
        // The slot was created before the relationship; without this, a relationship that can't be
        // added would leave an orphaned slot in the model.
        slot->destroy();
        throw;
    }
    // The constructor that reads an existing relationship depends on this link and rejects a
    // relationship without a slot.
    relationship->setSlot(slot);
    return relationship->getUuid();
}

// FILE_PATH passes only without criteria. SYMBOL_RESOLUTION passes only with symbol criteria that
// name at least one file extension.
void validateResolutionCriteria(const vesk::ResolutionType& strategy,
                                const vesk::ResolutionCriteria& criteria) {
    // Tested first, so under FILE_PATH criteria of another type are reported as a mismatch, and
    // only criteria of the FILE_PATH type reach the next test.
    if (criteria && criteria->getResolutionType() != strategy)
        throwMessage(qrvmsg::ResolutionCriteriaTypeMismatch(strategyName(strategy)));
    if (strategy == vesk::ResolutionType::FILE_PATH && criteria)
        throwMessage(qrvmsg::NoResolutionCriteriaExpected(u"file path"));
    if (strategy == vesk::ResolutionType::SYMBOL_RESOLUTION) {
        if (!criteria)
            throwMessage(qrvmsg::ResolutionCriteriaExpected(u"file path"));
        const vesk::SymbolResolutionCriteria symbol =
            vesk::handle_cast<vesk::SymbolResolutionCriteria>(criteria);
        if (!symbol || symbol->getFileExtensions().empty())
            throwMessage(qrvmsg::ExpectedFileEndingMissing());
    }
}

// Creates the criteria in the given model. Empty extensions are skipped, so a list of nothing but
// empty strings yields criteria that validateResolutionCriteria later rejects.
vesk::SymbolResolutionCriteria
buildSymbolResolutionCriteria(const rk::ixo::Model& model, const std::vector<std::u16string>& fileExtensions,
                              bool caseSensitive, const std::u16string& customCriteria) {
    vesk::SymbolResolutionCriteria::Builder builder(model);
    builder.doSetCaseSensitive(caseSensitive).doSetCustomCriteria(customCriteria);
    for (const std::u16string& extension : fileExtensions) {
        if (extension.empty())
            continue;
        // Extensions are stored with a leading dot: "cpp" becomes ".cpp", while ".h" is kept as it
        // is.
        builder.doAddFileExtension(extension.front() == u'.' ? extension : u"." + extension);
    }
    return builder.create();
}

namespace UnresolvedRelationshipBuilderFactory {
namespace {

// Fills in all but the owner. Callers must still call setSource or setDestination, which also
// fixes the direction.
UnresolvedRelationshipBuilder filePath(const vesk::RelationshipType& type,
                                       const std::u16string& parentAddress, const std::u16string& address,
                                       const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b;
    b.setRelationshipType(type);
    b.setAddress(address);
    b.setParentAddress(parentAddress);
    b.setParentAddressResolutionStrategy(vesk::ResolutionType::FILE_PATH);
    b.setCustomProperties(customProperties);
    return b;
}

// Starts from the file path form and then replaces its strategy. Both steps belong together:
// symbol criteria under FILE_PATH would fail validation in createIntoGraph.
UnresolvedRelationshipBuilder symbol(const vesk::RelationshipType& type, const std::u16string& parentAddress,
                                     const std::vector<std::u16string>& fileExtensions,
                                     const std::u16string& address, bool caseSensitive,
                                     const std::u16string& customCriteria,
                                     const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b = filePath(type, parentAddress, address, customProperties);
    b.setParentAddressResolutionStrategy(vesk::ResolutionType::SYMBOL_RESOLUTION);
    // The criteria live in a private model of their own, which the builder keeps.
    const rk::ixo::Model criteriaModel = rk::ixo::Model::create();
    b.setParentAddressResolutionCriteria(
        buildSymbolResolutionCriteria(criteriaModel, fileExtensions, caseSensitive, customCriteria));
    return b;
}

} // namespace

// The owner is the source, and the addresses describe the destination still to be found.
UnresolvedRelationshipBuilder createRelationshipToFile(const vesk::Item& owner,
                                                       const vesk::RelationshipType& type,
                                                       const std::u16string& parentAddress,
                                                       const std::u16string& address,
                                                       const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b = filePath(type, parentAddress, address, customProperties);
    b.setSource(owner);
    return b;
}

// The reverse direction: the addresses describe the source, and the owner is the destination.
UnresolvedRelationshipBuilder createRelationshipFromFile(const std::u16string& parentAddress,
                                                         const std::u16string& address,
                                                         const vesk::RelationshipType& type,
                                                         const vesk::Item& owner,
                                                         const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b = filePath(type, parentAddress, address, customProperties);
    b.setDestination(owner);
    return b;
}

// Extensions are not validated here; a list without a usable one is refused only by
// createIntoGraph.
UnresolvedRelationshipBuilder createSymbolRelationshipToFile(
    const vesk::Item& owner, const vesk::RelationshipType& type, const std::u16string& parentAddress,
    const std::vector<std::u16string>& fileExtensions, const std::u16string& address, bool caseSensitive,
    const std::u16string& customCriteria, const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b =
        symbol(type, parentAddress, fileExtensions, address, caseSensitive, customCriteria, customProperties);
    b.setSource(owner);
    return b;
}

// Same description as the function above, but with the owner as destination. The parameters come
// in another order, with the file's side first.
UnresolvedRelationshipBuilder createSymbolRelationshipFromFile(
    const std::u16string& parentAddress, const std::vector<std::u16string>& fileExtensions,
    const std::u16string& address, const vesk::RelationshipType& type, const vesk::Item& owner,
    bool caseSensitive, const std::u16string& customCriteria, const CustomProperties& customProperties) {
    UnresolvedRelationshipBuilder b =
        symbol(type, parentAddress, fileExtensions, address, caseSensitive, customCriteria, customProperties);
    b.setDestination(owner);
    return b;
}

// Keeps the original's owner and direction. Throws if the relationship is null or has no slot.
UnresolvedRelationshipBuilder createRelationshipFromRelationship(const vesk::Relationship& relationship) {
    return UnresolvedRelationshipBuilder(relationship);
}

} // namespace UnresolvedRelationshipBuilderFactory
} // namespace vesk::qrv
