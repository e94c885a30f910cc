#include "LiveQueryCache.hpp"

#include <vesk/qrv/Query.hpp>

#include <vesk/qrv/QueryConfiguration.hpp>

#include <stdexcept>
#include <vector>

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

namespace {

// The outermost live query a thread runs on a graph, with the entries its nested live queries
// added: a run that fails takes them out again, leaving the cache as it was before the run.
struct LiveRun {
    const Graph* graph;
    std::vector<boost::uuids::uuid> added;
};
thread_local LiveRun* currentRun = nullptr;

class RunScope {
public:
    explicit RunScope(const Graph* graph)
        : previous(currentRun),
          run(previous != nullptr && previous->graph == graph ? previous : &own), own{graph, {}} {
        currentRun = run;
    }
    ~RunScope() { currentRun = previous; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    bool outermost() const { return run == &own; }
    LiveRun& entries() { return *run; }

private:
    LiveRun* previous;
    LiveRun* run;
    LiveRun own;
};

} // namespace

std::shared_ptr<const QueryResult>
Graph::liveQuery(const vesk::qrv::QueryConfiguration& configuration) const {
    // The query would refuse it as well, but the lookup by its uuid comes first.
    if (!configuration)
        throw std::invalid_argument("a live query needs a configuration");
    if (auto found = findLiveQueryResult(*liveQueryResultCache, configuration))
        return found;
    RunScope scope(this);
    std::shared_ptr<const QueryResult> computed;
    try {
        Query query(configuration);
        computed.reset(query.execute(*this).release());
    } catch (...) {
        if (scope.outermost())
            for (const boost::uuids::uuid& id : scope.entries().added)
                liveQueryResultCache->erase(id);
        throw;
    }
    // Nested live queries of a named query may have filled the cache meanwhile; no iterator is
    // kept across the run.
    scope.entries().added.push_back(computed->getConfiguration()->getConfigurationUuid());
    storeLiveQueryResult(*liveQueryResultCache, computed);
    return computed;
}

void Graph::clearLiveQueryResultCache() {
    clearLiveQueryResults(*liveQueryResultCache);
}

} // namespace vesk::qrv
