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

} // namespace vesk::qrv
