/*
 * Exposes the native expression factories to the host as static methods of one class. Templates
 * generate an adapter for each overload: they convert uuid text or constraint lists, call the
 * native factory and turn its unique_ptr into a shared_ptr. A block of typed constants picks the
 * native overload each adapter is built from, and defineClass ties adapters to host names. The
 * combining factories (not, and, or) work on clones of the host's expressions, so the host's own
 * objects are not consumed.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>

#include <boost/uuid/string_generator.hpp>

#include <memory>

namespace vesk::hx {
namespace {

using vesk::qrv::ExpressionConstraint;
using vesk::qrv::ExpressionConstraints;
using vesk::qrv::IExpression;
using Expression = std::shared_ptr<IExpression>;
using Constraints = std::vector<std::shared_ptr<ExpressionConstraint>>;

std::shared_ptr<vesk::qrv::ExpressionFactory> createExpressionFactory() {
    return std::shared_ptr<vesk::qrv::ExpressionFactory>(new vesk::qrv::ExpressionFactory());
}

// Copies of the host's constraints, in list order.
ExpressionConstraints toExpressionConstraints(const Constraints& list) {
    // The factories take constraints by value in a list, while the host holds them through shared
    // pointers, so the elements are dereferenced and copied. A later change to the host's
    // constraint does not reach the copy, and an empty input gives an empty list.
    ExpressionConstraints out;
    out.reserve(list.size());
    for (const auto& c : list) {
        // An element whose host object has no native object: as an argument of its own would.
        if (!c)
            throw std::bad_weak_ptr();
        out.push_back(*c);
    }
    return out;
}

// Braces optional, 32 hex digits of either case, all four dashes or none, nothing after.
boost::uuids::uuid parseUuid(const std::string& text) {
    // Text in any other form makes the generator throw, so the factory is not called with a
    // half-read id.
    return boost::uuids::string_generator()(text);
}

// The native factories return sole ownership, but host objects share theirs; the node moves over
// without being copied.
Expression share(std::unique_ptr<IExpression> node) {
    return Expression(std::move(node));
}

// The factory gets its own copies; the host's expressions stay untouched. `which` names the host
// argument that was empty.
std::unique_ptr<IExpression> copyOf(const Expression& operand, const char* factory, const char* which) {
    // For exprNot without an operand the message reads "exprNot: empty operand".
    if (!operand)
        throw std::invalid_argument(std::string(factory) + ": empty " + which);
    return std::unique_ptr<IExpression>(operand->clone());
}

// One adapter per factory overload; lists the host method does not take are passed empty.
template <std::unique_ptr<IExpression> (*Make)()> Expression noArgs() {
    // Make is a template argument rather than a runtime one, so each instantiation is a separate
    // plain function whose address can be registered as a static method.
    return share(Make());
}
template <std::unique_ptr<IExpression> (*Make)(const boost::uuids::uuid&)>
Expression byUuid(const std::string& text) {
    // The uuid is parsed first, and the temporary lives until Make has returned.
    return share(Make(parseUuid(text)));
}
template <std::unique_ptr<IExpression> (*Make)(const std::string&)>
Expression byType(const std::string& type) {
    return share(Make(type));
}

using Three = std::unique_ptr<IExpression> (*)(const ExpressionConstraints&, const ExpressionConstraints&,
                                               const ExpressionConstraints&);
using Two = std::unique_ptr<IExpression> (*)(const ExpressionConstraints&, const ExpressionConstraints&);

// The pointer type of Make tells how many lists the native factory expects, and missing ones are
// filled with empty lists. kItemLists is a Three and gets (a, {}, {}), kSharedPropertyLists is a
// Two and gets (a, {}), and kRelationshipList takes just (a).
template <auto Make> Expression oneList(const Constraints& a) {
    if constexpr (std::is_same_v<decltype(Make), Three>)
        return share(Make(toExpressionConstraints(a), {}, {}));
    else if constexpr (std::is_same_v<decltype(Make), Two>)
        return share(Make(toExpressionConstraints(a), {}));
    else
        return share(Make(toExpressionConstraints(a)));
}
// A Three factory gets an empty third list; otherwise Make has to accept exactly two lists, or the
// instantiation does not compile.
template <auto Make> Expression twoLists(const Constraints& a, const Constraints& b) {
    if constexpr (std::is_same_v<decltype(Make), Three>)
        return share(Make(toExpressionConstraints(a), toExpressionConstraints(b), {}));
    else
        return share(Make(toExpressionConstraints(a), toExpressionConstraints(b)));
}
template <Three Make>
Expression threeLists(const Constraints& a, const Constraints& b, const Constraints& c) {
    // C++ leaves the order of these three conversions open. That does not matter here, because
    // they have no side effects and a null element throws the same exception type from any of
    // them.
    return share(Make(toExpressionConstraints(a), toExpressionConstraints(b), toExpressionConstraints(c)));
}

// Needs its own adapter because byType covers a single string only.
Expression exprArtifactTwoStringsAdapter(const std::string& type, const std::string& parentType) {
    return share(vesk::qrv::exprArtifact(type, parentType));
}
Expression exprNotAdapter(const Expression& operand) {
    // The clone is held in a const unique_ptr, so exprNot can read it but not take it over; it is
    // freed when this function returns.
    const auto copy = copyOf(operand, "exprNot", "operand");
    return share(vesk::qrv::exprNot(copy));
}
// The second host argument becomes the first operand.
Expression exprAndAdapter(const Expression& first, const Expression& second) {
    // A host call exprAnd(x, y) becomes the native exprAnd(copy of y, copy of x). The labels
    // follow the host's numbering, not the native one, so the error names the argument the caller
    // actually left empty. With both empty, the second argument is reported.
    const auto a = copyOf(second, "exprAnd", "second argument");
    const auto b = copyOf(first, "exprAnd", "first argument");
    return share(vesk::qrv::exprAnd(a, b));
}
Expression exprOrAdapter(const Expression& first, const Expression& second) {
    // The same swap as in exprAndAdapter: the host's exprOr(x, y) reaches the native factory as
    // (copy of y, copy of x).
    const auto a = copyOf(second, "exprOr", "second argument");
    const auto b = copyOf(first, "exprOr", "first argument");
    return share(vesk::qrv::exprOr(a, b));
}

// The overload sets of the factory, one function pointer each.
constexpr std::unique_ptr<IExpression> (*kItem)() = vesk::qrv::exprItem;
// The native factories are overloaded, and a bare name cannot serve as an auto template argument.
// The declared pointer type of each constant selects one overload, and the constant then names it
// unambiguously.
constexpr std::unique_ptr<IExpression> (*kItemUuid)(const boost::uuids::uuid&) = vesk::qrv::exprItem;
constexpr std::unique_ptr<IExpression> (*kItemType)(const std::string&) = vesk::qrv::exprItem;
// Declared as Three, so oneList and twoLists know to pad the missing lists.
constexpr Three kItemLists = vesk::qrv::exprItem;
constexpr std::unique_ptr<IExpression> (*kArtifact)() = vesk::qrv::exprArtifact;
constexpr std::unique_ptr<IExpression> (*kArtifactUuid)(const boost::uuids::uuid&) = vesk::qrv::exprArtifact;
constexpr std::unique_ptr<IExpression> (*kArtifactType)(const std::string&) = vesk::qrv::exprArtifact;
constexpr Three kArtifactLists = vesk::qrv::exprArtifact;
constexpr std::unique_ptr<IExpression> (*kTaskEvidence)() = vesk::qrv::exprTaskEvidence;
constexpr std::unique_ptr<IExpression> (*kTaskEvidenceUuid)(const boost::uuids::uuid&) =
    vesk::qrv::exprTaskEvidence;
constexpr std::unique_ptr<IExpression> (*kTaskEvidenceType)(const std::string&) = vesk::qrv::exprTaskEvidence;
constexpr Three kTaskEvidenceLists = vesk::qrv::exprTaskEvidence;
constexpr std::unique_ptr<IExpression> (*kSlot)() = vesk::qrv::exprSlot;
constexpr std::unique_ptr<IExpression> (*kSlotUuid)(const boost::uuids::uuid&) = vesk::qrv::exprSlot;
constexpr std::unique_ptr<IExpression> (*kSlotType)(const std::string&) = vesk::qrv::exprSlot;
constexpr Three kSlotLists = vesk::qrv::exprSlot;
constexpr std::unique_ptr<IExpression> (*kSharedProperty)() = vesk::qrv::exprSharedProperty;
// Shared properties take two lists rather than three, which is why no threeLists adapter is
// registered for them.
constexpr Two kSharedPropertyLists = vesk::qrv::exprSharedProperty;
constexpr std::unique_ptr<IExpression> (*kRelationship)() = vesk::qrv::exprRelationship;
// Neither Three nor Two, so oneList falls through to its last branch and passes the single list as
// it is.
constexpr std::unique_ptr<IExpression> (*kRelationshipList)(const ExpressionConstraints&) =
    vesk::qrv::exprRelationship;

} // namespace

void KobExpressionFactory::defineClass(kelo::KOBClassBuilder& builder) {
    using namespace vesk::qrv;
    ClassDefinition d(builder, "vesk.qrv.ExpressionFactory", "ExpressionFactory");
    d.constructor(&createExpressionFactory);

    d.staticMethod("exprNone", &noArgs<exprNone>);
    d.staticMethod("exprAny", &noArgs<exprAny>);
    d.staticMethod("exprItem", &noArgs<kItem>);
    // Uuid and type both arrive as one string, so the uuid form needs its own host name; under the
    // shared name exprItem the two could not be told apart by their arguments.
    d.staticMethod("exprItemUuid", &byUuid<kItemUuid>);
    d.staticMethod("exprItem", &byType<kItemType>);
    // The three list forms share kItemLists: one, two or three lists from the host all end in the
    // same native overload.
    d.staticMethod("exprItem", &oneList<kItemLists>);
    d.staticMethod("exprItem", &twoLists<kItemLists>);
    d.staticMethod("exprItem", &threeLists<kItemLists>);
    d.staticMethod("exprArtifact", &noArgs<kArtifact>);
    d.staticMethod("exprArtifactUuid", &byUuid<kArtifactUuid>);
    d.staticMethod("exprArtifact", &byType<kArtifactType>);
    // The second string is the parent's type, a form that is registered for artifacts alone.
    d.staticMethod("exprArtifact", &exprArtifactTwoStringsAdapter);
    d.staticMethod("exprArtifact", &oneList<kArtifactLists>);
    d.staticMethod("exprArtifact", &twoLists<kArtifactLists>);
    d.staticMethod("exprArtifact", &threeLists<kArtifactLists>);
    d.staticMethod("exprTaskEvidence", &noArgs<kTaskEvidence>);
    d.staticMethod("exprTaskEvidenceUuid", &byUuid<kTaskEvidenceUuid>);
    d.staticMethod("exprTaskEvidence", &byType<kTaskEvidenceType>);
    d.staticMethod("exprTaskEvidence", &oneList<kTaskEvidenceLists>);
    d.staticMethod("exprTaskEvidence", &twoLists<kTaskEvidenceLists>);
    d.staticMethod("exprTaskEvidence", &threeLists<kTaskEvidenceLists>);
    d.staticMethod("exprSlot", &noArgs<kSlot>);
    d.staticMethod("exprSlotUuid", &byUuid<kSlotUuid>);
    d.staticMethod("exprSlot", &byType<kSlotType>);
    d.staticMethod("exprSlot", &oneList<kSlotLists>);
    d.staticMethod("exprSlot", &twoLists<kSlotLists>);
    d.staticMethod("exprSlot", &threeLists<kSlotLists>);
    d.staticMethod("exprSharedProperty", &noArgs<kSharedProperty>);
    d.staticMethod("exprSharedProperty", &oneList<kSharedPropertyLists>);
    // Here both lists go straight through, with nothing to pad.
    d.staticMethod("exprSharedProperty", &twoLists<kSharedPropertyLists>);
    d.staticMethod("exprRelationship", &noArgs<kRelationship>);
    d.staticMethod("exprRelationship", &oneList<kRelationshipList>);
    // These relationship factories are not overloaded, so their names can be template arguments
    // directly, without a constant.
    d.staticMethod("exprRelationshipRequires", &noArgs<exprRelationshipRequires>);
    d.staticMethod("exprRelationshipContains", &noArgs<exprRelationshipContains>);
    d.staticMethod("exprRelationshipDerives", &noArgs<exprRelationshipDerives>);
    d.staticMethod("exprRelationshipTraces", &noArgs<exprRelationshipTraces>);
    d.staticMethod("exprNot", &exprNotAdapter);
    // Registered through adapters with the swapped operand order; see exprAndAdapter before
    // changing what the host observes.
    d.staticMethod("exprAnd", &exprAndAdapter);
    d.staticMethod("exprOr", &exprOrAdapter);
}

} // namespace vesk::hx
