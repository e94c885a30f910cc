/*
 * Builds expressions and constraints through the script-side factory and checks which elements of
 * one small graph they match. The fixture fills `all` with nine elements in a fixed order, and
 * matches() asks an expression about each of them, which gives a string such as 110000000 for the
 * two artifacts. Tests compare these strings, or the text that raised() makes of an error, with
 * tables; some compare with native expressions instead, or drop host values to see what an
 * expression keeps for itself. The constraint tests run on the same fixture under a second suite
 * name.
 */
#include "ScriptFixture.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <kelo/Interned.hpp>

#include <string>
#include <vector>

// Expressions and constraints as scripts build them through the factory, and what they match.
namespace vesk::hx::test {
namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

// A file with custom data and a shared property, one element of it, a task evidence, a slot, one
// relationship of each type and the shared property: one element of every kind a factory makes.
class Expressions : public ScriptTest {
protected:
    // ScriptTest::SetUp has to run first, because the elements are made in `native`, which comes
    // from the base class. The custom data on the file and the shared property linked to it are
    // what the second and third constraint lists look for.
    void SetUp() override {
        ScriptTest::SetUp();
        const rk::ixo::Model& model = native->getModel();
        const vesk::Artifact f = file(u"/p/a.mdl");
        f->setCustomData(u"LinkType", u"Implement");
        const vesk::Artifact e = child(f, u"a/Sub");
        const vesk::TaskEvidence t = native->try_createTaskEvidence("kf_test_sim", "run1").first;
        const vesk::Slot s = vesk::Slot::Builder(model)
                                 .doSetType("kf_slot")
                                 .doSetParentAddress(u"/p/none")
                                 .doSetAddress(u"x")
                                 .create();
        // The property is built in `scratch` and then added to the graph. The handle that
        // addSharedProperty returns is the one to link and to compare with later.
        const vesk::SharedProperty p = native->addSharedProperty(
            vesk::SharedProperty::Builder(scratch).doSetName("owner").doSetValue(u"me").create());
        native->linkSharedProperty(p, f);
        // Only the DERIVES relationship below passes true for the last parameter, so a constraint
        // on DestinationIsOwner picks out exactly that one.
        const auto link = [&](const vesk::Item& a, RelationshipType type, const vesk::Item& b,
                              bool destinationIsOwner = false) {
            return vesk::Relationship::Builder(model)
                .doSetType(type)
                .doSetSourceItem(a)
                .doSetDestinationItem(b)
                .doSetDestinationIsOwner(destinationIsOwner)
                .create();
        };
        // The position in this list is both the digit position in matches() and the index for
        // uuidOf(). Moving or adding an element changes the expected strings throughout the tests.
        all = {f,
               e,
               t,
               s,
               link(e, RelationshipType::REQUIRES, f),
               link(f, RelationshipType::CONTAINS, e),
               link(t, RelationshipType::DERIVES, e, true),
               link(e, RelationshipType::TRACES, t),
               p};
    }
    // The element handles are released before the base class takes its fixture down, so the test
    // holds none of them during that step.
    void TearDown() override {
        all.clear();
        ScriptTest::TearDown();
    }

    // Which of `all` the expression matches, one digit each.
    std::string matches(const Value& expression) const {
        std::string out;
        for (const rk::ixo::ModelElement& e : all)
            out += host->call(expression, "matchElement", {kelo::testhost::element(e)}).logical() ? '1' : '0';
        return out;
    }
    // `index` is a position in `all`, for example 2 for the task evidence. The text has the same
    // form that the uuid factories accept.
    std::u16string uuidOf(std::size_t index) const {
        return vesk::qrv::uuidToUString(all[index].get()->getUuid());
    }
    // Without values the constraint asks for the name alone: LinkType by itself matches the file,
    // whose value is Implement.
    Value one(const std::u16string& name, const Texts& values = {}) const {
        return list({constraint(name, values)});
    }

