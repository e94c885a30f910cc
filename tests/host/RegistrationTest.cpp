/*
 * Compares the members each class registers with tables written in the order of registration.
 * expectMembers walks a table and the method list of the class side by side and works out from the
 * kind of a row what the host must report: name, attribute word, description, result, arguments
 * and owning class. Properties and superclasses are checked by the tests themselves. Since rows
 * match by position, a member that is added, removed or moved in a class needs the same change in
 * its table.
 */
#include "HostFixture.hpp"

#include <kelo/KOBClass.hpp>
#include <kelo/KOBMethodInfo.hpp>

#include <optional>
#include <string>
#include <vector>

// Every class's members as the host sees them: order, names, binding words and signatures.
namespace {

// The kind decides what a row leaves unsaid. A Ctor is named after the class and returns it, a
// Member has the class as its owning class, an Adapter takes the object as an extra first
// argument, and a Static has neither owner nor object.
enum Kind { Ctor, Member, Adapter, Static };

struct Row {
    Kind kind;
    // Left empty for constructors, as is result: expectMembers takes both from the class instead.
    const char* name;
    const char* result;
    std::vector<std::string> args; // without the object of a member binding
    std::uint32_t word = 0;        // only where it is not the kind's own
};

// These texts are compared character by character with the signatures, so a size word belongs to
// the type: "logical scalar" does not match "logical". Types written without a size word must be
// registered without one.
const char* S = "KeloFactoryString scalar";
const char* SV = "KeloFactoryString vector";
const char* C = "char";
const char* L = "logical scalar";
const char* U = "uint64 scalar";
const char* RT = "vesk.RelationshipType";
const char* V = "void";
const char* G = "vesk.Graph";
const char* I = "vesk.Item";
const char* A = "vesk.Artifact";
const char* TE = "vesk.TaskEvidence";
const char* SL = "vesk.Slot";
const char* R = "vesk.Relationship";
const char* SP = "vesk.SharedProperty";
const char* ST = "vesk.ArtifactStorage";
const char* M = "rk.ixo.Model";
const char* E = "vesk.qrv.Expression";
// The word vector is part of the expected text here, unlike for the plain class names above, which
// stand for arrays of items and single objects alike.
const char* ECV = "vesk.qrv.ExpressionConstraint vector";
const char* QR = "vesk.qrv.QueryResult";
const char* B = "vesk.qrv.UnresolvedRelationshipBuilder";

std::uint32_t wordOf(const Row& r) {
    // 0 stands for "not given", so a row cannot ask for the word 0 where its kind has another: an
    // Adapter with word 0 is still expected to have 0x1000.
    if (r.word != 0)
        return r.word;
    return r.kind == Adapter ? 0x1000 : r.kind == Static ? 0x8 : 0;
}

// ctorDescription is compared for constructor rows only, and every other member must have an empty
// description. For a class without constructor rows, such as vesk.qrv.Expression, the text passed
// is never looked at.
void expectMembers(kelo::KOBClass& cls, const char* ctorDescription, const std::vector<Row>& rows) {
    const auto& methods = cls.getMethods();
    // A wrong count ends the check here, before the loop indexes the methods by the rows of the
    // table.
    ASSERT_EQ(methods.size(), rows.size()) << cls.getName();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const kelo::KOBMethodInfo& m = *methods[i];
        const kelo::KOBSignature& sig = *m.getSignature();
        // Counts from 1, so the number in a failure message is the place of the row in its table.
        SCOPED_TRACE(cls.getName() + " #" + std::to_string(i + 1) + " " + r.name);
        EXPECT_EQ(m.isConstructor(), r.kind == Ctor);
        // Constructors are registered under the short name: "Graph" for vesk.Graph. Their result
        // type, checked below, is the full name.
        EXPECT_STREQ(m.getName(), r.kind == Ctor ? cls.getShortName().c_str() : r.name);
        EXPECT_EQ(m.getAttributeWord(), wordOf(r));
        EXPECT_STREQ(m.getDescription(), r.kind == Ctor ? ctorDescription : "");
        EXPECT_EQ(sig.getDescription(), r.kind == Ctor ? ctorDescription : "");
        EXPECT_EQ(sig.getResultType(), r.kind == Ctor ? cls.getName() : r.result);
        // The row is const, so the arguments are copied before the object is put in front.
        // getNumberOfItems with {C} is expected as {"vesk.Graph", "char"}, while a Member such as
        // saveAsXml keeps {S} alone.
        std::vector<std::string> args = r.args;
        if (r.kind == Adapter)
            args.insert(args.begin(), cls.getName());
        EXPECT_EQ(sig.getArgumentTypes(), args);
        // Only member bindings name their class here. An adapter carries it as its first argument
        // instead, so changing a binding from one to the other changes both the arguments and the
        // owner.
        EXPECT_EQ(sig.getOwningClass(),
                  r.kind == Member ? std::optional<std::string>(cls.getName()) : std::nullopt);
    }
}

