#pragma once

#include <vesk/qrv/Export.hpp>
#include <vesk/qrv/Graph.hpp>
#include <vesk/qrv/IdTable.hpp>

#include <vesk/Handles.hpp>

#include <rk/ixo/Model.hpp>

#include <boost/uuid/uuid.hpp>

#include <concepts>

namespace vesk::qrv {

// Items of one kind by id, filled as items are added and as misses are answered by the model's
// store. An entry with a null handle is a tombstone: its item was removed or re-keyed, and the
// store is not asked for that id again.
template <class T> class VESK_QRV_EXPORT Graph::LazyIDIndex {
public:
    explicit LazyIDIndex(const rk::ixo::Model& model);

    // False for a null item and when a live entry holds the item's id; a tombstone gives way.
    // Never asks the store.
    bool add(const T& item);
    // The stored handle (null for a tombstone); null when there is no entry even after asking the
    // store. Failures of the store's query count as not found.
    T* findById(const boost::uuids::uuid& id);
    // Rebuilds the table from the model; of elements sharing an id the first in model order wins.
    void populateAll();
    void clear();
    // Turns the entry under the id into a tombstone, only when it holds this very element: another
    // item under a repeated id keeps its entry.
    void tombstone(const boost::uuids::uuid& id, const rk::ixo::ModelElement& element);

    // UniquenessConstraintViolation when a live artifact has the id.
    void throwIfNotUniqueId(const boost::uuids::uuid& id) requires std::same_as<T, vesk::Artifact>;

private:
    rk::ixo::Model model;
    IdTable<T> table;
};

extern template class Graph::LazyIDIndex<vesk::Artifact>;
extern template class Graph::LazyIDIndex<vesk::TaskEvidence>;
extern template class Graph::LazyIDIndex<vesk::ArtifactStorage>;
extern template class Graph::LazyIDIndex<vesk::SharedProperty>;

} // namespace vesk::qrv
