/*
 * Checks how host values turn into native arguments, and native results into host values, by
 * calling methods of the bound classes through `host` and comparing what comes back with tables or
 * with native calls. Many tests build a HostProject around a new vesk.Graph; its file, block,
 * evidence and contains handles then serve as arguments and as expected results. A refusal shows
 * either as a host error, whose identifier hostErrorOf returns ("" when nothing was raised), or as
 * a standard C++ exception. The last tests follow ownership through weak pointers and reference
 * counts, so their scopes and reset calls are part of what is tested.
 */
#include "HostFixture.hpp"

#include <kelo/Interned.hpp>
#include <kelo/KOBInterface.hpp>
#include <kelo/factory/References.hpp>
#include <kelo/factory/StdShareable.hpp>

#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/Query.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

// Host values to native values and back, one conversion at a time, through methods of the classes.
namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

using Conversion = HostTest;

// The object is asked for its native side under its own class id, so no class has to be named
// here. A value without a host object gives nullptr. The returned pointer owns nothing: callers
// keep the value alive while they use it, or take weak_from_this at once.
kelo::factory::full::StdShareable* nativeOf(const Value& v) {
    const kelo::KOBInterfacePtr object = v.object();
    return object ? object->getShareable(object->getClassId()) : nullptr;
}

// A host object for a native object that no shared pointer owns.
Value unowned(kelo::factory::full::StdShareable& object, const char* className) {
    // The object is announced by its plain address and gets no owner on the way, so whoever later
    // asks it for a shared pointer gets std::bad_weak_ptr. The Value does not keep the object
    // alive either; that stays with the caller's scope.
    return Value(
        kelo::factory::basic::BindingRegistry::announce(&object, kelo::internal::makeInterned(className)));
}

