#pragma once

#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <vesk/qrv/QueryConfigurationFactory.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

// What the named queries share: their SELECT results, the start point, and named sub-queries run
// through the graph's live-query cache.
namespace vesk::qrv {

// A new, empty SELECT result carrying a copy of the configuration.
std::unique_ptr<QueryResult> makeSelectQueryResult(const vesk::qrv::QueryConfiguration& configuration);
// The element as an artifact when it is one and its type equals `type` exactly, else null.
vesk::Artifact castToArtifactOfType(const rk::ixo::ModelElement& element, const std::string& type);

namespace named {

inline constexpr const char16_t* kStartPoint = u"StartPointUuid";

// The start artifact of a unit question; "invalid uuid string" for a text that is no uuid, null for
// a uuid that names no live artifact.
vesk::Artifact readStartPoint(const vesk::qrv::QueryConfiguration& configuration, const Graph& graph);
boost::uuids::uuid startPointUuid(const vesk::qrv::QueryConfiguration& configuration);

// Runs the named query through the graph's cache, in a configuration of its own that carries the
// caller's start point text (but for the two whole-graph unit and component selections).
std::shared_ptr<const QueryResult> subQuery(const vesk::qrv::QueryConfigurationFactory& factory,
                                            const std::u16string& name,
                                            const vesk::qrv::QueryConfiguration& own, const Graph& graph);

// The first item of every row.
std::vector<vesk::Item> firstItems(const QueryResult& select);
// Sorted by element uuid.
void sortByUuid(std::vector<vesk::Item>& items);

} // namespace named
} // namespace vesk::qrv