    // file, element, task evidence, slot, REQUIRES, CONTAINS, DERIVES, TRACES, shared property
    std::vector<rk::ixo::ModelElement> all;
};

// With up to three lists, the first is held against properties such as Type or IsFile, the second
// against custom data (LinkType) and the third against shared properties (owner). A second text
// for exprArtifact narrows the match further: kf_subsystem with kf_model_file keeps the element
// inside the file, with kf_other_file nothing is left.
TEST_F(Expressions, EveryFactoryMatchesItsKindOfElement) {
    // An empty list sets no condition and keeps the later lists in their places: in {none,
    // one(u"LinkType")} the constraint lands in the second list.
    const Value none = list({});
    // Combinations follow digit by digit from their operands. exprItem gives 111100000, so its
    // negation is 000011111, with the relationships and the shared property. exprSlot gives
    // 000100000 and exprRelationshipTraces 000000010, so exprOr gives 000100010.
    const struct {
        const char* method;
        std::vector<Value> args;
        const char* expected;
    } cases[] = {
        {"exprNone", {}, "000000000"},
        {"exprAny", {}, "111111111"},
        {"exprItem", {}, "111100000"},
        {"exprItemUuid", {text(uuidOf(2))}, "001000000"},
        {"exprItem", {text("kf_subsystem")}, "010000000"},
        {"exprItem", {one(u"Type", {u"kf_test_sim", u"kf_slot"})}, "001100000"},
        {"exprItem", {none, one(u"LinkType")}, "100000000"},
        {"exprItem", {none, none, one(u"owner", {u"me"})}, "100000000"},
        {"exprArtifact", {}, "110000000"},
        {"exprArtifactUuid", {text(uuidOf(1))}, "010000000"},
        {"exprArtifact", {text("kf_model_file")}, "100000000"},
        {"exprArtifact", {text("kf_subsystem"), text("kf_model_file")}, "010000000"},
        {"exprArtifact", {text("kf_subsystem"), text("kf_other_file")}, "000000000"},
        {"exprArtifact", {one(u"IsFile", {u"false"})}, "010000000"},
        {"exprArtifact", {one(u"IsFile", {u"true"}), one(u"LinkType")}, "100000000"},
        {"exprArtifact", {one(u"IsFile", {u"false"}), none, one(u"owner")}, "000000000"},
        {"exprArtifact", {none, one(u"LinkType"), one(u"owner")}, "100000000"},
        {"exprTaskEvidence", {}, "001000000"},
        {"exprTaskEvidenceUuid", {text(uuidOf(2))}, "001000000"},
        {"exprTaskEvidence", {text("kf_test_sim")}, "001000000"},
        {"exprTaskEvidence", {one(u"Type", {u"kf_slot"})}, "000000000"},
        {"exprTaskEvidence", {none, one(u"LinkType")}, "000000000"},
        {"exprTaskEvidence", {none, none, none}, "001000000"},
        {"exprSlot", {}, "000100000"},
        {"exprSlotUuid", {text(uuidOf(3))}, "000100000"},
        {"exprSlot", {text("kf_slot")}, "000100000"},
        {"exprSlot", {one(u"Type", {u"kf_slot"})}, "000100000"},
        {"exprSlot", {none, one(u"LinkType")}, "000000000"},
        {"exprSlot", {none, none, one(u"owner")}, "000000000"},
        {"exprSharedProperty", {}, "000000001"},
        {"exprSharedProperty", {one(u"Name", {u"owner"})}, "000000001"},
        {"exprSharedProperty", {none, one(u"LinkType")}, "000000000"},
        {"exprRelationship", {}, "000011110"},
        {"exprRelationship", {one(u"DestinationIsOwner", {u"true"})}, "000000100"},
        {"exprRelationshipRequires", {}, "000010000"},
        {"exprRelationshipContains", {}, "000001000"},
        {"exprRelationshipDerives", {}, "000000100"},
        {"exprRelationshipTraces", {}, "000000010"},
        {"exprNot", {factory("exprItem")}, "000011111"},
        {"exprAnd", {factory("exprArtifact"), factory("exprItem", {none, one(u"LinkType")})}, "100000000"},
        {"exprOr", {factory("exprSlot"), factory("exprRelationshipTraces")}, "000100010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.args.size()) + " arguments");
        const Value expression = factory(c.method, c.args);
        EXPECT_EQ(expression.className(), "vesk.qrv.Expression");
        EXPECT_EQ(matches(expression), c.expected);
    }
}

// The node gets a null element and answers for it as natively: only "any" takes it.
TEST_F(Expressions, AnEmptyElementReachesTheNodeAsNull) {
    const struct {
        const char* method;
        bool expected;
    } cases[] = {{"exprAny", true}, {"exprItem", false}, {"exprArtifact", false}, {"exprNone", false}};
    // The empty value is not refused on the way in. The kind checks in exprItem and exprArtifact
    // have to cope with a null element and answer false.
    for (const auto& c : cases)
        EXPECT_EQ(host->call(factory(c.method), "matchElement", {empty()}).logical(), c.expected) << c.method;
}

TEST_F(Expressions, OneOrTwoListsMeanTheOthersEmpty) {
    const Value none = list({});
    const std::vector<Value> lists = {one(u"Type", {u"kf_subsystem"}), one(u"LinkType"),
                                      one(u"owner", {u"me"})};
    // The short and the long call are compared by what they match, not by how they are built. With
    // the Type constraint alone, exprItem picks out the subsystem in both forms.
    for (const char* method : {"exprItem", "exprArtifact", "exprTaskEvidence", "exprSlot"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(matches(factory(method, {lists[0]})), matches(factory(method, {lists[0], none, none})));
        EXPECT_EQ(matches(factory(method, {lists[0], lists[1]})),
                  matches(factory(method, {lists[0], lists[1], none})));
    }
    // The full form of exprSharedProperty has two lists, not three, so a single empty one
    // completes it.
    EXPECT_EQ(matches(factory("exprSharedProperty", {one(u"Name", {u"owner"})})),
              matches(factory("exprSharedProperty", {one(u"Name", {u"owner"}), none})));
}

TEST_F(Expressions, UuidTextsTakeEveryWrittenFormAndRefuseTheRest) {
    const std::u16string id = uuidOf(2);
    // The written form is varied from one real uuid, so each accepted variant must still find the
    // same task evidence. The loop raises just the letters a to f; digits and hyphens stay as they
    // are.
    std::u16string upper = id;
    for (char16_t& ch : upper)
        if (ch >= u'a' && ch <= u'f')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    // Without hyphens 32 digits remain. The texts below show that hyphens must be complete or
    // absent: taking out the first of them is refused, and so is putting a single one back, even
    // at a place where a group ends (after 8 or after 20 digits). Braces likewise count only as a
    // pair.
    std::u16string bare = id;
    std::erase(bare, u'-');
    const std::string invalid = "runtime_error: invalid uuid string";
    const struct {
        std::u16string text;
        std::string expected; // the matches, or what was raised
    } cases[] = {
        {id, "001000000"},
        {u"{" + id + u"}", "001000000"},
        {upper, "001000000"},
        {u"{" + upper + u"}", "001000000"},
        {bare, "001000000"},
        {u"{" + bare + u"}", "001000000"},
        {std::u16string(id).erase(8, 1), invalid},
        {std::u16string(bare).insert(8, u"-"), invalid},
        {std::u16string(bare).insert(20, u"-"), invalid},
        {id + u"0", invalid},
        {u"{" + id, invalid},
        {id + u"}", invalid},
        {u"abc", invalid},
        {u"", invalid},
    };
    for (const auto& c : cases) {
        // Copying 16-bit units into chars loses nothing here, since these texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Element 2 is an item as well as a task evidence, so both factories must give the same
        // string for a valid text.
        for (const char* method : {"exprItemUuid", "exprTaskEvidenceUuid"}) {
            std::string answer;
            const std::string error = raised([&] { answer = matches(factory(method, {text(c.text)})); });
            // `answer` stays empty when the factory raises, and `error` is empty when it does not,
            // so one expected text covers both outcomes.
            EXPECT_EQ(error.empty() ? answer : error, c.expected) << method;
        }
    }
}

TEST_F(Expressions, MatchVectorKeepsInputOrderAndEachItemsClass) {
    // The order differs from that in `all`, and element 1 comes twice. The result must keep both
    // copies in place: the artifact filter turns 1, 2, 0, 1, 3 into 1, 0, 1.
    const Value items = objects({kelo::testhost::element(all[1]), kelo::testhost::element(all[2]),
                                 kelo::testhost::element(all[0]), kelo::testhost::element(all[1]),
                                 kelo::testhost::element(all[3])});
    const Value any = host->call(factory("exprItem"), "matchVector", {items});
    EXPECT_EQ(elementsOf(any), (std::vector<rk::ixo::ModelElement>{all[1], all[2], all[0], all[1], all[3]}));
    EXPECT_EQ(classesOf(any), (std::vector<std::string>{"vesk.Artifact", "vesk.TaskEvidence", "vesk.Artifact",
                                                        "vesk.Artifact", "vesk.Slot"}));
    EXPECT_EQ(elementsOf(host->call(factory("exprArtifact"), "matchVector", {items})),
              (std::vector<rk::ixo::ModelElement>{all[1], all[0], all[1]}));

    // The class of an empty result comes from the declared vesk.Item, whether everything was
    // filtered out or nothing was given.
    for (const Value& input : {items, emptyOf("vesk.Item")}) {
        const Value nothing = host->call(factory("exprNone"), "matchVector", {input});
        EXPECT_TRUE(nothing.isEmpty());
        EXPECT_EQ(nothing.className(), "vesk.Item");
    }
}

TEST_F(Expressions, MatchGraphAnswersAsTheNativeExpression) {
    const Value expressions[] = {factory("exprItem"), factory("exprArtifact", {text("kf_subsystem")}),
                                 factory("exprRelationship"), factory("exprNone")};
    // The native answers come from the graph that stands behind the script's `graph`, so the
    // comparison covers the elements and their order without fixed lists.
    const std::vector<vesk::Item> natives[] = {vesk::qrv::exprItem()->matchGraph(*native),
                                               vesk::qrv::exprArtifact("kf_subsystem")->matchGraph(*native),
                                               vesk::qrv::exprRelationship()->matchGraph(*native),
                                               vesk::qrv::exprNone()->matchGraph(*native)};
    for (std::size_t i = 0; i < std::size(expressions); ++i) {
        SCOPED_TRACE(i);
        const Value found = host->call(expressions[i], "matchGraph", {graph});
        EXPECT_EQ(elementsOf(found),
                  std::vector<rk::ixo::ModelElement>(natives[i].begin(), natives[i].end()));
        // The class is checked only for empty results; where there are elements, it depends on
        // what they are.
        if (natives[i].empty()) {
            EXPECT_EQ(found.className(), "vesk.Item");
        }
    }
    EXPECT_EQ(raised([&] { host->call(expressions[0], "matchGraph", {empty()}); }), "invalid_argument");
}

TEST_F(Expressions, CombinationsKeepTheirOperandsWhenTheScriptDropsThem) {
    Value artifact = factory("exprArtifact");
    Value linked = factory("exprItem", {list({}), one(u"LinkType")});
    // Watches the native object behind `artifact`, to show below that the combinations do not keep
    // that very object alive and still work.
    const auto artifactNative = watch(artifact);
    const Value negation = factory("exprNot", {artifact});
    const Value both = factory("exprAnd", {artifact, linked});
    const Value either = factory("exprOr", {linked, artifact});
    artifact.reset();
    linked.reset();
    EXPECT_TRUE(artifactNative.expired());
    // exprArtifact matches 110000000 and the LinkType expression 100000000. The negation, the and,
    // and the or of these must come out right although both operands are gone on the script side.
    EXPECT_EQ(matches(negation), "001111111");
    EXPECT_EQ(matches(both), "100000000");
    EXPECT_EQ(matches(either), "110000000");
}

TEST_F(Expressions, AFactoryObjectDiesWithItsValue) {
    Value made = host->construct("vesk.qrv.ExpressionFactory");
    EXPECT_EQ(made.className(), "vesk.qrv.ExpressionFactory");
    const auto factoryNative = watch(made);
    made.reset();
    EXPECT_TRUE(factoryNative.expired());
}

TEST_F(Expressions, CombinationsRefuseAnEmptyOperandNamingTheArgument) {
    const Value any = factory("exprAny");
    // When both operands of exprOr are empty, the message names the second. exprAnd names the
    // first when that one is empty.
    const struct {
        const char* method;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"exprNot", {empty()}, "exprNot: empty operand"},
        {"exprAnd", {empty(), any}, "exprAnd: empty first argument"},
        {"exprAnd", {any, empty()}, "exprAnd: empty second argument"},
        {"exprOr", {empty(), empty()}, "exprOr: empty second argument"},
        {"exprOr", {any, empty()}, "exprOr: empty second argument"},
    };
    for (const auto& c : cases) {
        try {
            factory(c.method, c.args);
            // A call that raises nothing must fail the test. An exception of another type is not
            // caught here and fails it as well.
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

using Constraints = Expressions;

TEST_F(Constraints, KeepTheirNameAndValues) {
    // The empty text in the middle must survive as a value of its own, and the blank in the last
    // one must not split it. Both input forms have to return the same three texts in the same
    // order.
    const Texts values = {u"kf_model_file", u"", u"x y"};
    for (const Value& given : {stringArray(values), cellOfTexts(values)}) {
        const Value c = host->construct("vesk.qrv.ExpressionConstraint", {text("Type"), given});
        const Value name = host->call(c, "getName");
        EXPECT_EQ(name.className(), "char");
        EXPECT_EQ(name.text(), u"Type");
        EXPECT_EQ(host->call(c, "getValues").texts(), values);
    }
    const Value nameOnly = host->construct("vesk.qrv.ExpressionConstraint", {text("LinkType")});
    const Value noValues = host->call(nameOnly, "getValues");
    EXPECT_EQ(noValues.className(), "cell");
    // Without values the cell is 0x1, the same column shape that a filled list has, so a script
    // can loop over it without a special case.
    EXPECT_EQ(noValues.rows(), 0u);
    EXPECT_EQ(noValues.cols(), 1u);
    const Value emptyCell = host->construct("vesk.qrv.ExpressionConstraint", {text("LinkType"), cellOf({})});
    EXPECT_TRUE(host->call(emptyCell, "getValues").texts().empty());
}

TEST_F(Constraints, RefuseValuesThatAreNoTexts) {
    try {
        host->construct("vesk.qrv.ExpressionConstraint", {text("Type"), cellOf({text("a"), number(2)})});
        ADD_FAILURE() << "a number among the values was taken";
    } catch (const kelo::HostError& e) {
        EXPECT_EQ(e.identifier(), "kelo:factory:mustBeString");
        // Cells are counted from zero, so the number in second place is reported as "Cell 1 ".
        EXPECT_NE(std::string(e.what()).find("Cell 1 "), std::string::npos) << e.what();
    }
    EXPECT_EQ(raised([&] {
                  host->construct("vesk.qrv.ExpressionConstraint", {text("Type"), number(2)});
              }),
              "kelo:factory:mustBeCellArray");
}

TEST_F(Constraints, BadPropertyConstraintsRaiseThePropertyMessages) {
    const struct {
        const char* method;
        std::u16string name;
        Texts values;
        const char* expected;
    } cases[] = {
        {"exprArtifact", u"Adress", {u"/p"}, "vesk:qrvmsg:InvalidPropertyName"},
        {"exprArtifact", u"IsFile", {u"yes"}, "vesk:qrvmsg:InvalidPropertyValueStringBoolean"},
        {"exprItem", u"Id", {u"nil"}, "vesk:qrvmsg:InvalidPropertyValueStringUuid"},
        {"exprSharedProperty", u"Id", {u"nil"}, "vesk:qrvmsg:InvalidPropertyValueStringUuid"},
    };
    // The error comes from the factory call itself: names and values are checked while the
    // expression is built, before any element is matched. An unknown name, a boolean that cannot
    // be read and a malformed uuid each have their own identifier.
    for (const auto& c : cases)
        EXPECT_EQ(raised([&] { factory(c.method, {one(c.name, c.values)}); }), c.expected) << c.method;
}

TEST_F(Constraints, AListWithAConstraintWhoseNativeObjectIsGoneIsRefused) {
    // This object exists until the end of the test, but no shared pointer owns it, and that alone
    // makes the lists below fail with bad_weak_ptr.
    vesk::qrv::ExpressionConstraint onStack(u"Type", {u"kf_subsystem"});
    {
        const Value stale(kelo::factory::basic::BindingRegistry::announce(
            &onStack, kelo::internal::makeInterned("vesk.qrv.ExpressionConstraint")));
        // The unowned constraint is tried alone and behind a proper one, and further down also in
        // the second of three lists, so its place must not matter.
        const Value lists[] = {objects({stale}), objects({constraint(u"LinkType", {}), stale})};
        for (const Value& l : lists) {
            EXPECT_EQ(raised([&] { factory("exprItem", {l}); }), "bad_weak_ptr");
            EXPECT_EQ(raised([&] { factory("exprArtifact", {list({}), l, list({})}); }), "bad_weak_ptr");
        }
    }
    // Runs after the block has released the host values and before onStack itself goes out of
    // scope.
    kelo::factory::basic::BindingRegistry::remove(&onStack);
}

TEST_F(Constraints, ExpressionsKeepTheirOwnCopies) {
    Value c = constraint(u"IsFile", {u"false"});
    const auto cNative = watch(c);
    const Value expression = factory("exprArtifact", {list({c})});
    c.reset();
    // The list passed to the factory is gone too, so nothing holds the constraint any more. The
    // expression must still apply IsFile = false and pick the subsystem, not the file.
    EXPECT_TRUE(cNative.expired());
    EXPECT_EQ(matches(expression), "010000000");
}

} // namespace
} // namespace vesk::hx::test