using Registration = HostTest;

TEST_F(Registration, GraphHasItsEightyMembersInOrder) {
    // Overloads are separate rows and their order counts as well: getNumberOfItems without
    // arguments comes before the one that takes a char. Arguments are listed as a script passes
    // them, so hasRelationship has three here and four in its signature.
    const std::vector<Row> rows = {
        {Ctor, "", "", {S}},
        {Ctor, "", "", {}},
        {Member, "saveAsXml", L, {S}},
        {Member, "saveAsJson", L, {S}},
        {Member, "loadFromXml", V, {S}},
        {Member, "loadFromJson", V, {S}},
        {Adapter, "getModel", M, {}},
        {Member, "clearLiveQueryResultCache", V, {}},
        {Adapter, "getNumberOfItems", U, {}},
        {Adapter, "getNumberOfItems", U, {C}},
        {Adapter, "getNumberOfArtifacts", U, {}},
        {Adapter, "getNumberOfArtifacts", U, {C}},
        {Adapter, "getNumberOfTaskEvidences", U, {}},
        {Adapter, "getNumberOfTaskEvidences", U, {C}},
        {Adapter, "getNumberOfSlots", U, {}},
        {Adapter, "getNumberOfSlots", U, {C}},
        {Adapter, "getNumberOfRelationships", U, {}},
        {Adapter, "getNumberOfRelationships", U, {RT}},
        {Adapter, "getNumberOfSharedProperties", U, {}},
        {Member, "getNumberOfUnresolvedRelationships", U, {}},
        {Adapter, "getAllItems", I, {}},
        {Adapter, "getAllItems", I, {C}},
        {Adapter, "getAllArtifacts", A, {}},
        {Adapter, "getAllArtifacts", A, {C}},
        {Adapter, "getAllTaskEvidences", TE, {}},
        {Adapter, "getAllTaskEvidences", TE, {C}},
        {Adapter, "getAllSlots", SL, {}},
        {Adapter, "getAllSlots", SL, {C}},
        {Adapter, "getAllRelationships", R, {}},
        {Adapter, "getAllRelationships", R, {RT}},
        {Adapter, "getAllSharedProperties", SP, {}},
        {Adapter, "getAllUnresolvedRelationships", R, {}},
        {Adapter, "getAllUnresolvedRelationships", R, {RT}},
        {Adapter, "hasItem", L, {S}},
        {Adapter, "hasItemByUuid", L, {S}},
        {Adapter, "hasArtifact", L, {S}},
        {Adapter, "hasArtifactByUuid", L, {S}},
        {Adapter, "hasTaskEvidence", L, {S}},
        {Adapter, "hasTaskEvidenceByUuid", L, {S}},
        {Adapter, "hasRelationship", L, {I, RT, I}},
        {Adapter, "hasRelationshipByUuid", L, {S}},
        {Adapter, "hasSharedProperty", L, {S}},
        {Adapter, "hasSharedPropertyByUuid", L, {S}},
        {Member, "addArtifact", A, {A}},
        {Adapter, "try_createArtifact", A, {S, ST}},
        {Adapter, "try_createArtifact", A, {S, A}},
        {Member, "addTaskEvidence", TE, {TE}},
        {Adapter, "try_createTaskEvidence", TE, {C, C}},
        {Adapter, "addRelationship", R, {I, RT, I}},
        {Adapter, "addRelationship", R, {I, RT, I, L}},
        {Adapter, "addRelationshipByUuid", R, {S, RT, S, L}},
        {Member, "addSharedProperty", SP, {SP}},
        {Member, "addStorage", ST, {ST}},
        {Member, "removeItem", L, {I}},
        {Member, "removeArtifact", L, {A}},
        {Member, "removeTaskEvidence", L, {TE}},
        {Member, "removeRelationship", L, {R}},
        {Member, "removeSharedProperty", L, {SP}},
        {Member, "removeStorage", L, {ST}},
        {Adapter, "getItem", I, {S}},
        {Adapter, "getItemByUuid", I, {S}},
        {Adapter, "getArtifact", A, {S}},
        {Adapter, "getArtifactByUuid", A, {S}},
        {Adapter, "getArtifactByAddress", A, {S, C}},
        {Adapter, "getArtifactByAddress", A, {S, S, C}},
        {Adapter, "getTaskEvidence", TE, {S}},
        {Adapter, "getTaskEvidenceByUuid", TE, {S}},
        {Member, "getTaskEvidenceByCustomId", TE, {C, C}},
        {Adapter, "getRelationship", R, {I, RT, I}},
        {Adapter, "getRelationshipByUuid", R, {S}},
        {Adapter, "getSharedProperty", SP, {S}},
        {Adapter, "getSharedPropertyByUuid", SP, {S}},
        {Adapter, "getStorage", ST, {S}},
        {Adapter, "getStorageByUuid", ST, {S}},
        {Adapter, "getStorageByCustomId", ST, {C}},
        {Member, "connectRelationship", V, {R, A}},
        {Member, "updateArtifact", L, {A, A}},
        {Member, "moveArtifact", A, {A, ST, S}},
        {Member, "getAllFileArtifacts", A, {}},
        {Member, "getAllElementsOf", A, {A}},
    };
    kelo::KOBClass& cls = host->classOf("vesk.Graph");
    expectMembers(cls, "Graph", rows);
    // The table covers methods only, so the absence of superclasses and properties has to be
    // checked apart from it.
    EXPECT_TRUE(cls.getSuperclasses().empty());
    EXPECT_TRUE(cls.getProperties().empty());
}

