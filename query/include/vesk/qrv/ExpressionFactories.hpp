/*
 * Declares free functions that each build an expression node and hand it to the caller as its sole
 * owner. Most make leaves: a class of element, taken whole or narrowed by uuids, a type or
 * constraints. The last three join leaves, or earlier combinations, into a tree, so a query is
 * built from the inside out. The argument's C++ type alone picks the overload: a uuid passed as
 * text is taken for an item type.
 */
#pragma once

#include <vesk/qrv/Export.hpp>
#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

// The ways to build an expression. Types are UTF-8 item types, uuids are element uuids (never item
// ids). The constraint forms give the plain class node when every list is empty and raise the
// property messages for a bad property constraint; no factory changes its arguments.
namespace vesk::qrv {

using ExpressionConstraints = std::vector<ExpressionConstraint>;

// As a starting point this yields no items, since ExpressionImpl::withCollection has no collection
// for its kind.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprNone();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprAny();

// Starts from the same collection as exprAny: every item of the model.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprItem();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprItem(const std::set<boost::uuids::uuid>& uuids);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprItem(const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprItem(const std::string& type);
// The three lists share one type, so the compiler cannot catch a swap: the order is properties,
// custom data, shared properties, here and in the other three-list forms. Names and values are
// UTF-16, unlike the item types.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprItem(const ExpressionConstraints& properties,
                                                      const ExpressionConstraints& customData,
                                                      const ExpressionConstraints& sharedProperties);

VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact(const std::set<boost::uuids::uuid>& uuids);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact(const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact(const std::string& type);
// Element artifacts of `type` whose file has `parentType`.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact(const std::string& type,
                                                          const std::string& parentType);
// Constraints are validated and converted while the node is built, so a bad property constraint
// surfaces at this call and not later during a match.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprArtifact(const ExpressionConstraints& properties,
                                                          const ExpressionConstraints& customData,
                                                          const ExpressionConstraints& sharedProperties);

VESK_QRV_EXPORT std::unique_ptr<IExpression> exprTaskEvidence();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprTaskEvidence(const std::set<boost::uuids::uuid>& uuids);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprTaskEvidence(const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprTaskEvidence(const std::string& type);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprTaskEvidence(const ExpressionConstraints& properties,
                                                              const ExpressionConstraints& customData,
                                                              const ExpressionConstraints& sharedProperties);

VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSlot();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSlot(const std::set<boost::uuids::uuid>& uuids);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSlot(const boost::uuids::uuid& uuid);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSlot(const std::string& type);
// exprSlot({}, {}, {}) therefore gives the same plain node as exprSlot().
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSlot(const ExpressionConstraints& properties,
                                                      const ExpressionConstraints& customData,
                                                      const ExpressionConstraints& sharedProperties);

// Relationships are not a starting point: withCollection returns an empty list for this kind, so
// the node serves to test elements reached some other way.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationship();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationship(const ExpressionConstraints& properties);

VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSharedProperty();
// Takes two lists, not three: a shared property has no constraints on shared properties of its
// own.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprSharedProperty(const ExpressionConstraints& properties,
                                                                const ExpressionConstraints& customData);

// These four take no constraints. To ask for a property as well, join one with
// exprRelationship(properties) through exprAnd.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationshipRequires();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationshipContains();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationshipDerives();
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprRelationshipTraces();

// The operands are cloned; an empty one throws std::invalid_argument before anything is built.
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprNot(const std::unique_ptr<IExpression>& operand);
// Because of the cloning the caller keeps its operands and may use one again: exprAnd(a, a) holds
// two separate copies of a. Temporaries can be passed directly, as in exprAnd(exprSlot(),
// exprNot(b)).
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprAnd(const std::unique_ptr<IExpression>& first,
                                                     const std::unique_ptr<IExpression>& second);
VESK_QRV_EXPORT std::unique_ptr<IExpression> exprOr(const std::unique_ptr<IExpression>& first,
                                                    const std::unique_ptr<IExpression>& second);

} // namespace vesk::qrv
