#pragma once

#include <rk/ixo/ModelElement.hpp>

#include <cstdint>

namespace vesk::qrv {

// The kind of item an element is, tested as toArtifact, then toTaskEvidence, then toSlot would (a
// live element of the class or one derived from it), in one look at its class for the classes
// themselves.
enum class ItemKind : std::uint8_t { NONE, ARTIFACT, TASK_EVIDENCE, SLOT };

ItemKind itemKindOf(const rk::ixo::ModelElementImpl* element);

inline ItemKind itemKindOf(const rk::ixo::ModelElement& element) {
    return itemKindOf(element.get());
}

} // namespace vesk::qrv
