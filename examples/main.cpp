// Walks the main road as far as the library stands: a graph over a store file, items written
// through its model, and a second graph over the same file that finds them again.
#include <vesk/ArtifactModel.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>

#include <filesystem>
#include <iostream>

namespace {

using vesk::qrv::Graph;

std::shared_ptr<Graph> openGraph(const std::filesystem::path& file) {
    return std::shared_ptr<Graph>(new Graph(jw::i18n::to_ustring(file.string()), false));
}

std::string text(const std::u16string& s) { return jw::i18n::to_string(s); }

} // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / ("vesk_example_" + std::to_string(::getpid()));
    const auto file = folder / "project" / "graph.store";
    std::filesystem::create_directories(folder);

    const std::string storageName = "workspace";
    const std::u16string modelPath = u"/project/controller.mdl";
    {
        auto graph = openGraph(file);
        const rk::ixo::Model& model = graph->getModel();
        auto storage = vesk::ArtifactStorage::Builder(model)
                           .doSetCustomId(storageName)
                           .doSetId(vesk::ArtifactStorage::createId(storageName))
                           .create();
        graph->getStorageIndex().add(storage);
        auto tx = model->beginTransaction(false);
        auto modelFile = vesk::Artifact::Builder(model)
                             .doSetType("kf_model_file")
                             .doSetAddress(modelPath)
                             .doSetStorage(storage)
                             .doSetId(vesk::Artifact::createFileId(modelPath, storage->getId()))
                             .create();
        graph->getArtifactIndex().add(modelFile);
        for (const char16_t* address : {u"controller/top", u"controller/pid"}) {
            auto diagram = vesk::Artifact::Builder(model)
                               .doSetType("kf_block_diagram")
                               .doSetAddress(address)
                               .doSetParentArtifact(modelFile)
                               .doSetId(vesk::Artifact::createElementId(address, modelFile->getId()))
                               .create();
            graph->getArtifactIndex().add(diagram);
            vesk::Relationship::Builder(model)
                .doSetType(vesk::RelationshipType::CONTAINS)
                .doSetSourceItem(modelFile)
                .doSetDestinationItem(diagram)
                .create();
        }
        auto run = vesk::TaskEvidence::Builder(model)
                       .doSetType("kf_test_sim")
                       .doSetCustomId("run-1")
                       .doSetId(vesk::TaskEvidence::createId("kf_test_sim", "run-1"))
                       .create();
        graph->getTaskEvidenceIndex().add(run);
        tx.commit();
        std::cout << "graph over " << file.string() << ": " << model->size() << " elements written\n";
        std::cout << "  file " << text(modelFile->getAddress()) << " has id " << text(vesk::qrv::uuidToUString(modelFile->getId()))
                  << "\n";
    }

    auto again = openGraph(file);
    std::cout << "a second graph over the same file starts with " << again->getModel()->size() << " elements loaded\n";
    vesk::Artifact found = again->getArtifactByAddress(modelPath, storageName);
    std::cout << "  by address: " << (found ? text(found->getAddress()) : "nothing") << ", type " << found->getType()
              << ", " << found->getOutgoingRelationships().size() << " contained block diagrams\n";
    vesk::Artifact pid = again->getArtifactByAddress(u"controller/pid", modelPath, storageName);
    std::cout << "  element by address: " << (pid ? text(pid->getAddress()) : "nothing") << "\n";
    std::cout << "  storage by custom id: " << (again->getStorageByCustomId(storageName) ? "found" : "missing") << "\n";
    vesk::TaskEvidence run = again->getTaskEvidenceByCustomId("kf_test_sim", "run-1");
    std::cout << "  task evidence by type and custom id: " << (run ? run->getCustomId() : "missing") << "\n";
    std::cout << "  now loaded: " << again->getModel()->size() << " elements\n";

    again.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
