/*
 * Exposes the native Graph to the host as vesk.Graph. Members whose signatures already suit the
 * host are bound directly; the rest go through adapters that parse uuid text, choose among
 * overloads or drop part of a result. Questions about content take three routes: lookups by id use
 * the graph's indexes, lookups by element uuid search its model, and counts and lists run over the
 * model through functions such as those in GraphCounts. A lookup without a match gives an empty
 * handle, and the has... methods are the same lookups reduced to a bool.
 */
#include "ClassDefinition.hpp"
#include "ClassRecords.hpp"
#include "GraphCounts.hpp"

#include <vesk/qrv/LazyIDIndex.hpp>
#include <vesk/qrv/ModelHelpers.hpp>

namespace vesk::hx {
namespace {

using vesk::qrv::Graph;

std::shared_ptr<Graph> makeGraphFromText(const std::u16string& path) {
    // The parameter is const, so the constructor is handed a copy of its own that it may consume.
    return std::shared_ptr<Graph>(new Graph(std::u16string(path), false));
}
std::shared_ptr<Graph> makeGraph() {
    // Uses the same native constructor as makeGraphFromText, with an empty path and the same
    // second argument.
    return std::shared_ptr<Graph>(new Graph(std::u16string(), false));
}

// Hands the host the graph's own model; the counting and listing adapters below query that same
// model.
rk::ixo::Model getModelAdapter(const Graph& graph) {
    return graph.getModel();
}

// Lookups by id go through the graph's identity indexes; by element uuid through the model.
template <class T> T fromIndex(Graph::LazyIDIndex<T>& index, const boost::uuids::uuid& id) {
    // The index answers with a pointer to its entry, null when the id is unknown. The handle is
    // copied out, so the caller does not depend on the entry staying in place.
    T* entry = index.findById(id);
    return entry == nullptr ? T() : *entry;
}
template <class T> T byId(const Graph& graph, const std::u16string& text) {
    // The text is parsed once, ahead of the branches, so a malformed id is treated alike for every
    // element class.
    const boost::uuids::uuid id = vesk::qrv::uuidFromUString(text);
    // Plain items are looked up with getById, while each concrete class has an index of its own.
    // The choice is made at compile time.
    if constexpr (std::is_same_v<T, vesk::Item>)
        return graph.getById<vesk::Item>(id);
    else if constexpr (std::is_same_v<T, vesk::Artifact>)
        return fromIndex(graph.getArtifactIndex(), id);
    else if constexpr (std::is_same_v<T, vesk::TaskEvidence>)
        return fromIndex(graph.getTaskEvidenceIndex(), id);
    else if constexpr (std::is_same_v<T, vesk::SharedProperty>)
        return fromIndex(graph.getSharedPropertyIndex(), id);
    else
        return fromIndex(graph.getStorageIndex(), id);
}
template <class T, T (*find)(const rk::ixo::Model&, const boost::uuids::uuid&)>
T byUuid(const Graph& graph, const std::u16string& text) {
    // The search function is fixed at compile time, one per element class, so a single template
    // covers both the getters and the has... checks by uuid.
    return find(graph.getModel(), vesk::qrv::uuidFromUString(text));
}
// Runs the full lookup and tests the handle, so hasItem is true exactly when getItem would return
// a non-empty item for the same text.
template <class T> bool hasById(const Graph& graph, const std::u16string& text) {
    return static_cast<bool>(byId<T>(graph, text));
}
// The counterpart of hasById for element uuids; T has to match the return type of find.
template <class T, T (*find)(const rk::ixo::Model&, const boost::uuids::uuid&)>
bool hasByUuid(const Graph& graph, const std::u16string& text) {
    return static_cast<bool>(byUuid<T, find>(graph, text));
}

vesk::Relationship getRelationshipAdapter(const Graph& graph, const vesk::Item& source,
                                          const vesk::RelationshipType& type, const vesk::Item& destination) {
    // Source, type and destination identify the relationship together, and the direction counts:
    // the source is passed first.
    return graph.getRelationship(source, type, destination);
}
bool hasRelationshipAdapter(const Graph& graph, const vesk::Item& source, const vesk::RelationshipType& type,
                            const vesk::Item& destination) {
    // The same lookup as getRelationshipAdapter, with an empty handle read as false.
    return static_cast<bool>(graph.getRelationship(source, type, destination));
}

vesk::Artifact getFileByAddress(const Graph& graph, const std::u16string& address,
                                const std::string& storage) {
    // Without a parent address this picks the native overload for artifacts addressed directly
    // within a storage.
    return graph.getArtifactByAddress(address, storage);
}
vesk::Artifact getElementByAddress(const Graph& graph, const std::u16string& address,
                                   const std::u16string& parentAddress, const std::string& storage) {
    // The parent's address narrows the search to an element inside another artifact; the storage
    // stays the last argument in both forms.
    return graph.getArtifactByAddress(address, parentAddress, storage);
}
vesk::ArtifactStorage getStorageByCustomIdAdapter(const Graph& graph, const std::string& customId) {
    return graph.getStorageByCustomId(customId);
}

// The get-or-create members answer whether they created; the host only sees the item.
vesk::Artifact tryCreateFile(Graph& graph, const std::u16string& address,
                             const vesk::ArtifactStorage& storage) {
    // The native call returns a pair, and first is the artifact whether it was found or newly
    // made. The host therefore cannot tell the two cases apart from the result.
    return graph.try_createArtifact(address, storage).first;
}
vesk::Artifact tryCreateElement(Graph& graph, const std::u16string& address, const vesk::Artifact& parent) {
    // Here the parent artifact takes the place of the storage, which selects the other native
    // overload.
    return graph.try_createArtifact(address, parent).first;
}
vesk::TaskEvidence tryCreateTaskEvidence(Graph& graph, const std::string& type, const std::string& customId) {
    // Type and custom id are both strings, so the compiler will not notice if they are swapped.
    return graph.try_createTaskEvidence(type, customId).first;
}

vesk::Relationship addRelationshipAdapter(Graph& graph, const vesk::Item& source,
                                          const vesk::RelationshipType& type, const vesk::Item& destination) {
    // Fixes the ownership flag at false, so the destination does not become the owner. Hosts that
    // want it to be use the form with a fourth argument.
    return graph.addRelationship(source, type, destination, false);
}
vesk::Relationship addRelationshipWithOwnerAdapter(Graph& graph, const vesk::Item& source,
                                                   const vesk::RelationshipType& type,
                                                   const vesk::Item& destination, bool destinationIsOwner) {
    return graph.addRelationship(source, type, destination, destinationIsOwner);
}
vesk::Relationship addRelationshipByUuidAdapter(Graph& graph, const std::u16string& source,
                                                const vesk::RelationshipType& type,
                                                const std::u16string& destination, bool destinationIsOwner) {
    // Both texts are parsed before the graph is touched, so if parsing either one throws, no
    // relationship has been added.
    const boost::uuids::uuid from = vesk::qrv::uuidFromUString(source);
    const boost::uuids::uuid to = vesk::qrv::uuidFromUString(destination);
    return graph.addRelationshipByUuid(from, type, to, destinationIsOwner);
}

// Counts and collections are questions to the graph's model.
template <auto Count> std::uint64_t countAdapter(const Graph& graph) {
    // Count is a function from GraphCounts given as a template argument, which makes each
    // instantiation a plain function that can be bound as an adapter.
    return Count(graph.getModel());
}
template <auto Count> std::uint64_t countOfTypeAdapter(const Graph& graph, const std::string& type) {
    // Needs a Count that takes the type as a second argument; the artifact type here is text,
    // unlike relationship types.
    return Count(graph.getModel(), type);
}
std::uint64_t countRelationshipsOfTypeAdapter(const Graph& graph, const vesk::RelationshipType& type) {
    // There is no counting query for this case: the matching relationships are collected and the
    // size of the list is returned. This costs as much as listing every relationship of the model.
    return collectRelationshipsOfType(graph.getModel(), type).size();
}
template <class T, std::vector<T> (*Collect)(const rk::ixo::Model&)>
std::vector<T> collectAdapter(const Graph& graph) {
    // T is spelled out beside Collect because the signature of Collect depends on it; a function
    // returning another element class is rejected at compile time.
    return Collect(graph.getModel());
}
template <class T, std::vector<T> (*Collect)(const rk::ixo::Model&, const std::string&)>
std::vector<T> collectOfTypeAdapter(const Graph& graph, const std::string& type) {
    // The typed form leaves the filtering to Collect, so the vector holds matching elements only.
    return Collect(graph.getModel(), type);
}
std::vector<vesk::Relationship> collectRelationshipsOfTypeAdapter(const Graph& graph,
                                                                  const vesk::RelationshipType& type) {
    // Takes the enumerator instead of text, so the collectOfTypeAdapter template does not fit.
    return collectRelationshipsOfType(graph.getModel(), type);
}
std::vector<vesk::Relationship> unresolvedAdapter(const Graph& graph) {
    // Unresolved relationships are asked of the graph itself rather than counted or listed through
    // its model.
    return graph.getAllUnresolvedRelationships();
}
std::vector<vesk::Relationship> unresolvedOfTypeAdapter(const Graph& graph,
                                                        const vesk::RelationshipType& type) {
    // Passing the type selects the filtering overload of the native member.
    return graph.getAllUnresolvedRelationships(type);
}

} // namespace

// Registers the host names in groups: files and model, counts, lists, checks, additions, removals,
// lookups and updates. Several names appear twice with different argument lists, and each pair has
// to stay distinguishable by its arguments.
void KobGraph::defineClass(kelo::KOBClassBuilder& builder) {
    using namespace vesk::qrv;
    ClassDefinition d(builder, "vesk.Graph", "Graph");

    d.constructor(&makeGraphFromText);
    d.constructor(&makeGraph);

    d.member("saveAsXml", &Graph::saveAsXml);
    d.member("saveAsJson", &Graph::saveAsJson);
    d.member("loadFromXml", &Graph::loadFromXml);
    d.member("loadFromJson", &Graph::loadFromJson);
    d.adapter("getModel", &getModelAdapter);
    d.member("clearLiveQueryResultCache", &Graph::clearLiveQueryResultCache);

    // Each count comes in two forms, without arguments for the class as a whole and with a type
    // for a part of it.
    d.adapter("getNumberOfItems", &countAdapter<countItems>);
    d.adapter("getNumberOfItems", &countOfTypeAdapter<countItemsOfType>);
    d.adapter("getNumberOfArtifacts", &countAdapter<countArtifacts>);
    d.adapter("getNumberOfArtifacts", &countOfTypeAdapter<countArtifactsOfType>);
    d.adapter("getNumberOfTaskEvidences", &countAdapter<countTaskEvidences>);
    d.adapter("getNumberOfTaskEvidences", &countOfTypeAdapter<countTaskEvidencesOfType>);
    d.adapter("getNumberOfSlots", &countAdapter<countSlots>);
    d.adapter("getNumberOfSlots", &countOfTypeAdapter<countSlotsOfType>);
    d.adapter("getNumberOfRelationships", &countAdapter<countRelationships>);
    // The typed count for relationships has its own adapter because it filters by enumerator after
    // listing.
    d.adapter("getNumberOfRelationships", &countRelationshipsOfTypeAdapter);
    // Shared properties are counted and listed without a type filter, so each has a single form.
    d.adapter("getNumberOfSharedProperties", &countAdapter<countSharedProperties>);
    d.member("getNumberOfUnresolvedRelationships", &Graph::getNumberOfUnresolvedRelationships);

    // The untyped list uses collectAllItems, while the typed one below uses collectItemsOfType
    // from GraphCounts. A change to one route does not carry over to the other.
    d.adapter("getAllItems", &collectAdapter<vesk::Item, collectAllItems>);
    d.adapter("getAllItems", &collectOfTypeAdapter<vesk::Item, collectItemsOfType>);
    d.adapter("getAllArtifacts", &collectAdapter<vesk::Artifact, collectAllArtifacts>);
    d.adapter("getAllArtifacts", &collectOfTypeAdapter<vesk::Artifact, collectArtifactsOfType>);
    d.adapter("getAllTaskEvidences", &collectAdapter<vesk::TaskEvidence, collectAllTaskEvidences>);
    d.adapter("getAllTaskEvidences", &collectOfTypeAdapter<vesk::TaskEvidence, collectTaskEvidencesOfType>);
    d.adapter("getAllSlots", &collectAdapter<vesk::Slot, collectAllSlots>);
    d.adapter("getAllSlots", &collectOfTypeAdapter<vesk::Slot, collectSlotsOfType>);
    // For relationships both forms rest on collectRelationships in GraphCounts, the typed one by
    // way of collectRelationshipsOfType.
    d.adapter("getAllRelationships", &collectAdapter<vesk::Relationship, collectRelationships>);
    d.adapter("getAllRelationships", &collectRelationshipsOfTypeAdapter);
    // This list is gathered through a reflective query, unlike the others from GraphCounts.
    d.adapter("getAllSharedProperties", &collectAdapter<vesk::SharedProperty, collectSharedProperties>);
    d.adapter("getAllUnresolvedRelationships", &unresolvedAdapter);
    d.adapter("getAllUnresolvedRelationships", &unresolvedOfTypeAdapter);

    d.adapter("hasItem", &hasById<vesk::Item>);
    // Id and uuid lookups both take one string, so the uuid form is told apart by its name and not
    // by its arguments.
    d.adapter("hasItemByUuid", &hasByUuid<vesk::Item, findItemByUuid>);
    d.adapter("hasArtifact", &hasById<vesk::Artifact>);
    d.adapter("hasArtifactByUuid", &hasByUuid<vesk::Artifact, findArtifactByUuid>);
    d.adapter("hasTaskEvidence", &hasById<vesk::TaskEvidence>);
    d.adapter("hasTaskEvidenceByUuid", &hasByUuid<vesk::TaskEvidence, findTaskEvidenceByUuid>);
    // The check by ends and type uses three arguments; the one by uuid below uses a single text.
    d.adapter("hasRelationship", &hasRelationshipAdapter);
    d.adapter("hasRelationshipByUuid", &hasByUuid<vesk::Relationship, findRelationshipByUuid>);
    d.adapter("hasSharedProperty", &hasById<vesk::SharedProperty>);
    d.adapter("hasSharedPropertyByUuid", &hasByUuid<vesk::SharedProperty, findSharedPropertyByUuid>);

    d.member("addArtifact", &Graph::addArtifact);
    // The second argument decides between the two forms: a storage makes a top-level artifact, a
    // parent artifact makes an element beneath it.
    d.adapter("try_createArtifact", &tryCreateFile);
    d.adapter("try_createArtifact", &tryCreateElement);
    d.member("addTaskEvidence", &Graph::addTaskEvidence);
    d.adapter("try_createTaskEvidence", &tryCreateTaskEvidence);
    // With three arguments the destination is not the owner; with four the host decides.
    d.adapter("addRelationship", &addRelationshipAdapter);
    d.adapter("addRelationship", &addRelationshipWithOwnerAdapter);
    // Takes the ends as uuid text and, unlike addRelationship, has no short form, so the ownership
    // flag must be given.
    d.adapter("addRelationshipByUuid", &addRelationshipByUuidAdapter);
    d.member("addSharedProperty", &Graph::addSharedProperty);
    d.member("addStorage", &Graph::addStorage);

    d.member("removeItem", &Graph::removeItem);
    d.member("removeArtifact", &Graph::removeArtifact);
    d.member("removeTaskEvidence", &Graph::removeTaskEvidence);
    d.member("removeRelationship", &Graph::removeRelationship);
    d.member("removeSharedProperty", &Graph::removeSharedProperty);
    d.member("removeStorage", &Graph::removeStorage);

    // The getters use the same templates as the has... checks above, so changing byId or byUuid
    // changes both groups together.
    d.adapter("getItem", &byId<vesk::Item>);
    d.adapter("getItemByUuid", &byUuid<vesk::Item, findItemByUuid>);
    d.adapter("getArtifact", &byId<vesk::Artifact>);
    d.adapter("getArtifactByUuid", &byUuid<vesk::Artifact, findArtifactByUuid>);
    // The first form takes address and storage, the second puts the parent's address between them.
    d.adapter("getArtifactByAddress", &getFileByAddress);
    d.adapter("getArtifactByAddress", &getElementByAddress);
    d.adapter("getTaskEvidence", &byId<vesk::TaskEvidence>);
    d.adapter("getTaskEvidenceByUuid", &byUuid<vesk::TaskEvidence, findTaskEvidenceByUuid>);
    d.member("getTaskEvidenceByCustomId", &Graph::getTaskEvidenceByCustomId);
    d.adapter("getRelationship", &getRelationshipAdapter);
    d.adapter("getRelationshipByUuid", &byUuid<vesk::Relationship, findRelationshipByUuid>);
    d.adapter("getSharedProperty", &byId<vesk::SharedProperty>);
    d.adapter("getSharedPropertyByUuid", &byUuid<vesk::SharedProperty, findSharedPropertyByUuid>);
    // The one getter that reaches the last branch of byId.
    d.adapter("getStorage", &byId<vesk::ArtifactStorage>);
    // Uses the model search like the other uuid getters, although storages have no matching has...
    // method.
    d.adapter("getStorageByUuid", &byUuid<vesk::ArtifactStorage, findArtifactStorageByUuid>);
    d.adapter("getStorageByCustomId", &getStorageByCustomIdAdapter);

    d.member("connectRelationship", &Graph::connectRelationship);
    d.member("updateArtifact", &Graph::updateArtifact);
    d.member("moveArtifact", &Graph::moveArtifact);
    d.member("getAllFileArtifacts", &Graph::getAllFileArtifacts);
    d.member("getAllElementsOf", &Graph::getAllElementsOf);
}

} // namespace vesk::hx
