#pragma once

namespace vesk::qrv {

// An index entry names an item only while its element exists: a tombstone (a null handle) and an
// element destroyed in the model behind the graph's back both count as no item.
template <class T> bool isLiveHandle(const T& handle) {
    return handle && handle.get()->isLive();
}

// The live handle an index entry holds, else null.
template <class T> T liveEntry(const T* entry) {
    return entry != nullptr && isLiveHandle(*entry) ? *entry : T();
}

// Gives the item its id and indexes it under that id. The model keeps an id that its store refused
// to take, so the entry follows whatever id the item carries afterwards, also when setting it failed.
template <class Index, class T, class Id> void keyAndIndex(Index& index, const T& item, const Id& id) {
    try {
        item->setId(id);
    } catch (...) {
        index.add(item);
        throw;
    }
    index.add(item);
}

// Moves the item's entry to a new id.
template <class Index, class T, class Id> void rekey(Index& index, const T& item, const Id& id) {
    index.tombstone(item->getId(), item);
    keyAndIndex(index, item, id);
}

} // namespace vesk::qrv
