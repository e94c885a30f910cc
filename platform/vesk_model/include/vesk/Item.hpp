#pragma once

#include <vesk/CustomDataHolder.hpp>
#include <vesk/Relationship.hpp>

#include <map>
#include <string>
#include <vector>

namespace vesk {

// An item's incoming or outgoing relationships, in the order they joined.
class RelationshipCollection {
public:
    explicit RelationshipCollection(detail::IntrusiveList<RelationshipImpl>::HookOf hook) : list_(hook) {}

    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    bool contains(const Relationship& r) const { return r && list_.contains(*r.get()); }
    Relationship front() const { return Relationship(list_.front()); }
    // A copy, so that callers may change the graph while they walk it.
    std::vector<Relationship> toVector() const;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Relationship;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Relationship;

        iterator() = default;
        Relationship operator*() const { return Relationship(node_); }
        iterator& operator++() {
            node_ = list_->next(*node_);
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.node_ == b.node_; }

    private:
        friend class RelationshipCollection;
        iterator(const detail::IntrusiveList<RelationshipImpl>* l, RelationshipImpl* n)
            : list_(l), node_(n) {}
        const detail::IntrusiveList<RelationshipImpl>* list_ = nullptr;
        RelationshipImpl* node_ = nullptr;
    };
    iterator begin() const { return iterator(&list_, list_.front()); }
    iterator end() const { return iterator(&list_, nullptr); }

    detail::IntrusiveList<RelationshipImpl>& list() { return list_; }
    const detail::IntrusiveList<RelationshipImpl>& list() const { return list_; }

private:
    detail::IntrusiveList<RelationshipImpl> list_;
};

// Artifacts, task evidences and slots: id, type, relationships, shared data and by-name
// properties. The relationships and the shared data are inverse collections of the class: a store
// hands their members over when they are first used.
class ItemImpl : public CustomDataHolderImpl {
public:
    using SharedData = std::map<std::string, std::vector<SharedPropertyImpl*>>;
    // The inverse collections, in the order the class declares them.
    static constexpr std::size_t kOutgoing = 0, kIncoming = 1, kSharedData = 2;

    const Uuid& getId() const { return id_; }
    void setId(const Uuid& id);
    const std::string& getType() const { return type_; }
    void setType(const std::string& type);

    const RelationshipCollection& getOutgoingRelationships() const {
        resolveInverse(kOutgoing);
        return outgoing_;
    }
    const RelationshipCollection& getIncomingRelationships() const {
        resolveInverse(kIncoming);
        return incoming_;
    }
    // Idempotent: a relationship already there stays where it is. The relationship's end must be
    // this item.
    void addOutgoingRelationship(const Relationship& r);
    void addIncomingRelationship(const Relationship& r);
    // Puts the given relationships of a collection in this order (the others follow).
    void orderOutgoingRelationships(const std::vector<Relationship>& order);
    void orderIncomingRelationships(const std::vector<Relationship>& order);

    // Shared data: the shared properties linked to the item, by name.
    bool hasSharedData() const { return !sharedData().empty(); }
    bool hasSharedData(const std::string& name) const { return sharedData().count(name) != 0; }
    // The linked shared property of that name and value, or null.
    SharedProperty findSharedProperty(const std::string& name, const std::u16string& value) const;
    std::vector<SharedProperty> getSharedProperties() const;

    // By-name properties: UTF-16 names to UTF-16 texts.
    bool hasProperty(const std::u16string& name) const { return namedProperties_.get().count(name) != 0; }
    // The text, or empty when the item has no such property.
    std::u16string getPropertyValue(const std::u16string& name) const;
    void setPropertyValue(const std::u16string& name, const std::u16string& value);
    const rk::ixo::TextMap& getNamedProperties() const { return namedProperties_.get(); }
    void replaceNamedProperties(rk::ixo::TextMap properties);

protected:
    explicit ItemImpl(const rk::ixo::meta::MetaClass& mc);
    void onDestroy() override;

private:
    friend class SharedPropertyImpl;
    friend struct SharedDataAccess;
    friend class RelationshipImpl;

    const SharedData& sharedData() const {
        resolveInverse(kSharedData);
        return sharedData_.get();
    }
    // Reorders a collection as given, telling the store of each relationship that moved.
    void order(detail::IntrusiveList<RelationshipImpl>& list, const std::vector<Relationship>& order,
               bool outgoing);

    Uuid id_{};
    std::string type_;
    RelationshipCollection outgoing_;
    RelationshipCollection incoming_;
    detail::OnDemand<SharedData> sharedData_;
    detail::OnDemand<rk::ixo::TextMap> namedProperties_;
};

} // namespace vesk
