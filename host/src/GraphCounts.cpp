/*
 * Answers count and list questions about a model by building one query per element class and
 * running it. The public functions are thin: each names an element class and hands its query to a
 * shared template that counts or collects. Plain queries start in queryOf, and queryOfType adds an
 * equality filter on the type text. Counts go through the reflective form of the query, and lists
 * are pulled from a result iterator into a vector. Relationships filtered by type are the
 * exception, since they are listed first and sifted here in C++.
 */
#include "GraphCounts.hpp"

#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/Type.hpp>
#include <rk/ixo/query/Query.hpp>
#include <rk/ixo/query/ReflectiveQuery.hpp>

namespace vesk::hx {
namespace {

// Class match mode 1: the class and every class derived from it.
template <class T> rk::ixo::query::Query<T> queryOf(const rk::ixo::Model& model) {
    return rk::ixo::query::Query<T>(model, 1);
}

template <class T>
rk::ixo::query::Query<T> queryOfType(const rk::ixo::Model& model, const std::string& type) {
    rk::ixo::query::Query<T> query = queryOf<T>(model);
    // The filtered feature is named through vesk::Item whatever T is, so one constraint serves
    // items, artifacts, task evidences and slots alike. The text is wrapped as a string-typed
    // Value to match that feature.
    query.constrain(vesk::Item::type(), 0, rk::ixo::Value(rk::ixo::meta::Type::stdString(), type));
    return query;
}

template <class T> std::uint64_t countOf(const rk::ixo::Model& model, const rk::ixo::query::Query<T>& query) {
    // Asks the query for a number instead of iterating, so no vector of T is built.
    return query.createReflectiveQuery(1).count(model);
}

template <class T> std::vector<T> collect(const rk::ixo::query::Query<T>& query) {
    std::vector<T> out;
    auto results = query.results(0, 0);
    // The iterator signals its end with an empty handle, so an empty result leaves the vector
    // empty. The handle is refilled by next() after each move, so the moved-from element is not
    // read again.
    for (T element = results.next(); element; element = results.next())
        out.push_back(std::move(element));
    return out;
}

template <class T> std::vector<T> collectReflective(const rk::ixo::Model& model) {
    rk::ixo::query::ReflectiveQuery query = queryOf<T>(model).createReflectiveQuery(1);
    auto results = query.execute(model, 0, 0);
    std::vector<T> out;
    for (rk::ixo::ModelElement element = results.next(); element; element = results.next())
        out.push_back(T(static_cast<typename T::Impl*>(element.get())));
    return out;
}

} // namespace

std::uint64_t countItems(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::Item>(model));
}
std::uint64_t countArtifacts(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::Artifact>(model));
}
std::uint64_t countTaskEvidences(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::TaskEvidence>(model));
}
std::uint64_t countSlots(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::Slot>(model));
}
std::uint64_t countRelationships(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::Relationship>(model));
}
std::uint64_t countSharedProperties(const rk::ixo::Model& model) {
    return countOf(model, queryOf<vesk::SharedProperty>(model));
}

std::uint64_t countItemsOfType(const rk::ixo::Model& model, const std::string& type) {
    return countOf(model, queryOfType<vesk::Item>(model, type));
}
std::uint64_t countArtifactsOfType(const rk::ixo::Model& model, const std::string& type) {
    return countOf(model, queryOfType<vesk::Artifact>(model, type));
}
std::uint64_t countTaskEvidencesOfType(const rk::ixo::Model& model, const std::string& type) {
    return countOf(model, queryOfType<vesk::TaskEvidence>(model, type));
}
std::uint64_t countSlotsOfType(const rk::ixo::Model& model, const std::string& type) {
    return countOf(model, queryOfType<vesk::Slot>(model, type));
}

std::vector<vesk::Item> collectItemsOfType(const rk::ixo::Model& model, const std::string& type) {
    return collect(queryOfType<vesk::Item>(model, type));
}
std::vector<vesk::Artifact> collectArtifactsOfType(const rk::ixo::Model& model, const std::string& type) {
    return collect(queryOfType<vesk::Artifact>(model, type));
}
std::vector<vesk::TaskEvidence> collectTaskEvidencesOfType(const rk::ixo::Model& model,
                                                           const std::string& type) {
    return collect(queryOfType<vesk::TaskEvidence>(model, type));
}
std::vector<vesk::Slot> collectSlotsOfType(const rk::ixo::Model& model, const std::string& type) {
    return collect(queryOfType<vesk::Slot>(model, type));
}

std::vector<vesk::Relationship> collectRelationships(const rk::ixo::Model& model) {
    return collect(queryOf<vesk::Relationship>(model));
}

// Lists every relationship of the model and keeps the matches in result order, so the cost follows
// the total number of relationships, not the number of matches.
std::vector<vesk::Relationship> collectRelationshipsOfType(const rk::ixo::Model& model,
                                                           vesk::RelationshipType type) {
    std::vector<vesk::Relationship> out;
    // The vector is a temporary owned by this loop, which makes it fine to move the handles out of
    // it.
    for (vesk::Relationship& r : collectRelationships(model))
        if (r->getType() == type)
            out.push_back(std::move(r));
    return out;
}

std::vector<vesk::SharedProperty> collectSharedProperties(const rk::ixo::Model& model) {
    return collectReflective<vesk::SharedProperty>(model);
}

} // namespace vesk::hx