TEST_F(Registration, ExpressionClasses) {
    // There is no constructor row: the expressions come from the static methods of
    // ExpressionFactory below. matchGraph is the one adapter, so its signature is expected to take
    // the expression first and then the graph.
    expectMembers(host->classOf("vesk.qrv.Expression"), "Expression",
                  {{Member, "matchElement", L, {"rk.ixo.ModelElement"}},
                   {Member, "matchVector", I, {I}},
                   {Adapter, "matchGraph", I, {G}}});
    // The constructor with values is registered before the one with a name alone.
    expectMembers(host->classOf("vesk.qrv.ExpressionConstraint"), "ExpressionConstraint",
                  {{Ctor, "", "", {S, SV}},
                   {Ctor, "", "", {S}},
                   {Member, "getName", S, {}},
                   {Member, "getValues", SV, {}}});

    // The only row that is no static method; it must stay first, as the statics are appended after
    // it in their own order.
    std::vector<Row> factory = {{Ctor, "", "", {}}};
    // Name and arguments are enough, because each of these is static and returns an expression.
    // Pairs such as exprItemUuid and exprItem with a char have the same signature and are told
    // apart by name alone.
    const std::vector<std::pair<const char*, std::vector<std::string>>> statics = {
        {"exprNone", {}},
        {"exprAny", {}},
        {"exprItem", {}},
        {"exprItemUuid", {C}},
        {"exprItem", {C}},
        {"exprItem", {ECV}},
        {"exprItem", {ECV, ECV}},
        {"exprItem", {ECV, ECV, ECV}},
        {"exprArtifact", {}},
        {"exprArtifactUuid", {C}},
        {"exprArtifact", {C}},
        {"exprArtifact", {C, C}},
        {"exprArtifact", {ECV}},
        {"exprArtifact", {ECV, ECV}},
        {"exprArtifact", {ECV, ECV, ECV}},
        {"exprTaskEvidence", {}},
        {"exprTaskEvidenceUuid", {C}},
        {"exprTaskEvidence", {C}},
        {"exprTaskEvidence", {ECV}},
        {"exprTaskEvidence", {ECV, ECV}},
        {"exprTaskEvidence", {ECV, ECV, ECV}},
        {"exprSlot", {}},
        {"exprSlotUuid", {C}},
        {"exprSlot", {C}},
        {"exprSlot", {ECV}},
        {"exprSlot", {ECV, ECV}},
        {"exprSlot", {ECV, ECV, ECV}},
        {"exprSharedProperty", {}},
        {"exprSharedProperty", {ECV}},
        {"exprSharedProperty", {ECV, ECV}},
        {"exprRelationship", {}},
        {"exprRelationship", {ECV}},
        {"exprRelationshipRequires", {}},
        {"exprRelationshipContains", {}},
        {"exprRelationshipDerives", {}},
        {"exprRelationshipTraces", {}},
        {"exprNot", {E}},
        {"exprAnd", {E, E}},
        {"exprOr", {E, E}},
    };
    for (const auto& [name, args] : statics)
        factory.push_back({Static, name, E, args});
    expectMembers(host->classOf("vesk.qrv.ExpressionFactory"), "ExpressionFactory", factory);
}

