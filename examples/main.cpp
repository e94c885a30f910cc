// Walks the main road as far as the library stands: a model of artifacts, found again by id and by
// type, related, copied into a second model, and a message logged.
#include <vesk/ArtifactModel.hpp>

#include <jw/i18n/convert.hpp>
#include <rk/ixo/query/Query.hpp>
#include <vesk/utils/Logger.hpp>
#include <vesk/utils/LoggerConfig.hpp>
#include <vesk/utils/StreamLogOutput.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <iostream>

namespace {

using rk::ixo::Model;
using rk::ixo::Value;
using rk::ixo::meta::Type;

std::size_t countOfType(const Model& model, const std::string& type) {
    rk::ixo::query::Query<vesk::Artifact> q(model);
    q.constrain(vesk::Item::type(), 0, Value(Type::stdString(), type));
    return q.count();
}

} // namespace

int main() {
    Model model = Model::create();

    const std::string storageName = "workspace";
    vesk::ArtifactStorage storage = vesk::ArtifactStorage::Builder(model)
                                        .doSetCustomId(storageName)
                                        .doSetId(vesk::ArtifactStorage::createId(storageName))
                                        .create();
    const std::u16string path = u"/project/controller.mdl";
    vesk::Artifact file = vesk::Artifact::Builder(model)
                              .doSetType("kf_model_file")
                              .doSetAddress(path)
                              .doSetStorage(storage)
                              .doSetId(vesk::Artifact::createFileId(path, storage->getId()))
                              .create();
    std::vector<vesk::Artifact> diagrams;
    for (const char16_t* address : {u"controller/top", u"controller/pid", u"controller/filter"}) {
        diagrams.push_back(vesk::Artifact::Builder(model)
                               .doSetType("kf_block_diagram")
                               .doSetAddress(address)
                               .doSetParentArtifact(file)
                               .doSetId(vesk::Artifact::createElementId(address, file->getId()))
                               .create());
        vesk::Relationship::Builder(model)
            .doSetType(vesk::RelationshipType::CONTAINS)
            .doSetSourceItem(file)
            .doSetDestinationItem(diagrams.back())
            .create();
    }
    std::cout << "model holds " << model->size() << " elements; file " << jw::i18n::to_string(file->getAddress())
              << " contains " << file->getOutgoingRelationships().size() << " block diagrams\n";

    // Ids are computed from addressing data, so the same address in the same storage finds the file.
    rk::ixo::query::Query<vesk::Artifact> byId(model);
    byId.constrain(vesk::Item::id(), 0,
                   Value(Type::uuid(), vesk::Artifact::createFileId(path, vesk::ArtifactStorage::createId("workspace"))));
    std::cout << "found by id: " << (byId.singleResult() == file ? "the file" : "nothing") << "\n";
    std::cout << "block diagrams by type: " << countOfType(model, "kf_block_diagram") << "\n";

    Model other = Model::create();
    vesk::ArtifactStorage copiedStorage = storage->copyInto(other);
    vesk::Artifact copy = file->copyFileInto(other, copiedStorage);
    std::cout << "copy in a second model: same id " << std::boolalpha << (copy->getId() == file->getId())
              << ", new element uuid " << (copy->getUuid() != file->getUuid()) << ", relationships "
              << copy->getOutgoingRelationships().size() << "\n";

    diagrams[1]->destroy();
    std::cout << "after destroying one diagram: " << countOfType(model, "kf_block_diagram")
              << " left, its handle is dead: " << !diagrams[1]->isLive() << "\n";

    auto config = vesk::utils::LoggerConfig::initialize();
    auto output = std::make_shared<vesk::utils::StreamLogOutput>(std::cout);
    config->addOutput(output);
    vesk::utils::Logger("Graph", false).log("main", __LINE__, 4, "an ERROR record from the example");
    vesk::utils::LoggerConfig::shutdown();
    return 0;
}
