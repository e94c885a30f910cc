/*
 * Runs a QueryCore on behalf of reflective callers. execute and count first check that the mode is
 * 1 and that the model passed in is the one the core was built over, and throw otherwise.
 */
#include <rk/ixo/Messages.hpp>
#include <rk/ixo/query/ReflectiveQuery.hpp>

#include <corvel/core/except/Exception.hpp>

namespace rk::ixo::query {

void ReflectiveQuery::setOption(int option, int value) {
    // Options 0 and 1 exist and take only the value 0; the range test also guards the index below.
    if (option < 0 || option > 1 || value != 0)
        corvel::core::except::throwMessage(msg::UnsupportedOperation("reflective query option"));
    options_[static_cast<std::size_t>(option)] = value;
}

void ReflectiveQuery::check(const Model& model) const {
    if (mode_ != 1)
        corvel::core::except::throwMessage(msg::UnsupportedOperation("reflective query mode"));
    if (!(model == core_.model()))
        corvel::core::except::throwMessage(msg::UnsupportedOperation("reflective query over another model"));
}

ReflectiveQuery::ResultSet ReflectiveQuery::execute(const Model& model, std::size_t offset,
                                                    std::size_t limit) const {
    check(model);
    return ResultSet(core_.open(offset, limit), &core_);
}

std::size_t ReflectiveQuery::count(const Model& model) const {
    check(model);
    return core_.count();
}

} // namespace rk::ixo::query
