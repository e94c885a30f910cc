#pragma once

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/ElementMembership.hpp>
#include <vesk/qrv/Export.hpp>
#include <vesk/qrv/MembershipTable.hpp>

#include <vesk/Handles.hpp>
#include <vesk/Passkey.hpp>

#include <kelo/factory/StdShareable.hpp>
#include <rk/ixo/Model.hpp>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::qrv {

class Query;

// Unscoped: callers name the types as TRAVERSE and SELECT of this namespace.
enum QueryResultType : std::int32_t { TRAVERSE = 0, SELECT = 1 };

// The answer of a query. Built in one phase, read in the next: finalize computes the checksum and
// the error flag, after which the contents can be read and nothing can be added.
class VESK_QRV_EXPORT QueryResult : public kelo::factory::full::StdShareable {
public:
    using Row = std::vector<vesk::Item>;

    explicit QueryResult(QueryResultType type);
    // Keeps a copy of the configuration in a private model.
    QueryResult(QueryResultType type, const vesk::qrv::QueryConfiguration& configuration);
    ~QueryResult() override;
    // Its lists share references (see Link): a copy would take references it never gives back.
    QueryResult(const QueryResult&) = delete;
    QueryResult& operator=(const QueryResult&) = delete;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    // "TRAVERSE", "SELECT", or empty for any other value.
    static std::string toString(QueryResultType type);

    void setQueryConfiguration(vesk::Passkey<Query>, const vesk::qrv::QueryConfiguration& configuration);
    vesk::qrv::QueryConfiguration getConfiguration() const;
    std::uint64_t getChecksum() const { return checksum; }
    bool hasError() const { return hasErrorFlag; }

    // Finalized TRAVERSE results only.
    const std::vector<vesk::SharedProperty>& getSharedProperties() const;
    const std::vector<vesk::Item>& getItems() const;
    const std::vector<vesk::Item>& getRootItems() const;
    const std::vector<vesk::Item>& getLeafItems() const;
    const std::vector<vesk::Artifact>& getArtifacts() const;
    const std::vector<vesk::TaskEvidence>& getTaskEvidences() const;
    const std::vector<vesk::Slot>& getSlots() const;
    const std::vector<vesk::Relationship>& getRelationships() const;
    const std::vector<vesk::qrv::Connection>& getConnections() const;
    // Finalized SELECT results only.
    const std::vector<Row>& getSequences() const;
    // SELECT results under construction only.
    std::vector<Row>& getSequencesMutable();
    // TRAVERSE results in either phase.
    const std::vector<vesk::Item>& getRootItemsBeforeFinalizing(vesk::Passkey<Query>) const;
    // No checks, and the leaf map is not kept in step.
    std::vector<vesk::Item>& getLeafItemsMutable();

    // TRAVERSE results under construction only; an element already present is not added again.
    void addItem(const vesk::Item& item);
    void addRootItem(const vesk::Item& item);
    void addLeafItem(const vesk::Item& item);
    void addArtifact(const vesk::Artifact& artifact);
    void addTaskEvidence(const vesk::TaskEvidence& evidence);
    void addSlot(const vesk::Slot& slot);
    void addRelationship(const vesk::Relationship& relationship);
    void addSharedProperty(vesk::SharedProperty property);
    void addConnection(const vesk::Item& left, const vesk::Relationship& relationship,
                       const vesk::Item& right);

    // For a walk, which knows where the item it stands on is in the item list and whether that item
    // is the relationship's source: the connection from the item at that place, and the place of
    // the item it reaches.
    std::uint32_t addConnection(vesk::Passkey<Query>, std::uint32_t leftPosition,
                                const vesk::Relationship& relationship, const vesk::Item& right,
                                bool leftIsSource);
    // Where a recorded item is in the item list; kNoPosition for one that is not there.
    std::uint32_t positionOf(vesk::Passkey<Query>, const vesk::Item& item) const;

    bool isRelationshipAlreadyProcessed(const vesk::Relationship& relationship) const;
    void finalize();
    // Empties the nine collections; rows, checksum, phase, configuration and type stay.
    void clear();

