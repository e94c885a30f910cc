/*
 * Collects the elements a query meets and serves them for reading once finalized. The add methods
 * fill a TRAVERSE result through one membership table, whose marks tell which lists hold an
 * element; a SELECT result is filled through its mutable rows. Of the lists fed by adding, items,
 * relationships and sharedProperties own references. The kind lists, root items, connections and,
 * until handed out for changing, leafItems share those references, so teardown detaches them
 * before anything is given back. Keys gathered beside the lists let finalize() take a checksum in
 * sorted order, then the error flag.
 */
#include "ItemKind.hpp"
#include "Prefetch.hpp"

#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <numeric>
#include <type_traits>

namespace vesk::qrv {
namespace {

using corvel::core::except::throwMessage;

// The checksum's two mixing steps, computed here so that no hashing library's release changes
// them.
std::uint64_t uuidHash(const MembershipTable::Key& key) {
    // Each byte is mixed with the state left by those before it, so the order of the bytes counts.
    std::uint64_t s = 0;
    // The bytes in order, first byte first: the high word's top byte.
    for (const std::uint64_t word : {key.high, key.low})
        for (int shift = 56; shift >= 0; shift -= 8)
            s ^= ((word >> shift) & 0xff) + 0x9e3779b9ULL + (s << 6) + (s >> 2);
    return s;
}

std::uint64_t combine(std::uint64_t h, std::uint64_t k) {
    // Chains k into h, so the order of calls counts: callers that want a result free of order sort
    // first. Unsigned overflow is part of the mixing.
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    // Keeps zeros from vanishing: h = 0 and k = 0 give 0xe6546b64, so an entry that hashes to 0
    // still leaves a trace.
    return h + 0xe6546b64ULL;
}

// In ascending order of their keys. Uuids spread evenly over their first bytes: one counting pass
// over the top bits puts them in small buckets, each then sorted on its own.
template <class T, class KeyOf> void sortByKey(std::vector<T>& values, KeyOf keyOf) {
    const auto less = [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); };
    // The bound also protects the width computed below: sizes 2 and 3 would give 0 bits and a
    // shift by 64, which is undefined.
    if (values.size() < 1024) {
        std::sort(values.begin(), values.end(), less);
        return;
    }
    // 1024 values have bit width 11, which gives 9 bits and 512 buckets of about two values each;
    // from 131072 values on the width stays at 16.
    const unsigned bits = std::min(16U, static_cast<unsigned>(std::bit_width(values.size())) - 2);
    // The buckets' order agrees with less only while keys compare by their high word first.
    const auto bucketOf = [&](const T& v) { return static_cast<std::size_t>(keyOf(v).high >> (64 - bits)); };
    std::vector<std::size_t> start((std::size_t{1} << bits) + 1);
    // Counted one place up, so that the running sum turns start[b] into the first place of bucket
    // b: counts of 2, 0 and 3 give 0, 2, 2, 5.
    for (const T& v : values)
        ++start[bucketOf(v) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<T> sorted(values.size());
    // A copy that moves on as buckets fill, since start must still name the bounds for the sorts
    // below.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const T& v : values)
        sorted[next[bucketOf(v)]++] = v;
    for (std::size_t b = 0; b + 1 < start.size(); ++b)
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[b]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(start[b + 1]), less);
    values = std::move(sorted);
}

// The keys' hashes in ascending key order: the keys sorted side by side, not through their places.
std::vector<std::uint64_t> hashesInKeyOrder(std::vector<MembershipTable::Key> keys) {
    // The keys come by value: a caller done with its list moves it in, and the sort may reorder it
    // freely.
    sortByKey(keys, [](const MembershipTable::Key& k) { return k; });
    std::vector<std::uint64_t> hashes(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        hashes[i] = uuidHash(keys[i]);
    return hashes;
}

// A handle that shares the reference of the element's handle in another list of the result.
template <class H> H sharing(typename H::Impl* element) {
    // Adopting takes no new count. Such a handle must be detached before it is destroyed, or the
    // owner's reference would be given back twice.
    return H(element, rk::ixo::detail::adoptReference);
}

template <class H> void detachAll(std::vector<H>& handles) noexcept {
    // Emptying the handles first leaves clear() no reference to give back.
    for (H& handle : handles)
        (void)handle.detach();
    handles.clear();
}

// Gives back a list's references in order, asking for the counts a few entries ahead. The lists
// that still take references hold different elements, so nothing is gained by going side by side.
template <class H> void releaseAll(std::vector<H>& handles) noexcept {
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (i + kPrefetchAhead < handles.size())
            prefetchCount(handles[i + kPrefetchAhead].get());
        handles[i].reset();
    }
}

} // namespace

