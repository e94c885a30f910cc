/*
 * Lets callers set element state directly, bypassing the builders.
 */
#include <vesk/TestHooks.hpp>

namespace vesk::testhooks {

void setElementUuid(const rk::ixo::ModelElement& element, const Uuid& uuid) {
    // The UUID is changed through the element's model, so a null element or one without a model is
    // left alone.
    if (element && element.get()->modelImpl() != nullptr)
        element.get()->modelImpl()->changeElementUuid(*element.get(), uuid);
}

void setStatusWord(const Artifact& artifact, std::uint32_t status) {
    artifact->setStatusWord(status);
}

void setDerivationFlag(const Artifact& artifact, bool derived) {
    artifact->setDerivationFlag(derived);
}

void reset() {
    failIdFunctions(0);
    failBuilders(0);
}

} // namespace vesk::testhooks