    void throwIfFinalized() const;
    void throwIfNotFinalized() const;
    void throwIfNotType(QueryResultType wanted) const;

private:
    // Which of the nine collections hold an element, by its element uuid: one look into the
    // membership record per add, the lists keeping insertion order. The uuid order the checksum needs is made
    // once, in finalize.
    enum Member : std::uint32_t {
        IN_SHARED_PROPERTIES = 1U << 0,
        IN_ITEMS = 1U << 1,
        IN_ROOT_ITEMS = 1U << 2,
        IN_LEAF_ITEMS = 1U << 3,
        IN_ARTIFACTS = 1U << 4,
        IN_TASK_EVIDENCES = 1U << 5,
        IN_SLOTS = 1U << 6,
        IN_RELATIONSHIPS = 1U << 7,
        IN_CONNECTIONS = 1U << 8,
    };
    // A connection while the result is built, kept as plain pointers so that the list grows without
    // copying connections; the connections are made from them when they are first asked for, once.
    // The checksum reads its ends' uuids through their places in the item list.
    //
    // Only the item, relationship and shared-property lists take references. Every element of a
    // connection, of the root and leaf lists and of the lists by kind is in the item or relationship
    // list first, and their handles adopt a reference they never give back (detachShared): letting go
    // of a result then touches each element about once, not once for each list it is in. The leaf
    // list takes references of its own once it is handed out for changing.
    struct Link {
        vesk::ItemImpl* left;
        vesk::RelationshipImpl* relationship;
        vesk::ItemImpl* right;
        // As the relationship was when it was taken: it may be gone when the connection is made.
        bool leftIsSource;
    };
    struct LinkKey {
        MembershipTable::Key relationship;
        std::uint32_t left;
        std::uint32_t right;
    };

    std::vector<vesk::SharedProperty> sharedProperties;
    std::vector<vesk::Item> items;
    std::vector<vesk::Item> rootItems;
    std::vector<vesk::Item> leafItems;
    std::vector<vesk::Artifact> artifacts;
    std::vector<vesk::TaskEvidence> taskEvidences;
    std::vector<vesk::Slot> slots;
    std::vector<vesk::Relationship> relationships;
    // Made from links on the first getConnections: many results are read for their items only.
    mutable std::vector<vesk::qrv::Connection> connections;
    mutable std::once_flag connectionsMade;
    ElementMembership members;
    // Each in its list's order: the uuid an element was entered under.
    std::vector<MembershipTable::Key> sharedPropertyKeys;
    std::vector<MembershipTable::Key> itemKeys;
    std::vector<LinkKey> linkKeys;
    mutable std::vector<Link> links;
    std::vector<Row> sequences;
    std::uint64_t checksum = 0;
    bool hasErrorFlag = true;
    bool leafItemsOwnReferences = false;
    bool finalized = false;
    rk::ixo::Model model;
    vesk::qrv::QueryConfiguration configuration;
    QueryResultType type;

    void checkAdding() const;
    void checkReading(QueryResultType wanted) const;
    template <class T> const T& readable(const T& collection) const {
        checkReading(QueryResultType::TRAVERSE);
        return collection;
    }
    // The item's place in the item list, entering it with its entry by kind when it is new;
    // kNoPosition for a null item.
    std::uint32_t enterItem(const vesk::Item& item);
    std::uint32_t placeOf(const vesk::Item& item) const;
    // The entry of an element that lacks the member flag; null when it has it, or for a null
    // element. Valid until the membership record is next searched.
    ElementMembership::Marks* unmarked(const rk::ixo::ModelElement& element, Member member,
                                       MembershipTable::Key& key);
    // Sets the member flag of the element's entry; false when it was set already.
    bool enterMember(const rk::ixo::ModelElement& element, Member member, MembershipTable::Key& key);
    // The connection's entry and its relationship's, unless the connection is there already; false
    // then.
    bool enterConnection(const vesk::Relationship& relationship, MembershipTable::Key& key);
    // Uses up the keys, which nothing reads once the result is final: the walk lets go of them,
    // not whoever frees the result.
    std::uint64_t takeChecksum();
    bool computeErrorFlag() const;
    void makeConnections() const;
    // Empties the lists whose handles hold no reference of their own, without giving any back.
    void detachShared() noexcept;
    // Gives back the references of the item, relationship and shared-property lists element by
    // element in the order of their sequences, which the flags of a record by sequence count; false,
    // giving back nothing, for a record by uuid. An owning list's flag is set only once the list
    // holds the element.
    bool releaseBySequence() noexcept;
};

} // namespace vesk::qrv