QueryResult::QueryResult(QueryResultType kind) : type(kind) {}

// The configuration is copied into a model of the result's own before that model is frozen; a null
// one leaves the copy empty.
QueryResult::QueryResult(QueryResultType kind, const vesk::qrv::QueryConfiguration& from)
    : model(rk::ixo::Model::create()), type(kind) {
    if (from)
        configuration = from->copyInto(model);
    (void)model->freeze();
}

QueryResult::~QueryResult() {
    // The sharing lists go while the owning lists still hold the elements: their handles took no
    // count, yet their destructors would give one back.
    detachShared();
    if (!releaseBySequence()) {
        releaseAll(relationships);
        releaseAll(items);
        releaseAll(sharedProperties);
    }
    // Holds anything only once it was handed out for changing.
    releaseAll(leafItems);
}

// Answers false with nothing changed if the table cannot be walked by sequence; the destructor
// then releases list by list. Otherwise the owning lists only drop their pointers, and the marks
// tell how many references each element is owed. This works because those three marks are set only
// after the list has taken the element.
bool QueryResult::releaseBySequence() noexcept {
    if (!members.bySequence())
        return false;
    detachAll(items);
    detachAll(relationships);
    detachAll(sharedProperties);
    // The counts are asked for well ahead of giving them back: in the order of sequences the
    // elements' lines are near one another, and more misses can be in flight than a walk keeps.
    struct Pending {
        const rk::ixo::ModelElementImpl* element;
        int references;
    };
    constexpr std::size_t kReleaseAhead = 32;
    std::array<Pending, kReleaseAhead> pending{};
    std::size_t next = 0;
    const auto giveBack = [](const Pending& p) {
        for (int i = 0; i < p.references; ++i)
            p.element->removeRef();
    };
    // An item that is also in artifacts counts once here, because the kind lists hold no
    // reference. References owned by leafItems are not counted either: the destructor gives them
    // back from the list itself.
    members.forEachBySequence([&](const rk::ixo::ModelElementImpl& element, std::uint32_t flags) {
        // Not std::popcount: without a popcount instruction in the target that is a library call.
        const int references = static_cast<int>((flags & IN_ITEMS) != 0) +
                               static_cast<int>((flags & IN_RELATIONSHIPS) != 0) +
                               static_cast<int>((flags & IN_SHARED_PROPERTIES) != 0);
        if (references == 0)
            return;
        prefetchCount(&element);
        // The slots form a ring: the element numbered 32 lands in slot 0, gives back what element
        // 0 was owed and takes its place, so each count was asked for 32 elements earlier.
        Pending& slot = pending[next++ % kReleaseAhead];
        if (slot.element != nullptr)
            giveBack(slot);
        slot = Pending{&element, references};
    });
    // Up to 32 elements are still waiting when the walk ends; with fewer in all, the unused slots
    // are null.
    for (const Pending& p : pending)
        if (p.element != nullptr)
            giveBack(p);
    return true;
}

void QueryResult::detachShared() noexcept {
    for (Connection& connection : connections)
        connection.detachEnds();
    connections.clear();
    links.clear();
    detachAll(rootItems);
    // Leaves that own their references stay in the list, and the caller gives them back.
    if (!leafItemsOwnReferences)
        detachAll(leafItems);
    detachAll(artifacts);
    detachAll(taskEvidences);
    detachAll(slots);
}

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

