#include "NamedQueryRegistry.hpp"
#include "NamedQueries.hpp"

namespace vesk::qrv {

const NamedQueryRegistry& namedQueryRegistry() {
    // A failure part-way leaves the static unmade, and the next call tries again.
    static const NamedQueryRegistry registry = [] {
        NamedQueryRegistry r;
        for (const auto& [name, function] : namedQueryTable())
            r.emplace(name, function);
        return r;
    }();
    return registry;
}

} // namespace vesk::qrv
