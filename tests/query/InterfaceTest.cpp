// What callers compiled against the query headers write, checked when this file compiles.

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/ExpressionType.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace {

// --- ExpressionType ---------------------------------------------------------------------------------
// A node's kind is a 32-bit unsigned code: callers compare it with the number, as in
// `EXPECT_EQ(expression->getType(), 15U)`.
static_assert(std::is_same_v<std::underlying_type_t<vesk::qrv::ExpressionType>, std::uint32_t>);
static_assert(requires(const vesk::qrv::IExpression& expression) {
    { expression.getType() == 15U } -> std::same_as<bool>;
    { 15U != expression.getType() } -> std::same_as<bool>;
});
static_assert(vesk::qrv::ExpressionType::AND == 15U && vesk::qrv::ExpressionType::AND != 16U);

// --- QueryResult ------------------------------------------------------------------------------------
// The result types are named as in `QueryResult(SELECT, configuration)` within the namespace, and
// as enumerators of QueryResultType.
static_assert(sizeof(vesk::qrv::QueryResultType) == 4);
static_assert(std::is_same_v<decltype(vesk::qrv::TRAVERSE), vesk::qrv::QueryResultType>);
static_assert(vesk::qrv::SELECT == vesk::qrv::QueryResultType::SELECT && vesk::qrv::SELECT == 1);
static_assert(std::is_constructible_v<vesk::qrv::QueryResult, decltype(vesk::qrv::SELECT),
                                      const vesk::qrv::QueryConfiguration&>);

} // namespace
