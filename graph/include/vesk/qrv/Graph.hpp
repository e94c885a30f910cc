#pragma once

#include <vesk/qrv/Export.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/Handles.hpp>
#include <vesk/utils/Logger.hpp>

#include <corvel/core/except/Exception.hpp>
#include <kelo/factory/StdShareable.hpp>
#include <rk/ixo/Model.hpp>
#include <rk/ixo/ModelElement.hpp>

#include <boost/uuid/uuid.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::qrv {

class QueryResult;

// The store every query and host method works on: one model holding the items, identity indexes
// that find storages, artifacts, task evidences and shared properties by their computed id, and
// the live-query cache. Made with new and owned by std::shared_ptr.
class VESK_QRV_EXPORT Graph : public kelo::factory::full::StdShareable {
public:
    template <class T> class LazyIDIndex;
    using LiveQueryResultCache = std::map<boost::uuids::uuid, std::shared_ptr<const QueryResult>>;

    // Turns on the full relationship rule checks; nothing in the library sets it.
    static bool DebugMode;

    // `path` names the store file (empty: none); `flag` true only reads the store, false writes
    // every change to it.
    Graph(std::u16string path, bool flag);
    ~Graph() override;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;

    const rk::ixo::Model& getModel() const { return model; }
    // Destroys every element and empties the indexes; the model, its store and the live-query cache
    // stay.
    void clear();

    // Lookups by addressing data: the id is computed from the texts alone, so neither the storage
    // nor the file needs to exist. Null for nothing found or a removed item.
    vesk::ArtifactStorage getStorageByCustomId(const std::string& customId) const;
    vesk::Artifact getArtifactByAddress(const std::u16string& address,
                                        const std::string& storageCustomId) const;
    vesk::Artifact getArtifactByAddress(const std::u16string& address, const std::u16string& parentAddress,
                                        const std::string& storageCustomId) const;
    vesk::TaskEvidence getTaskEvidenceByCustomId(const std::string& type, const std::string& customId) const;
    // Only vesk::Item: the artifact with the id, else the task evidence with it, else null.
    template <class T> T getById(const boost::uuids::uuid& id) const;

    // Const because the host lookups reach them from const members; a lookup records what it finds
    // in the store even then.
    LazyIDIndex<vesk::Artifact>& getArtifactIndex() const { return *artifactIndex; }
    LazyIDIndex<vesk::TaskEvidence>& getTaskEvidenceIndex() const { return *taskEvidenceIndex; }
    LazyIDIndex<vesk::ArtifactStorage>& getStorageIndex() const { return *storageIndex; }
    LazyIDIndex<vesk::SharedProperty>& getSharedPropertyIndex() const { return *sharedPropertyIndex; }

    // --- adding items and shared properties ---------------------------------------------------
    // Copies of items of other models under their computed ids; duplicates are refused.
    vesk::ArtifactStorage addStorage(const vesk::ArtifactStorage& storage);
    vesk::Artifact addArtifact(const vesk::Artifact& artifact);
    vesk::TaskEvidence addTaskEvidence(const vesk::TaskEvidence& evidence);
    vesk::SharedProperty addSharedProperty(const vesk::SharedProperty& property);
    // The item and whether this call made it; (null, false) when nothing could be made. Failures are
    // logged, never thrown.
    std::pair<vesk::Artifact, bool> try_createArtifact(const std::u16string& address,
                                                       const vesk::ArtifactStorage& storage);
    std::pair<vesk::Artifact, bool> try_createArtifact(const std::u16string& address,
                                                       const vesk::Artifact& parent);
    std::pair<vesk::TaskEvidence, bool> try_createTaskEvidence(const std::string& type,
                                                               const std::string& customId);
    bool linkSharedProperty(const vesk::SharedProperty& property, const vesk::Item& item);
    bool unlinkSharedProperty(const vesk::SharedProperty& property, const vesk::Item& item);
    void changeSharedProperty(const vesk::SharedProperty& property, const std::string& name,
                              const std::u16string& value);

    // --- relationships ------------------------------------------------------------------------
    vesk::Relationship addRelationship(const vesk::Item& source, const vesk::RelationshipType& type,
                                       const vesk::Item& destination, bool destinationIsOwner);
    vesk::Relationship addRelationshipByUuid(const boost::uuids::uuid& sourceUuid,
                                             const vesk::RelationshipType& type,
                                             const boost::uuids::uuid& destinationUuid,
                                             bool destinationIsOwner);
    vesk::Relationship getRelationship(const vesk::Item& source, const vesk::RelationshipType& type,
                                       const vesk::Item& destination) const;
    void connectRelationship(const vesk::Relationship& relationship, const vesk::Artifact& item);
    void disconnectRelationship(const vesk::Relationship& relationship, bool keepHandlingArtifact);
    bool removeRelationship(const vesk::Relationship& relationship);
    std::uint64_t getNumberOfUnresolvedRelationships() const;
    std::vector<vesk::Relationship> getAllUnresolvedRelationships() const;
    std::vector<vesk::Relationship> getAllUnresolvedRelationships(const vesk::RelationshipType& type) const;

