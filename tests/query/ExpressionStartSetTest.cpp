/*
 * Checks which items an expression picks from a whole graph with matchGraph() and from a given
 * list with matchVector(). Answers are compared as vectors, so order and repeats count as much as
 * membership. Three orders are involved: kinds, types and constraints answer in model order, a
 * uuid set answers in uuid order, and a list keeps the order of its input. The tests on the shared
 * fixture use its ready-made elements; the others build a small graph of their own.
 */
#include "ExpressionFixture.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/TestHooks.hpp>

#include <set>

namespace vesk::qrv::test {
namespace {

using Uuids = std::set<boost::uuids::uuid>;

// matchGraph() hands out items only. exprRelationship() and exprSharedProperty() therefore give
// nothing, although matchElement() accepts such elements, and exprAny() gives the same list as
// exprItem().
TEST_F(EveryKind, StartSetsComeInModelOrderAndHoldItemsOnly) {
    // Model order. Every expected list in the table is a subsequence of this one, so a row with
    // the right members in another order fails.
    const std::vector<ModelElement> items = {file, diagram, task, subsystem, otherFile, otherDiagram, slot};
    const std::vector<ModelElement> artifacts = {file, diagram, subsystem, otherFile, otherDiagram};
    const std::vector<ModelElement> none;
    const struct {
        const char* name;
        Expression expression;
        // Constraints in one list must all hold, while the values of one constraint are
        // alternatives. Type "kf_model_file" together with IsFile "false" leaves nothing; Type
        // with both "kf_model_file" and "kf_block_diagram" gives file, diagram and otherDiagram.
        // Custom data and shared property lists narrow the answer further, here from the block
        // diagrams down to diagram.
        std::vector<ModelElement> expected;
    } cases[] = {
        {"none", exprNone(), none},
        {"any", exprAny(), items},
        {"item", exprItem(), items},
        {"artifact", exprArtifact(), artifacts},
        {"task evidence", exprTaskEvidence(), {task}},
        {"slot", exprSlot(), {slot}},
        {"relationship", exprRelationship(), none},
        {"shared property", exprSharedProperty(), none},
        {"contains", exprRelationshipContains(), none},
        {"item type, across classes", exprItem("kf_block_diagram"), {diagram, task, otherDiagram}},
        {"artifact type", exprArtifact("kf_block_diagram"), {diagram, otherDiagram}},
        {"artifact type with parent type", exprArtifact("kf_block_diagram", "kf_model_file"), {diagram}},
        {"artifact type with an empty parent type", exprArtifact("kf_model_file", ""), {file}},
        {"task evidence type", exprTaskEvidence("kf_block_diagram"), {task}},
        {"slot type", exprSlot("kf_slot"), {slot}},
        {"type nothing has", exprArtifact("kf_unknown"), none},
        {"empty type", exprItem(""), none},
        {"artifact with constraints", exprArtifact(on(u"IsFile", {u"true"}), {}, {}), {file, otherFile}},
        {"item type constraint, across classes",
         exprItem(on(u"Type", {u"kf_block_diagram"}), {}, {}),
         {diagram, task, otherDiagram}},
        {"type constraint and a constraint it does not meet",
         exprArtifact(
             {ExpressionConstraint(u"Type", {u"kf_model_file"}), ExpressionConstraint(u"IsFile", {u"false"})},
             {}, {}),
         none},
        {"type constraint with two values",
         exprArtifact(on(u"Type", {u"kf_model_file", u"kf_block_diagram"}), {}, {}),
         {file, diagram, otherDiagram}},
        {"type constraint with custom data",
         exprArtifact(on(u"Type", {u"kf_block_diagram"}), on(u"LinkType", {u"implement"}), {}),
         {diagram}},
        {"type constraint with a shared property",
         exprItem(on(u"Type", {u"kf_block_diagram"}), {}, on(u"owner")),
         {diagram}},
        {"item with shared property", exprItem({}, {}, on(u"owner")), {diagram}},
        {"relationship with constraints", exprRelationship(on(u"DestinationIsOwner", {u"false"})), none},
        {"shared property with constraints", exprSharedProperty(on(u"Name", {u"owner"}), {}), none},
        {"artifact and not slot", exprAnd(exprArtifact(), exprNot(exprSlot())), artifacts},
        {"not relationship", exprNot(exprRelationship()), items},
        {"or keeps model order, not operand order",
         exprOr(exprSlot(), exprArtifact("kf_block_diagram")),
         {diagram, otherDiagram, slot}},
        {"uuids of an item, a relationship and nothing",
         exprArtifact(Uuids{task->getUuid(), containment->getUuid(), rk::ixo::newRandomUuid()}),
         {task}},
        {"uuid of a destroyed item", exprItem(deadDiagram->getUuid()), none},
        {"empty uuid set", exprItem(Uuids{}), none},
        {"item id instead of element uuid", exprArtifact(fileId), none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elements(c.expression->matchGraph(graph)), c.expected) << c.name;
}

// The type is changed after the elements were made, so the answer has to follow the current type,
// not the one given at creation.
TEST_F(EveryKind, TypeStartSetsFollowTypeChanges) {
    // subsystem lies before otherDiagram in the model but gets the type later. It must still come
    // first; a by-type list that appended it on change would put it last.
    subsystem->setType("kf_block_diagram");
    diagram->setType("kf_subsystem");
    // Two ways to ask for a type, as an argument and as a Type constraint, which build nodes of
    // different kinds and must agree. The Expression(...) around each gives the braced list a
    // single element type.
    for (const Expression& e : {Expression(exprArtifact("kf_block_diagram")),
                                Expression(exprArtifact(on(u"Type", {u"kf_block_diagram"}), {}, {}))})
        EXPECT_EQ(elements(e->matchGraph(graph)), (std::vector<ModelElement>{subsystem, otherDiagram}));
}

// high is made before low but gets the larger uuid, so model order and uuid order disagree and
// each query can match only one of them.
TEST(UuidStartSet, ComesInUuidOrderWhateverTheModelOrder) {
    Graph graph(u"", false);
    const Artifact high = Artifact::Builder(graph.getModel()).doSetType("kf_model_file").create();
    const Artifact low = Artifact::Builder(graph.getModel()).doSetType("kf_model_file").create();
    boost::uuids::uuid highUuid{};
    boost::uuids::uuid lowUuid{};
    // The first byte decides: 0x7f sorts before 0x80 when bytes are unsigned, whereas signed bytes
    // would read 0x80 as -128 and turn the order round. The 0xff in the last byte of low catches a
    // comparison that starts from the far end.
    highUuid.data[0] = 0x80;
    lowUuid.data[0] = 0x7f;
    lowUuid.data[15] = 0xff;
    vesk::testhooks::setElementUuid(high, highUuid);
    vesk::testhooks::setElementUuid(low, lowUuid);

    EXPECT_EQ(elements(exprArtifact(Uuids{highUuid, lowUuid})->matchGraph(graph)),
              (std::vector<ModelElement>{low, high}));
    // The same two artifacts found by type come in the order they were made.
    EXPECT_EQ(elements(exprArtifact("kf_model_file")->matchGraph(graph)),
              (std::vector<ModelElement>{high, low}));
}

TEST_F(EveryKind, MatchVectorKeepsInputOrderRepeatsAndAcceptedNulls) {
    // diagram stands on both sides of a null, and the items are not in model order, since file
    // comes last. Sorting, dropping repeats or skipping nulls would each change an expected list.
    const std::vector<Item> input = {diagram, task, Item(), diagram, file};
    const struct {
        const char* name;
        Expression expression;
        std::vector<ModelElement> expected;
    } cases[] = {
        {"artifact", exprArtifact(), {diagram, diagram, file}},
        {"not item keeps the null", exprNot(exprItem()), {ModelElement()}},
        {"any keeps everything", exprAny(), {diagram, task, ModelElement(), diagram, file}},
        {"none", exprNone(), {}},
        {"uuid set", exprItem(task->getUuid()), {task}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elements(c.expression->matchVector(input)), c.expected) << c.name;
    EXPECT_TRUE(exprAny()->matchVector({}).empty());
}

TEST(EmptyGraph, GivesNoStartItems) {
    // Even expressions that accept a null element, such as exprAny(), must give nothing here,
    // because the candidates come from the graph.
    const Graph graph(u"", false);
    for (const Expression& e :
         {Expression(exprAny()), Expression(exprArtifact("t")), Expression(exprNot(exprNone())),
          Expression(exprArtifact(on(u"IsFile"), {}, {}))})
        EXPECT_TRUE(e->matchGraph(graph).empty());
}

} // namespace
} // namespace vesk::qrv::test
