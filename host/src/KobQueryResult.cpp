/*
 * Makes QueryResult available to the host, mostly by binding its getters directly. Two getters
 * need adapters: connections are handed out as shared copies, and sequences are built into nested
 * cell arrays. The three properties are read-only, and nothing registered here is a setter.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"

namespace vesk::hx {
namespace {

using vesk::qrv::Connection;
using vesk::qrv::QueryResult;

// A result created this way has the TRAVERSE type, the same as the one a query returns when it
// gets no graph.
std::shared_ptr<QueryResult> newQueryResult() {
    return std::shared_ptr<QueryResult>(new QueryResult(vesk::qrv::QueryResultType::TRAVERSE));
}

// New copies on every call: the host may change them without touching the result.
std::vector<std::shared_ptr<Connection>> getConnectionsAdapter(const QueryResult& result) {
    const std::vector<Connection>& connections = result.getConnections();
    std::vector<std::shared_ptr<Connection>> out;
    out.reserve(connections.size());
    // Copies: a connection whose relationship is gone still knows which end was the source.
    for (const Connection& c : connections)
        out.push_back(std::make_shared<Connection>(c));
    return out;
}

// Nx1 cells of 1xM cells of item objects, each under its own class.
evArray_tag* getSequencesAdapter(const QueryResult& result) {
    const std::vector<QueryResult::Row>& rows = result.getSequences();
    // Looked up on the first call and kept in a static, so later calls and all cells use the same
    // class id.
    static const KOBInternedBase itemClass = declaredClassId<vesk::Item>();
    // Two sequences of 3 and 0 items give a 2x1 outer array holding a 1x3 and a 1x0 cell array;
    // rows may differ in length.
    evArray_tag* outer = evCreateCellMatrix(rows.size(), 1);
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            evArray_tag* row = evCreateCellMatrix(1, rows[i].size());
            // The row is attached before it is filled. If announcing an element throws, the row
            // already belongs to outer, which is the only array the handler destroys.
            evSetCell(outer, i, row);
            for (std::size_t j = 0; j < rows[i].size(); ++j)
                evSetCell(row, j, announceElement(rows[i][j].get(), itemClass));
        }
    } catch (...) {
        evDestroyArray(outer);
        // Rethrown after the cleanup so that the caller still sees the original error.
        throw;
    }
    return outer;
}

} // namespace

void KobQueryResult::defineClass(kelo::KOBClassBuilder& builder) {
    ClassDefinition d(builder, "vesk.qrv.QueryResult", "QueryResult");
    d.heterogeneousSuperclass();
    d.constructor(&newQueryResult, words::kHidden);
    d.property("Configuration", &QueryResult::getConfiguration, words::kReadOnlyProperty);
    d.property("Checksum", &QueryResult::getChecksum, words::kReadOnlyProperty);
    d.property("HasErrors", &QueryResult::hasError, words::kReadOnlyProperty);
    d.member("getSharedProperties", &QueryResult::getSharedProperties);
    d.member("getItems", &QueryResult::getItems);
    d.member("getRootItems", &QueryResult::getRootItems);
    d.member("getLeafItems", &QueryResult::getLeafItems);
    d.member("getArtifacts", &QueryResult::getArtifacts);
    d.member("getTaskEvidences", &QueryResult::getTaskEvidences);
    d.member("getRelationships", &QueryResult::getRelationships);
    d.adapter("getConnections", &getConnectionsAdapter);
    d.adapter("getSequences", &getSequencesAdapter);
}

} // namespace vesk::hx