TEST_F(Registration, QueryResultAndConnection) {
    // The two execute rows differ in their argument only, a graph or an array of items, and both
    // return a QueryResult. As adapters they have the query in front, so the step methods are
    // expected with four arguments, the query and three expressions.
    expectMembers(host->classOf("vesk.qrv.Query"), "Query",
                  {{Ctor, "", "", {}},
                   {Ctor, "", "", {"vesk.qrv.QueryConfiguration"}},
                   {Adapter, "setRootNodeExpression", V, {E}},
                   {Adapter, "addOutgoingExpression", V, {E, E, E}},
                   {Adapter, "addIncomingExpression", V, {E, E, E}},
                   {Adapter, "execute", QR, {G}},
                   {Adapter, "execute", QR, {I}},
                   {Member, "setMaximumTraverseDepth", V, {"int32 scalar"}}});

    kelo::KOBClass& result = host->classOf("vesk.qrv.QueryResult");
    // The trailing 2 is the one attribute word in these tables that replaces the word of its kind.
    // getSequences is declared as any, since its answer is a cell and not an array of one of the
    // classes.
    expectMembers(result, "QueryResult",
                  {{Ctor, "", "", {}, 2},
                   {Member, "getSharedProperties", SP, {}},
                   {Member, "getItems", I, {}},
                   {Member, "getRootItems", I, {}},
                   {Member, "getLeafItems", I, {}},
                   {Member, "getArtifacts", A, {}},
                   {Member, "getTaskEvidences", TE, {}},
                   {Member, "getRelationships", R, {}},
                   {Adapter, "getConnections", "vesk.qrv.Connection vector", {}},
                   {Adapter, "getSequences", "any", {}}});
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"Configuration", "vesk.qrv.QueryConfiguration"}, {"Checksum", U}, {"HasErrors", L}};
    ASSERT_EQ(result.getProperties().size(), properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const kelo::KOBPropertyInfo& p = *result.getProperties()[i];
        EXPECT_EQ(p.getName(), properties[i].first);
        EXPECT_EQ(p.getGetter()->getTypeText(), properties[i].second);
        EXPECT_EQ(p.getAttributeWord(), 0x2000000u);
        EXPECT_EQ(p.getSetAccess(), 2);
        // No setter may be registered: scripts can read the three properties of a result but not
        // assign them.
        EXPECT_EQ(p.getSetter(), nullptr);
    }

    // All getters are member bindings, so none of them has the connection among its arguments.
    expectMembers(host->classOf("vesk.qrv.Connection"), "Connection",
                  {{Ctor, "", "", {}},
                   {Ctor, "", "", {I, R, I}},
                   {Member, "isLeftItemSource", L, {}},
                   {Member, "getLeftItem", I, {}},
                   {Member, "getRightItem", I, {}},
                   {Member, "getRelationship", R, {}},
                   {Member, "getSourceItem", I, {}},
                   {Member, "getDestinationItem", I, {}}});

    // Only these two declare a superclass.
    for (const char* name : {"vesk.qrv.QueryResult", "vesk.qrv.Connection"}) {
        const auto& supers = host->classOf(name).getSuperclasses();
        // The list must hold exactly one entry before its first element is read.
        ASSERT_EQ(supers.size(), 1u) << name;
        EXPECT_EQ(supers[0].id.str(), "pevrix.mixin.Heterogeneous");
        EXPECT_EQ(supers[0].mode, 0);
        EXPECT_EQ(supers[0].flags, 0);
        EXPECT_TRUE(supers[0].inherit);
    }
    // Together with the two classes above this goes through all eight, so a superclass added to
    // one of them fails here.
    for (const char* name :
         {"vesk.Graph", "vesk.qrv.ExpressionFactory", "vesk.qrv.ExpressionConstraint", "vesk.qrv.Expression",
          "vesk.qrv.Query", "vesk.qrv.UnresolvedRelationshipBuilder"})
        EXPECT_TRUE(host->classOf(name).getSuperclasses().empty()) << name;
}

