#pragma once

#include <vesk/Handles.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace vesk {

// A name and value pair linked to items; the links (associations) show on both sides: here, and
// in each item's shared data under the property's name.
class SharedPropertyImpl : public rk::ixo::ModelElementImpl {
public:
    explicit SharedPropertyImpl(const rk::ixo::meta::MetaClass& mc) : ModelElementImpl(mc) {}

    const Uuid& getId() const { return id_; }
    void setId(const Uuid& id);
    const std::string& getName() const { return name_; }
    void setName(const std::string& name);
    const std::u16string& getValue() const { return value_; }
    void setValue(const std::u16string& value);

    // Associations in the order they were made.
    const std::vector<Item>& getAssociations() const;
    std::size_t getNumberOfAssociations() const { return associations_.size(); }
    bool isAssociated(const Item& item) const;
    // Nothing when the item is already associated.
    void addAssociation(const Item& item);
    bool removeAssociation(const Item& item);
    // Exactly these associations, in this order.
    void replaceAssociations(const std::vector<Item>& items);

    SharedProperty copyInto(const rk::ixo::Model& model) const;

protected:
    void onDestroy() override;

private:
    friend class ItemImpl;
    friend class MetaPackageVesk;
    void forgetItem(ItemImpl& item);

    Uuid id_{};
    std::string name_;
    std::u16string value_;
    std::vector<Item> associations_;
    std::unordered_set<const ItemImpl*> associated_;
};

class SharedProperty::Builder {
public:
    explicit Builder(const rk::ixo::Model& model) : model_(model) {}
    Builder& doSetId(const Uuid& id) {
        id_ = id;
        return *this;
    }
    Builder& doSetName(const std::string& name) {
        name_ = name;
        return *this;
    }
    Builder& doSetValue(const std::u16string& value) {
        value_ = value;
        return *this;
    }
    SharedProperty create();

private:
    rk::ixo::Model model_;
    Uuid id_{};
    std::string name_;
    std::u16string value_;
};

} // namespace vesk