// An empty array counts as a text and becomes u"", while a number fits no signature and ends in
// kelo:noMatchingSignature.
TEST_F(Conversion, TextArguments) {
    struct Case {
        const char* what;
        Value name;
        std::optional<std::u16string> expected; // none: the host refuses the value
    };
    const std::vector<Case> cases = {
        {"char array", text(u"n\u00e4me"), u"n\u00e4me"},
        {"string scalar", stringArray({u"name"}), u"name"},
        {"empty array", empty(), u""},
        {"number", number(3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No expected text is different from an expected u"": the empty array case holds a value,
        // so it goes on to the round trip through getName and must come back as class char.
        if (!c.expected) {
            EXPECT_EQ(hostErrorOf([&] { host->construct("vesk.qrv.ExpressionConstraint", {c.name}); }),
                      "kelo:noMatchingSignature");
            continue;
        }
        Value constraint = host->construct("vesk.qrv.ExpressionConstraint", {c.name});
        Value name = host->call(constraint, "getName");
        EXPECT_EQ(name.className(), "char");
        EXPECT_EQ(name.text(), *c.expected);
    }

    // "char" arguments: the storage's custom id.
    HostProject p(*host, host->construct("vesk.Graph"));
    EXPECT_TRUE(host->call(p.graph, "getStorageByCustomId", {text("ws")}).sameObjectAs(p.storage));
    EXPECT_TRUE(host->call(p.graph, "getStorageByCustomId", {stringArray({u"ws"})}).sameObjectAs(p.storage));
    // The empty array converts to the id u"", which finds no storage in this project. The null
    // result still gets the declared class, so a script sees an empty vesk.ArtifactStorage.
    Value none = host->call(p.graph, "getStorageByCustomId", {empty()});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.className(), "vesk.ArtifactStorage");
}

// String arrays and cell arrays are taken as lists, and empty ones of either kind give an empty
// list. A single char array is refused just like a number. A value that is no list raises
// mustBeCellArray; a list with a bad element raises mustBeString.
TEST_F(Conversion, TextListArguments) {
    struct Case {
        const char* what;
        Value values;
        std::vector<std::u16string> expected;
        std::string error; // host error identifier, or "" when converted
        std::string errorText = "";
    };
    // Positions in errorText count from zero: in {a, 5} the number is the second cell and is
    // reported as "Cell 1 ". The trailing space keeps a text such as "Cell 10" from passing for
    // it.
    const std::vector<Case> cases = {
        {"string array", stringArray({u"a", u"b"}), {u"a", u"b"}, ""},
        {"cell array of texts", cellOfTexts({u"a", u"\u00df"}), {u"a", u"\u00df"}, ""},
        {"empty cell array", Value(evCreateCellMatrix(0, 0)), {}, ""},
        {"empty string array", Value(evCreateStringArray(0, 0)), {}, ""},
        {"cell with a number second",
         cellOf({text(u"a"), number(5)}),
         {},
         "kelo:factory:mustBeString",
         "Cell 1 "},
        {"cell with a number first",
         cellOf({number(5), text(u"a")}),
         {},
         "kelo:factory:mustBeString",
         "Cell 0 "},
        {"number", number(5), {}, "kelo:factory:mustBeCellArray"},
        {"char array", text(u"a"), {}, "kelo:factory:mustBeCellArray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Value constraint = host->construct("vesk.qrv.ExpressionConstraint", {text(u"name"), c.values});
            // Reached only when construct raised nothing, so a case that expects an error fails
            // here instead of passing unnoticed.
            EXPECT_EQ(c.error, "");
            Value values = host->call(constraint, "getValues");
            EXPECT_EQ(values.className(), "cell");
            // The values come back as a column whatever form they were given in: two texts make a
            // 2x1 cell, an empty list a 0x1 cell.
            EXPECT_EQ(values.rows(), c.expected.size());
            EXPECT_EQ(values.cols(), 1u);
            EXPECT_EQ(values.texts(), c.expected);
        } catch (const kelo::HostError& e) {
            EXPECT_EQ(e.identifier(), c.error);
            // Cases without an errorText search for "", which is found at position 0 of any
            // message, so only the identifier decides for them.
            EXPECT_NE(std::string(e.what()).find(c.errorText), std::string::npos) << e.what();
        }
    }
}

// A value of another kind is not refused; it arrives as code 0, which fits no relationship of this
// project. The plain number 2 and the 2 of another enumeration must therefore give the same
// answers as REQUIRES, a proper type of which the project has no relationship.
TEST_F(Conversion, EnumerationArgumentsOfAnotherKindReadAsZero) {
    HostProject p(*host, host->construct("vesk.Graph"));
    struct Case {
        const char* what;
        Value type;
        bool found;
    };
    const std::vector<Case> cases = {
        {"CONTAINS", relationshipType(RelationshipType::CONTAINS), true},
        {"REQUIRES", relationshipType(RelationshipType::REQUIRES), false},
        {"plain number 2", number(2), false},
        {"empty array", empty(), false},
        {"resolution type 2", enumValue("vesk.ResolutionType", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value r = host->call(p.graph, "getRelationship", {p.file, c.type, p.block});
        // One flag drives three lookups that have to agree: for CONTAINS they give the known
        // relationship, true and 1, for the other cases no such object, false and 0.
        EXPECT_EQ(r.sameObjectAs(p.contains), c.found);
        EXPECT_EQ(host->call(p.graph, "hasRelationship", {p.file, c.type, p.block}).logical(), c.found);
        EXPECT_EQ(host->call(p.graph, "getNumberOfRelationships", {c.type}).number(), c.found ? 1 : 0);
    }
}

TEST_F(Conversion, ElementArgumentsOfAnotherClassArriveAsNull) {
    HostProject p(*host, host->construct("vesk.Graph"));
    // A relationship where an artifact is expected, or nothing: the member sees a null handle.
    EXPECT_FALSE(host->call(p.graph, "removeArtifact", {p.contains}).logical());
    // Both refused removals must leave the graph whole, which the uuid lookup proves before the
    // block is really removed. Removing the block also takes away the CONTAINS relationship that
    // ends at it, so the same lookup then turns false.
    EXPECT_FALSE(host->call(p.graph, "removeArtifact", {empty()}).logical());
    EXPECT_TRUE(
        host->call(p.graph, "hasRelationshipByUuid", {text(HostProject::uuidOf(p.contains))}).logical());
    EXPECT_TRUE(host->call(p.graph, "removeArtifact", {p.block}).logical());
    EXPECT_FALSE(
        host->call(p.graph, "hasRelationshipByUuid", {text(HostProject::uuidOf(p.contains))}).logical());
}

TEST_F(Conversion, ElementResultsComeUnderTheirOwnClass) {
    HostProject p(*host, host->construct("vesk.Graph"));
    // The declared result is vesk.Item, as the empty answer further down shows, yet a found
    // element comes under its actual class, and as the very host object that p.file already holds.
    Value item = host->call(p.graph, "getItem", {text(HostProject::idOf(p.file))});
    EXPECT_EQ(item.className(), "vesk.Artifact");
    EXPECT_TRUE(item.sameObjectAs(p.file));

    Value none = host->call(p.graph, "getItem", {text(u"00000000-0000-0000-0000-000000000001")});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.className(), "vesk.Item");

    Value all = host->call(p.graph, "getAllItems");
    ASSERT_EQ(all.rows(), 1u);
    ASSERT_EQ(all.cols(), 3u);
    EXPECT_EQ(all.className(), "pevrix.mixin.Heterogeneous");
    std::vector<std::string> classes;
    // The array's own class says nothing about its members, so each element is read out to see its
    // class: two artifacts and one task evidence make up the 1x3 result.
    for (std::size_t i = 0; i < all.size(); ++i)
        classes.push_back(all.element(i).className());
    EXPECT_EQ(classes, (std::vector<std::string>{"vesk.Artifact", "vesk.Artifact", "vesk.TaskEvidence"}));

    // One class among the elements settles the array's class; none gives an empty array of the
    // declared class, not a heterogeneous 1x0.
    EXPECT_EQ(host->call(p.graph, "getAllArtifacts").className(), "vesk.Artifact");
    Value noSlots = host->call(p.graph, "getAllSlots");
    EXPECT_TRUE(noSlots.isEmpty());
    EXPECT_EQ(noSlots.className(), "vesk.Slot");

    Value model = host->call(p.graph, "getModel");
    EXPECT_EQ(model.className(), "rk.ixo.Model");
    // Asked again while `model` is still held, the graph answers with the same host object and not
    // with a second one for the same model.
    EXPECT_TRUE(host->call(p.graph, "getModel").sameObjectAs(model));
}

TEST_F(Conversion, ElementVectorArguments) {
    HostProject p(*host, host->construct("vesk.Graph"));
    Value any = host->callStatic("vesk.qrv.ExpressionFactory", "exprAny");
    // The input mixes two classes and puts the evidence first, so the checks cover both the
    // reading of a mixed array and the order of the result.
    Value matched = host->call(any, "matchVector", {objects({p.evidence, p.file})});
    // An ASSERT, because the next lines read elements 0 and 1 and need both to be there.
    ASSERT_EQ(matched.size(), 2u);
    EXPECT_TRUE(matched.element(0).sameObjectAs(p.evidence));
    EXPECT_TRUE(matched.element(1).sameObjectAs(p.file));

    Value none = host->call(any, "matchVector", {empty()});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.className(), "vesk.Item");
}

TEST_F(Conversion, ScalarResultsAndArguments) {
    HostProject p(*host, host->construct("vesk.Graph"));
    Value count = host->call(p.graph, "getNumberOfItems");
    EXPECT_EQ(count.className(), "uint64");
    EXPECT_EQ(count.number(), 3);
    Value has = host->call(p.graph, "hasArtifact", {text(HostProject::idOf(p.file))});
    EXPECT_EQ(has.className(), "logical");
    EXPECT_TRUE(has.logical());

    // "int32 scalar": the depth reaches the query unchanged; from the evidence, DERIVES then CONTAINS.
    Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression",
               {host->callStatic("vesk.qrv.ExpressionFactory", "exprTaskEvidence", {text("review")})});
    Value any = host->callStatic("vesk.qrv.ExpressionFactory", "exprAny");
    host->call(query, "addOutgoingExpression", {any, any, any});
    // Depth 1 gives the evidence and its direct neighbour, 2 items; depth 2 adds the item behind
    // that, 3 in all. Depth -1 reaches the same 3, which is every item of the project.
    for (const auto& [depth, items] : std::vector<std::pair<std::int32_t, double>>{{1, 2}, {2, 3}, {-1, 3}}) {
        // The trailing 0 is the number of outputs asked for.
        host->call(query, "setMaximumTraverseDepth", {int32(depth)}, 0);
        Value result = host->call(query, "execute", {p.graph});
        EXPECT_EQ(host->call(result, "getItems").size(), items) << depth;
    }
}