TEST_F(Registration, UnresolvedRelationshipBuilder) {
    kelo::KOBClass& cls = host->classOf("vesk.qrv.UnresolvedRelationshipBuilder");
    // The empty text means that the constructor of this class is expected without a description,
    // unlike those of the other classes.
    expectMembers(cls, "",
                  {{Ctor, "", "", {}},
                   {Static, "createRelationshipToFile", B, {I, RT, S, S}},
                   {Static, "createRelationshipFromFile", B, {S, S, RT, I}},
                   {Static, "createSymbolRelationshipToFile", B, {I, RT, S, SV, S, L, S}},
                   {Static, "createSymbolRelationshipFromFile", B, {S, SV, S, RT, I, L, S}},
                   {Static, "createRelationshipFromRelationship", B, {R}},
                   {Member, "getRelationshipOwner", I, {}},
                   {Member, "setDestination", V, {I}},
                   {Member, "setSource", V, {I}},
                   {Member, "isRelationshipOwnerSource", L, {}},
                   {Adapter, "createIntoGraph", S, {G}}});
    // Order counts here as well, and the names are matched by position just like the methods.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"RelationshipType", RT},
        {"ParentAddress", S},
        {"Address", S},
        {"ParentAddressResolutionStrategy", "vesk.ResolutionType"},
        {"ParentAddressResolutionCriteria", "vesk.ResolutionCriteria"}};
    ASSERT_EQ(cls.getProperties().size(), properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const kelo::KOBPropertyInfo& p = *cls.getProperties()[i];
        EXPECT_EQ(p.getName(), properties[i].first);
        EXPECT_EQ(p.getGetter()->getTypeText(), properties[i].second);
        EXPECT_EQ(p.getAttributeWord(), 0u);
        // Unlike the properties of QueryResult these can be assigned, so each needs a setter
        // beside its getter.
        EXPECT_NE(p.getSetter(), nullptr);
    }
}

} // namespace
