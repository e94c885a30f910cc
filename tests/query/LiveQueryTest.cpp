/*
 * Tests the cache of live query results, first through its store, find and clear functions, then
 * through Graph::liveQuery() and the registry of named queries. Helpers make small configurations
 * and finished results, so the cache tests run no query. A result is found through the
 * configuration it carries, and the cache shares ownership of it with whoever holds it. Pointer
 * comparisons show whether the very same result came back. The last test depends on the order of
 * its steps, as the registry is built once per process.
 */
#include "LiveQueryCache.hpp"
#include "NamedQueries.hpp"
#include "NamedQueryRegistry.hpp"
#include "TraversalFixture.hpp"

#include <set>

namespace vesk::qrv::test {
namespace {

// A finalized result labelled with a copy of the configuration, as a live query keeps it.
std::shared_ptr<const QueryResult> resultOf(const QueryConfiguration& configuration) {
    std::shared_ptr<QueryResult> result(new QueryResult(QueryResultType::SELECT, configuration));
    // One row without items, added before finalize(). The result thus counts one sequence and has
    // a checksum that can be written down as a constant.
    result->getSequencesMutable().push_back({});
    result->finalize();
    return result;
}

QueryConfiguration named(const rk::ixo::Model& model, const std::u16string& name,
                         const std::u16string& startPoint = {}) {
    QueryConfiguration::Builder builder(model);
    builder.doSetQueryType(QueryType::NAMED).doSetName(name);
    // Without a start point the parameter is left unset, which makes a different configuration:
    // asking with it does not find an entry stored for start point 1.
    if (!startPoint.empty())
        builder.doSetParameter(u"StartPointUuid", startPoint);
    return builder.create();
}

// Each call makes a configuration of its own. Two of them hold the same content here and still do
// not share a cache entry; only a copy does.
QueryConfiguration expression(const rk::ixo::Model& model) {
    return QueryConfiguration::Builder(model).doSetQueryType(QueryType::EXPRESSION).create();
}

// Copies report the uuid of what they were copied from; named configurations of equal content
// report equal uuids whatever their model, and only those.
TEST(LiveQueryCache, ConfigurationsOfOneUuidShareAnEntry) {
    const rk::ixo::Model mine = rk::ixo::Model::create(), other = rk::ixo::Model::create();
    const QueryConfiguration design = named(mine, u"SELECT_UnitDesign", u"1");
    const QueryConfiguration anExpression = expression(mine);
    Graph::LiveQueryResultCache cache;
    const std::shared_ptr<const QueryResult> designResult = resultOf(design);
    const std::shared_ptr<const QueryResult> expressionResult = resultOf(anExpression);
    storeLiveQueryResult(cache, designResult);
    storeLiveQueryResult(cache, expressionResult);

    const struct {
        const char* name;
        QueryConfiguration asked;
        // Null means that no entry may be found.
        std::shared_ptr<const QueryResult> expected;
    } cases[] = {
        {"the configuration itself", design, designResult},
        {"a copy in another model", design->copyInto(other), designResult},
        {"the copy inside the result", designResult->getConfiguration(), designResult},
        {"equal content, made apart", named(other, u"SELECT_UnitDesign", u"1"), designResult},
        {"another start point", named(mine, u"SELECT_UnitDesign", u"2"), nullptr},
        {"no start point", named(mine, u"SELECT_UnitDesign"), nullptr},
        {"another name", named(mine, u"SELECT_UnitRequirements", u"1"), nullptr},
        {"an expression configuration", anExpression, expressionResult},
        {"its copy", anExpression->copyInto(other), expressionResult},
        {"another expression configuration", expression(mine), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared pointers compare by address, so a hit must be the stored object itself, not an
        // equal result.
        EXPECT_EQ(findLiveQueryResult(cache, c.asked), c.expected);
    }

    // The key follows the content as it is now, not as it was when the entry was made.
    design->setParameter(u"StartPointUuid", u"2");
    // The stored result keeps its own copy of the configuration, still with start point 1.
    // Changing design only changes what is asked for, and setting the parameter back finds the
    // entry again.
    EXPECT_EQ(findLiveQueryResult(cache, design), nullptr);
    design->setParameter(u"StartPointUuid", u"1");
    EXPECT_EQ(findLiveQueryResult(cache, design), designResult);
}

TEST(LiveQueryCache, StoringAgainReplacesAndClearingKeepsHandedOutResultsReadable) {
    const rk::ixo::Model model = rk::ixo::Model::create();
    const QueryConfiguration configuration = named(model, u"SELECT_AllUnits");
    Graph::LiveQueryResultCache cache;
    std::shared_ptr<const QueryResult> first = resultOf(configuration);
    storeLiveQueryResult(cache, first);
    // The copy reports the same uuid, so storing this result replaces the entry instead of adding
    // a second one.
    const std::shared_ptr<const QueryResult> second = resultOf(configuration->copyInto(model));
    storeLiveQueryResult(cache, second);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(findLiveQueryResult(cache, configuration), second);
    // While stored, the result had two owners, the cache and this variable. A count of 1 shows
    // that the cache let go of it.
    EXPECT_EQ(first.use_count(), 1) << "the replaced entry is released";

    clearLiveQueryResults(cache);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(findLiveQueryResult(cache, configuration), nullptr);
    // The test is the only owner left, and the rows and checksum read below must not depend on the
    // cache.
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(second->getSequences().size(), 1u);
    EXPECT_EQ(second->getChecksum(), 0xe6546b64ULL);
}

// A query that fails leaves no entry behind: asked again, it runs again and fails again rather than
// answering from the cache.
TEST(LiveQuery, FailingQueriesCacheNothing) {
    const Graph graph(u"", false);
    const rk::ixo::Model model = rk::ixo::Model::create();
    const struct {
        const char* name;
        QueryConfiguration configuration;
        std::string expected;
    } cases[] = {
        {"unknown name", named(model, u"SELECT_NoSuchQuery"), invalidName("SELECT_NoSuchQuery")},
        {"name in other letter case", named(model, u"select_allunits"), invalidName("select_allunits")},
        {"expression configuration, no root", expression(model), "runtime_error"},
        {"configuration of an unknown type",
         QueryConfiguration::Builder(model).doSetQueryType(QueryType{2}).create(), "runtime_error"},
        {"no configuration", QueryConfiguration(), "invalid_argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda drops the returned result, so only the exception, as raised() words it, is
        // compared.
        EXPECT_EQ(raised([&] { graph.liveQuery(c.configuration); }), c.expected);
        EXPECT_EQ(raised([&] { graph.liveQuery(c.configuration); }), c.expected);
    }
}

// Each test runs in a process of its own, so this run on a graph is the first of the process.
TEST(NamedQueryRegistry, FirstRunOnAGraphOfAnExpressionQueryBuildsItWhole) {
    const Graph graph(u"", false);
    Artifact::Builder(graph.getModel()).create();
    Query expressionQuery;
    // The registry must not be asked for before this query has run; a direct call could build it
    // and hide what the run does.
    expressionQuery.setRootNodeExpression(exprAny());
    EXPECT_EQ(expressionQuery.execute(graph)->getItems().size(), 1u);

    const NamedQueryRegistry& registry = namedQueryRegistry();
    // Names are gathered in sets, since the table and the registry need not list them in the same
    // order.
    std::set<std::u16string> entered;
    for (const auto& [name, function] : namedQueryTable())
        entered.insert(name);
    std::set<std::u16string> registered;
    for (const auto& [name, function] : registry) {
        registered.insert(name);
        EXPECT_TRUE(function);
    }
    EXPECT_EQ(registered, entered);
    EXPECT_EQ(&namedQueryRegistry(), &registry) << "built once";

    // Making a configuration with an unknown name succeeds; the name is looked up, and refused, in
    // execute().
    Query unknown(QueryConfigurationFactory().createNamedQueryConfiguration(u"NoSuchQuery"));
    EXPECT_EQ(raised([&] { unknown.execute(graph); }), invalidName("NoSuchQuery"));
}

} // namespace
} // namespace vesk::qrv::test
