/*
 * Builds the runtime description of the model's classes, with getters and setters as lambdas over
 * the implementation types, so that generic code can read, write, index and store elements through
 * properties. The constructor runs once, inside getInstance, and creates base classes and
 * reference targets before the classes that name them. It keeps handles to some properties, which
 * the static accessors further down return. Those accessors and the metaClass functions share the
 * one instance, and the last definition hands it to the host during static initialisation.
 */
#include <vesk/ArtifactModel.hpp>

#include <kelo/ElementClasses.hpp>

namespace vesk {
namespace {

using rk::ixo::ElementList;
using rk::ixo::ModelElement;
using rk::ixo::ModelElementImpl;
using rk::ixo::TextList;
using rk::ixo::TextMap;
using rk::ixo::Value;
using rk::ixo::meta::MetaClass;
using rk::ixo::meta::PropertyImpl;
using rk::ixo::meta::Type;

template <class I, class G> PropertyImpl readOnly(std::u16string name, const Type& type, G get) {
    PropertyImpl p;
    p.name = std::move(name);
    p.type = &type;
    // The property keeps both a pointer and a reference to the caller's Type object, so that
    // object must outlive the property.
    p.get = [get, &type](const ModelElementImpl& e) {
        return Value(type, Value::Payload(get(static_cast<const I&>(e))));
    };
    p.persistent = false;
    return p;
}

template <class I, class G, class S>
PropertyImpl readWrite(std::u16string name, const Type& type, G get, S set) {
    PropertyImpl p = readOnly<I>(std::move(name), type, get);
    p.set = [set](ModelElementImpl& e, const Value& v) { set(static_cast<I&>(e), v); };
    p.persistent = true;
    return p;
}

// References read the field as it is: a store keeps what a proxy stands for without loading it.
template <class I, class G, class S>
PropertyImpl reference(std::u16string name, const MetaClass& target, G get, S set) {
    // The value type is the same for all references, so the class of the target is recorded
    // separately.
    PropertyImpl p = readWrite<I>(std::move(name), Type::reference(), get, set);
    p.referencedClass = &target;
    return p;
}

// A key: a store finds elements by it.
PropertyImpl keyed(PropertyImpl p) {
    p.key = true;
    return p;
}

// Kept by a store, not by files.
PropertyImpl storeOnly(PropertyImpl p) {
    p.inFiles = false;
    return p;
}

template <class H> ElementList elements(const std::vector<H>& handles) {
    return ElementList(handles.begin(), handles.end());
}

// Keeps the length and sequence of the input, which matters because the relationship setters take
// a handle's position as its place in the collection.
template <class H> std::vector<H> handles(const ElementList& elements) {
    std::vector<H> out;
    out.reserve(elements.size());
    for (const ModelElement& e : elements)
        out.push_back(handle_cast<H>(e));
    return out;
}

// A Value carries a reference as a plain ModelElement, while the typed setters below expect a
// handle of their own class.
template <class T> T refOf(const Value& v) {
    return handle_cast<T>(v.as<ModelElement>());
}

// Enumerations travel as int32 values. The getters convert here, and the setters rebuild the
// enumeration with braces, which compiles only while its underlying type is fixed and takes an
// int32 without narrowing.
std::int32_t code(RelationshipType t) {
    return static_cast<std::int32_t>(t);
}
std::int32_t code(ResolutionType t) {
    return static_cast<std::int32_t>(t);
}
std::int32_t code(qrv::QueryType t) {
    return static_cast<std::int32_t>(t);
}

} // namespace

// The slot owns the class, and the returned reference is good for as long as it does. Other
// classes keep this address as their base or reference target, so a slot must not be filled a
// second time.
MetaClass& MetaPackageVesk::make(std::unique_ptr<MetaClass>& slot, const char* name, const MetaClass* base,
                                 MetaClass::Factory factory) {
    slot = std::make_unique<MetaClass>(name, name, base, std::move(factory));
    addClass(*slot);
    return *slot;
}

// The sequence in this body matters. A class must exist before another names it as base or target,
// and the inverses come after both relationship ends and the associations have been added. Targets
// are named through local variables, because calling metaClass() here would enter getInstance
// again while its instance is still being built.
MetaPackageVesk::MetaPackageVesk() : Package("vesk", kVersion) {
    const MetaClass& element = rk::ixo::meta::FrameworkPackage::getInstance().modelElement();

    // The null factory means that elements are not created from this class directly, only from
    // classes derived from it; the same holds for the item class below.
    MetaClass& holder = make(customDataHolder_, "vesk.CustomDataHolder", &element, nullptr);
    // Writing replaces the whole map, so entries missing from the new value are gone afterwards.
    holder.addProperty(readWrite<CustomDataHolderImpl>(
        u"CustomData", Type::textMap(), [](const auto& e) { return e.getCustomData(); },
        [](auto& e, const Value& v) { e.replaceCustomData(v.as<TextMap>()); }));

    // Artifacts, task evidence and slots derive from this class, so the properties added here, and
    // the kept id and type handles, serve all three.
    MetaClass& item = make(item_, "vesk.Item", &holder, nullptr);
    // The closing true makes the property indexed, which is why setId puts its assignment between
    // beginIndexedChange and endIndexedChange. The two must stay in step: indexing another
    // property here calls for the same pair in its setter.
    itemId = item.addProperty(readWrite<ItemImpl>(
                                  u"Id", Type::uuid(), [](const auto& e) { return e.getId(); },
                                  [](auto& e, const Value& v) { e.setId(v.as<Uuid>()); }),
                              true);
    itemType = item.addProperty(readWrite<ItemImpl>(
                                    u"Type", Type::stdString(), [](const auto& e) { return e.getType(); },
                                    [](auto& e, const Value& v) { e.setType(v.as<std::string>()); }),
                                true);
    item.addProperty(readWrite<ItemImpl>(
        u"NamedProperties", Type::textMap(), [](const auto& e) { return e.getNamedProperties(); },
        [](auto& e, const Value& v) { e.replaceNamedProperties(v.as<TextMap>()); }));
    // The collection orders are written to files so that a load gives them back as they were; the
    // members themselves come from the relationships' ends. Moves are not reported as changes.
    PropertyImpl outgoing = readWrite<ItemImpl>(
        u"OutgoingRelationships", Type::referenceList(),
        [](const auto& e) { return elements(e.getOutgoingRelationships().toVector()); },
        [](auto& e, const Value& v) {
            // This setter only reorders. Relationships that are not yet members are skipped, so it
            // has its effect once their source end is set, and members left out of the list follow
            // the named ones.
            e.orderOutgoingRelationships(handles<Relationship>(v.as<ElementList>()));
        });
    outgoing.reportsChanges = false;
    item.addProperty(std::move(outgoing));
    PropertyImpl incoming = readWrite<ItemImpl>(
        u"IncomingRelationships", Type::referenceList(),
        [](const auto& e) { return elements(e.getIncomingRelationships().toVector()); },
        [](auto& e, const Value& v) {
            // Works as for the outgoing side, but membership depends on the destination end.
            e.orderIncomingRelationships(handles<Relationship>(v.as<ElementList>()));
        });
    incoming.reportsChanges = false;
    item.addProperty(std::move(incoming));

    // The factory reads the slot when an element is created, not now, so it finds the class that
    // make has stored there. It captures this, which ties the factories to the package staying at
    // its address.
    MetaClass& storage = make(artifactStorage_, "vesk.ArtifactStorage", &element,
                              [this] { return new ArtifactStorageImpl(*artifactStorage_); });
    storageId = storage.addProperty(readWrite<ArtifactStorageImpl>(
                                        u"Id", Type::uuid(), [](const auto& e) { return e.getId(); },
                                        [](auto& e, const Value& v) { e.setId(v.as<Uuid>()); }),
                                    true);
    storage.addProperty(readWrite<ArtifactStorageImpl>(
        u"CustomId", Type::stdString(), [](const auto& e) { return e.getCustomId(); },
        [](auto& e, const Value& v) { e.setCustomId(v.as<std::string>()); }));

    // Follows the storage class because the Storage property needs that class as its target.
    MetaClass& artifact =
        make(artifact_, "vesk.Artifact", &item, [this] { return new ArtifactImpl(*artifact_); });
    artifactAddress =
        artifact.addProperty(readWrite<ArtifactImpl>(
                                 u"Address", Type::string(), [](const auto& e) { return e.getAddress(); },
                                 [](auto& e, const Value& v) { e.setAddress(v.as<std::u16string>()); }),
                             true);
    artifact.addProperty(readWrite<ArtifactImpl>(
        u"IsFile", Type::boolean(), [](const auto& e) { return e.getIsFile(); },
        [](auto& e, const Value& v) { e.setIsFile(v.as<bool>()); }));
    // ArtifactStorageImpl finds and counts its artifacts through a query on this property, so the
    // reference is indexed and its handle is kept.
    artifactStorageReference =
        artifact.addProperty(reference<ArtifactImpl>(
                                 u"Storage", storage, [](const auto& e) { return e.storage_; },
                                 [](auto& e, const Value& v) { e.setStorage(refOf<ArtifactStorage>(v)); }),
                             true);
    // A parent is itself an artifact. The class can name itself as the target because make has
    // already created it.
    artifactParent = artifact.addProperty(
        reference<ArtifactImpl>(
            u"ParentArtifact", artifact, [](const auto& e) { return ModelElement(e.parent_); },
            [](auto& e, const Value& v) { e.setParentArtifact(refOf<Artifact>(v)); }),
        true);
    // The getters of this property and the next read the fields directly, while writes go through
    // the setters.
    artifact.addProperty(readWrite<ArtifactImpl>(
        u"StatusWord", Type::uint32(), [](const auto& e) { return e.statusWord; },
        [](auto& e, const Value& v) { e.setStatusWord(v.as<std::uint32_t>()); }));
    artifact.addProperty(readWrite<ArtifactImpl>(
        u"DerivationFlag", Type::boolean(), [](const auto& e) { return e.derivationFlag; },
        [](auto& e, const Value& v) { e.setDerivationFlag(v.as<bool>()); }));
    // Computed from the artifact, so it can be read but has no setter and is not persisted.
    artifact.addProperty(readOnly<ArtifactImpl>(u"IsElement", Type::boolean(),
                                                [](const auto& e) { return e.getIsElement(); }));

    MetaClass& evidence = make(taskEvidence_, "vesk.TaskEvidence", &item,
                               [this] { return new TaskEvidenceImpl(*taskEvidence_); });
    evidence.addProperty(readWrite<TaskEvidenceImpl>(
        u"CustomId", Type::stdString(), [](const auto& e) { return e.getCustomId(); },
        [](auto& e, const Value& v) { e.setCustomId(v.as<std::string>()); }));
    evidence.addProperty(readWrite<TaskEvidenceImpl>(
        u"Time", Type::uint64(), [](const auto& e) { return e.getTime(); },
        [](auto& e, const Value& v) { e.setTime(v.as<std::uint64_t>()); }));

    // Derives from the framework's element and not from the item class, so criteria have no id,
    // type or relationships of their own.
    MetaClass& criteria = make(resolutionCriteria_, "vesk.ResolutionCriteria", &element,
                               [this] { return new ResolutionCriteriaImpl(*resolutionCriteria_); });
    // The number kept is the enumerator's own value, so renumbering ResolutionType would change
    // the meaning of models already stored.
    criteria.addProperty(readWrite<ResolutionCriteriaImpl>(
        u"ResolutionType", Type::int32(), [](const auto& e) { return code(e.getResolutionType()); },
        [](auto& e, const Value& v) { e.setResolutionType(ResolutionType{v.as<std::int32_t>()}); }));

    // Inherits ResolutionType from the general criteria and adds the options for symbols.
    MetaClass& symbol = make(symbolResolutionCriteria_, "vesk.SymbolResolutionCriteria", &criteria,
                             [this] { return new SymbolResolutionCriteriaImpl(*symbolResolutionCriteria_); });
    symbol.addProperty(readWrite<SymbolResolutionCriteriaImpl>(
        u"CaseSensitive", Type::boolean(), [](const auto& e) { return e.getCaseSensitive(); },
        [](auto& e, const Value& v) { e.setCaseSensitive(v.as<bool>()); }));
    symbol.addProperty(readWrite<SymbolResolutionCriteriaImpl>(
        u"CustomCriteria", Type::string(), [](const auto& e) { return e.getCustomCriteria(); },
        [](auto& e, const Value& v) { e.setCustomCriteria(v.as<std::u16string>()); }));
    symbol.addProperty(readWrite<SymbolResolutionCriteriaImpl>(
        u"FileExtensions", Type::textList(), [](const auto& e) { return e.getFileExtensions(); },
        [](auto& e, const Value& v) { e.setFileExtensions(v.as<TextList>()); }));

    // Comes after the criteria and artifact classes because two of its references point to them.
    MetaClass& slot = make(slot_, "vesk.Slot", &item, [this] { return new SlotImpl(*slot_); });
    // Of the slot's two addresses only the parent's is indexed; the slot's own Address, added
    // below, is not.
    slot.addProperty(readWrite<SlotImpl>(
                         u"ParentAddress", Type::string(), [](const auto& e) { return e.getParentAddress(); },
                         [](auto& e, const Value& v) { e.setParentAddress(v.as<std::u16string>()); }),
                     true);
    slot.addProperty(readWrite<SlotImpl>(
        u"ParentAddressResolutionStrategy", Type::int32(),
        [](const auto& e) { return code(e.getParentAddressResolutionStrategy()); },
        [](auto& e, const Value& v) {
            e.setParentAddressResolutionStrategy(ResolutionType{v.as<std::int32_t>()});
        }));
    // The target is the general criteria class, so symbol criteria, which derive from it, fit here
    // as well.
    slot.addProperty(reference<SlotImpl>(
        u"ParentAddressResolutionCriteria", criteria, [](const auto& e) { return e.criteria_; },
        [](auto& e, const Value& v) { e.setParentAddressResolutionCriteria(refOf<ResolutionCriteria>(v)); }));
    slot.addProperty(readWrite<SlotImpl>(
        u"Address", Type::string(), [](const auto& e) { return e.getAddress(); },
        [](auto& e, const Value& v) { e.setAddress(v.as<std::u16string>()); }));
    slot.addProperty(reference<SlotImpl>(
        u"HandlingArtifact", artifact, [](const auto& e) { return ModelElement(e.handlingArtifact_); },
        [](auto& e, const Value& v) { e.setHandlingArtifact(refOf<Artifact>(v)); }));

    // Not an item, so a relationship cannot itself be an end of another relationship: both ends
    // take items only.
    MetaClass& relationship = make(relationship_, "vesk.Relationship", &element,
                                   [this] { return new RelationshipImpl(*relationship_); });
    relationship.addProperty(readWrite<RelationshipImpl>(
        u"RelationshipType", Type::int32(), [](const auto& e) { return code(e.getType()); },
        [](auto& e, const Value& v) { e.setType(RelationshipType{v.as<std::int32_t>()}); }));
    // Marked as a key so that a store can go from an item to the relationships that start there.
    // The handle is kept because the inverse declarations below need it.
    const rk::ixo::meta::Property source = relationship.addProperty(keyed(reference<RelationshipImpl>(
        u"SourceItem", item, [](const auto& e) { return ModelElement(e.source_); },
        [](auto& e, const Value& v) { e.setSourceItem(refOf<Item>(v)); })));
    // The matching key for the other end, which lets a store find the relationships that arrive at
    // an item.
    const rk::ixo::meta::Property destination = relationship.addProperty(keyed(reference<RelationshipImpl>(
        u"DestinationItem", item, [](const auto& e) { return ModelElement(e.destination_); },
        [](auto& e, const Value& v) { e.setDestinationItem(refOf<Item>(v)); })));
    relationship.addProperty(reference<RelationshipImpl>(
        u"Slot", slot, [](const auto& e) { return e.slot_; },
        [](auto& e, const Value& v) { e.setSlot(refOf<Slot>(v)); }));
    relationship.addProperty(readWrite<RelationshipImpl>(
        u"DestinationIsOwner", Type::boolean(), [](const auto& e) { return e.destinationIsOwner; },
        [](auto& e, const Value& v) { e.setDestinationIsOwner(v.as<bool>()); }));
    // Computed when asked for, like IsElement above, so it is neither set nor persisted.
    relationship.addProperty(readOnly<RelationshipImpl>(u"IsConnected", Type::boolean(),
                                                        [](const auto& e) { return e.getIsConnected(); }));
    // The places in the ends' collections, after the ends that put the relationship there.
    relationship.addProperty(storeOnly(readWrite<RelationshipImpl>(
        u"SourceOrder", Type::uint64(), [](const auto& e) { return e.outgoingHook.order; },
        [](auto& e, const Value& v) { e.setSourceOrder(v.as<std::uint64_t>()); })));
    // Each end has its own number because the places are independent: a relationship may be third
    // at its source and first at its destination. Files leave out both numbers and keep the
    // sequence through the item's two collection properties.
    relationship.addProperty(storeOnly(readWrite<RelationshipImpl>(
        u"DestinationOrder", Type::uint64(), [](const auto& e) { return e.incomingHook.order; },
        [](auto& e, const Value& v) { e.setDestinationOrder(v.as<std::uint64_t>()); })));

    MetaClass& property = make(sharedProperty_, "vesk.SharedProperty", &element,
                               [this] { return new SharedPropertyImpl(*sharedProperty_); });
    // Only the id is indexed, so a search by Name or Value alone has no index to use.
    sharedPropertyId = property.addProperty(readWrite<SharedPropertyImpl>(
                                                u"Id", Type::uuid(), [](const auto& e) { return e.getId(); },
                                                [](auto& e, const Value& v) { e.setId(v.as<Uuid>()); }),
                                            true);
    property.addProperty(readWrite<SharedPropertyImpl>(
        u"Name", Type::stdString(), [](const auto& e) { return e.getName(); },
        [](auto& e, const Value& v) { e.setName(v.as<std::string>()); }));
    property.addProperty(readWrite<SharedPropertyImpl>(
        u"Value", Type::string(), [](const auto& e) { return e.getValue(); },
        [](auto& e, const Value& v) { e.setValue(v.as<std::u16string>()); }));
    // The whole list is the key, so a store can find the shared properties that list a given item.
    // Writing replaces all associations at once.
    const rk::ixo::meta::Property associations = property.addProperty(keyed(readWrite<SharedPropertyImpl>(
        u"Associations", Type::referenceList(), [](const auto& e) { return elements(e.associations_); },
        [](auto& e, const Value& v) { e.replaceAssociations(handles<Item>(v.as<ElementList>())); })));

    // An item's collections are those of the elements that refer to it; ItemImpl::kOutgoing and
    // its siblings name them in this order.
    item.addInverse(relationship, source, destination);
    // The first property named is the end at this item and the second is the far end. The
    // declaration above therefore gives the outgoing collection and this one the incoming.
    // Exchanging the two would make resolveInverse(kOutgoing) fetch the incoming relationships.
    item.addInverse(relationship, destination, source);
    // Shared properties refer to items through one list, so no far end is given.
    item.addInverse(property, associations);

    // Holds plain values and no references, so it depends on no other class of this package.
    MetaClass& configuration = make(queryConfiguration_, "vesk.qrv.QueryConfiguration", &element,
                                    [this] { return new qrv::QueryConfigurationImpl(*queryConfiguration_); });
    configuration.addProperty(readWrite<qrv::QueryConfigurationImpl>(
        u"QueryType", Type::int32(), [](const auto& e) { return code(e.getQueryType()); },
        [](auto& e, const Value& v) { e.setQueryType(qrv::QueryType{v.as<std::int32_t>()}); }));
    configuration.addProperty(readWrite<qrv::QueryConfigurationImpl>(
        u"Name", Type::string(), [](const auto& e) { return e.getName(); },
        [](auto& e, const Value& v) { e.setName(v.as<std::u16string>()); }));
    // As with the other text maps, a write replaces all entries.
    configuration.addProperty(readWrite<qrv::QueryConfigurationImpl>(
        u"Parameters", Type::textMap(), [](const auto& e) { return e.getParameters(); },
        [](auto& e, const Value& v) { e.replaceParameters(v.as<TextMap>()); }));
    // Both lambdas use the field itself; the other writable properties in this package go through
    // a method of the element.
    configuration.addProperty(readWrite<qrv::QueryConfigurationImpl>(
        u"InstanceUuid", Type::uuid(), [](const auto& e) { return e.instanceUuid_; },
        [](auto& e, const Value& v) { e.instanceUuid_ = v.as<Uuid>(); }));
}

const MetaPackageVesk& MetaPackageVesk::getInstance() {
    // Built on the first call, and the language makes concurrent first callers wait until it is
    // complete. It is const, so the set of classes is fixed after that.
    static const MetaPackageVesk instance;
    return instance;
}

namespace {
// Sends the accessors below through getInstance, so whichever is called first builds the package,
// even from another static initialiser.
const MetaPackageVesk& pkg() {
    return MetaPackageVesk::getInstance();
}
} // namespace

const MetaClass& CustomDataHolder::metaClass() {
    return pkg().customDataHolder();
}
const MetaClass& Item::metaClass() {
    return pkg().item();
}
const MetaClass& Artifact::metaClass() {
    return pkg().artifact();
}
const MetaClass& TaskEvidence::metaClass() {
    return pkg().taskEvidence();
}
const MetaClass& Slot::metaClass() {
    return pkg().slot();
}
const MetaClass& Relationship::metaClass() {
    return pkg().relationship();
}
const MetaClass& SharedProperty::metaClass() {
    return pkg().sharedProperty();
}
const MetaClass& ArtifactStorage::metaClass() {
    return pkg().artifactStorage();
}
const MetaClass& ResolutionCriteria::metaClass() {
    return pkg().resolutionCriteria();
}
const MetaClass& SymbolResolutionCriteria::metaClass() {
    return pkg().symbolResolutionCriteria();
}
const MetaClass& qrv::QueryConfiguration::metaClass() {
    return pkg().queryConfiguration();
}

// This and the accessors that follow return handles saved by the constructor, which spares callers
// a search by name. Properties without a saved handle, such as CustomId, are looked up through
// detail::property instead.
rk::ixo::meta::Property Item::id() {
    return pkg().itemId;
}
rk::ixo::meta::Property Item::type() {
    return pkg().itemType;
}
rk::ixo::meta::Property Artifact::parentArtifact() {
    return pkg().artifactParent;
}
rk::ixo::meta::Property Artifact::address() {
    return pkg().artifactAddress;
}
// Serves as the constraint in the query for a storage's artifacts.
rk::ixo::meta::Property Artifact::storage() {
    return pkg().artifactStorageReference;
}
rk::ixo::meta::Property SharedProperty::id() {
    return pkg().sharedPropertyId;
}
rk::ixo::meta::Property ArtifactStorage::id() {
    return pkg().storageId;
}

namespace {
// The host knows the artifact model's classes once the model is loaded, before any script asks.
const bool hostClassesKnown = (kelo::registerElementClasses(MetaPackageVesk::getInstance()), true);
} // namespace

} // namespace vesk
