/*
 * Registers the host classes package by package: the graph class goes into vesk, then the query
 * classes into qrv, which is looked up inside vesk and so needs it first.
 */
#include "ClassRecords.hpp"

#include <vesk/hx/Module.hpp>

void PXInitialize_vesk_qrv() {
    kelo::KOBPackage* vesk = kelo::hqGetGlobalPackage("vesk");
    vesk::hx::registerGraphClass(vesk);
    kelo::KOBPackage* qrv = kelo::hqGetSubPackage(vesk, "qrv");
    vesk::hx::registerExpressionFactoryClass(qrv);
    vesk::hx::registerExpressionConstraintClass(qrv);
    vesk::hx::registerExpressionClass(qrv);
    vesk::hx::registerKobQuery(qrv);
    vesk::hx::registerKobQueryResult(qrv);
    vesk::hx::registerKobConnectionClass(qrv);
    vesk::hx::registerKobUnresolvedRelationshipBuilder(qrv);
}

void PXTerminate_vesk_qrv() {}
