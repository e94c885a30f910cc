#pragma once

#include <vesk/qrv/QueryResult.hpp>

#include <vesk/Handles.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vesk::qrv {

class Graph;

// A named query: given the asking query's configuration and the graph, its answer (finalized or
// not; the caller finalizes it).
using NamedQueryFunction = std::function<std::unique_ptr<QueryResult>(const vesk::qrv::QueryConfiguration&,
                                                                      const vesk::qrv::Graph&)>;
using NamedQueryRegistry = std::map<std::u16string, NamedQueryFunction>;

// Built once, on first use, thread-safely; exact names only.
const NamedQueryRegistry& namedQueryRegistry();

} // namespace vesk::qrv
