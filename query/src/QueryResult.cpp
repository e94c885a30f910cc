#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>

#include <algorithm>
#include <cstring>

namespace vesk::qrv {
namespace {

using corvel::core::except::throwMessage;

// The checksum's two mixing steps, computed here so that no hashing library's release changes
// them.
std::uint64_t uuidHash(const boost::uuids::uuid& u) {
    std::uint64_t s = 0;
    for (std::uint8_t b : u.data)
        s ^= std::uint64_t{b} + 0x9e3779b9ULL + (s << 6) + (s >> 2);
    return s;
}

std::uint64_t combine(std::uint64_t h, std::uint64_t k) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    return h + 0xe6546b64ULL;
}

// Enters the element under its element uuid; false when it was there already. try_emplace makes no
// node for an element already there, which the walk asks about again and again.
template <class T, class Map> bool enter(std::vector<T>& list, Map& byUuid, const T& element) {
    if (!element || !byUuid.try_emplace(element.get()->getUuid(), element).second)
        return false;
    list.push_back(element);
    return true;
}

} // namespace

std::size_t QueryResult::WordsHash::operator()(const boost::uuids::uuid& u) const noexcept {
    std::uint64_t w[2];
    std::memcpy(w, u.data, sizeof w);
    return w[0] ^ (w[1] * 0x9e3779b97f4a7c15ULL);
}

QueryResult::QueryResult(QueryResultType type) : type(type) {}

QueryResult::QueryResult(QueryResultType type, const vesk::qrv::QueryConfiguration& configuration)
    : model(rk::ixo::Model::create()), type(type) {
    if (configuration)
        this->configuration = configuration->copyInto(model);
    (void)model->freeze();
}

QueryResult::~QueryResult() = default;

int QueryResult::getSharingType() const {
    return 0;
}

std::string QueryResult::getFullyQualifiedKeloTypeName() const {
    return "vesk.qrv.QueryResult";
}

std::string QueryResult::toString(QueryResultType type) {
    switch (type) {
    case QueryResultType::TRAVERSE:
        return "TRAVERSE";
    case QueryResultType::SELECT:
        return "SELECT";
    }
    return "";
}

void QueryResult::setQueryConfiguration(vesk::Passkey<Query>,
                                        const vesk::qrv::QueryConfiguration& configuration) {
    // A result made with its type only has no model yet.
    if (!model)
        model = rk::ixo::Model::create();
    if (this->configuration && this->configuration->isLive())
        this->configuration->destroy();
    this->configuration = configuration ? configuration->copyInto(model) : vesk::qrv::QueryConfiguration();
}

vesk::qrv::QueryConfiguration QueryResult::getConfiguration() const {
    return configuration;
}

void QueryResult::throwIfFinalized() const {
    if (finalized)
        throwMessage(qrvmsg::FinalizedResult());
}

void QueryResult::throwIfNotFinalized() const {
    if (!finalized)
        throwMessage(qrvmsg::NonFinalizedResult());
}

void QueryResult::throwIfNotType(QueryResultType wanted) const {
    // The message names the result's own type, not the one asked for.
    if (type != wanted)
        throwMessage(qrvmsg::NonAvailableAPI(toString(type)));
}

void QueryResult::checkAdding() const {
    throwIfFinalized();
    throwIfNotType(QueryResultType::TRAVERSE);
}

void QueryResult::checkReading(QueryResultType wanted) const {
    throwIfNotFinalized();
    throwIfNotType(wanted);
}

const std::vector<vesk::SharedProperty>& QueryResult::getSharedProperties() const {
    return readable(sharedProperties);
}
const std::vector<vesk::Item>& QueryResult::getItems() const {
    return readable(items);
}
const std::vector<vesk::Item>& QueryResult::getRootItems() const {
    return readable(rootItems);
}
const std::vector<vesk::Item>& QueryResult::getLeafItems() const {
    return readable(leafItems);
}
const std::vector<vesk::Artifact>& QueryResult::getArtifacts() const {
    return readable(artifacts);
}
const std::vector<vesk::TaskEvidence>& QueryResult::getTaskEvidences() const {
    return readable(taskEvidences);
}
const std::vector<vesk::Slot>& QueryResult::getSlots() const {
    return readable(slots);
}
const std::vector<vesk::Relationship>& QueryResult::getRelationships() const {
    return readable(relationships);
}
const std::vector<vesk::qrv::Connection>& QueryResult::getConnections() const {
    return readable(connections);
}
const std::vector<QueryResult::Row>& QueryResult::getSequences() const {
    checkReading(QueryResultType::SELECT);
    return sequences;
}

std::vector<QueryResult::Row>& QueryResult::getSequencesMutable() {
    throwIfFinalized();
    throwIfNotType(QueryResultType::SELECT);
    return sequences;
}

const std::vector<vesk::Item>& QueryResult::getRootItemsBeforeFinalizing(vesk::Passkey<Query>) const {
    throwIfNotType(QueryResultType::TRAVERSE);
    return rootItems;
}

