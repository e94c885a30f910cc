#pragma once

#include "NamedQueryRegistry.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vesk::qrv {

// The named queries, in the order the registry enters them.
std::vector<std::pair<std::u16string, NamedQueryFunction>> namedQueryTable();

} // namespace vesk::qrv
