#include "LiveQueryCache.hpp"

#include <vesk/qrv/Query.hpp>

#include <vesk/qrv/QueryConfiguration.hpp>

#include <stdexcept>

namespace vesk::qrv {

std::shared_ptr<const QueryResult> findLiveQueryResult(const Graph::LiveQueryResultCache& cache,
                                                       const vesk::qrv::QueryConfiguration& configuration) {
    auto it = cache.find(configuration->getConfigurationUuid());
    return it == cache.end() ? std::shared_ptr<const QueryResult>() : it->second;
}

void storeLiveQueryResult(Graph::LiveQueryResultCache& cache,
                          const std::shared_ptr<const QueryResult>& result) {
    cache.insert_or_assign(result->getConfiguration()->getConfigurationUuid(), result);
}

void clearLiveQueryResults(Graph::LiveQueryResultCache& cache) {
    cache.clear();
}

std::shared_ptr<const QueryResult>
Graph::liveQuery(const vesk::qrv::QueryConfiguration& configuration) const {
    // The query would refuse it as well, but the lookup by its uuid comes first.
    if (!configuration)
        throw std::invalid_argument("a live query needs a configuration");
    if (auto found = findLiveQueryResult(*liveQueryResultCache, configuration))
        return found;
    Query query(configuration);
    std::shared_ptr<const QueryResult> computed(query.execute(*this).release());
    // Nested live queries of a named query may have filled the cache meanwhile; no iterator is
    // kept across the run.
    storeLiveQueryResult(*liveQueryResultCache, computed);
    return computed;
}

void Graph::clearLiveQueryResultCache() {
    clearLiveQueryResults(*liveQueryResultCache);
}

} // namespace vesk::qrv
