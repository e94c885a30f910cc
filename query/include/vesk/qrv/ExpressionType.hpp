#pragma once

#include <cstdint>

namespace vesk::qrv {

// The kind of an expression node, a 32-bit code. The uuid-set node reuses ITEM, ARTIFACT_OF_TYPE,
// TASK_EVIDENCE_OF_TYPE and SLOT, so a kind alone does not tell how a node matches. Scoped, as its
// names are common words; it compares with its number below.
enum class ExpressionType : std::uint32_t {
    NONE = 1,
    ANY = 2,
    ITEM = 3,
    ARTIFACT = 4,
    TASK_EVIDENCE = 5,
    SLOT = 6,
    RELATIONSHIP = 7,
    SHARED_PROPERTY = 8,
    ITEM_WITH_CONSTRAINTS = 9,
    ARTIFACT_WITH_CONSTRAINTS = 10,
    TASK_EVIDENCE_WITH_CONSTRAINTS = 11,
    SLOT_WITH_CONSTRAINTS = 12,
    RELATIONSHIP_WITH_CONSTRAINTS = 13,
    SHARED_PROPERTY_WITH_CONSTRAINTS = 14,
    AND = 15,
    OR = 16,
    NOT = 17,
    RELATIONSHIP_REQUIRES = 18,
    RELATIONSHIP_CONTAINS = 19,
    RELATIONSHIP_DERIVES = 20,
    RELATIONSHIP_TRACES = 21,
    ITEM_OF_TYPE = 22,
    ARTIFACT_OF_TYPE = 23,
    TASK_EVIDENCE_OF_TYPE = 24,
    SLOT_OF_TYPE = 25,
};

// Callers compare a kind with its number, as in `expression->getType() == 15U` (either way round).
constexpr bool operator==(ExpressionType type, std::uint32_t code) {
    return static_cast<std::uint32_t>(type) == code;
}

} // namespace vesk::qrv
