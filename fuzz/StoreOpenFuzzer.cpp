// Opening a store file: the input is written as the store of a graph that writes through, which
// then looks up, walks, queries and edits the seeds' project (StoreSeed.hpp). A file that is not a
// store, or a store that does not decode, must end in message exceptions; nothing else may happen.

#include "FuzzSupport.hpp"
#include "StoreSeed.hpp"

#include <vesk/qrv/ExpressionFactories.hpp>
#include <vesk/qrv/Query.hpp>
#include <vesk/qrv/QueryResult.hpp>

#include <memory>

namespace {

using namespace vesk::fuzz;

// Reads an item's properties and the relationships on both sides of it, one step deep. The results
// are dropped, since only the reading matters. An empty item, which a refused lookup leaves
// behind, returns at once.
void walk(const vesk::Item& item) {
    if (!item)
        return;
    (void)item->getType();
    (void)item->getNamedProperties();
    (void)item->getSharedProperties();
    for (const auto* collection : {&item->getOutgoingRelationships(), &item->getIncomingRelationships()})
        for (const vesk::Relationship& r : collection->toVector()) {
            (void)r->getType();
            // Either end may be empty in a damaged store, so each is tested before it is used.
            for (const vesk::Item& end : {r->getSourceItem(), r->getDestinationItem()})
                if (end)
                    (void)end->getType();
        }
}

// Runs the lookups first and then the steps that build on them. Each has its own
// refusedWithMessage(), so one refusal does not keep the later ones from running. A refused lookup
// leaves its handle empty, and the steps that need it are skipped: without the "ws" storage, for
// example, the last creation does not run.
void exercise(vesk::qrv::Graph& g) {
    vesk::ArtifactStorage storage;
    vesk::Artifact model, diagram, requirement;
    vesk::TaskEvidence run;
    refusedWithMessage([&] { storage = g.getStorageByCustomId(seed::kStorage); });
    refusedWithMessage([&] { model = g.getArtifactByAddress(seed::kModel, seed::kStorage); });
    refusedWithMessage(
        [&] { diagram = g.getArtifactByAddress(seed::kDiagram, seed::kModel, seed::kStorage); });
    refusedWithMessage([&] { requirement = g.getArtifactByAddress(seed::kRequirement, seed::kStorage); });
    refusedWithMessage([&] { run = g.getTaskEvidenceByCustomId(seed::kEvidenceType, seed::kEvidence); });
    for (const vesk::Item& item : std::initializer_list<vesk::Item>{model, diagram, requirement, run})
        refusedWithMessage([&] { walk(item); });
    if (model) {
        refusedWithMessage([&] {
            vesk::qrv::Query query;
            query.setRootNodeExpression(vesk::qrv::exprArtifact(model->getUuid()));
            query.addOutgoingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
            query.addIncomingExpression(vesk::qrv::exprAny(), vesk::qrv::exprAny(), vesk::qrv::exprAny());
            (void)query.execute(g)->getChecksum();
        });
        refusedWithMessage([&] { (void)g.getContents(model); });
    }
    if (diagram)
        refusedWithMessage([&] { (void)g.getContainer(diagram); });
    // Writes, into whatever the store is.
    refusedWithMessage([&] {
        const vesk::TaskEvidence made = g.try_createTaskEvidence("fuzz", "written").first;
        if (made && model)
            g.addRelationship(made, vesk::RelationshipType::TRACES, model, false);
    });
    // The removal follows the walk and the query, so those still see the whole project; no later
    // step uses requirement.
    if (requirement)
        refusedWithMessage([&] { g.removeArtifact(requirement); });
    if (storage)
        refusedWithMessage([&] { (void)g.try_createArtifact(u"/p/new.txt", storage); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scratchDir() / "store.db";
    // SQLite would apply a journal or log left by the previous input to the new file, so those
    // must go before the bytes are written, or a result would depend on more than its own input.
    removeStoreFiles(file);
    writeFile(file, data, size);
    // A refusal in the constructor skips exercise() altogether. The graph pointer is local to the
    // lambda, so it is released before the next input replaces the file.
    refusedWithMessage([&] {
        const auto graph = std::shared_ptr<vesk::qrv::Graph>(new vesk::qrv::Graph(file.u16string(), false));
        exercise(*graph);
    });
    return 0;
}
