/*
 * Drives the unresolved relationship builder through the script host, as a script would, and
 * checks the outcome on the native side. A builder comes from a static factory or from plain
 * construction, its properties are read or set through the host, and createIntoGraph turns it into
 * a relationship whose uuid text leads back to the native object. The tests compare both views,
 * feed a made relationship back into a new builder, and check that refused calls leave the model
 * as it was and that builders end with their last host value.
 */
#include "ScriptFixture.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <vesk/SymbolResolutionCriteria.hpp>

#include <string>
#include <vector>

// Unresolved relationships as scripts describe them and put them into a graph.
namespace vesk::hx::test {
namespace {

using namespace kelo::testhost;
using vesk::RelationshipType;

const char* const kBuilder = "vesk.qrv.UnresolvedRelationshipBuilder";

class Builders : public ScriptTest {
protected:
    Value make(const char* method, const std::vector<Value>& args) const {
        return host->callStatic(kBuilder, method, args);
    }
    // The relationship the uuid text names, through the graph.
    vesk::Relationship created(const Value& builder) const {
        const std::u16string id = host->call(builder, "createIntoGraph", {graph}).text();
        // These are EXPECT checks because gtest's ASSERT macros need a function returning void. A
        // wrong length is reported and the lookup still runs.
        EXPECT_EQ(id.size(), 36u);
        for (std::size_t i = 0; i < id.size(); ++i) {
            // The accepted form is 8-4-4-4-12, which puts dashes at 8, 13, 18 and 23. All other
            // positions must be lower-case hex digits, so upper-case text fails.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            const char16_t c = id[i];
            EXPECT_TRUE(dash ? c == u'-' : (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << i;
        }
        const Value found = host->call(graph, "getRelationshipByUuid", {text(id)});
        // The result can be a null handle, so callers assert it before they dereference it.
        return vesk::handle_cast<vesk::Relationship>(found.modelElement());
    }
    // The symbol criteria as "extensions|case sensitive|custom criteria"; empty for none.
    std::u16string criteriaOf(const Value& builder) const {
        const auto criteria = vesk::handle_cast<vesk::SymbolResolutionCriteria>(
            host->get(builder, "ParentAddressResolutionCriteria").modelElement());
        // A missing criteria object gives an empty text, while one without extensions still gives
        // the bars, as in "|nocase|". The tests rely on that difference.
        if (!criteria)
            return u"";
        std::u16string out;
        // Each extension is followed by a space, the last one too, so .c and .h give ".c .h
        // |case|exact".
        for (const std::u16string& e : criteria->getFileExtensions())
            out += e + u" ";
        return out + (criteria->getCaseSensitive() ? u"|case|" : u"|nocase|") + criteria->getCustomCriteria();
    }
};

TEST_F(Builders, EachFactoryDescribesWhatCreateIntoGraphPuts) {
    const vesk::Artifact owner = file(u"/p/a.mdl");
    const Value o = kelo::testhost::element(owner);
    // The argument order follows the direction: the "To" factories take the owner first, the
    // "From" factories take it after the address and type. The plain factories expect strategy 0
    // and no criteria, the symbol ones strategy 1 with criteria. Extensions are passed both as a
    // cell of texts and as a string array, with and without the leading dot, and are expected back
    // with it: "c" becomes ".c".
    const struct {
        const char* method;
        std::vector<Value> args;
        RelationshipType type;
        std::int32_t strategy;
        bool ownerIsSource;
        std::u16string criteria;
    } cases[] = {
        {"createRelationshipToFile",
         {o, relationshipType(RelationshipType::REQUIRES), text("/p/g.mdl"), text("blk")},
         RelationshipType::REQUIRES,
         0,
         true,
         u""},
        {"createRelationshipFromFile",
         {text("/p/g.mdl"), text("blk"), relationshipType(RelationshipType::TRACES), o},
         RelationshipType::TRACES,
         0,
         false,
         u""},
        {"createSymbolRelationshipToFile",
         {o, relationshipType(RelationshipType::REQUIRES), text("/p/g.mdl"), cellOfTexts({u"c", u".h"}),
          text("blk"), logical(true), text("exact")},
         RelationshipType::REQUIRES,
         1,
         true,
         u".c .h |case|exact"},
        {"createSymbolRelationshipFromFile",
         {text("/p/g.mdl"), stringArray({u"m"}), text("blk"), relationshipType(RelationshipType::DERIVES), o,
          logical(false), text("")},
         RelationshipType::DERIVES,
         1,
         false,
         u".m |nocase|"},
    };
    for (const auto& c : cases) {
        // Names the factory in failure output, since all four cases run through the same checks.
        SCOPED_TRACE(c.method);
        const Value builder = make(c.method, c.args);
        EXPECT_EQ(builder.className(), kBuilder);
        const Value type = host->get(builder, "RelationshipType");
        EXPECT_EQ(type.className(), "vesk.RelationshipType");
        EXPECT_EQ(type.enumCode(), static_cast<std::int32_t>(c.type));
        EXPECT_EQ(host->get(builder, "ParentAddress").text(), u"/p/g.mdl");
        EXPECT_EQ(host->get(builder, "Address").text(), u"blk");
        const Value strategy = host->get(builder, "ParentAddressResolutionStrategy");
        EXPECT_EQ(strategy.className(), "vesk.ResolutionType");
        EXPECT_EQ(strategy.enumCode(), c.strategy);
        EXPECT_EQ(criteriaOf(builder), c.criteria);
        EXPECT_EQ(host->call(builder, "isRelationshipOwnerSource").logical(), c.ownerIsSource);
        EXPECT_EQ(host->call(builder, "getRelationshipOwner").modelElement(), owner);

        // Read anew for each case, because the relationships of earlier cases stay in the graph.
        // Only the difference of one is meaningful.
        const std::uint64_t before = native->getNumberOfUnresolvedRelationships();
        const vesk::Relationship r = created(builder);
        ASSERT_TRUE(r);
        EXPECT_EQ(native->getNumberOfUnresolvedRelationships(), before + 1);
        EXPECT_EQ(r->getType(), c.type);
        // The owner sits at one end only. The other end is described by the slot, whose address is
        // checked next.
        EXPECT_EQ(c.ownerIsSource ? r->getSourceItem() : r->getDestinationItem(), owner);
        EXPECT_EQ(r->getSlot()->getAddress(), u"blk");

        // Read back from the relationship it made, the description is the same.
        const Value again = make("createRelationshipFromRelationship", {kelo::testhost::element(r)});
        EXPECT_EQ(host->get(again, "RelationshipType").enumCode(), static_cast<std::int32_t>(c.type));
        EXPECT_EQ(host->get(again, "ParentAddress").text(), u"/p/g.mdl");
        EXPECT_EQ(host->get(again, "Address").text(), u"blk");
        EXPECT_EQ(host->get(again, "ParentAddressResolutionStrategy").enumCode(), c.strategy);
        EXPECT_EQ(criteriaOf(again), c.criteria);
        EXPECT_EQ(host->call(again, "isRelationshipOwnerSource").logical(), c.ownerIsSource);
        EXPECT_EQ(host->call(again, "getRelationshipOwner").modelElement(), owner);
    }
}

// Builds the same description without a factory, starting from an empty builder, and shows which
// assignments replace a value and which leave it alone.
TEST_F(Builders, PropertiesAndEndsSetOneByOne) {
    const vesk::Artifact owner = file(u"/p/a.mdl");
    const Value builder = host->construct(kBuilder);
    host->set(builder, "RelationshipType", relationshipType(RelationshipType::TRACES));
    host->set(builder, "ParentAddress", text("/p/g.mdl"));
    host->set(builder, "Address", text("blk"));
    host->set(builder, "ParentAddressResolutionStrategy", enumValue("vesk.ResolutionType", 1));
    // This second builder only supplies a criteria object to copy over. It is never put into the
    // graph.
    const Value symbol = make("createSymbolRelationshipToFile",
                              {kelo::testhost::element(owner), relationshipType(RelationshipType::REQUIRES),
                               text("/p/g.mdl"), cellOfTexts({u"c"}), text("blk"), logical(true), text("")});
    host->set(builder, "ParentAddressResolutionCriteria",
              host->get(symbol, "ParentAddressResolutionCriteria"));
    // Assigning empty after a real value must not clear it, so the text stays ".c |case|". The
    // relationship type behaves differently, as the loop at the end shows.
    host->set(builder, "ParentAddressResolutionCriteria", empty());
    EXPECT_EQ(criteriaOf(builder), u".c |case|") << "[] keeps the criteria";

    // The same owner is set first as destination and then as source. The later call decides the
    // side, and the addresses set before must survive both calls.
    host->call(builder, "setDestination", {kelo::testhost::element(owner)}, 0);
    EXPECT_FALSE(host->call(builder, "isRelationshipOwnerSource").logical());
    host->call(builder, "setSource", {kelo::testhost::element(owner)}, 0);
    EXPECT_TRUE(host->call(builder, "isRelationshipOwnerSource").logical());
    EXPECT_EQ(host->call(builder, "getRelationshipOwner").modelElement(), owner);
    EXPECT_EQ(host->get(builder, "ParentAddress").text(), u"/p/g.mdl");
    EXPECT_EQ(host->get(builder, "Address").text(), u"blk");

    const vesk::Relationship r = created(builder);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getType(), RelationshipType::TRACES);
    EXPECT_EQ(r->getSourceItem(), owner);
    // The strategy was set by its host code 1, which must arrive natively as symbol resolution.
    EXPECT_EQ(r->getSlot()->getParentAddressResolutionStrategy(), vesk::ResolutionType::SYMBOL_RESOLUTION);

    // Anything but a relationship type reads as none.
    for (const Value& other : {empty(), number(2), enumValue("vesk.ResolutionType", 1)}) {
        // A real type is set before each attempt, so that code 0 afterwards proves the bad value
        // reset the property. The last value is an enum of another class with code 1, which shows
        // that the class counts and not just the code.
        host->set(builder, "RelationshipType", relationshipType(RelationshipType::TRACES));
        host->set(builder, "RelationshipType", other);
        const Value type = host->get(builder, "RelationshipType");
        EXPECT_EQ(type.className(), "vesk.RelationshipType");
        EXPECT_EQ(type.enumCode(), 0);
    }
}

// Covers refusals at two moments: some descriptions can be built and fail only in createIntoGraph,
// while other arguments are refused by the factory itself.
TEST_F(Builders, RefusalsMakeNothing) {
    const vesk::Artifact owner = file(u"/p/a.mdl");
    const Value o = kelo::testhost::element(owner);
    // The factory accepts a missing owner. The error comes only when the builder is put into a
    // graph.
    const Value ownerless =
        make("createRelationshipToFile",
             {empty(), relationshipType(RelationshipType::REQUIRES), text("/p/g.mdl"), text("blk")});
    const Value good = make("createRelationshipToFile",
                            {o, relationshipType(RelationshipType::REQUIRES), text("/p/g.mdl"), text("blk")});
    // Counted once the owner file exists, so a later difference could only come from a refused
    // call that left something behind.
    const std::size_t before = native->getModel()->size();
    EXPECT_EQ(raised([&] { host->call(ownerless, "createIntoGraph", {graph}); }),
              "vesk:qrvmsg:ResolutionMissingOwner");
    // The builder itself is complete here, so the missing graph is the only reason for the
    // refusal.
    EXPECT_EQ(raised([&] { host->call(good, "createIntoGraph", {empty()}); }), "invalid_argument");
    EXPECT_EQ(native->getModel()->size(), before);
    EXPECT_EQ(native->getNumberOfUnresolvedRelationships(), 0u);

    // An empty list is taken as none; a symbol relationship needs a file ending.
    const Value noEndings = make("createSymbolRelationshipFromFile",
                                 {text("/p/g.mdl"), cellOf({}), text("blk"),
                                  relationshipType(RelationshipType::TRACES), o, logical(false), text("")});
    // The criteria object exists but holds no extensions, hence the bars with nothing before them.
    EXPECT_EQ(criteriaOf(noEndings), u"|nocase|");
    EXPECT_EQ(raised([&] { host->call(noEndings, "createIntoGraph", {graph}); }),
              "vesk:qrvmsg:ExpectedFileEndingMissing");
    EXPECT_EQ(native->getModel()->size(), before);
    EXPECT_EQ(native->getNumberOfUnresolvedRelationships(), 0u);

    EXPECT_EQ(raised([&] { make("createRelationshipFromRelationship", {empty()}); }),
              "vesk:qrvmsg:InvalidElement");
    // A relationship between two files has no unresolved end to describe, so it is refused with
    // the same id as an empty argument.
    const vesk::Relationship resolved = relate(owner, file(u"/p/b.mdl"));
    EXPECT_EQ(
        raised([&] { make("createRelationshipFromRelationship", {kelo::testhost::element(resolved)}); }),
        "vesk:qrvmsg:InvalidElement");
    // A number is neither a cell nor a string array, so the call fails while its arguments are
    // read and no builder results.
    EXPECT_EQ(raised([&] {
                  make("createSymbolRelationshipToFile",
                       {o, relationshipType(RelationshipType::REQUIRES), text("/p/g.mdl"), number(3),
                        text("blk"), logical(true), text("")});
              }),
              "kelo:factory:mustBeCellArray");
}

// Checks both ways of making a builder, construction and static factory, because each hands its
// native object to a host value.
TEST_F(Builders, TheNativeBuilderDiesWithItsLastHostValue) {
    Value builder = host->construct(kBuilder);
    Value made = make("createRelationshipFromFile",
                      {text("/p/g.mdl"), text("blk"), relationshipType(RelationshipType::TRACES), empty()});
    // The watches are taken while the values still hold the builders and must not keep them alive
    // themselves, or expired() would stay false after the resets.
    const auto b = watch(builder), m = watch(made);
    builder.reset();
    made.reset();
    EXPECT_TRUE(b.expired());
    EXPECT_TRUE(m.expired());
}

} // namespace
} // namespace vesk::hx::test