void QueryResult::addItem(const vesk::Item& item) {
    checkAdding();
    // An item and its entry by class are entered together, each once: no second search for either.
    if (!enter(items, itemByUuid, item))
        return;
    if (const vesk::Artifact a = toArtifact(item))
        enter(artifacts, artifactByUuid, a);
    else if (const vesk::TaskEvidence t = toTaskEvidence(item))
        enter(taskEvidences, taskEvidenceByUuid, t);
    else if (const vesk::Slot s = toSlot(item))
        enter(slots, slotByUuid, s);
}

void QueryResult::addRootItem(const vesk::Item& item) {
    checkAdding();
    if (enter(rootItems, rootItemByUuid, item))
        addItem(item);
}

void QueryResult::addLeafItem(const vesk::Item& item) {
    checkAdding();
    if (enter(leafItems, leafItemByUuid, item))
        addItem(item);
}

void QueryResult::addArtifact(const vesk::Artifact& artifact) {
    checkAdding();
    if (enter(artifacts, artifactByUuid, artifact))
        enter(items, itemByUuid, vesk::Item(artifact));
}

void QueryResult::addTaskEvidence(const vesk::TaskEvidence& evidence) {
    checkAdding();
    if (enter(taskEvidences, taskEvidenceByUuid, evidence))
        enter(items, itemByUuid, vesk::Item(evidence));
}

void QueryResult::addSlot(const vesk::Slot& slot) {
    checkAdding();
    if (enter(slots, slotByUuid, slot))
        enter(items, itemByUuid, vesk::Item(slot));
}

void QueryResult::addRelationship(const vesk::Relationship& relationship) {
    checkAdding();
    if (enter(relationships, relationshipByUuid, relationship))
        relationshipUuids.insert(relationship.get()->getUuid());
}

void QueryResult::addSharedProperty(vesk::SharedProperty property) {
    checkAdding();
    enter(sharedProperties, sharedPropertyByUuid, property);
}

void QueryResult::addConnection(const vesk::Item& left, const vesk::Relationship& relationship,
                                const vesk::Item& right) {
    checkAdding();
    if (!relationship)
        return;
    const vesk::qrv::Connection connection(left, relationship, right);
    if (!connectionByRelationshipUuid.try_emplace(relationship.get()->getUuid(), connection).second)
        return;
    connections.push_back(connection);
    addItem(left);
    addRelationship(relationship);
    addItem(right);
}

bool QueryResult::isRelationshipAlreadyProcessed(const vesk::Relationship& relationship) const {
    return relationship && relationshipUuids.count(relationship.get()->getUuid()) != 0;
}

void QueryResult::finalize() {
    if (finalized)
        return;
    checksum = computeChecksum();
    hasErrorFlag = computeErrorFlag();
    finalized = true;
}

std::uint64_t QueryResult::computeChecksum() const {
    std::uint64_t h = 0;
    for (const auto& [uuid, item] : itemByUuid)
        h = combine(h, uuidHash(uuid));
    for (const auto& [uuid, property] : sharedPropertyByUuid)
        h = combine(h, uuidHash(uuid));
    for (const auto& [uuid, c] : connectionByRelationshipUuid) {
        h = combine(h, uuidHash(c.getLeftItem() ? c.getLeftItem().get()->getUuid() : boost::uuids::uuid{}));
        h = combine(h, uuidHash(uuid));
        h = combine(h, uuidHash(c.getRightItem() ? c.getRightItem().get()->getUuid() : boost::uuids::uuid{}));
    }
    // Rows count in any order, items within a row in theirs.
    std::vector<std::uint64_t> rows;
    rows.reserve(sequences.size());
    for (const Row& row : sequences) {
        std::uint64_t r = 0;
        for (const vesk::Item& item : row)
            if (item)
                r = combine(r, uuidHash(item.get()->getUuid()));
        rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    for (std::uint64_t r : rows)
        h = combine(h, r);
    return h;
}

bool QueryResult::computeErrorFlag() const {
    for (const vesk::Artifact& artifact : artifacts) {
        const vesk::Artifact parent = artifact->getParentArtifact();
        const vesk::ArtifactImpl* file = parent ? parent.operator->() : artifact.operator->();
        if (file->statusWord != 0)
            return true;
    }
    return false;
}

void QueryResult::clear() {
    sharedProperties.clear();
    items.clear();
    rootItems.clear();
    leafItems.clear();
    artifacts.clear();
    taskEvidences.clear();
    slots.clear();
    relationships.clear();
    connections.clear();
    sharedPropertyByUuid.clear();
    itemByUuid.clear();
    rootItemByUuid.clear();
    leafItemByUuid.clear();
    artifactByUuid.clear();
    taskEvidenceByUuid.clear();
    slotByUuid.clear();
    relationshipByUuid.clear();
    relationshipUuids.clear();
    connectionByRelationshipUuid.clear();
}

} // namespace vesk::qrv