void QueryResult::setQueryConfiguration(vesk::Passkey<Query>, const vesk::qrv::QueryConfiguration& from) {
    // A result made with its type only has no model yet.
    if (!model)
        model = rk::ixo::Model::create();
    // The earlier copy goes before the new one is made, so that copies do not pile up in the
    // model.
    if (configuration && configuration->isLive())
        configuration->destroy();
    configuration = from ? from->copyInto(model) : vesk::qrv::QueryConfiguration();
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
    // The state is checked before the type: adding to a finalized SELECT result reports
    // FinalizedResult.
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
    checkReading(QueryResultType::TRAVERSE);
    // Built at the first reading, while concurrent readers wait. Should building throw, the flag
    // stays unset and the links are still whole, so the next call tries again.
    std::call_once(connectionsMade, [this] { makeConnections(); });
    return connections;
}

void QueryResult::makeConnections() const {
    // Reserved first: making a connection then allocates nothing and cannot throw.
    connections.reserve(links.size());
    for (const Link& link : links)
        connections.push_back(vesk::qrv::Connection(sharing<vesk::Item>(link.left),
                                                    sharing<vesk::Relationship>(link.relationship),
                                                    sharing<vesk::Item>(link.right), link.leftIsSource));
    // The connections now stand for the links, and the once flag bars a second build that would
    // need them.
    links = {};
}
const std::vector<QueryResult::Row>& QueryResult::getSequences() const {
    checkReading(QueryResultType::SELECT);
    return sequences;
}

std::vector<QueryResult::Row>& QueryResult::getSequencesMutable() {
    // The rows enter the checksum, so they are handed out for changing only before finalize().
    throwIfFinalized();
    throwIfNotType(QueryResultType::SELECT);
    return sequences;
}

std::vector<vesk::Item>& QueryResult::getLeafItemsMutable() {
    // Whoever changes the list may drop or add any item: from now on each entry counts as a reference.
    if (!leafItemsOwnReferences) {
        // Done once, under the flag. A leaf held only by items goes from one reference to two;
        // detachShared and addLeafItem follow the flag from then on.
        for (const vesk::Item& leaf : leafItems)
            if (leaf)
                leaf.get()->addRef();
        leafItemsOwnReferences = true;
    }
    return leafItems;
}

const std::vector<vesk::Item>& QueryResult::getRootItemsBeforeFinalizing(vesk::Passkey<Query>) const {
    // No check of the state, as the roots are read while the result is still being filled. A later
    // addRootItem may move the storage, so iterators do not survive it.
    throwIfNotType(QueryResultType::TRAVERSE);
    return rootItems;
}

// Null answers two cases alike, an empty handle and an element that already has the mark: either
// way there is nothing to add. Setting the mark is left to the caller, which can do so after its
// push_back. The key is filled in whenever the element is not null.
ElementMembership::Marks* QueryResult::unmarked(const rk::ixo::ModelElement& element, Member member,
                                                MembershipTable::Key& key) {
    if (!element)
        return nullptr;
    key = MembershipTable::keyOf(element.get()->getUuid());
    ElementMembership::Marks& entry = members.at(*element.get(), key);
    return (entry.flags & member) != 0 ? nullptr : &entry;
}

// Sets the mark before any list has the element. That suits the root, leaf and kind marks, which
// releaseBySequence does not count; the marks of the owning lists must wait for the push_back.
bool QueryResult::enterMember(const rk::ixo::ModelElement& element, Member member,
                              MembershipTable::Key& key) {
    ElementMembership::Marks* entry = unmarked(element, member, key);
    if (entry == nullptr)
        return false;
    entry->flags |= member;
    return true;
}

