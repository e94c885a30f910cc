#pragma once

#include <vesk/qrv/Export.hpp>

#include <vesk/Handles.hpp>

#include <kelo/factory/StdShareable.hpp>
#include <rk/ixo/Model.hpp>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::qrv {

class Graph;

using CustomProperties = std::unordered_map<std::u16string, std::u16string>;

// Describes a relationship whose one end, the owner, is an item of a graph and whose other end is
// known only by address, and puts it into a graph as a new slot and a new relationship. Moves,
// never copies.
class VESK_QRV_EXPORT UnresolvedRelationshipBuilder : public kelo::factory::full::StdShareable {
public:
    UnresolvedRelationshipBuilder();
    // Reads an unresolved relationship back; InvalidElement("Relationship") for a null relationship
    // or one without a slot.
    explicit UnresolvedRelationshipBuilder(const vesk::Relationship& relationship);
    UnresolvedRelationshipBuilder(UnresolvedRelationshipBuilder&& other) noexcept;
    UnresolvedRelationshipBuilder& operator=(UnresolvedRelationshipBuilder&& other) noexcept;
    ~UnresolvedRelationshipBuilder() override;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    void setRelationshipType(const vesk::RelationshipType& type) { relationshipType = type; }
    vesk::RelationshipType getRelationshipType() const { return relationshipType; }
    void setParentAddress(const std::u16string& text) { parentAddress = text; }
    std::u16string getParentAddress() const { return parentAddress; }
    void setParentAddressResolutionStrategy(const vesk::ResolutionType& strategy) {
        parentAddressResolutionStrategy = strategy;
    }
    vesk::ResolutionType getParentAddressResolutionStrategy() const {
        return parentAddressResolutionStrategy;
    }
    // A null handle keeps the criteria there were.
    void setParentAddressResolutionCriteria(vesk::ResolutionCriteria criteria);
    vesk::ResolutionCriteria getParentAddressResolutionCriteria() const {
        return parentAddressResolutionCriteria;
    }
    void setAddress(const std::u16string& text) { address = text; }
    std::u16string getAddress() const { return address; }
    void setSource(vesk::Item item);
    void setDestination(vesk::Item item);
    vesk::Item getRelationshipOwner() const { return relationshipOwner; }
    bool isRelationshipOwnerSource() const { return relationshipOwnerIsSource; }
    void setCustomProperties(const CustomProperties& properties) { customProperties = properties; }
    const CustomProperties& getCustomProperties() const { return customProperties; }

    // The new relationship's element uuid. The builder is not changed; every call makes a new slot
    // and a new relationship.
    boost::uuids::uuid createIntoGraph(Graph& graph) const;
    // std::invalid_argument for an empty pointer, before anything is made.
    boost::uuids::uuid createIntoGraph(std::shared_ptr<Graph> graph) const;

private:
    vesk::RelationshipType relationshipType;
    std::u16string parentAddress;
    vesk::ResolutionType parentAddressResolutionStrategy;
    rk::ixo::Model criteriaModel;
    vesk::ResolutionCriteria parentAddressResolutionCriteria;
    std::u16string address;
    vesk::Item relationshipOwner;
    bool relationshipOwnerIsSource;
    CustomProperties customProperties;
};

// Builders for the common cases.
namespace UnresolvedRelationshipBuilderFactory {

VESK_QRV_EXPORT UnresolvedRelationshipBuilder createRelationshipToFile(
    const vesk::Item& owner, const vesk::RelationshipType& type, const std::u16string& parentAddress,
    const std::u16string& address, const CustomProperties& customProperties);
VESK_QRV_EXPORT UnresolvedRelationshipBuilder createRelationshipFromFile(
    const std::u16string& parentAddress, const std::u16string& address, const vesk::RelationshipType& type,
    const vesk::Item& owner, const CustomProperties& customProperties);
VESK_QRV_EXPORT UnresolvedRelationshipBuilder createSymbolRelationshipToFile(
    const vesk::Item& owner, const vesk::RelationshipType& type, const std::u16string& parentAddress,
    const std::vector<std::u16string>& fileExtensions, const std::u16string& address, bool caseSensitive,
    const std::u16string& customCriteria, const CustomProperties& customProperties);
VESK_QRV_EXPORT UnresolvedRelationshipBuilder createSymbolRelationshipFromFile(
    const std::u16string& parentAddress, const std::vector<std::u16string>& fileExtensions,
    const std::u16string& address, const vesk::RelationshipType& type, const vesk::Item& owner,
    bool caseSensitive, const std::u16string& customCriteria, const CustomProperties& customProperties);
VESK_QRV_EXPORT UnresolvedRelationshipBuilder
createRelationshipFromRelationship(const vesk::Relationship& relationship);

} // namespace UnresolvedRelationshipBuilderFactory
} // namespace vesk::qrv
