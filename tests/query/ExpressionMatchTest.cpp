/*
 * Matches one expression against one element at a time and checks which node the factory functions
 * build. The first test runs a table of expression, element and expected answer through
 * matchElement(), with elements from a shared fixture that include destroyed ones, and with nulls.
 * The second goes through the factory calls and compares the numeric kind of the node, then that
 * of its clone. The last reads back what a constraint was given. The expressions are built inside
 * the tables, so a new case is one more row, and the row's name is what a failure prints.
 */
#include "ExpressionFixture.hpp"

#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactory.hpp>

#include <cstdint>
#include <set>

namespace vesk::qrv::test {
namespace {

using Uuids = std::set<boost::uuids::uuid>;

// A plain kind accepts the live elements of its class: exprItem() takes file, task and slot, but
// no relationship, shared property or storage. Destroyed elements and nulls are turned down by the
// class kinds, while exprAny() takes both. The logical operators only combine the answers of their
// operands, so exprNot(exprArtifact()) accepts a destroyed diagram because the operand rejects it.
TEST_F(EveryKind, EachKindAcceptsTheElementsItNames) {
    // Shared by three rows: containment meets the constraint, requirement is a relationship that
    // does not, and file fails because it is no relationship at all.
    const ExpressionConstraints notOwner = on(u"DestinationIsOwner", {u"false"});
    // Uuid rows follow a rule of their own: membership in the set decides, and the class in the
    // factory's name does not. exprArtifact() with the uuid of task accepts task, and exprItem()
    // accepts a listed relationship or a listed destroyed element, which the plain kinds reject.
    // An empty set accepts nothing, unlike exprItem() without arguments. The value of getId() does
    // not count as an element uuid.
    const struct {
        // Streamed into the failure message; nothing else in the loop tells which row failed.
        const char* name;
        Expression expression;
        // ModelElement() is the null element. Type and uuid filters reject it without failing, so
        // it reaches exprNot() as an ordinary "no" and comes out accepted.
        ModelElement element;
        // For a type filter both class and type have to fit: with "kf_block_diagram", diagram
        // passes exprArtifact() and task passes exprTaskEvidence(), but not the other way round,
        // while exprItem() takes both. Types are compared exactly, so another letter case or a
        // trailing blank fails. A parent type also looks at the containing file: diagram passes
        // with "kf_model_file", otherDiagram has the right type in a file of another type and
        // fails.
        bool expected;
    } cases[] = {
        {"none, artifact", exprNone(), file, false},
        {"none, null", exprNone(), ModelElement(), false},
        {"any, relationship", exprAny(), containment, true},
        {"any, null", exprAny(), ModelElement(), true},
        {"any, destroyed", exprAny(), deadDiagram, true},

        {"item, file", exprItem(), file, true},
        {"item, task evidence", exprItem(), task, true},
        {"item, slot", exprItem(), slot, true},
        {"item, relationship", exprItem(), containment, false},
        {"item, shared property", exprItem(), owner, false},
        {"item, storage", exprItem(), storage, false},
        {"item, null", exprItem(), ModelElement(), false},
        {"item, destroyed", exprItem(), deadDiagram, false},
        {"artifact, element", exprArtifact(), diagram, true},
        {"artifact, task evidence", exprArtifact(), task, false},
        {"artifact, destroyed", exprArtifact(), deadDiagram, false},
        {"task evidence, task evidence", exprTaskEvidence(), task, true},
        {"task evidence, artifact", exprTaskEvidence(), file, false},
        {"slot, slot", exprSlot(), slot, true},
        {"slot, artifact", exprSlot(), file, false},
        {"relationship, relationship", exprRelationship(), requirement, true},
        {"relationship, artifact", exprRelationship(), file, false},
        {"relationship, destroyed", exprRelationship(), deadContains, false},
        {"shared property, shared property", exprSharedProperty(), unlinked, true},
        {"shared property, item", exprSharedProperty(), diagram, false},
        {"shared property, destroyed", exprSharedProperty(), deadProperty, false},

        {"requires, requires", exprRelationshipRequires(), requirement, true},
        {"requires, contains", exprRelationshipRequires(), containment, false},
        {"contains, contains", exprRelationshipContains(), containment, true},
        {"contains, requires", exprRelationshipContains(), requirement, false},
        {"contains, destroyed", exprRelationshipContains(), deadContains, false},
        {"contains, artifact", exprRelationshipContains(), file, false},
        {"derives, derives", exprRelationshipDerives(), derivation, true},
        {"derives, traces", exprRelationshipDerives(), trace, false},
        {"traces, traces", exprRelationshipTraces(), trace, true},
        {"traces, null", exprRelationshipTraces(), ModelElement(), false},

        {"item type, artifact", exprItem("kf_block_diagram"), diagram, true},
        {"item type, task evidence", exprItem("kf_block_diagram"), task, true},
        {"item type, relationship", exprItem("kf_block_diagram"), containment, false},
        {"artifact type, artifact", exprArtifact("kf_block_diagram"), diagram, true},
        {"artifact type, other type", exprArtifact("kf_block_diagram"), subsystem, false},
        {"artifact type, other case", exprArtifact("kf_Block_Diagram"), diagram, false},
        {"artifact type, trailing blank", exprArtifact("kf_block_diagram "), diagram, false},
        {"artifact type, task evidence", exprArtifact("kf_block_diagram"), task, false},
        {"artifact type, destroyed", exprArtifact("kf_block_diagram"), deadDiagram, false},
        {"artifact type, null", exprArtifact("kf_block_diagram"), ModelElement(), false},
        {"empty type, typed artifact", exprArtifact(""), diagram, false},
        {"with parent type, element of such a file", exprArtifact("kf_block_diagram", "kf_model_file"),
         diagram, true},
        {"with parent type, other element type", exprArtifact("kf_block_diagram", "kf_model_file"), subsystem,
         false},
        {"with parent type, file of another type", exprArtifact("kf_block_diagram", "kf_model_file"),
         otherDiagram, false},
        {"with parent type, file", exprArtifact("kf_model_file", "kf_model_file"), file, false},
        {"task evidence type", exprTaskEvidence("kf_block_diagram"), task, true},
        {"task evidence type, artifact", exprTaskEvidence("kf_block_diagram"), diagram, false},
        {"slot type", exprSlot("kf_slot"), slot, true},
        {"slot type, other type", exprSlot("kf_other"), slot, false},

        {"item uuid", exprItem(Uuids{file->getUuid()}), file, true},
        {"item uuid, unlisted", exprItem(Uuids{file->getUuid()}), diagram, false},
        {"item uuid, a listed relationship", exprItem(Uuids{containment->getUuid()}), containment, true},
        {"item uuid, a listed destroyed element", exprItem(Uuids{deadDiagram->getUuid()}), deadDiagram, true},
        {"item uuid, null", exprItem(Uuids{file->getUuid()}), ModelElement(), false},
        {"item uuid, empty set", exprItem(Uuids{}), file, false},
        {"one item uuid", exprItem(task->getUuid()), task, true},
        {"artifact uuid, a listed task evidence", exprArtifact(task->getUuid()), task, true},
        {"artifact uuids", exprArtifact(Uuids{diagram->getUuid(), slot->getUuid()}), diagram, true},
        {"task evidence uuid, a listed shared property", exprTaskEvidence(owner->getUuid()), owner, true},
        {"slot uuids", exprSlot(Uuids{slot->getUuid()}), slot, true},
        {"item id is not an element uuid", exprItem(file->getId()), file, false},

        {"item with constraints", exprItem(on(u"Type", {u"kf_block_diagram"}), {}, {}), task, true},
        {"item with constraints, other value", exprItem(on(u"Type", {u"kf_block_diagram"}), {}, {}), file,
         false},
        {"item with constraints, relationship", exprItem(on(u"Type", {}), {}, {}), containment, false},
        {"artifact with constraints", exprArtifact(on(u"Type", {u"kf_block_diagram"}), {}, {}), diagram,
         true},
        {"artifact with constraints, task evidence", exprArtifact(on(u"Type", {u"kf_block_diagram"}), {}, {}),
         task, false},
        {"artifact with constraints, destroyed", exprArtifact(on(u"Type", {}), {}, {}), deadDiagram, false},
        {"task evidence with constraints", exprTaskEvidence(on(u"CustomId", {u"run"}), {}, {}), task, true},
        {"slot with constraints", exprSlot(on(u"Address", {u"x"}), {}, {}), slot, true},
        {"slot with constraints, other value", exprSlot(on(u"Address", {u"y"}), {}, {}), slot, false},
        {"relationship with constraints", exprRelationship(notOwner), containment, true},
        {"relationship with constraints, other value", exprRelationship(notOwner), requirement, false},
        {"relationship with constraints, artifact", exprRelationship(notOwner), file, false},
        {"shared property with constraints", exprSharedProperty(on(u"Name", {u"owner"}), {}), owner, true},
        {"shared property with constraints, other value", exprSharedProperty(on(u"Name", {u"owner"}), {}),
         unlinked, false},
        {"shared property with constraints, destroyed", exprSharedProperty(on(u"Name", {u"owner"}), {}),
         deadProperty, false},
        {"shared property with constraints, item", exprSharedProperty(on(u"Name", {}), {}), diagram, false},

        {"and, both", exprAnd(exprArtifact(), exprItem("kf_block_diagram")), diagram, true},
        {"and, first only", exprAnd(exprArtifact(), exprItem("kf_block_diagram")), file, false},
        {"and, second only", exprAnd(exprArtifact(), exprItem("kf_block_diagram")), task, false},
        {"or, first", exprOr(exprArtifact(), exprTaskEvidence()), file, true},
        {"or, second", exprOr(exprArtifact(), exprTaskEvidence()), task, true},
        {"or, neither", exprOr(exprArtifact(), exprTaskEvidence()), slot, false},
        {"or, null", exprOr(exprNone(), exprAny()), ModelElement(), true},
        {"not, rejected by the operand", exprNot(exprSlot()), file, true},
        {"not, accepted by the operand", exprNot(exprSlot()), slot, false},
        {"not, null", exprNot(exprItem()), ModelElement(), true},
        {"not, destroyed", exprNot(exprArtifact()), deadDiagram, true},
        {"not not", exprNot(exprNot(exprRelationship())), containment, true},
    };
    // EXPECT_EQ lets the remaining rows run after one has failed, so one run shows every wrong
    // answer.
    for (const auto& c : cases)
        EXPECT_EQ(c.expression->matchElement(c.element), c.expected) << c.name;
}

// The kind depends on the arguments as well as on the function. exprItem() gives 3, also with
// uuids, but 22 with a type; for artifacts and task evidences uuids and types share a kind, 23 and
// 24; a slot stays 6 with uuids and becomes 25 with a type. A constraint form whose lists are all
// empty falls back to the plain kind: exprItem({}, {}, {}) is 3, and a single filled list makes it
// 9.
TEST(ExpressionKinds, EachFactoryFormBuildsItsKind) {
    // Only picks the uuid overloads; no element is matched in this test.
    const boost::uuids::uuid u{};
    // Passed to exprItem() as first, second and third argument in turn: one filled list is enough
    // for kind 9, whichever position it takes.
    const ExpressionConstraints some = on(u"Type");
    const struct {
        const char* name;
        Expression expression;
        // Held as a number, not as an enumerator, so that renumbering the enumeration fails here
        // even though code using the names would still compile.
        std::uint32_t kind;
    } cases[] = {
        {"exprNone", exprNone(), 1},
        {"exprAny", exprAny(), 2},
        {"exprItem()", exprItem(), 3},
        {"exprItem(uuids)", exprItem(Uuids{u}), 3},
        {"exprItem(uuid)", exprItem(u), 3},
        {"exprItem(type)", exprItem("t"), 22},
        {"exprItem(constraints)", exprItem(some, {}, {}), 9},
        {"exprItem(custom data)", exprItem({}, some, {}), 9},
        {"exprItem(shared properties)", exprItem({}, {}, some), 9},
        {"exprItem(no constraints)", exprItem({}, {}, {}), 3},
        {"exprArtifact()", exprArtifact(), 4},
        {"exprArtifact(uuids)", exprArtifact(Uuids{u}), 23},
        {"exprArtifact(uuid)", exprArtifact(u), 23},
        {"exprArtifact(type)", exprArtifact("t"), 23},
        {"exprArtifact(type, parent type)", exprArtifact("t", "p"), 23},
        {"exprArtifact(constraints)", exprArtifact(some, {}, {}), 10},
        {"exprArtifact(no constraints)", exprArtifact({}, {}, {}), 4},
        {"exprTaskEvidence()", exprTaskEvidence(), 5},
        {"exprTaskEvidence(uuids)", exprTaskEvidence(Uuids{u}), 24},
        {"exprTaskEvidence(uuid)", exprTaskEvidence(u), 24},
        {"exprTaskEvidence(type)", exprTaskEvidence("t"), 24},
        {"exprTaskEvidence(constraints)", exprTaskEvidence(some, {}, {}), 11},
        {"exprTaskEvidence(no constraints)", exprTaskEvidence({}, {}, {}), 5},
        {"exprSlot()", exprSlot(), 6},
        {"exprSlot(uuids)", exprSlot(Uuids{u}), 6},
        {"exprSlot(uuid)", exprSlot(u), 6},
        {"exprSlot(type)", exprSlot("t"), 25},
        {"exprSlot(constraints)", exprSlot(some, {}, {}), 12},
        {"exprSlot(no constraints)", exprSlot({}, {}, {}), 6},
        {"exprRelationship()", exprRelationship(), 7},
        {"exprRelationship(constraints)", exprRelationship(on(u"DestinationIsOwner")), 13},
        {"exprRelationship(no constraints)", exprRelationship(ExpressionConstraints{}), 7},
        {"exprSharedProperty()", exprSharedProperty(), 8},
        {"exprSharedProperty(constraints)", exprSharedProperty(on(u"Name"), {}), 14},
        {"exprSharedProperty(custom data)", exprSharedProperty({}, on(u"k")), 14},
        {"exprSharedProperty(no constraints)", exprSharedProperty({}, {}), 8},
        {"exprAnd", exprAnd(exprAny(), exprAny()), 15},
        {"exprOr", exprOr(exprAny(), exprAny()), 16},
        {"exprNot", exprNot(exprAny()), 17},
        {"exprRelationshipRequires", exprRelationshipRequires(), 18},
        {"exprRelationshipContains", exprRelationshipContains(), 19},
        {"exprRelationshipDerives", exprRelationshipDerives(), 20},
        {"exprRelationshipTraces", exprRelationshipTraces(), 21},
    };
    for (const auto& c : cases) {
        // Names the row for all four checks of the pass, which print no name themselves.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<std::uint32_t>(c.expression->getType()), c.kind);
        // The test owns the clone and deletes it through the interface at the end of the pass,
        // which needs a virtual destructor in IExpression. Only the kind of the copy is compared,
        // not its filters or operands.
        const std::unique_ptr<IExpression> copy(c.expression->clone());
        EXPECT_EQ(copy->getType(), c.expression->getType());
        EXPECT_EQ(c.expression->getFullyQualifiedKeloTypeName(), "vesk.qrv.Expression");
        EXPECT_EQ(c.expression->getSharingType(), 0);
    }
}

// Nothing is trimmed, sorted or freed of repeats: the name keeps its blank on either side, and the
// four values come back in the given order, with the empty one and the second "b" still there.
TEST(HostObjects, ConstraintKeepsItsTextsAsGivenAndFactoryIsEmpty) {
    const std::vector<std::u16string> values = {u"b", u"", u"a", u"b"};
    const ExpressionConstraint constraint(u" Name ", values);
    const ExpressionConstraint copy = constraint;
    // The original is read again after the copy was made, so copying must leave it unchanged too.
    for (const ExpressionConstraint* c : {&constraint, &copy}) {
        EXPECT_EQ(c->getName(), u" Name ");
        EXPECT_EQ(c->getValues(), values);
        EXPECT_EQ(c->getFullyQualifiedKeloTypeName(), "vesk.qrv.ExpressionConstraint");
        EXPECT_EQ(c->getSharingType(), 0);
    }
    const auto factory = std::make_shared<ExpressionFactory>();
    EXPECT_EQ(factory->getFullyQualifiedKeloTypeName(), "vesk.qrv.ExpressionFactory");
    EXPECT_EQ(factory->getSharingType(), 0);
}

} // namespace
} // namespace vesk::qrv::test