// Scalars as a script may write them: the host refuses what is no value of the declared type and
// converts the rest; a refused call changes nothing.
TEST_F(Conversion, ScalarArgumentsAtTheirLimits) {
    // Copies the bytes of v into a 1x1 matrix, so `id` must name a class with the same width and
    // layout as v. Going through number() would not do for the 64-bit limits: a double cannot hold
    // 9223372036854775807 and would round it to 2^63.
    const auto typed = [](evClassID id, auto v) {
        Value a(evCreateNumericMatrix(1, 1, id, evREAL));
        std::memcpy(evGetData(a.get()), &v, sizeof v);
        return a;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Value value;
        // A value in the optional means accepted, whatever that value is: -0 has 0 and false here,
        // and both calls must still succeed.
        std::optional<std::int32_t> asInt32; // none: refused
        std::optional<bool> asLogical;
    };
    // An int32 must be whole and in range: 2147483648 is one too many, while -2147483648 is
    // exactly the minimum. A logical takes any single real number except NaN and is true unless
    // the number is zero, so 2.5 and both infinities give true. Empty, 1x2, complex and text
    // values are refused for both types.
    const std::vector<Case> cases = {
        {"NaN", number(nan), std::nullopt, std::nullopt},
        {"+inf", number(inf), std::nullopt, true},
        {"-inf", number(-inf), std::nullopt, true},
        {"-0", number(-0.0), 0, false},
        {"fraction", number(2.5), std::nullopt, true},
        {"2^31", number(2147483648.0), std::nullopt, true},
        {"-2^31", number(-2147483648.0), std::numeric_limits<std::int32_t>::min(), true},
        {"int64 max", typed(evINT64_CLASS, std::numeric_limits<std::int64_t>::max()), std::nullopt, true},
        {"int64 2^31-1", typed(evINT64_CLASS, std::int64_t{2147483647}), 2147483647, true},
        {"uint64 max", typed(evUINT64_CLASS, std::numeric_limits<std::uint64_t>::max()), std::nullopt, true},
        {"uint64 1", typed(evUINT64_CLASS, std::uint64_t{1}), 1, true},
        {"int32 min", int32(std::numeric_limits<std::int32_t>::min()),
         std::numeric_limits<std::int32_t>::min(), true},
        {"logical true", logical(true), 1, true},
        {"empty", empty(), std::nullopt, std::nullopt},
        {"1x2", Value(evCreateNumericMatrix(1, 2, evDOUBLE_CLASS, evREAL)), std::nullopt, std::nullopt},
        {"complex", Value(evCreateNumericMatrix(1, 1, evDOUBLE_CLASS, evCOMPLEX)), std::nullopt,
         std::nullopt},
        {"text", text(u"1"), std::nullopt, std::nullopt},
    };
    HostProject p(*host, host->construct("vesk.Graph"));
    // Valid as long as p.graph holds the native graph. It lets the native query below run over the
    // same graph that the host query sees.
    auto& graph = dynamic_cast<vesk::qrv::Graph&>(*nativeOf(p.graph));
    const Value any = host->callStatic("vesk.qrv.ExpressionFactory", "exprAny");
    const Value query = host->construct("vesk.qrv.Query");
    host->call(query, "setRootNodeExpression",
               {host->callStatic("vesk.qrv.ExpressionFactory", "exprTaskEvidence", {text("review")})}, 0);
    host->call(query, "addOutgoingExpression", {any, any, any}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "int32 scalar": the depth the query walks to, against a native query given that depth.
        const std::string depthError =
            hostErrorOf([&] { host->call(query, "setMaximumTraverseDepth", {c.value}, 0); });
        EXPECT_EQ(depthError, c.asInt32 ? "" : "kelo:noMatchingSignature");
        // A refused call leaves the depth of an earlier case in `query`, so the query is run only
        // after an accepted one.
        if (c.asInt32) {
            vesk::qrv::Query native;
            native.setRootNodeExpression(vesk::qrv::exprTaskEvidence("review"));
            native.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
            native.setMaximumTraverseDepth(*c.asInt32);
            // Accepted flags add relationships further down, so the graph grows from case to case.
            // The result is therefore measured against a native query over the same graph and not
            // against a fixed number.
            EXPECT_EQ(host->call(host->call(query, "execute", {p.graph}), "getItems").size(),
                      native.execute(graph)->getItems().size());
        }
        // "logical scalar": whether the destination owns the new relationship.
        const double before = host->call(p.graph, "getNumberOfRelationships").number();
        Value drawn;
        const std::string flagError = hostErrorOf([&] {
            drawn = host->call(p.graph, "addRelationship",
                               {p.evidence, HostProject::kind(RelationshipType::TRACES), p.block, c.value});
        });
        EXPECT_EQ(flagError, c.asLogical ? "" : "kelo:noMatchingSignature");
        EXPECT_EQ(host->call(p.graph, "getNumberOfRelationships").number(), before + (c.asLogical ? 1 : 0));
        if (c.asLogical) {
            // `drawn` is filled only when the call succeeded. The flag is read from the native
            // relationship itself, to show that the converted value arrived there.
            EXPECT_EQ(vesk::handle_cast<vesk::Relationship>(drawn.modelElement())->destinationIsOwner,
                      *c.asLogical);
        }
    }
}

