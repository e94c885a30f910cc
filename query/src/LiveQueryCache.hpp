#pragma once

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <memory>

namespace vesk::qrv {

// The graph's cache of live query results, keyed by the uuid each configuration reports.
std::shared_ptr<const QueryResult> findLiveQueryResult(const Graph::LiveQueryResultCache& cache,
                                                       const vesk::qrv::QueryConfiguration& configuration);
// Keyed by the uuid of the result's own copy of its configuration; replaces an entry there.
void storeLiveQueryResult(Graph::LiveQueryResultCache& cache,
                          const std::shared_ptr<const QueryResult>& result);
void clearLiveQueryResults(Graph::LiveQueryResultCache& cache);

} // namespace vesk::qrv
