/*
 * Declares the handle types through which the artifact model's elements are passed around, without
 * needing their implementations. Each handle names its implementation class and the handle it
 * converts to, which mirrors the model's class hierarchy. The static members give the metaclass,
 * property descriptors and ids, so they need no element. handle_cast goes the other way, from a
 * general handle to a specific one, by asking the element for its metaclass.
 */
#pragma once

#include <vesk/Enums.hpp>

#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>
#include <rk/ixo/meta/MetaClass.hpp>
#include <rk/ixo/meta/Property.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Handles of the artifact model's classes: one counted pointer each, converting to the handles of
// their base classes. The element implementations live in the headers named after the classes.
namespace vesk {

using Uuid = rk::ixo::Uuid;

// Declarations are enough to name the handles here; code that calls an element's methods includes
// the header of its class.
class CustomDataHolderImpl;
class ItemImpl;
class ArtifactImpl;
class TaskEvidenceImpl;
class SlotImpl;
class RelationshipImpl;
class SharedPropertyImpl;
class ArtifactStorageImpl;
class ResolutionCriteriaImpl;
class SymbolResolutionCriteriaImpl;

class CustomDataHolder : public rk::ixo::Handle<CustomDataHolderImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    static const rk::ixo::meta::MetaClass& metaClass();
};

class Item : public rk::ixo::Handle<ItemImpl, CustomDataHolder> {
public:
    using Handle::Handle;
    static const rk::ixo::meta::MetaClass& metaClass();
    // Query descriptors.
    static rk::ixo::meta::Property id();
    // Describes the property for use in a query. The value of one element is read through its
    // implementation.
    static rk::ixo::meta::Property type();
};

class ArtifactStorage;

class Artifact : public rk::ixo::Handle<ArtifactImpl, Item> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
    static rk::ixo::meta::Property parentArtifact();
    static rk::ixo::meta::Property address();
    static rk::ixo::meta::Property storage();

    // Static, so the id can be worked out from the address and the storage's id before the
    // artifact exists. An element inside a file takes the file's id instead.
    static Uuid createFileId(const std::u16string& address, const Uuid& storageId);
    static Uuid createElementId(const std::u16string& address, const Uuid& parentFileId);
};

class TaskEvidence : public rk::ixo::Handle<TaskEvidenceImpl, Item> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
    static Uuid createId(const std::string& type, const std::string& customId);
};

class Slot : public rk::ixo::Handle<SlotImpl, Item> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
};

// Based on ModelElement directly, so it converts neither to Item nor to CustomDataHolder.
class Relationship : public rk::ixo::Handle<RelationshipImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
};

class SharedProperty : public rk::ixo::Handle<SharedPropertyImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
    static rk::ixo::meta::Property id();
    static Uuid createId(const std::string& name, const std::u16string& value);
};

class ArtifactStorage : public rk::ixo::Handle<ArtifactStorageImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
    static rk::ixo::meta::Property id();
    static Uuid createId(const std::string& customId);
};

class ResolutionCriteria : public rk::ixo::Handle<ResolutionCriteriaImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
};

// Converts to ResolutionCriteria, so it can be passed where the general criteria are expected.
class SymbolResolutionCriteria : public rk::ixo::Handle<SymbolResolutionCriteriaImpl, ResolutionCriteria> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
};

// Casts of this library's own: the handle when the element's class is the one asked for or derived
// from it, else null. Liveness is the caller's business.
template <class T> T handle_cast(const rk::ixo::ModelElement& element) {
    // The null test comes first because the metaclass is read through the pointer. The element's
    // own class decides, not the type of the handle passed in.
    if (element && element.get()->metaClass().isSameOrDerivedFrom(T::metaClass()))
        return T(static_cast<typename T::Impl*>(element.get()));
    // The downcast is unchecked and rests on the metaclass test above. It needs the complete
    // implementation class, so callers include the header of T's class.
    return T();
}

} // namespace vesk

namespace vesk::qrv {

class QueryConfigurationImpl;

// 0: named query, 1: expression query; unscoped, so that callers compare it with its number.
enum QueryType : std::int32_t { NAMED = 0, EXPRESSION = 1 };

class QueryConfiguration : public rk::ixo::Handle<QueryConfigurationImpl, rk::ixo::ModelElement> {
public:
    using Handle::Handle;
    class Builder;
    static const rk::ixo::meta::MetaClass& metaClass();
};

} // namespace vesk::qrv

// Hashes as the base handle does, so an Artifact, an Item and a ModelElement handle to one element
// give the same hash. Other handle types need a specialisation of their own before they can be
// keys of an unordered container.
template <> struct std::hash<vesk::Artifact> : std::hash<rk::ixo::ModelElement> {};
template <> struct std::hash<vesk::Item> : std::hash<rk::ixo::ModelElement> {};
