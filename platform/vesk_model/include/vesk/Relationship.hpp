#pragma once

#include <vesk/Handles.hpp>
#include <vesk/detail/IntrusiveList.hpp>

namespace vesk {

// A typed relationship from a source item to a destination item. The relationship is a member of
// its source's outgoing and its destination's incoming collection, at the place its order key for
// that end gives; setting an end moves it to the back of the new end's collection.
class RelationshipImpl : public rk::ixo::ModelElementImpl {
public:
    explicit RelationshipImpl(const rk::ixo::meta::MetaClass& mc) : ModelElementImpl(mc) {}

    RelationshipType getType() const { return type_; }
    Item getSourceItem() const;
    Item getDestinationItem() const;
    void setSourceItem(const Item& item);
    void setDestinationItem(const Item& item);
    Slot getSlot() const;
    void setSlot(const Slot& slot);
    // Connected unless the open end (the destination, or the source when the destination owns the
    // relationship) is the relationship's slot.
    bool getIsConnected() const;

    // Which end owns the relationship: false, the source (the open end is the destination).
    bool destinationIsOwner = false;

    detail::Hook<RelationshipImpl> outgoingHook;
    detail::Hook<RelationshipImpl> incomingHook;

protected:
    void onDestroy() override;

private:
    friend class Relationship::Builder;
    friend class MetaPackageVesk;
    friend class ItemImpl;
    void setType(RelationshipType type);
    void setDestinationIsOwner(bool flag);
    // The order keys of the relationship in its ends' collections, as a store keeps them.
    void setSourceOrder(std::uint64_t order);
    void setDestinationOrder(std::uint64_t order);
    // The item at an end went; the store hears that the end is empty.
    void loseSource();
    void loseDestination();
    // Its place in an end's collection changed.
    void orderChanged(bool outgoing);

    RelationshipType type_ = RelationshipType{0};
    Item source_;
    Item destination_;
    rk::ixo::ModelElement slot_;
};

class Relationship::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetType(RelationshipType type) {
        type_ = type;
        return *this;
    }
    Builder& doSetSourceItem(const Item& item) {
        source_ = item;
        return *this;
    }
    Builder& doSetDestinationItem(const Item& item) {
        destination_ = item;
        return *this;
    }
    Builder& doSetDestinationIsOwner(bool flag) {
        destinationIsOwner_ = flag;
        return *this;
    }
    Relationship create();

private:
    rk::ixo::Model model_;
    RelationshipType type_ = RelationshipType{0};
    Item source_;
    Item destination_;
    bool destinationIsOwner_ = false;
};

} // namespace vesk
