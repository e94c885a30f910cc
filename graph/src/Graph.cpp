#include <vesk/qrv/Graph.hpp>

#include "ConnectToZEL.hpp"
#include "LiveEntry.hpp"

#include <vesk/qrv/LazyIDIndex.hpp>

#include <vesk/ArtifactModel.hpp>

#include <jw/filesystem/basic_path.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <utility>

namespace vesk::qrv {
namespace {

// What a lookup gives: the stored handle, null for a tombstone or no entry.
template <class T> T handleOf(const T* entry) {
    return entry != nullptr ? *entry : T();
}

} // namespace

bool Graph::DebugMode = false;

Graph::Graph(std::u16string path, bool flag)
    : logger("Graph", false),
      model(rk::ixo::Model::create(boost::uuids::nil_uuid(), rk::ixo::ModelConstellation{},
                                   rk::ixo::DefaultWorkQueueFactory{})),
      artifactIndex(std::make_unique<LazyIDIndex<vesk::Artifact>>(model)),
      taskEvidenceIndex(std::make_unique<LazyIDIndex<vesk::TaskEvidence>>(model)),
      storageIndex(std::make_unique<LazyIDIndex<vesk::ArtifactStorage>>(model)),
      sharedPropertyIndex(std::make_unique<LazyIDIndex<vesk::SharedProperty>>(model)),
      liveQueryResultCache(std::make_unique<LiveQueryResultCache>()) {
    if (path.empty())
        return;
    connectToZEL(jw::filesystem::basic_path(std::move(path)), model, 2, flag ? 0 : 1, 0);
}

Graph::~Graph() {
    // The model goes first, with every element and the store's attachment; the members then let go
    // of their handles in reverse declaration order: cache, the four indexes, the model, the logger.
    try {
        model->destroy();
    } catch (...) {
        // A store that fails to detach cannot keep the graph alive.
    }
}

int Graph::getSharingType() const {
    return 0;
}

std::string Graph::getFullyQualifiedKeloTypeName() const {
    return "vesk.Graph";
}

void Graph::clear() {
    model->destroyAllContents();
    artifactIndex->clear();
    taskEvidenceIndex->clear();
    sharedPropertyIndex->clear();
    storageIndex->clear();
}

vesk::ArtifactStorage Graph::getStorageByCustomId(const std::string& customId) const {
    return handleOf(storageIndex->findById(vesk::ArtifactStorage::createId(customId)));
}

vesk::Artifact Graph::getArtifactByAddress(const std::u16string& address,
                                           const std::string& storageCustomId) const {
    return handleOf(artifactIndex->findById(
        vesk::Artifact::createFileId(address, vesk::ArtifactStorage::createId(storageCustomId))));
}

vesk::Artifact Graph::getArtifactByAddress(const std::u16string& address, const std::u16string& parentAddress,
                                           const std::string& storageCustomId) const {
    const boost::uuids::uuid fileId =
        vesk::Artifact::createFileId(parentAddress, vesk::ArtifactStorage::createId(storageCustomId));
    return handleOf(artifactIndex->findById(vesk::Artifact::createElementId(address, fileId)));
}

vesk::TaskEvidence Graph::getTaskEvidenceByCustomId(const std::string& type,
                                                    const std::string& customId) const {
    return handleOf(taskEvidenceIndex->findById(vesk::TaskEvidence::createId(type, customId)));
}

template <> vesk::Item Graph::getById<vesk::Item>(const boost::uuids::uuid& id) const {
    // An artifact shadows a task evidence with the same id.
    if (vesk::Artifact artifact = liveEntry(artifactIndex->findById(id)))
        return artifact;
    return liveEntry(taskEvidenceIndex->findById(id));
}

bool Graph::belongsToGraph(const rk::ixo::ModelElement& element) const {
    return element && element.get()->isLive() && element.get()->modelImpl() == model.get();
}

} // namespace vesk::qrv