// Puts a new item into items and answers its index there; later calls answer the same index and
// add nothing. A null item enters nothing and gives kNoPosition.
std::uint32_t QueryResult::enterItem(const vesk::Item& item) {
    if (!item)
        return MembershipTable::kNoPosition;
    const MembershipTable::Key key = MembershipTable::keyOf(item.get()->getUuid());
    ElementMembership::Marks& entry = members.at(*item.get(), key);
    if ((entry.flags & IN_ITEMS) != 0)
        return entry.position;
    const auto position = static_cast<std::uint32_t>(items.size());
    // The push comes before the mark: if it throws, the entry does not claim a reference that was
    // never taken.
    items.push_back(item);
    entry.flags |= IN_ITEMS;
    entry.position = position;
    // Stays at the same index as its item, which takeChecksum needs to look up hashes by position.
    itemKeys.push_back(key);
    // The entry by kind, with no second search: it shares the item's entry.
    ItemImpl* impl = item.get();
    const auto enterKind = [&](Member member, auto& list) {
        using Impl = typename std::remove_reference_t<decltype(list)>::value_type::Impl;
        // The mark is already set when addArtifact, addTaskEvidence or addSlot calls: they append
        // to the kind list themselves, and the element must not land there twice.
        if ((entry.flags & member) == 0) {
            entry.flags |= member;
            // The cast rests on itemKindOf having told the class; the handle shares the reference
            // that items holds.
            list.emplace_back(static_cast<Impl*>(impl), rk::ixo::detail::adoptReference);
        }
    };
    switch (itemKindOf(impl)) {
    case ItemKind::ARTIFACT:
        enterKind(IN_ARTIFACTS, artifacts);
        break;
    case ItemKind::TASK_EVIDENCE:
        enterKind(IN_TASK_EVIDENCES, taskEvidences);
        break;
    case ItemKind::SLOT:
        enterKind(IN_SLOTS, slots);
        break;
    case ItemKind::NONE:
        break;
    }
    return entry.position;
}

void QueryResult::addItem(const vesk::Item& item) {
    checkAdding();
    enterItem(item);
}

void QueryResult::addRootItem(const vesk::Item& item) {
    checkAdding();
    MembershipTable::Key key;
    if (enterMember(item, IN_ROOT_ITEMS, key)) {
        // First, so that items holds the reference which the root entry then shares.
        enterItem(item);
        rootItems.push_back(sharing<vesk::Item>(item.get()));
    }
}

void QueryResult::addLeafItem(const vesk::Item& item) {
    checkAdding();
    MembershipTable::Key key;
    if (enterMember(item, IN_LEAF_ITEMS, key)) {
        enterItem(item);
        // A copied handle takes a count and a shared one does not: the new entry must match how
        // the rest of the list will be released.
        leafItems.push_back(leafItemsOwnReferences ? item : sharing<vesk::Item>(item.get()));
    }
}

void QueryResult::addArtifact(const vesk::Artifact& artifact) {
    checkAdding();
    MembershipTable::Key key;
    // An artifact that itemKindOf recognised when it came in through addItem, or as the end of a
    // connection, already has the mark and is not appended again.
    if (enterMember(artifact, IN_ARTIFACTS, key)) {
        enterItem(artifact);
        artifacts.push_back(sharing<vesk::Artifact>(artifact.get()));
    }
}

void QueryResult::addTaskEvidence(const vesk::TaskEvidence& evidence) {
    checkAdding();
    MembershipTable::Key key;
    if (enterMember(evidence, IN_TASK_EVIDENCES, key)) {
        enterItem(evidence);
        taskEvidences.push_back(sharing<vesk::TaskEvidence>(evidence.get()));
    }
}

void QueryResult::addSlot(const vesk::Slot& slot) {
    checkAdding();
    MembershipTable::Key key;
    if (enterMember(slot, IN_SLOTS, key)) {
        enterItem(slot);
        slots.push_back(sharing<vesk::Slot>(slot.get()));
    }
}

// Enters the relationship without ends: it counts as processed but adds nothing to the checksum,
// and a later addConnection can still give it its connection.
void QueryResult::addRelationship(const vesk::Relationship& relationship) {
    checkAdding();
    MembershipTable::Key key;
    if (ElementMembership::Marks* entry = unmarked(relationship, IN_RELATIONSHIPS, key)) {
        relationships.push_back(relationship);
        entry->flags |= IN_RELATIONSHIPS;
    }
}

void QueryResult::addSharedProperty(vesk::SharedProperty property) {
    checkAdding();
    MembershipTable::Key key;
    if (ElementMembership::Marks* entry = unmarked(property, IN_SHARED_PROPERTIES, key)) {
        // The move comes after unmarked has read the uuid. List, mark and key then follow
        // together, so that the keys stay in step with the list.
        sharedProperties.push_back(std::move(property));
        entry->flags |= IN_SHARED_PROPERTIES;
        sharedPropertyKeys.push_back(key);
    }
}

