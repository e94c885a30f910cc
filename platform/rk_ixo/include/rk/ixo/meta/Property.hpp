#pragma once

#include <rk/ixo/Value.hpp>

#include <functional>
#include <string>

namespace rk::ixo::meta {

class MetaClass;

struct PropertyImpl {
    using Getter = std::function<Value(const ModelElementImpl&)>;
    using Setter = std::function<void(ModelElementImpl&, const Value&)>;

    std::u16string name;
    const Type* type = nullptr;
    const MetaClass* owner = nullptr;
    // For references: the class the referenced element must be of.
    const MetaClass* referencedClass = nullptr;
    // Link slot of the model's index on this property; 0 when it is not indexed.
    std::size_t indexSlot = 0;
    // Written to and read from files and stores.
    bool persistent = true;
    // Whether the model reports changes of it; a store keeps only what it is told about.
    bool reportsChanges = true;
    // Written to files too; false for what only a store keeps (orders of collections).
    bool inFiles = true;
    // A store can find elements by it (indexed properties are keys as well): a reference whose
    // inverse a class collects, say.
    bool key = false;
    Getter get;
    Setter set; // empty for derived, read-only properties
};

// Handle of a property of a meta class; a null property answers false.
class Property {
public:
    Property() = default;
    explicit Property(const PropertyImpl* impl) : p_(impl) {}

    explicit operator bool() const { return p_ != nullptr; }
    const std::u16string& getName() const { return p_->name; }
    const Type& getType() const { return *p_->type; }
    const MetaClass& getOwner() const { return *p_->owner; }
    const MetaClass* getReferencedClass() const { return p_->referencedClass; }
    std::size_t indexSlot() const { return p_->indexSlot; }
    bool isIndexed() const { return p_->indexSlot != 0; }
    bool isPersistent() const { return p_->persistent; }
    bool reportsChanges() const { return p_->reportsChanges; }
    bool isInFiles() const { return p_->persistent && p_->inFiles; }
    bool isKey() const { return p_->key || p_->indexSlot != 0; }
    bool isReadOnly() const { return !p_->set; }
    const PropertyImpl* impl() const { return p_; }

    Value get(const ModelElementImpl& element) const { return p_->get(element); }
    void set(ModelElementImpl& element, const Value& value) const;

    friend bool operator==(const Property& a, const Property& b) { return a.p_ == b.p_; }

private:
    const PropertyImpl* p_ = nullptr;
};

} // namespace rk::ixo::meta
