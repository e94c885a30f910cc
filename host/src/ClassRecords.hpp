/*
 * Declares a record class for each native type offered to the host, and a function that registers
 * each one. The macro derives the record from the shareable-handle class info and inherits its
 * constructors, which is what lets the registration code build it from a short name and
 * description alone. Each record overrides defineClass, so a new entry needs its own definition of
 * that method as well as a register function.
 */
#pragma once

#include <vesk/qrv/ExpressionConstraint.hpp>
#include <vesk/qrv/ExpressionFactory.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IExpression.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>
#include <vesk/qrv/UnresolvedRelationshipBuilder.hpp>

#include <kelo/KOBClassBuilder.hpp>
#include <kelo/KOBPackage.hpp>
#include <kelo/factory/KeloFactoryClassInfo.hpp>

// One class record per host class: its short name and description, and how to define the class
// when the host first needs it.
namespace vesk::hx {

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name a class and a template argument
#define VESK_HX_RECORD(Record, Native)                                                                       \
    class Record : public kelo::factory::StdShareableHandleClassInfo<Native> {                               \
    public:                                                                                                  \
        using StdShareableHandleClassInfo::StdShareableHandleClassInfo;                                      \
        void defineClass(kelo::KOBClassBuilder& builder) override;                                           \
    }
// NOLINTEND(bugprone-macro-parentheses)

VESK_HX_RECORD(KobGraph, vesk::qrv::Graph);
VESK_HX_RECORD(KobExpressionFactory, vesk::qrv::ExpressionFactory);
VESK_HX_RECORD(KobExpressionConstraint, vesk::qrv::ExpressionConstraint);
// The native type is an interface, so objects of different concrete classes can stand behind this
// record.
VESK_HX_RECORD(KobExpression, vesk::qrv::IExpression);
VESK_HX_RECORD(KobQuery, vesk::qrv::Query);
VESK_HX_RECORD(KobQueryResult, vesk::qrv::QueryResult);
// Connection comes in through one of the headers above, none of which is named after it.
VESK_HX_RECORD(KobConnection, vesk::qrv::Connection);
VESK_HX_RECORD(KobUnresolvedRelationshipBuilder, vesk::qrv::UnresolvedRelationshipBuilder);

#undef VESK_HX_RECORD

// The package must not be null: registration calls addClass on it without a test. The same holds
// for the functions below.
void registerGraphClass(kelo::KOBPackage* package);
void registerExpressionFactoryClass(kelo::KOBPackage* package);
void registerExpressionConstraintClass(kelo::KOBPackage* package);
void registerExpressionClass(kelo::KOBPackage* package);
void registerKobQuery(kelo::KOBPackage* package);
void registerKobQueryResult(kelo::KOBPackage* package);
void registerKobConnectionClass(kelo::KOBPackage* package);
void registerKobUnresolvedRelationshipBuilder(kelo::KOBPackage* package);

} // namespace vesk::hx
