// What callers compiled against the query headers write, checked when this file compiles.

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ExpressionType.hpp>
#include <vesk/qrv/IExpression.hpp>

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace {

// --- ExpressionType ---------------------------------------------------------------------------------
// A node's kind is a 32-bit unsigned code: callers compare it with the number, as in
// `EXPECT_EQ(expression->getType(), 15U)`.
static_assert(std::is_same_v<std::underlying_type_t<vesk::qrv::ExpressionType>, std::uint32_t>);
static_assert(std::is_convertible_v<vesk::qrv::ExpressionType, std::uint32_t>);
static_assert(requires(const vesk::qrv::IExpression& expression) {
    { expression.getType() == 15U } -> std::same_as<bool>;
});

} // namespace