    // --- removing, moving and updating ---------------------------------------------------------
    bool removeArtifact(const vesk::Artifact& artifact);
    bool removeTaskEvidence(const vesk::TaskEvidence& evidence);
    bool removeItem(const vesk::Item& item);
    bool removeStorage(const vesk::ArtifactStorage& storage);
    bool removeSharedProperty(const vesk::SharedProperty& property);
    vesk::Artifact moveArtifact(const vesk::Artifact& file, const vesk::ArtifactStorage& newStorage,
                                const std::u16string& newAddress);
    void moveSlot(vesk::Slot slot, const std::u16string& parentAddress, const std::u16string& address);
    bool updateArtifact(const vesk::Artifact& target, const vesk::Artifact& source) const;

    // --- structural questions -------------------------------------------------------------------
    vesk::Item getContainer(const vesk::Artifact& artifact) const;
    std::vector<vesk::Artifact> getContents(const vesk::Artifact& artifact) const;
    vesk::Artifact getChecksummedArtifact(const vesk::Artifact& artifact) const;
    vesk::Artifact getRootArtifact(const vesk::Artifact& artifact) const;
    vesk::Item getDerivingTaskEvidence(const vesk::Artifact& artifact) const;
    std::vector<vesk::Artifact> getAllFileArtifacts() const;
    std::vector<vesk::Artifact> getAllElementsOf(const vesk::Artifact& file) const;

    // --- files -------------------------------------------------------------------------------------
    // The whole model, in the framework's XML or JSON form; true when they return.
    bool saveAsXml(const std::u16string& path) const;
    bool saveAsJson(const std::u16string& path) const;
    // The model's contents replaced by the file's, the indexes rebuilt; a file that cannot be read
    // changes nothing. The live-query cache is not touched.
    void loadFromXml(const std::u16string& path);
    void loadFromJson(const std::u16string& path);

    // --- live queries -----------------------------------------------------------------------------
    // The cached result for the configuration's uuid, or the result of running a query of it, then
    // kept. Const: the cache is reached through its owner, so a const graph fills it too. Defined
    // with the cache, in query/src/LiveQueryCache.cpp, as running a query is the query layer's.
    std::shared_ptr<const QueryResult> liveQuery(const vesk::qrv::QueryConfiguration& configuration) const;
    void clearLiveQueryResultCache();

    // A live element of this graph's model; a destroyed element belongs to no graph.
    bool belongsToGraph(const rk::ixo::ModelElement& element) const;

    // The guards the editing members run first; `role` names the refused argument.
    template <class T> void throwIfNotValid(const T& item, const std::string& role) const {
        if (!item)
            corvel::core::except::throwMessage(qrvmsg::InvalidElement(role));
    }
    template <class T> void throwIfNotValidInModel(const T& item, const std::string& role) const {
        if (!belongsToGraph(item))
            corvel::core::except::throwMessage(qrvmsg::InvalidExternalElement(role));
    }

private:
    // An item of this graph as it is, or the graph's item with the id it carries; null otherwise.
    vesk::Item resolveEnd(const vesk::Item& item) const;
    vesk::Relationship resolveRelationship(const vesk::Relationship& relationship) const;
    // A removal with every cascade it sets off, run on a work stack of its own.
    class Cascade;
    template <class Parser> void load(const std::u16string& path);
    void populateIndexes();

    // Declaration order is the release order reversed: the destructor relies on it.
    vesk::utils::Logger logger;
    rk::ixo::Model model;
    std::unique_ptr<LazyIDIndex<vesk::Artifact>> artifactIndex;
    std::unique_ptr<LazyIDIndex<vesk::TaskEvidence>> taskEvidenceIndex;
    std::unique_ptr<LazyIDIndex<vesk::ArtifactStorage>> storageIndex;
    std::unique_ptr<LazyIDIndex<vesk::SharedProperty>> sharedPropertyIndex;
    std::unique_ptr<LiveQueryResultCache> liveQueryResultCache;
};

template <> VESK_QRV_EXPORT vesk::Item Graph::getById<vesk::Item>(const boost::uuids::uuid& id) const;

} // namespace vesk::qrv

// The nested index is part of the graph's interface: defined once the graph is.
#include <vesk/qrv/LazyIDIndex.hpp>
