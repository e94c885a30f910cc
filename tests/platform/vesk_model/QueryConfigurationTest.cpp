/*
 * Checks when two query configurations carry the same configuration uuid. For a named query the
 * uuid follows from type, name and parameters, so equal content gives equal uuids even in
 * different models. An expression query gets a uuid that two creations of the same content do not
 * share and that later writes leave alone. Recipe holds the content as plain data, so one
 * description can be built in several models and the resulting uuids compared. The last test
 * covers the factory, whose model ends with it.
 */
#include "Support.hpp"

#include <cstdint>
#include <type_traits>

namespace {

using namespace vesk;
using namespace vesk::test;
using qrv::QueryConfiguration;
using qrv::QueryType;

// A configuration's kind is a number too: 0 named, 1 expression.
static_assert(qrv::EXPRESSION == 1 && std::is_same_v<std::underlying_type_t<QueryType>, std::int32_t>);

struct Recipe {
    QueryType type = QueryType::NAMED;
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> parameters;

    // Builds a new element in m on each call and applies the parameters in the order listed, so
    // two recipes can state the same map in different orders.
    QueryConfiguration make(const Model& m) const {
        QueryConfiguration::Builder b(m);
        b.doSetQueryType(type).doSetName(name);
        for (const auto& [key, value] : parameters)
            b.doSetParameter(key, value);
        return b.create();
    }
};

// The two recipes are built in separate models; equal says whether their configuration uuids must
// match.
struct Comparison {
    const char* name;
    Recipe a;
    Recipe b;
    bool equal;
};

const Recipe kByType{QueryType::NAMED, u"byType", {{u"type", u"vhdl"}, {u"scope", u"lib"}}};

// The boundary rows hold texts that run together alike: "ab" + "c" and "a" + "bc" both give "abc",
// and "qa" + "b" + "c" and "q" + "ab" + "c" both give "qabc". A derivation that joined the texts
// without marking where each ends would make those pairs equal.
const Comparison kComparisons[] = {
    {"same content", kByType, kByType, true},
    {"parameters given in another order",
     kByType,
     {QueryType::NAMED, u"byType", {{u"scope", u"lib"}, {u"type", u"vhdl"}}},
     true},
    {"no parameters", {QueryType::NAMED, u"all", {}}, {QueryType::NAMED, u"all", {}}, true},
    {"other name", kByType, {QueryType::NAMED, u"byKind", {{u"type", u"vhdl"}, {u"scope", u"lib"}}}, false},
    {"other parameter value",
     kByType,
     {QueryType::NAMED, u"byType", {{u"type", u"v"}, {u"scope", u"lib"}}},
     false},
    {"extra parameter",
     kByType,
     {QueryType::NAMED, u"byType", {{u"type", u"vhdl"}, {u"scope", u"lib"}, {u"limit", u"10"}}},
     false},
    {"extra empty parameter", {QueryType::NAMED, u"q", {}}, {QueryType::NAMED, u"q", {{u"x", u""}}}, false},
    {"boundary between key and value",
     {QueryType::NAMED, u"q", {{u"ab", u"c"}}},
     {QueryType::NAMED, u"q", {{u"a", u"bc"}}},
     false},
    {"boundary between name and parameter",
     {QueryType::NAMED, u"qa", {{u"b", u"c"}}},
     {QueryType::NAMED, u"q", {{u"ab", u"c"}}},
     false},
    {"non-ASCII value",
     {QueryType::NAMED, u"q", {{u"k", u"\u00e4"}}},
     {QueryType::NAMED, u"q", {{u"k", u"a"}}},
     false},
    {"other type",
     kByType,
     {QueryType::EXPRESSION, u"byType", {{u"type", u"vhdl"}, {u"scope", u"lib"}}},
     false},
    {"two expression queries of one content",
     {QueryType::EXPRESSION, u"e", {}},
     {QueryType::EXPRESSION, u"e", {}},
     false},
};

TEST(ConfigurationUuid, FollowsContentForNamedQueriesOnly) {
    Model m1 = Model::create();
    Model m2 = Model::create();
    for (const Comparison& c : kComparisons) {
        const Uuid a = c.a.make(m1)->getConfigurationUuid();
        const Uuid b = c.b.make(m2)->getConfigurationUuid();
        // Without this check, a uuid that stayed nil on both sides would satisfy the rows that
        // expect equality.
        EXPECT_FALSE(a.is_nil()) << c.name;
        EXPECT_EQ(a == b, c.equal) << c.name;
    }
}

TEST(ConfigurationUuid, CopiesKeepIt) {
    Model m = Model::create();
    Model other = Model::create();
    // The expression case is the telling one: its uuid cannot be worked out again from the
    // content, so the copy has to carry the original's value over.
    for (const QueryType type : {QueryType::NAMED, QueryType::EXPRESSION}) {
        QueryConfiguration original = Recipe{type, u"q", {{u"k", u"v"}}}.make(m);
        QueryConfiguration copy = original->copyInto(other);
        EXPECT_EQ(copy->getConfigurationUuid(), original->getConfigurationUuid()) << static_cast<int>(type);
        EXPECT_EQ(copy->getQueryType(), type);
        EXPECT_EQ(copy->getParameters(), original->getParameters());
    }
}

TEST(ConfigurationUuid, NamedFollowsWritesAfterCreation) {
    Model m = Model::create();
    QueryConfiguration q = Recipe{QueryType::NAMED, u"byType", {{u"type", u"vhdl"}}}.make(m);
    const Uuid before = q->getConfigurationUuid();

    q->setParameter(u"type", u"verilog");
    const Uuid changed = q->getConfigurationUuid();
    EXPECT_NE(changed, before);
    // The expected uuid comes from a configuration built fresh with the new content, which shows
    // that the history of writes plays no part. The parentheses around the braces are needed
    // because the preprocessor would split the macro's arguments at commas that only braces
    // enclose.
    EXPECT_EQ(changed,
              Recipe({QueryType::NAMED, u"byType", {{u"type", u"verilog"}}}).make(m)->getConfigurationUuid());

    q->setParameter(u"type", u"vhdl");
    EXPECT_EQ(q->getConfigurationUuid(), before) << "back to the first content, back to the first uuid";

    q->setName(u"byKind");
    EXPECT_EQ(q->getConfigurationUuid(),
              Recipe({QueryType::NAMED, u"byKind", {{u"type", u"vhdl"}}}).make(m)->getConfigurationUuid());

    // A reflective write of the parameters is content like any other.
    q->setValue(QueryConfiguration::metaClass().findProperty(u"Parameters"),
                Value(Type::textMap(), rk::ixo::TextMap{{u"scope", u"lib"}}));
    // The write replaced the whole map, so the expected content has "scope" alone and no "type".
    EXPECT_EQ(q->getConfigurationUuid(),
              Recipe({QueryType::NAMED, u"byKind", {{u"scope", u"lib"}}}).make(m)->getConfigurationUuid());
}

TEST(ConfigurationUuid, ExpressionKeepsItsUuidThroughContentChanges) {
    Model m = Model::create();
    QueryConfiguration q = Recipe{QueryType::EXPRESSION, u"e", {}}.make(m);
    const Uuid drawn = q->getConfigurationUuid();
    q->setParameter(u"k", u"v");
    q->setName(u"f");
    EXPECT_EQ(q->getConfigurationUuid(), drawn);
}

TEST(ConfigurationFactory, MakesNamedConfigurationsInItsModel) {
    Model elsewhere = Model::create();
    // Declared outside the block so that the handle outlives the factory.
    QueryConfiguration made;
    {
        qrv::QueryConfigurationFactory factory;
        made = factory.createNamedQueryConfiguration(u"byType");
        EXPECT_EQ(made->getQueryType(), QueryType::NAMED);
        EXPECT_EQ(made->getName(), u"byType");
        EXPECT_TRUE(made->getParameters().empty());
        EXPECT_TRUE(made->getModel() == factory.getModel());
        // The comparison is with a configuration in another model, so the factory's uuid has to
        // come from the content and not from the model it was made in.
        EXPECT_EQ(made->getConfigurationUuid(),
                  (Recipe{QueryType::NAMED, u"byType", {}}.make(elsewhere)->getConfigurationUuid()));
        QueryConfiguration second = factory.createNamedQueryConfiguration(u"byType");
        EXPECT_NE(second->getUuid(), made->getUuid()) << "another element of equal content";
        EXPECT_EQ(second->getConfigurationUuid(), made->getConfigurationUuid());
    }
    // The factory's model went with it; the handle stays safe.
    EXPECT_FALSE(made->isLive());
    // Content set before the model ended can still be read through the handle, although the
    // element is no longer live.
    EXPECT_EQ(made->getName(), u"byType");
}

} // namespace
