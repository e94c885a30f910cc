#pragma once

#include <rk/ixo/meta/Property.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rk::ixo::meta {

// A collection an element holds by reference of others: the elements of `memberClass` whose
// `memberProperty` (a key reference or reference list) names it. A store loads it on first use.
struct InverseCollection {
    const MetaClass* memberClass = nullptr;
    Property memberProperty;
    // A key reference of the members whose targets a reader of the collection goes on to (the far
    // end of a relationship): a store may hand them over with the members. Null when there is none.
    Property along;
};

// A class of elements: its names, its base, its properties and how to make an instance.
// Meta classes live for the whole process; they are compared by identity.
class MetaClass {
public:
    using Factory = std::function<ModelElementImpl*()>;
    // An element holds at most this many inverse collections, one pending bit each.
    static constexpr std::size_t kMaxInverses = 8;

    // A null factory makes the class abstract.
    MetaClass(std::string qualifiedName, std::string hostClassName, const MetaClass* base, Factory factory);
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;

    const std::string& getName() const { return name_; }
    const std::string& getHostClassName() const { return hostClassName_; }
    const MetaClass* getBase() const { return base_; }
    bool isAbstract() const { return !factory_; }
    std::size_t classIndex() const { return index_; }

    bool isSameOrDerivedFrom(const MetaClass& other) const {
        for (const MetaClass* c = this; c != nullptr; c = c->base_)
            if (c == &other)
                return true;
        return false;
    }

    // The property of that name, own or inherited; a null property when there is none.
    Property findProperty(const std::u16string& name) const;
    // Every property, those of the base classes first, in declaration order.
    const std::vector<Property>& getAllProperties() const { return allProperties_; }
    // The indexed properties of this class and its bases.
    const std::vector<Property>& getIndexedProperties() const { return indexedProperties_; }
    // This class, when concrete, and every concrete class derived from it.
    const std::vector<const MetaClass*>& getConcreteClasses() const { return concrete_; }
    // The inverse collections of this class and its bases. An element's pending bit i stands for
    // entry i.
    const std::vector<InverseCollection>& getInverses() const { return inverses_; }
    // Declares an inverse collection for this class and every class derived from it; the member
    // property must be a key. A base class declares its own before a derived class does.
    void addInverse(const MetaClass& memberClass, const Property& memberProperty, const Property& along = {});

    // Declares a property; its owner is set to this class. Indexed properties take the next free
    // link slot.
    Property addProperty(PropertyImpl property, bool indexed = false);

    ModelElementImpl* instantiate() const;
    // An instance as made, in no model: what a destroyed element holds of plain properties.
    const ModelElementImpl& prototype() const;

    // Every meta class made so far, by qualified name; null when unknown.
    static const MetaClass* findByName(const std::string& qualifiedName);

private:
    std::string name_;
    std::string hostClassName_;
    const MetaClass* base_;
    Factory factory_;
    std::size_t index_;
    std::deque<PropertyImpl> own_;
    std::vector<InverseCollection> inverses_;
    std::vector<Property> allProperties_;
    std::vector<Property> indexedProperties_;
    std::vector<const MetaClass*> concrete_;
    std::vector<MetaClass*> derived_;
    mutable std::once_flag prototypeMade_;
    mutable std::unique_ptr<ModelElementImpl> prototype_;
};

} // namespace rk::ixo::meta