TEST_F(Conversion, EnumerationResults) {
    Value builder = host->construct("vesk.qrv.UnresolvedRelationshipBuilder");
    host->set(builder, "RelationshipType", relationshipType(RelationshipType::TRACES));
    Value type = host->get(builder, "RelationshipType");
    EXPECT_EQ(type.className(), "vesk.RelationshipType");
    EXPECT_EQ(type.enumCode(), 4);
    // The property holds 4 at this point, so the outcome can be told apart from a call that did
    // nothing: the plain number 3 is not taken as a code but stored as 0.
    host->set(builder, "RelationshipType", number(3));
    EXPECT_EQ(host->get(builder, "RelationshipType").enumCode(), 0);
    EXPECT_EQ(host->get(builder, "ParentAddressResolutionStrategy").className(), "vesk.ResolutionType");
}

TEST_F(Conversion, ShareableArguments) {
    Value any = host->callStatic("vesk.qrv.ExpressionFactory", "exprAny");
    Value graph = host->construct("vesk.Graph");
    // A graph without items is a proper argument and simply yields no matches. An empty value of
    // class vesk.Graph refers to no graph at all and raises std::invalid_argument instead.
    EXPECT_TRUE(host->call(any, "matchGraph", {graph}).isEmpty());
    EXPECT_THROW(host->call(any, "matchGraph", {emptyOf("vesk.Graph")}), std::invalid_argument);

    // A graph that no shared pointer owns: taking an owner fails.
    {
        vesk::qrv::Graph onStack(u"", false);
        Value unownedGraph = unowned(onStack, "vesk.Graph");
        EXPECT_THROW(host->call(any, "matchGraph", {unownedGraph}), std::bad_weak_ptr);
        // The registry was given the address of onStack, which means nothing once the scope ends,
        // so the entry is removed while the object still exists.
        kelo::factory::basic::BindingRegistry::remove(&onStack);
    }

    // The same for a list of constraints.
    Value constraint = host->construct("vesk.qrv.ExpressionConstraint", {text(u"Type"), cellOfTexts({u"x"})});
    EXPECT_NO_THROW(host->callStatic("vesk.qrv.ExpressionFactory", "exprItem", {objects({constraint})}));
    // Unlike the empty graph above, an empty array is a valid argument here: it is a list with no
    // constraints.
    EXPECT_NO_THROW(host->callStatic("vesk.qrv.ExpressionFactory", "exprItem",
                                     {emptyOf("vesk.qrv.ExpressionConstraint")}));
    {
        vesk::qrv::ExpressionConstraint onStack(u"Type", {u"x"});
        Value list = objects({unowned(onStack, "vesk.qrv.ExpressionConstraint")});
        EXPECT_THROW(host->callStatic("vesk.qrv.ExpressionFactory", "exprItem", {list}), std::bad_weak_ptr);
        kelo::factory::basic::BindingRegistry::remove(&onStack);
    }

    // A host object whose native object is gone: as for an object no owner keeps.
    Value gone;
    {
        vesk::qrv::Graph onStack(u"", false);
        gone = unowned(onStack, "vesk.Graph");
    }
    EXPECT_THROW(host->call(any, "matchGraph", {gone}), std::bad_weak_ptr);
    Value goneConstraint;
    {
        vesk::qrv::ExpressionConstraint onStack(u"Type", {u"x"});
        goneConstraint = unowned(onStack, "vesk.qrv.ExpressionConstraint");
    }
    // The live constraint in front does not save the call: one element without an owner is enough
    // to have the whole list refused.
    EXPECT_THROW(
        host->callStatic("vesk.qrv.ExpressionFactory", "exprItem", {objects({constraint, goneConstraint})}),
        std::bad_weak_ptr);
}

