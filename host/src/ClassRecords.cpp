/*
 * Creates the class records and adds them to a package. Each register function fixes a record
 * type, short name and description, and leaves allocation, construction and hand-over to
 * registerRecord.
 */
#include "ClassRecords.hpp"

#include <corvel/core/except/bad_alloc.hpp>

#include <cstdlib>
#include <new>

namespace vesk::hx {
namespace {

constexpr int kPackageTakesRecord = 2;
// Shared by three records. A string literal lives for the whole program, so the pointer stays
// valid however long a record exists.
constexpr const char* kExpressions = "Creates expressions for graph queries.";

// A zero-filled record made in calloc'd memory; freed with nqFree when it cannot be completed.
template <class Record>
void registerRecord(kelo::KOBPackage* package, const char* shortName, const char* description) {
    void* memory = std::calloc(1, sizeof(Record));
    // calloc reports failure with null, not an exception, so it is turned into one here before the
    // placement new could use the pointer.
    if (memory == nullptr)
        throw corvel::core::except::bad_alloc();
    Record* record = nullptr;
    try {
        record = new (memory) Record(shortName, description);
    } catch (...) {
        // A placement new does not release its memory when the constructor throws, so this must.
        // The rethrow then skips addClass, and the package never receives a half-built record.
        nqFree(memory);
        throw;
    }
    package->addClass(record, kPackageTakesRecord);
}

} // namespace

void registerGraphClass(kelo::KOBPackage* p) {
    registerRecord<KobGraph>(p, "Graph", "Creates graph holding artifacts.");
}
void registerExpressionFactoryClass(kelo::KOBPackage* p) {
    registerRecord<KobExpressionFactory>(p, "ExpressionFactory", kExpressions);
}
void registerExpressionConstraintClass(kelo::KOBPackage* p) {
    registerRecord<KobExpressionConstraint>(p, "ExpressionConstraint", kExpressions);
}
// The host name is "Expression", though the native type behind the record is the interface
// IExpression.
void registerExpressionClass(kelo::KOBPackage* p) {
    registerRecord<KobExpression>(p, "Expression", kExpressions);
}
void registerKobQuery(kelo::KOBPackage* p) {
    registerRecord<KobQuery>(p, "Query", "Creates a graph query.");
}
void registerKobQueryResult(kelo::KOBPackage* p) {
    registerRecord<KobQueryResult>(p, "QueryResult", "Query result data.");
}
void registerKobConnectionClass(kelo::KOBPackage* p) {
    registerRecord<KobConnection>(p, "Connection", "Item Relationship Item Connection.");
}
void registerKobUnresolvedRelationshipBuilder(kelo::KOBPackage* p) {
    registerRecord<KobUnresolvedRelationshipBuilder>(p, "UnresolvedRelationshipBuilder",
                                                     "Builder to create unresolved relationships.");
}

} // namespace vesk::hx
