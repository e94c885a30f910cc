/*
 * Builds expression nodes for callers, who get them as IExpression and need not know the node
 * classes. A leaf factory picks a kind and hands it to a helper, which picks the class: plain,
 * uuid set, type name or constraints. The factories for not, and, or check their operands first
 * and build the node directly. What a node holds thus follows from its class and not from its kind
 * alone, so a new factory has to choose both.
 */
#include <vesk/qrv/ExpressionFactories.hpp>

#include "ExpressionImpl.hpp"
#include "ExpressionImplBinary.hpp"
#include "ExpressionImplItemType.hpp"
#include "ExpressionImplItemUuid.hpp"
#include "ExpressionImplUnary.hpp"
#include "ExpressionImplVertex.hpp"

#include <stdexcept>

namespace vesk::qrv {
namespace {

using T = ExpressionType;

std::unique_ptr<IExpression> plain(ExpressionType type) {
    return std::make_unique<ExpressionImpl>(type);
}

// An empty set still makes a uuid node, unlike empty constraints, which fall back to the plain
// one.
std::unique_ptr<IExpression> uuidSet(ExpressionType type, const std::set<boost::uuids::uuid>& uuids) {
    return std::make_unique<ExpressionImplItemUuid>(type, uuids);
}

// Only one exprArtifact names a parent type; the other callers leave it an empty string.
std::unique_ptr<IExpression> ofType(ExpressionType type, const std::string& itemType,
                                    const std::string& parentType = std::string()) {
    return std::make_unique<ExpressionImplItemType>(type, itemType, parentType);
}

// The plain class node when there is nothing to constrain.
std::unique_ptr<IExpression> constrained(ExpressionType plainType, ExpressionType vertexType,
                                         const ExpressionConstraints& properties,
                                         const ExpressionConstraints& customData,
                                         const ExpressionConstraints& sharedProperties) {
    // With all three lists empty, exprItem gives kind ITEM (3), the same as without arguments. A
    // single property constraint gives ITEM_WITH_CONSTRAINTS (9) and a node that is handed all
    // three lists.
    if (properties.empty() && customData.empty() && sharedProperties.empty())
        return plain(plainType);
    return std::make_unique<ExpressionImplVertex>(vertexType, properties, customData, sharedProperties);
}

// `which` names the argument, so that a caller knows which of two was empty.
const IExpression& operandOf(const std::unique_ptr<IExpression>& operand, const char* factory,
                             const char* which) {
    // For an empty second operand of exprAnd the text is "exprAnd: empty second operand".
    if (!operand)
        throw std::invalid_argument(std::string(factory) + ": empty " + which);
    // Refers to the caller's own expression: the caller keeps it, so the node needs a clone to
    // outlive it.
    return *operand;
}

} // namespace

std::unique_ptr<IExpression> exprNone() {
    return plain(T::NONE);
}
std::unique_ptr<IExpression> exprAny() {
    return plain(T::ANY);
}

std::unique_ptr<IExpression> exprItem() {
    return plain(T::ITEM);
}
// Kind ITEM may therefore be a plain node or a uuid node.
std::unique_ptr<IExpression> exprItem(const std::set<boost::uuids::uuid>& uuids) {
    return uuidSet(T::ITEM, uuids);
}
// One uuid goes in as a set of one, so the same node class serves both forms.
std::unique_ptr<IExpression> exprItem(const boost::uuids::uuid& uuid) {
    return uuidSet(T::ITEM, {uuid});
}
std::unique_ptr<IExpression> exprItem(const std::string& type) {
    return ofType(T::ITEM_OF_TYPE, type);
}
std::unique_ptr<IExpression> exprItem(const ExpressionConstraints& properties,
                                      const ExpressionConstraints& customData,
                                      const ExpressionConstraints& sharedProperties) {
    return constrained(T::ITEM, T::ITEM_WITH_CONSTRAINTS, properties, customData, sharedProperties);
}

std::unique_ptr<IExpression> exprArtifact() {
    return plain(T::ARTIFACT);
}
// Here the uuid set goes under ARTIFACT_OF_TYPE, the kind that type names use too: kind 23 does
// not prove that a node holds a type name.
std::unique_ptr<IExpression> exprArtifact(const std::set<boost::uuids::uuid>& uuids) {
    return uuidSet(T::ARTIFACT_OF_TYPE, uuids);
}
std::unique_ptr<IExpression> exprArtifact(const boost::uuids::uuid& uuid) {
    return uuidSet(T::ARTIFACT_OF_TYPE, {uuid});
}
std::unique_ptr<IExpression> exprArtifact(const std::string& type) {
    return ofType(T::ARTIFACT_OF_TYPE, type);
}
std::unique_ptr<IExpression> exprArtifact(const std::string& type, const std::string& parentType) {
    return ofType(T::ARTIFACT_OF_TYPE, type, parentType);
}
std::unique_ptr<IExpression> exprArtifact(const ExpressionConstraints& properties,
                                          const ExpressionConstraints& customData,
                                          const ExpressionConstraints& sharedProperties) {
    return constrained(T::ARTIFACT, T::ARTIFACT_WITH_CONSTRAINTS, properties, customData, sharedProperties);
}

std::unique_ptr<IExpression> exprTaskEvidence() {
    return plain(T::TASK_EVIDENCE);
}
// As with artifacts, uuids share the kind of the type names, here 24.
std::unique_ptr<IExpression> exprTaskEvidence(const std::set<boost::uuids::uuid>& uuids) {
    return uuidSet(T::TASK_EVIDENCE_OF_TYPE, uuids);
}
std::unique_ptr<IExpression> exprTaskEvidence(const boost::uuids::uuid& uuid) {
    return uuidSet(T::TASK_EVIDENCE_OF_TYPE, {uuid});
}
std::unique_ptr<IExpression> exprTaskEvidence(const std::string& type) {
    return ofType(T::TASK_EVIDENCE_OF_TYPE, type);
}
std::unique_ptr<IExpression> exprTaskEvidence(const ExpressionConstraints& properties,
                                              const ExpressionConstraints& customData,
                                              const ExpressionConstraints& sharedProperties) {
    return constrained(T::TASK_EVIDENCE, T::TASK_EVIDENCE_WITH_CONSTRAINTS, properties, customData,
                       sharedProperties);
}

std::unique_ptr<IExpression> exprSlot() {
    return plain(T::SLOT);
}
// Slots follow items, not artifacts: a uuid set is of kind SLOT (6), and SLOT_OF_TYPE (25) is
// given here to type names only.
std::unique_ptr<IExpression> exprSlot(const std::set<boost::uuids::uuid>& uuids) {
    return uuidSet(T::SLOT, uuids);
}
std::unique_ptr<IExpression> exprSlot(const boost::uuids::uuid& uuid) {
    return uuidSet(T::SLOT, {uuid});
}
std::unique_ptr<IExpression> exprSlot(const std::string& type) {
    return ofType(T::SLOT_OF_TYPE, type);
}
std::unique_ptr<IExpression> exprSlot(const ExpressionConstraints& properties,
                                      const ExpressionConstraints& customData,
                                      const ExpressionConstraints& sharedProperties) {
    return constrained(T::SLOT, T::SLOT_WITH_CONSTRAINTS, properties, customData, sharedProperties);
}

std::unique_ptr<IExpression> exprRelationship() {
    return plain(T::RELATIONSHIP);
}
// Relationships are constrained by properties only. The other two lists are passed empty, so an
// empty first list already gives the plain node.
std::unique_ptr<IExpression> exprRelationship(const ExpressionConstraints& properties) {
    return constrained(T::RELATIONSHIP, T::RELATIONSHIP_WITH_CONSTRAINTS, properties, {}, {});
}

std::unique_ptr<IExpression> exprSharedProperty() {
    return plain(T::SHARED_PROPERTY);
}
// The third list is passed empty: a shared property is not constrained by further shared
// properties.
std::unique_ptr<IExpression> exprSharedProperty(const ExpressionConstraints& properties,
                                                const ExpressionConstraints& customData) {
    return constrained(T::SHARED_PROPERTY, T::SHARED_PROPERTY_WITH_CONSTRAINTS, properties, customData, {});
}

// This factory and the next three differ only in the kind they give the plain node, and they take
// no constraints. To have both, join one with a constrained exprRelationship through exprAnd.
std::unique_ptr<IExpression> exprRelationshipRequires() {
    return plain(T::RELATIONSHIP_REQUIRES);
}
std::unique_ptr<IExpression> exprRelationshipContains() {
    return plain(T::RELATIONSHIP_CONTAINS);
}
std::unique_ptr<IExpression> exprRelationshipDerives() {
    return plain(T::RELATIONSHIP_DERIVES);
}
std::unique_ptr<IExpression> exprRelationshipTraces() {
    return plain(T::RELATIONSHIP_TRACES);
}

std::unique_ptr<IExpression> exprNot(const std::unique_ptr<IExpression>& operand) {
    return std::make_unique<ExpressionImplUnary>(T::NOT, operandOf(operand, "exprNot", "operand"));
}
// With both operands empty either may be the one named in the message, as C++ leaves open the
// order in which arguments are evaluated.
std::unique_ptr<IExpression> exprAnd(const std::unique_ptr<IExpression>& first,
                                     const std::unique_ptr<IExpression>& second) {
    return std::make_unique<ExpressionImplBinary>(T::AND, operandOf(first, "exprAnd", "first operand"),
                                                  operandOf(second, "exprAnd", "second operand"));
}
// Only the kind, OR (16) against AND (15), sets this node apart from that of exprAnd, so the
// shared class has to go by it.
std::unique_ptr<IExpression> exprOr(const std::unique_ptr<IExpression>& first,
                                    const std::unique_ptr<IExpression>& second) {
    return std::make_unique<ExpressionImplBinary>(T::OR, operandOf(first, "exprOr", "first operand"),
                                                  operandOf(second, "exprOr", "second operand"));
}

} // namespace vesk::qrv