TEST_F(Conversion, AnEmptyObjectStopsAtTheObjectCheck) {
    // Here the empty value is the object the method is called on and not an argument, so the host
    // error kelo:invalidObject comes up, where an empty graph given to matchGraph raises
    // std::invalid_argument.
    EXPECT_EQ(hostErrorOf([&] { host->call(emptyOf("vesk.qrv.Expression"), "matchElement", {empty()}); }),
              "kelo:invalidObject");
    EXPECT_EQ(hostErrorOf([&] { host->call(emptyOf("vesk.Graph"), "getNumberOfItems"); }),
              "kelo:invalidObject");
}

TEST_F(Conversion, OutputCounts) {
    Value graph = host->construct("vesk.Graph");
    EXPECT_EQ(host->lastOutputCount(), 1);
    struct Case {
        const char* method;
        int asked;
        int left;
    };
    // A method with a result leaves one output even when none is asked for, as the third case
    // shows. clearLiveQueryResultCache leaves none when asked for none, but one when asked for
    // one.
    for (const Case& c : std::vector<Case>{{"clearLiveQueryResultCache", 0, 0},
                                           {"clearLiveQueryResultCache", 1, 1},
                                           {"getNumberOfItems", 0, 1},
                                           {"getNumberOfItems", 1, 1}}) {
        host->call(graph, c.method, {}, c.asked);
        EXPECT_EQ(host->lastOutputCount(), c.left) << c.method << " " << c.asked;
    }
}

