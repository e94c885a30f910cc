// What callers built against the graph's header alone may use: nothing else is included here.
#include <vesk/qrv/Graph.hpp>

#include <boost/uuid/uuid.hpp>

#include <type_traits>

namespace {

using vesk::qrv::Graph;

// --- Graph::LazyIDIndex ----------------------------------------------------------------------------
// The index is nested in the graph, so the graph's header makes it usable, not only named.
using ArtifactIndex = Graph::LazyIDIndex<vesk::Artifact>;

static_assert(std::is_constructible_v<ArtifactIndex, const rk::ixo::Model&>);
static_assert(std::is_same_v<decltype(&ArtifactIndex::add), bool (ArtifactIndex::*)(const vesk::Artifact&)>);
static_assert(std::is_same_v<decltype(&ArtifactIndex::findById),
                             vesk::Artifact* (ArtifactIndex::*)(const boost::uuids::uuid&)>);
static_assert(std::is_same_v<decltype(&ArtifactIndex::populateAll), void (ArtifactIndex::*)()>);
static_assert(std::is_same_v<decltype(&ArtifactIndex::throwIfNotUniqueId),
                             void (ArtifactIndex::*)(const boost::uuids::uuid&)>);
static_assert(std::is_constructible_v<Graph::LazyIDIndex<vesk::SharedProperty>, const rk::ixo::Model&>);

} // namespace