// The relationship must not be null. False means that its connection is already in, and the
// callers then leave the ends out as well, so a relationship gives at most one connection. One
// known from addRelationship alone passes, without a second push into relationships.
bool QueryResult::enterConnection(const vesk::Relationship& relationship, MembershipTable::Key& key) {
    // The connection and the relationship share the relationship's entry: one search for both.
    key = MembershipTable::keyOf(relationship.get()->getUuid());
    ElementMembership::Marks& entry = members.at(*relationship.get(), key);
    if ((entry.flags & IN_CONNECTIONS) != 0)
        return false;
    if ((entry.flags & IN_RELATIONSHIPS) == 0)
        relationships.push_back(relationship);
    entry.flags |= IN_CONNECTIONS | IN_RELATIONSHIPS;
    return true;
}

void QueryResult::addConnection(const vesk::Item& left, const vesk::Relationship& relationship,
                                const vesk::Item& right) {
    checkAdding();
    if (!relationship)
        return;
    // Read before anything is entered: reading an end may load it from a store, which may fail.
    const bool leftIsSource = relationship->getSourceItem().get() == left.get();
    MembershipTable::Key key;
    if (!enterConnection(relationship, key))
        return;
    // A null end enters no item; its position in the key is then kNoPosition.
    const std::uint32_t leftPosition = enterItem(left);
    const std::uint32_t rightPosition = enterItem(right);
    links.push_back(Link{left.get(), relationship.get(), right.get(), leftIsSource});
    linkKeys.push_back(LinkKey{key, leftPosition, rightPosition});
}

// For a caller that already knows the left item's index and the direction, which spares a search
// and the reading of the source. State and index are only asserted, and the relationship must not
// be null. Answers the right item's index; for a repeated relationship that is its place so far,
// or kNoPosition if it was never entered.
std::uint32_t QueryResult::addConnection(vesk::Passkey<Query>, std::uint32_t leftPosition,
                                         const vesk::Relationship& relationship, const vesk::Item& right,
                                         bool leftIsSource) {
    assert(!finalized && leftPosition < items.size());
    MembershipTable::Key key;
    if (!enterConnection(relationship, key))
        return placeOf(right);
    const std::uint32_t rightPosition = enterItem(right);
    // The left item is read by index after enterItem, whose push_back may have moved the storage.
    links.push_back(Link{items[leftPosition].get(), relationship.get(), right.get(), leftIsSource});
    linkKeys.push_back(LinkKey{key, leftPosition, rightPosition});
    return rightPosition;
}

std::uint32_t QueryResult::positionOf(vesk::Passkey<Query>, const vesk::Item& item) const {
    return placeOf(item);
}

std::uint32_t QueryResult::placeOf(const vesk::Item& item) const {
    if (!item)
        return MembershipTable::kNoPosition;
    const ElementMembership::Marks* entry =
        members.find(*item.get(), MembershipTable::keyOf(item.get()->getUuid()));
    // Finding an entry is not enough: relationships and shared properties have entries too,
    // without a place in items.
    return entry != nullptr && (entry->flags & IN_ITEMS) != 0 ? entry->position
                                                              : MembershipTable::kNoPosition;
}

bool QueryResult::isRelationshipAlreadyProcessed(const vesk::Relationship& relationship) const {
    if (!relationship)
        return false;
    const ElementMembership::Marks* entry =
        members.find(*relationship.get(), MembershipTable::keyOf(relationship.get()->getUuid()));
    // Set by addRelationship and by both forms of addConnection.
    return entry != nullptr && (entry->flags & IN_RELATIONSHIPS) != 0;
}

void QueryResult::finalize() {
    // takeChecksum moves the key lists away, so it must not run a second time.
    if (finalized)
        return;
    checksum = takeChecksum();
    hasErrorFlag = computeErrorFlag();
    finalized = true;
}