TEST_F(Conversion, TheHostHoldsOneReferencePerReturnAndTheNativeDiesWithItsLastOwner) {
    std::weak_ptr<kelo::factory::full::StdShareable> native;
    {
        Value graph = host->construct("vesk.Graph");
        // A weak pointer watches the native object without becoming an owner, so it can show later
        // that the last owner is gone.
        native = nativeOf(graph)->weak_from_this();
        // The shared pointer from lock() lives until the end of this statement and keeps the
        // object valid for the call; the expected count of 1 does not include it.
        EXPECT_EQ(kelo::factory::full::heldReferences(native.lock().get()), 1u);
        Value copy = graph; // NOLINT(performance-unnecessary-copy-initialization): the copy holds it
        EXPECT_FALSE(native.expired());
    }
    EXPECT_TRUE(native.expired());

    // Results are owned by the host alone once handed out.
    std::weak_ptr<kelo::factory::full::StdShareable> result;
    {
        Value query = host->construct("vesk.qrv.Query");
        host->call(query, "setRootNodeExpression",
                   {host->callStatic("vesk.qrv.ExpressionFactory", "exprAny")});
        Value graph = host->construct("vesk.Graph");
        Value r = host->call(query, "execute", {graph});
        result = nativeOf(r)->weak_from_this();
        // The result must outlive the query that made it and then go together with `r` at the end
        // of the scope, which shows that nothing else holds on to it.
        query.reset();
        EXPECT_FALSE(result.expired());
    }
    EXPECT_TRUE(result.expired());
}

TEST_F(Conversion, ANewElementHostObjectKeepsOneElementReference) {
    HostProject p(*host, host->construct("vesk.Graph"));
    // This handle is a reference of its own: it keeps the element alive when host objects are
    // dropped, and `before` already includes it.
    const rk::ixo::ModelElement file = p.file.modelElement();
    const std::uint32_t before = file.get()->referenceCount();
    {
        Value again = host->call(p.graph, "getArtifact", {text(HostProject::idOf(p.file))});
        EXPECT_EQ(file.get()->referenceCount(), before) << "the host object exists already";
    }
    // Taken before the reset, because the id is read through p.file.
    const std::u16string id = HostProject::idOf(p.file);
    p.file.reset();
    EXPECT_EQ(file.get()->referenceCount(), before - 1);
    {
        // With no host object left for the element, a new one is made and adds one reference. If
        // `before` were 3, the four checks would see 3, 2, 3 and 2.
        Value fresh = host->call(p.graph, "getArtifact", {text(id)});
        EXPECT_EQ(file.get()->referenceCount(), before);
    }
    EXPECT_EQ(file.get()->referenceCount(), before - 1);
}

} // namespace
