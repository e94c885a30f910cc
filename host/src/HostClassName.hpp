#pragma once

#include <vesk/qrv/Connection.hpp>
#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactory.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

// The host class of each shareable native class, for signatures and for lookups of the native
// object behind a host value before any object exists to ask.
namespace vesk::hx {

template <class T> struct HostClassName;

#define VESK_HX_HOST_NAME(Native, Text)                                                                      \
    template <> struct HostClassName<Native> { static constexpr const char* value = Text; }

VESK_HX_HOST_NAME(vesk::qrv::Graph, "vesk.Graph");
VESK_HX_HOST_NAME(vesk::qrv::ExpressionFactory, "vesk.qrv.ExpressionFactory");
VESK_HX_HOST_NAME(vesk::qrv::ExpressionConstraint, "vesk.qrv.ExpressionConstraint");
VESK_HX_HOST_NAME(vesk::qrv::IExpression, "vesk.qrv.Expression");
VESK_HX_HOST_NAME(vesk::qrv::Query, "vesk.qrv.Query");
VESK_HX_HOST_NAME(vesk::qrv::QueryResult, "vesk.qrv.QueryResult");
VESK_HX_HOST_NAME(vesk::qrv::Connection, "vesk.qrv.Connection");
VESK_HX_HOST_NAME(vesk::qrv::UnresolvedRelationshipBuilder, "vesk.qrv.UnresolvedRelationshipBuilder");

#undef VESK_HX_HOST_NAME

template <class T> inline constexpr const char* hostClassName = HostClassName<std::remove_const_t<T>>::value;

} // namespace vesk::hx
