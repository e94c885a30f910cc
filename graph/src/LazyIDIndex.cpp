/*
 * Maps ids to item handles for one element type and asks the model's store only when the table has
 * no entry for an id. What a query finds is kept in the table, so the next lookup is answered from
 * there. An entry can outlive its item, so a returned pointer must still be tested with
 * isLiveHandle or liveEntry.
 */
#include <vesk/qrv/LazyIDIndex.hpp>

#include "LiveEntry.hpp"

#include <vesk/qrv/ModelHelpers.hpp>
#include <vesk/qrvmsg/Messages.hpp>

#include <vesk/ArtifactModel.hpp>

#include <corvel/core/except/Exception.hpp>
#include <rk/ixo/Value.hpp>
#include <rk/ixo/meta/Type.hpp>
#include <rk/ixo/query/Query.hpp>

namespace vesk::qrv {

template <class T> Graph::LazyIDIndex<T>::LazyIDIndex(const rk::ixo::Model& owner) : model(owner) {}

// Returns true if the item now holds the id. A live entry is kept, even against another item with
// the same id; a tombstone or dead entry is overwritten.
template <class T> bool Graph::LazyIDIndex<T>::add(const T& item) {
    if (!item)
        return false;
    auto [entry, made] = table.emplace(item->getId(), item);
    if (made)
        return true;
    if (isLiveHandle(*entry))
        return false;
    *entry = item;
    return true;
}

// A tombstone counts as a hit: the result is then a non-null pointer to a null handle, and the
// store is not asked again for a removed item.
template <class T> T* Graph::LazyIDIndex<T>::findById(const boost::uuids::uuid& id) {
    if (T* entry = table.find(id))
        return entry;
    if (model->getDataSource() == nullptr)
        return nullptr;
    T found;
    try {
        found = rk::ixo::query::Query<T>(model)
                    .constrain(T::id(), 0, rk::ixo::Value(rk::ixo::meta::Type::uuid(), id))
                    .singleResult();
    } catch (...) {
        // A lookup never fails: a store that cannot answer has nothing to give.
        return nullptr;
    }
    if (!found)
        return nullptr;
    auto [entry, made] = table.emplace(id, std::move(found));
    return made ? entry : nullptr;
}

// Starts from an empty table, so tombstones are forgotten as well.
template <class T> void Graph::LazyIDIndex<T>::populateAll() {
    table.clear();
    const rk::ixo::query::Query<T> all(model);
    table.reserve(all.count());
    auto results = all.results();
    for (T element = results.next(); element; element = results.next())
        table.emplace(element->getId(), element);
}

// Blanks the entry only if it holds this very element; another item that has taken over the id
// stays indexed.
template <class T>
void Graph::LazyIDIndex<T>::tombstone(const boost::uuids::uuid& id, const rk::ixo::ModelElement& element) {
    if (T* entry = table.find(id); entry != nullptr && element && entry->get() == element.get())
        *entry = T();
}

template <class T> void Graph::LazyIDIndex<T>::clear() {
    table.clear();
}

// May query the store through findById. Tombstoned and dead ids are free for reuse.
template <class T>
void Graph::LazyIDIndex<T>::throwIfNotUniqueId(
    const boost::uuids::uuid& id) requires std::same_as<T, vesk::Artifact> {
    const T* entry = findById(id);
    if (entry != nullptr && isLiveHandle(*entry))
        corvel::core::except::throwMessage(qrvmsg::UniquenessConstraintViolation(uuidToUString(id)));
}

// The member bodies are visible only in this source file, so each element type in use needs an
// instantiation here.
template class Graph::LazyIDIndex<vesk::Artifact>;
template class Graph::LazyIDIndex<vesk::TaskEvidence>;
template class Graph::LazyIDIndex<vesk::ArtifactStorage>;
template class Graph::LazyIDIndex<vesk::SharedProperty>;

} // namespace vesk::qrv
