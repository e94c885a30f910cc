/*
 * Tests the constraint lists that expressions take for properties, custom data and shared
 * properties. The first test only builds expressions and compares the raised error, id and
 * arguments together, with the expected one. The others run on the fixture's graph: each table row
 * pairs a constraint list with one element and the expected answer, and the loop builds a new
 * expression per row. The last test combines the three lists and also runs the expression over the
 * whole graph.
 */
#include "ExpressionFixture.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <corvel/core/except/IMsgIDException.hpp>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>

namespace vesk::qrv::test {
namespace {

using Arg = lumvrex::BaseMsgID::Arg;

// What building raised: the error id and the arguments; an empty id when it built.
struct Raised {
    std::string errorId;
    std::vector<Arg> args;
    // Compares the id and then the arguments in order, which lets EXPECT_EQ check a whole error at
    // once.
    friend bool operator==(const Raised&, const Raised&) = default;
};

// GoogleTest finds this function by argument lookup and uses it in failure messages, so a failed
// row shows the id and arguments as text.
void PrintTo(const Raised& r, std::ostream* os) {
    *os << (r.errorId.empty() ? "nothing" : r.errorId);
    // UTF-16 text is narrowed unit by unit, which suits the ASCII names used in these tests. What
    // is neither kind of string is read as a long.
    for (const Arg& a : r.args) {
        if (const auto* s = std::get_if<std::string>(&a))
            *os << " \"" << *s << '"';
        else if (const auto* u = std::get_if<std::u16string>(&a))
            *os << " u\"" << std::string(u->begin(), u->end()) << '"';
        else
            *os << ' ' << std::get<long>(a);
    }
}

// An exception without a message id is not caught here and fails the test, so it cannot pass for a
// refusal.
Raised raised(const std::function<void()>& build) {
    try {
        build();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return {e.get_error_id(), e.getMessage().args};
    }
    return {};
}

// The class name is a narrow string and the property name a UTF-16 one. The kinds matter: two
// variants that hold different alternatives are unequal even when the text reads the same. For
// example, "InvalidPropertyName" gives the id "vesk:qrvmsg:InvalidPropertyName".
Raised message(const std::string& id, const std::string& className, const std::u16string& property) {
    return {"vesk:qrvmsg:" + id, {Arg(className), Arg(property)}};
}

// Constraints of one list and what they answer for one element.
struct ConstraintCase {
    const char* name;
    ExpressionConstraints constraints;
    ModelElement element;
    bool expected;
};

TEST(VertexBuild, RefusesBadPropertyConstraintsWithTheClassAndPropertyName) {
    // Left empty, this is the expected result of the rows that must build without an error.
    const Raised built;
    // For items the three lists are property, custom data and shared property constraints, in that
    // order. Expressions for shared properties take the first two, those for relationships just
    // the first.
    const struct {
        const char* name;
        std::function<void()> build;
        Raised expected;
    } cases[] = {
        {"unknown name", [] { exprArtifact(on(u"Adress", {u"/p"}), {}, {}); },
         message("InvalidPropertyName", "vesk.Artifact", u"Adress")},
        {"name in other case", [] { exprItem(on(u"type", {u"t"}), {}, {}); },
         message("InvalidPropertyName", "vesk.Item", u"type")},
        {"a property of another class", [] { exprTaskEvidence(on(u"IsFile", {u"true"}), {}, {}); },
         message("InvalidPropertyName", "vesk.TaskEvidence", u"IsFile")},
        {"unsupported type, no values", [] { exprArtifact(on(u"StatusWord"), {}, {}); },
         message("UnsupportedProperty", "vesk.Artifact", u"StatusWord")},
        {"unsupported type of a relationship", [] { exprRelationship(on(u"RelationshipType", {u"2"})); },
         message("UnsupportedProperty", "vesk.Relationship", u"RelationshipType")},
        {"boolean in other case", [] { exprArtifact(on(u"IsFile", {u"True"}), {}, {}); },
         message("InvalidPropertyValueStringBoolean", "vesk.Artifact", u"IsFile")},
        {"boolean as a digit",
         [] {
             // The first value is valid and the second is not, so the row fails unless the values
             // after the first are checked too.
             exprRelationship(on(u"DestinationIsOwner", {u"false", u"1"}));
         },
         message("InvalidPropertyValueStringBoolean", "vesk.Relationship", u"DestinationIsOwner")},
        {"boolean with a blank", [] { exprArtifact(on(u"IsFile", {u"true "}), {}, {}); },
         message("InvalidPropertyValueStringBoolean", "vesk.Artifact", u"IsFile")},
        {"uuid of 35 digits",
         [] { exprArtifact(on(u"Id", {u"0123456789abcdef0123456789abcdef012"}), {}, {}); },
         message("InvalidPropertyValueStringUuid", "vesk.Artifact", u"Id")},
        {"uuid of a shared property", [] { exprSharedProperty(on(u"Id", {u"nil"}), {}); },
         message("InvalidPropertyValueStringUuid", "vesk.SharedProperty", u"Id")},
        {"the first bad constraint decides",
         [] {
             // Type is fine, IsFile has a value that is neither "true" nor "false", and Bogus is
             // no property at all. The expected error names IsFile, so checking follows the order
             // of the list and stops at the first bad entry.
             exprArtifact({ExpressionConstraint(u"Type", {u"t"}), ExpressionConstraint(u"IsFile", {u"yes"}),
                           ExpressionConstraint(u"Bogus", {})},
                          {}, {});
         },
         message("InvalidPropertyValueStringBoolean", "vesk.Artifact", u"IsFile")},
        {"a repeated name is dropped unchecked",
         [] {
             // "True" is refused when it stands alone, as in an earlier row. Here it builds,
             // because the second constraint on the same name is dropped before its values are
             // looked at.
             exprArtifact(
                 {ExpressionConstraint(u"IsFile", {u"true"}), ExpressionConstraint(u"IsFile", {u"True"})}, {},
                 {});
         },
         built},
        {"custom data and shared property texts are not checked",
         [] { exprItem({}, on(u"no such key", {u"True"}), on(u"no such name", {u"x"})); }, built},
        {"supported types",
         [] {
             // One property of each supported type in a single list. The uuid is in braces and
             // upper case, which must be accepted as well.
             exprArtifact({ExpressionConstraint(u"Address", {u"/p"}), ExpressionConstraint(u"Type", {u"t"}),
                           ExpressionConstraint(u"Id", {u"{00010203-0405-0607-0809-0A0B0C0D0E0F}"}),
                           ExpressionConstraint(u"IsFile", {u"true", u"false"})},
                          {}, {});
         },
         built},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised(c.build), c.expected) << c.name;
}

TEST_F(EveryKind, PropertyConstraintsCompareTypedValues) {
    const std::u16string id = uuidToUString(fileId);
    std::u16string bracedUpper = u"{" + id + u"}";
    // Shifts a to f into upper case by their distance from 'a', so 'c' becomes 'C'. Digits,
    // hyphens and braces stay as they are.
    for (char16_t& ch : bracedUpper)
        ch = (ch >= u'a' && ch <= u'f') ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
    // The 32 digit form erases the hyphens at 23, 18, 13 and 8, from the back, so that the earlier
    // positions still hold. In the row with IsFile repeated, the diagram is not a file: the first
    // constraint rejects it, while the second would have accepted it.
    const ConstraintCase cases[] = {
        {"String, equal", on(u"Address", {u"/p/a.mdl"}), file, true},
        {"String, other case", on(u"Address", {u"/P/A.mdl"}), file, false},
        {"StdString, among several", on(u"Type", {u"kf_subsystem", u"kf_model_file"}), file, true},
        {"StdString, not listed", on(u"Type", {u"kf_subsystem"}), file, false},
        {"UUID, braced upper case", on(u"Id", {bracedUpper}), file, true},
        {"UUID, 32 digits",
         on(u"Id", {std::u16string(id).erase(23, 1).erase(18, 1).erase(13, 1).erase(8, 1)}), file, true},
        {"UUID, another artifact", on(u"Id", {id}), diagram, false},
        {"Boolean true", on(u"IsFile", {u"true"}), file, true},
        {"Boolean true, element", on(u"IsFile", {u"true"}), diagram, false},
        {"Boolean both values", on(u"IsFile", {u"true", u"false"}), diagram, true},
        {"Boolean without values tests nothing", on(u"IsFile"), diagram, true},
        {"an inherited property", on(u"Type", {u"kf_block_diagram"}), diagram, true},
        {"every constraint must hold",
         {ExpressionConstraint(u"IsFile", {u"false"}), ExpressionConstraint(u"Type", {u"kf_model_file"})},
         diagram,
         false},
        {"the first of a repeated name is tested",
         {ExpressionConstraint(u"IsFile", {u"true"}), ExpressionConstraint(u"IsFile", {u"false"})},
         diagram,
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exprArtifact(c.constraints, {}, {})->matchElement(c.element), c.expected) << c.name;
}

TEST_F(EveryKind, CustomDataConstraintsAskForTheKeyAndOneOfTheTexts) {
    // An artifact without custom data, which the rows on a missing key need.
    const Artifact without =
        Artifact::Builder(model).doSetType("kf_model_file").doSetStorage(storage).create();
    // The file's LinkType is "Implement" and the diagram's is "implement", so the rows show that
    // case counts. In the repeated row the first text fits the file and the second does not; the
    // match shows that the second is ignored.
    const ConstraintCase cases[] = {
        {"equal text", on(u"LinkType", {u"Implement"}), file, true},
        {"other case", on(u"LinkType", {u"Implement"}), diagram, false},
        {"no such key", on(u"LinkType", {u"Implement"}), without, false},
        {"one of several", on(u"LinkType", {u"Verify", u"implement"}), diagram, true},
        {"key only", on(u"LinkType"), diagram, true},
        {"key only, no such key", on(u"LinkType"), without, false},
        {"the first of a repeated key is tested",
         {ExpressionConstraint(u"LinkType", {u"Implement"}),
          ExpressionConstraint(u"LinkType", {u"implement"})},
         file,
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exprItem({}, c.constraints, {})->matchElement(c.element), c.expected) << c.name;
    // Relationships and shared properties hold no custom data.
    EXPECT_FALSE(exprSharedProperty({}, on(u"LinkType"))->matchElement(owner));
}

TEST_F(EveryKind, SharedPropertyConstraintsAskForALinkedPropertyOfTheNameAndValue) {
    // The fixture links one property, owner with the value "me", to the diagram. A property named
    // reviewer exists too but is linked to nothing, so asking for it must fail: being in the graph
    // is not enough.
    const ConstraintCase cases[] = {
        {"name only", on(u"owner"), diagram, true},
        {"name and value", on(u"owner", {u"you", u"me"}), diagram, true},
        {"other value", on(u"owner", {u"you"}), diagram, false},
        {"other name", on(u"reviewer"), diagram, false},
        {"an item without shared properties, name only", on(u"owner"), file, false},
        {"every constraint must hold",
         {ExpressionConstraint(u"owner", {}), ExpressionConstraint(u"reviewer", {})},
         diagram,
         false},
        {"the first of a repeated name is tested",
         {ExpressionConstraint(u"owner", {u"me"}), ExpressionConstraint(u"owner", {u"you"})},
         diagram,
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exprItem({}, {}, c.constraints)->matchElement(c.element), c.expected) << c.name;
}

TEST_F(EveryKind, AllThreeListsMustHold) {
    // The diagram meets all three lists. The file fails on IsFile; the subsystem passes that but
    // has neither a LinkType nor an owner.
    const auto expression = exprArtifact(on(u"IsFile", {u"false"}), on(u"LinkType"), on(u"owner", {u"me"}));
    EXPECT_TRUE(expression->matchElement(diagram));
    EXPECT_FALSE(expression->matchElement(file));
    EXPECT_FALSE(expression->matchElement(subsystem));
    // Over the whole graph the diagram must be the sole result, so the other live elements and the
    // destroyed diagram are left out.
    EXPECT_EQ(elements(expression->matchGraph(graph)), (std::vector<ModelElement>{diagram}));
}

} // namespace
} // namespace vesk::qrv::test