// Folds four groups in a fixed order: items, shared properties, connections, rows. Each group is
// sorted first, so the order of adding does not count. Root and leaf marks, and relationships
// without a connection, have no part in it.
std::uint64_t QueryResult::takeChecksum() {
    // The keys run beside the lists they were taken for, place for place.
    assert(itemKeys.size() == items.size() && linkKeys.size() == links.size());
    assert(sharedPropertyKeys.size() == sharedProperties.size());
    // An item's hash once, for its entry and for every connection that ends at it.
    std::vector<std::uint64_t> itemHashes(itemKeys.size());
    // Hashed before the keys are moved out below and in the order of items, because the links'
    // left and right index straight into this list.
    for (std::size_t i = 0; i < itemKeys.size(); ++i)
        itemHashes[i] = uuidHash(itemKeys[i]);
    std::uint64_t h = 0;
    for (const std::uint64_t k : hashesInKeyOrder(std::move(itemKeys)))
        h = combine(h, k);
    for (const std::uint64_t k : hashesInKeyOrder(std::move(sharedPropertyKeys)))
        h = combine(h, k);
    std::vector<LinkKey> byRelationship = std::move(linkKeys);
    sortByKey(byRelationship, [](const LinkKey& link) { return link.relationship; });
    // A null end counts as the nil uuid.
    const std::uint64_t nil = uuidHash(MembershipTable::Key{});
    // In relationship order the ends' places are spread at random: their hashes are asked for ahead.
    const auto prefetchEnd = [&](std::uint32_t place) {
        if (place != MembershipTable::kNoPosition)
            prefetchRead(itemHashes.data() + place);
    };
    for (std::size_t i = 0; i < byRelationship.size(); ++i) {
        if (i + kPrefetchAhead < byRelationship.size()) {
            prefetchEnd(byRelationship[i + kPrefetchAhead].left);
            prefetchEnd(byRelationship[i + kPrefetchAhead].right);
        }
        const LinkKey& link = byRelationship[i];
        // Left, relationship, right, in this order: which end is the left one counts.
        h = combine(h, link.left != MembershipTable::kNoPosition ? itemHashes[link.left] : nil);
        h = combine(h, uuidHash(link.relationship));
        h = combine(h, link.right != MembershipTable::kNoPosition ? itemHashes[link.right] : nil);
    }
    // Rows count in any order, items within a row in theirs.
    std::vector<std::uint64_t> rows;
    rows.reserve(sequences.size());
    for (const Row& row : sequences) {
        std::uint64_t r = 0;
        // Null places are skipped, so a row of one item and a null hashes like a row of that item
        // alone.
        for (const vesk::Item& item : row)
            if (item)
                r = combine(r, uuidHash(MembershipTable::keyOf(item.get()->getUuid())));
        rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    for (std::uint64_t r : rows)
        h = combine(h, r);
    return h;
}

bool QueryResult::computeErrorFlag() const {
    for (std::size_t i = 0; i < artifacts.size(); ++i) {
        // Their parents are spread over the artifacts' lines: the lines are asked for ahead.
        if (i + kPrefetchAhead < artifacts.size())
            prefetchFields(artifacts[i + kPrefetchAhead].get(), sizeof(vesk::ArtifactImpl));
        const vesk::Artifact& artifact = artifacts[i];
        const vesk::Artifact parent = artifact->getParentArtifact();
        // An artifact with a parent is judged by the parent's status, one without by its own; the
        // first status that is not 0 decides.
        const vesk::ArtifactImpl* file = parent ? parent.operator->() : artifact.operator->();
        if (file->statusWord != 0)
            return true;
    }
    return false;
}

void QueryResult::clear() {
    // Sharing lists first, as in the destructor. The table and the keys must go with the lists,
    // whose contents and positions they describe. Rows, configuration, checksum and the finalized
    // flag stay, so a finalized result still refuses what checkAdding guards.
    detachShared();
    sharedProperties.clear();
    items.clear();
    leafItems.clear();
    relationships.clear();
    members.clear();
    sharedPropertyKeys.clear();
    itemKeys.clear();
    linkKeys.clear();
}

} // namespace vesk::qrv
