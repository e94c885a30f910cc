/*
 * Brings storages, artifacts, task evidences and shared properties into the graph's model and its
 * id indexes, and links or renames shared properties. The add methods copy a given element under
 * an id computed from its content and throw when that id is taken. The try_ methods build the
 * element in place, hand back an existing one instead of refusing, and report a failed id or build
 * as a null handle. In both, an owner from another model is replaced by this graph's element with
 * the same id, and the index entry is made only once the element exists.
 */
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include "LiveEntry.hpp"

#include <vesk/ArtifactModel.hpp>

namespace vesk::qrv {
namespace {

using corvel::core::except::throwMessage;

constexpr int kError = 4;
// These texts go to the logger as the function name. They are plain literals, so they do not
// follow a change to the method's name or parameters.
constexpr const char* kCreateInStorage =
    "std::pair<vesk::Artifact, bool> vesk::qrv::Graph::try_createArtifact(const ustring&, const "
    "vesk::ArtifactStorage&)";
constexpr const char* kCreateUnderParent =
    "std::pair<vesk::Artifact, bool> vesk::qrv::Graph::try_createArtifact(const ustring&, const "
    "vesk::Artifact&)";
constexpr const char* kCreateTaskEvidence =
    "std::pair<vesk::TaskEvidence, bool> vesk::qrv::Graph::try_createTaskEvidence(const string&, const "
    "string&)";
constexpr const char* kIdFailed = "Creation or validation of ID failed.";

// A log output that fails must not turn a failure the caller is told of quietly into a throw.
void logError(const vesk::utils::Logger& logger, const char* function, int line,
              const char* message) noexcept {
    // The function is noexcept, so an exception escaping from the logger would end the process; it
    // is dropped here instead.
    try {
        logger.log(function, line, kError, message);
    } catch (...) {
    }
}

[[noreturn]] void refuseId(const boost::uuids::uuid& id) {
    throwMessage(qrvmsg::UniquenessConstraintViolation(uuidToUString(id)));
}

} // namespace

vesk::ArtifactStorage Graph::addStorage(const vesk::ArtifactStorage& storage) {
    throwIfNotValid(storage, "Storage");
    // An element already in this model is refused under the id it carries, before any new id is
    // computed.
    if (belongsToGraph(storage))
        refuseId(storage->getId());
    // Computed from the custom id alone; the id the argument carries has no say in whether it
    // counts as a duplicate.
    const auto id = vesk::ArtifactStorage::createId(storage->getCustomId());
    if (liveEntry(storageIndex->findById(id)))
        refuseId(id);
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    vesk::ArtifactStorage copy = storage->copyInto(model);
    keyAndIndex(*storageIndex, copy, id);
    transaction.commit();
    return copy;
}

// Owners have to be added before what they own: a file's id is made from its address and its
// storage's id, and an element's id from its address and its parent's id. For an element "f" in
// file "a.c", the storage comes first, then "a.c", then "f", since each step needs the id of the
// one before.
vesk::Artifact Graph::addArtifact(const vesk::Artifact& artifact) {
    throwIfNotValid(artifact, "Artifact");
    if (belongsToGraph(artifact))
        refuseId(artifact->getId());
    vesk::ArtifactStorage storage;
    vesk::Artifact parent;
    boost::uuids::uuid id;
    if (artifact->getIsFile()) {
        const vesk::ArtifactStorage own = artifact->getStorage();
        // The argument's storage may belong to another model, so only its id is used, to find the
        // storage here that the copy will be attached to.
        storage = own ? liveEntry(storageIndex->findById(own->getId())) : vesk::ArtifactStorage();
        if (!storage)
            throwMessage(qrvmsg::InvalidElement("Storage"));
        id = vesk::Artifact::createFileId(artifact->getAddress(), storage->getId());
    } else {
        const vesk::Artifact own = artifact->getParentArtifact();
        parent = own ? liveEntry(artifactIndex->findById(own->getId())) : vesk::Artifact();
        if (!parent)
            throwMessage(qrvmsg::InvalidElement("Parent Artifact"));
        id = vesk::Artifact::createElementId(artifact->getAddress(), parent->getId());
    }
    // Checked before the transaction begins, so a duplicate is refused without a copy having been
    // made.
    artifactIndex->throwIfNotUniqueId(id);
    // The copy and its id in one commit of the store: a writer killed between them left a copy that
    // no lookup by its address finds.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    // The storage handle doubles as the file flag: the file branch above throws when it is null,
    // and the element branch never sets it.
    vesk::Artifact copy =
        storage ? artifact->copyFileInto(model, storage) : artifact->copyElementInto(model, parent);
    keyAndIndex(*artifactIndex, copy, id);
    transaction.commit();
    return copy;
}

vesk::TaskEvidence Graph::addTaskEvidence(const vesk::TaskEvidence& evidence) {
    throwIfNotValid(evidence, "Task Evidence");
    if (belongsToGraph(evidence))
        refuseId(evidence->getId());
    // Type and custom id both enter the id, so the same custom id can be used again under another
    // type.
    const auto id = vesk::TaskEvidence::createId(evidence->getType(), evidence->getCustomId());
    if (liveEntry(taskEvidenceIndex->findById(id)))
        refuseId(id);
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    vesk::TaskEvidence copy = evidence->copyInto(model);
    keyAndIndex(*taskEvidenceIndex, copy, id);
    transaction.commit();
    return copy;
}

vesk::SharedProperty Graph::addSharedProperty(const vesk::SharedProperty& property) {
    throwIfNotValid(property, "Shared Property");
    if (belongsToGraph(property))
        refuseId(property->getId());
    // The value is part of the identity: one name with two values makes two shared properties, and
    // only an equal pair of name and value is refused.
    const auto id = vesk::SharedProperty::createId(property->getName(), property->getValue());
    if (liveEntry(sharedPropertyIndex->findById(id)))
        refuseId(id);
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    vesk::SharedProperty copy = property->copyInto(model);
    keyAndIndex(*sharedPropertyIndex, copy, id);
    transaction.commit();
    return copy;
}

// The flag is true only when an artifact was made. False with a handle means that one with this id
// was already there; false with a null handle means that nothing could be made, so callers have to
// test the handle as well.
std::pair<vesk::Artifact, bool> Graph::try_createArtifact(const std::u16string& address,
                                                          const vesk::ArtifactStorage& storage) {
    if (!storage)
        return {vesk::Artifact(), false};
    // A storage of another model stands for the one here with the same id; without such a
    // counterpart the call gives up quietly, with no log entry.
    const vesk::ArtifactStorage own =
        belongsToGraph(storage) ? storage : liveEntry(storageIndex->findById(storage->getId()));
    if (!own)
        return {vesk::Artifact(), false};
    boost::uuids::uuid id;
    vesk::Artifact existing;
    // The handlers cover only the id work and the building. An exception from the storage lookup
    // above or from the index below still reaches the caller.
    try {
        id = vesk::Artifact::createFileId(address, own->getId());
        existing = liveEntry(artifactIndex->findById(id));
    } catch (...) {
        logError(logger, kCreateInStorage, __LINE__, kIdFailed);
        return {vesk::Artifact(), false};
    }
    if (existing)
        return {existing, false};
    vesk::Artifact made;
    try {
        // The id is set together with the other values, so there is no separate keying step after
        // creation as there is in addArtifact.
        made = vesk::Artifact::Builder(model).doSetId(id).doSetAddress(address).doSetStorage(own).create();
    } catch (...) {
        logError(logger, kCreateInStorage, __LINE__, "Building of artifact failed.");
        return {vesk::Artifact(), false};
    }
    // Reached only when the build succeeded, so a failed one leaves no index entry behind.
    artifactIndex->add(made);
    return {made, true};
}

// Works as the overload for storages does, with the parent's id in place of the storage's; the
// result pair reads the same way.
std::pair<vesk::Artifact, bool> Graph::try_createArtifact(const std::u16string& address,
                                                          const vesk::Artifact& parent) {
    if (!parent)
        return {vesk::Artifact(), false};
    const vesk::Artifact own =
        belongsToGraph(parent) ? parent : liveEntry(artifactIndex->findById(parent->getId()));
    if (!own)
        return {vesk::Artifact(), false};
    boost::uuids::uuid id;
    vesk::Artifact existing;
    try {
        id = vesk::Artifact::createElementId(address, own->getId());
        existing = liveEntry(artifactIndex->findById(id));
    } catch (...) {
        logError(logger, kCreateUnderParent, __LINE__, kIdFailed);
        return {vesk::Artifact(), false};
    }
    if (existing)
        return {existing, false};
    vesk::Artifact made;
    try {
        made = vesk::Artifact::Builder(model)
                   .doSetId(id)
                   .doSetAddress(address)
                   .doSetParentArtifact(own)
                   .create();
    } catch (...) {
        logError(logger, kCreateUnderParent, __LINE__, "Building of artifact failed.");
        return {vesk::Artifact(), false};
    }
    artifactIndex->add(made);
    return {made, true};
}

// No owner enters this id, so there is nothing to resolve first, and every null result from here
// has been passed to the log.
std::pair<vesk::TaskEvidence, bool> Graph::try_createTaskEvidence(const std::string& type,
                                                                  const std::string& customId) {
    boost::uuids::uuid id;
    vesk::TaskEvidence existing;
    try {
        id = vesk::TaskEvidence::createId(type, customId);
        existing = liveEntry(taskEvidenceIndex->findById(id));
    } catch (...) {
        logError(logger, kCreateTaskEvidence, __LINE__, kIdFailed);
        return {vesk::TaskEvidence(), false};
    }
    if (existing)
        return {existing, false};
    vesk::TaskEvidence made;
    try {
        made =
            vesk::TaskEvidence::Builder(model).doSetId(id).doSetType(type).doSetCustomId(customId).create();
    } catch (...) {
        logError(logger, kCreateTaskEvidence, __LINE__, "Building of task evidence failed.");
        return {vesk::TaskEvidence(), false};
    }
    taskEvidenceIndex->add(made);
    return {made, true};
}

bool Graph::linkSharedProperty(const vesk::SharedProperty& property, const vesk::Item& item) {
    throwIfNotValidInModel(property, "Property");
    if (!belongsToGraph(item))
        throwMessage(qrvmsg::InvalidExternalElement("Linked Item"));
    // Whether the link is new is read from the count: with 2 associations before, 3 afterwards
    // gives true, and a count still at 2 gives false.
    const std::size_t before = property->getNumberOfAssociations();
    property->addAssociation(item);
    return property->getNumberOfAssociations() > before;
}

bool Graph::unlinkSharedProperty(const vesk::SharedProperty& property, const vesk::Item& item) {
    throwIfNotValidInModel(property, "Property");
    if (!belongsToGraph(item))
        throwMessage(qrvmsg::InvalidExternalElement("Linked Item"));
    // An item that is not linked is an ordinary false, unlike a property or item from outside the
    // graph, which throws.
    if (!property->isAssociated(item))
        return false;
    property->removeAssociation(item);
    return true;
}

void Graph::changeSharedProperty(const vesk::SharedProperty& given, const std::string& name,
                                 const std::u16string& value) {
    // A copy: the argument may be the index entry's own handle, which retiring the entry clears.
    const vesk::SharedProperty property = given; // NOLINT(performance-unnecessary-copy-initialization)
    throwIfNotValidInModel(property, "Property");
    const auto id = vesk::SharedProperty::createId(name, value);
    // Finding the property itself under the new id is no collision: setting the name and value it
    // already has must go through.
    if (const vesk::SharedProperty other = liveEntry(sharedPropertyIndex->findById(id));
        other && !(other == property))
        refuseId(id);
    // One commit of the store: a writer killed halfway leaves no name beside another's value and id.
    rk::ixo::Transaction transaction = model->beginTransaction(false);
    property->setName(name);
    property->setValue(value);
    // The id is derived from name and value, so it has to change with them; otherwise a lookup by
    // the new pair would miss the property.
    rekey(*sharedPropertyIndex, property, id);
    transaction.commit();
}

} // namespace vesk::qrv
