/*
 * Makes UnresolvedRelationshipBuilder available to the host. A builder comes either from the
 * constructor, with nothing set, or from one of five static methods that call the native factory.
 * The host can then read and change it through properties and methods, and createIntoGraph finally
 * uses it to put a relationship into a graph and returns the new uuid as text. The static adapters
 * share one shape: pass the arguments on, then move the returned builder into a shared pointer.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

namespace vesk::hx {
namespace {

using vesk::qrv::UnresolvedRelationshipBuilder;
using Builder = std::shared_ptr<UnresolvedRelationshipBuilder>;
namespace factory = vesk::qrv::UnresolvedRelationshipBuilderFactory;

// The host has no way to give custom properties; builders start without any.
const vesk::qrv::CustomProperties kNoCustomProperties;

// Starts from the default state; the host sets the type, addresses and resolution settings
// afterwards through the properties.
std::shared_ptr<UnresolvedRelationshipBuilder> newUnresolvedRelationshipBuilder() {
    return std::make_shared<UnresolvedRelationshipBuilder>();
}

// Takes an rvalue because the factory functions return a temporary builder. Moving it into the
// shared object lets it outlive the call without a copy of its contents.
Builder share(UnresolvedRelationshipBuilder&& built) {
    return std::make_shared<UnresolvedRelationshipBuilder>(std::move(built));
}

// The argument order follows the direction of the relationship: the owner comes first, then the
// type, then the file's parent address and address.
Builder createRelationshipToFileAdapter(const vesk::Item& owner, const vesk::RelationshipType& type,
                                        const std::u16string& parentAddress, const std::u16string& address) {
    return share(factory::createRelationshipToFile(owner, type, parentAddress, address, kNoCustomProperties));
}

// Mirrors the adapter above with the file end first and the owner last. Both addresses are plain
// strings of the same type, so swapping them would still compile.
Builder createRelationshipFromFileAdapter(const std::u16string& parentAddress, const std::u16string& address,
                                          const vesk::RelationshipType& type, const vesk::Item& owner) {
    return share(
        factory::createRelationshipFromFile(parentAddress, address, type, owner, kNoCustomProperties));
}

// Unlike the plain file variant, this takes a list of file extensions, a case flag and custom
// criteria, and passes them to the factory unchanged. The extensions stand between the parent
// address and the address.
Builder createSymbolRelationshipToFileAdapter(const vesk::Item& owner, const vesk::RelationshipType& type,
                                              const std::u16string& parentAddress,
                                              const std::vector<std::u16string>& fileExtensions,
                                              const std::u16string& address, bool caseSensitive,
                                              const std::u16string& customCriteria) {
    return share(factory::createSymbolRelationshipToFile(owner, type, parentAddress, fileExtensions, address,
                                                         caseSensitive, customCriteria, kNoCustomProperties));
}

// Here the type and the owner stand between the address and the case flag, whereas in the opposite
// direction the flag follows the address directly. Keep each parameter list in step with its own
// factory function.
Builder createSymbolRelationshipFromFileAdapter(const std::u16string& parentAddress,
                                                const std::vector<std::u16string>& fileExtensions,
                                                const std::u16string& address,
                                                const vesk::RelationshipType& type, const vesk::Item& owner,
                                                bool caseSensitive, const std::u16string& customCriteria) {
    return share(factory::createSymbolRelationshipFromFile(parentAddress, fileExtensions, address, type,
                                                           owner, caseSensitive, customCriteria,
                                                           kNoCustomProperties));
}

// The existing relationship is the only input; this factory call takes no custom properties, so
// the empty set is not passed.
Builder createRelationshipFromRelationshipAdapter(const vesk::Relationship& relationship) {
    return share(factory::createRelationshipFromRelationship(relationship));
}

// The new relationship's element uuid, as text.
std::u16string createIntoGraphAdapter(const UnresolvedRelationshipBuilder& builder,
                                      const std::shared_ptr<vesk::qrv::Graph>& graph) {
    return vesk::qrv::uuidToUString(builder.createIntoGraph(graph));
}

} // namespace

void KobUnresolvedRelationshipBuilder::defineClass(kelo::KOBClassBuilder& builder) {
    using B = UnresolvedRelationshipBuilder;
    ClassDefinition d(builder, "vesk.qrv.UnresolvedRelationshipBuilder", "");
    d.constructor(&newUnresolvedRelationshipBuilder);
    // Registered as static methods, so the host needs no builder at hand to get one.
    d.staticMethod("createRelationshipToFile", &createRelationshipToFileAdapter);
    d.staticMethod("createRelationshipFromFile", &createRelationshipFromFileAdapter);
    d.staticMethod("createSymbolRelationshipToFile", &createSymbolRelationshipToFileAdapter);
    d.staticMethod("createSymbolRelationshipFromFile", &createSymbolRelationshipFromFileAdapter);
    d.staticMethod("createRelationshipFromRelationship", &createRelationshipFromRelationshipAdapter);
    // These five properties have both a getter and a setter, so the host can still adjust a
    // builder that a factory method has filled.
    d.property("RelationshipType", &B::getRelationshipType, &B::setRelationshipType);
    d.property("ParentAddress", &B::getParentAddress, &B::setParentAddress);
    d.property("Address", &B::getAddress, &B::setAddress);
    d.property("ParentAddressResolutionStrategy", &B::getParentAddressResolutionStrategy,
               &B::setParentAddressResolutionStrategy);
    d.property("ParentAddressResolutionCriteria", &B::getParentAddressResolutionCriteria,
               &B::setParentAddressResolutionCriteria);
    // The owner can be read but has no setter here; the two ends are set through the methods
    // below.
    d.member("getRelationshipOwner", &B::getRelationshipOwner);
    d.member("setDestination", &B::setDestination);
    d.member("setSource", &B::setSource);
    d.member("isRelationshipOwnerSource", &B::isRelationshipOwnerSource);
    // Needs an adapter because the native call returns a uuid, which the host receives as text.
    d.adapter("createIntoGraph", &createIntoGraphAdapter);
}

} // namespace vesk::hx
