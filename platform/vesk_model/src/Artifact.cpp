/*
 * Changes, copies and builds artifacts, which are either files with a storage or elements below a
 * parent artifact. Setters of the address, storage and parent bracket the assignment with a begin
 * and an end call, while the other setters here assign first and then report through changed.
 * Slots are not stored in the artifact: getSlots queries the model for them by the file's address.
 */
#include "Hooks.hpp"

#include <vesk/Artifact.hpp>
#include <vesk/ArtifactStorage.hpp>
#include <vesk/Slot.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk {

namespace {
// The descriptor is a function-local static, so the meta class is asked on the first call, not
// during static initialisation, and later calls reuse the result.
#define VESK_ARTIFACT_PROPERTY(fn, name)                                                                     \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(Artifact::metaClass(), name);                                 \
        return p;                                                                                            \
    }
VESK_ARTIFACT_PROPERTY(isFileProperty, u"IsFile")
VESK_ARTIFACT_PROPERTY(storageProperty, u"Storage")
VESK_ARTIFACT_PROPERTY(statusProperty, u"StatusWord")
VESK_ARTIFACT_PROPERTY(derivationProperty, u"DerivationFlag")
#undef VESK_ARTIFACT_PROPERTY
} // namespace

void ArtifactImpl::setAddress(const std::u16string& address) {
    // Keep the assignment between the two calls: the first must run while the old address is still
    // set, the second once the new one is.
    beginIndexedChange(Artifact::address());
    address_ = address;
    endIndexedChange(Artifact::address());
}

ArtifactStorage ArtifactImpl::getStorage() const {
    return handle_cast<ArtifactStorage>(detail::loaded(storage_));
}

void ArtifactImpl::setStorage(const ArtifactStorage& storage) {
    if (storage_.get() == storage.get())
        return;
    beginIndexedChange(storageProperty());
    storage_ = storage;
    endIndexedChange(storageProperty());
}

Artifact ArtifactImpl::getParentArtifact() const {
    return detail::loaded(parent_);
}

void ArtifactImpl::setParentArtifact(const Artifact& parent) {
    beginIndexedChange(Artifact::parentArtifact());
    parent_ = parent;
    endIndexedChange(Artifact::parentArtifact());
}

void ArtifactImpl::setIsFile(bool isFile) {
    isFile_ = isFile;
    changed(isFileProperty());
}

void ArtifactImpl::setStatusWord(std::uint32_t status) {
    statusWord = status;
    changed(statusProperty());
}

void ArtifactImpl::setDerivationFlag(bool derived) {
    derivationFlag = derived;
    changed(derivationProperty());
}

std::vector<Slot> ArtifactImpl::getSlots() const {
    std::vector<Slot> out;
    const rk::ixo::Model model = getModel();
    // Only the file that fileAt picks for the address reports slots. If two files share u"a/b",
    // the first in model order gets them and the second returns an empty list.
    if (!model || !isFile_ || SlotImpl::fileAt(model, address_).get() != this)
        return out;
    rk::ixo::query::Query<Slot> slots(model);
    slots.constrain(SlotImpl::parentAddress(), 0, rk::ixo::Value(rk::ixo::meta::Type::string(), address_));
    auto results = slots.results();
    // The query matches the parent address alone, so slots resolved by symbol are dropped here
    // even when their address text is equal.
    for (Slot slot = results.next(); slot; slot = results.next())
        if (slot->getParentAddressResolutionStrategy() == ResolutionType::FILE_PATH)
            out.push_back(std::move(slot));
    return out;
}

// Id, storage, parent and file flag stay as they are, so the artifact keeps its place while its
// content is replaced.
void ArtifactImpl::update(const Artifact& source) {
    const ArtifactImpl* s = source.get();
    if (s == nullptr || s == this)
        return;
    setType(s->getType());
    setAddress(s->address_);
    replaceCustomData(s->getCustomData());
    replaceNamedProperties(s->getNamedProperties());
    setStatusWord(s->statusWord);
    setDerivationFlag(s->derivationFlag);
}

Artifact ArtifactImpl::copyFileInto(const rk::ixo::Model& model, const ArtifactStorage& storage) const {
    return detail::createIn<Artifact>(model, "artifact", [&](ArtifactImpl& e) {
        e.copyPlainPropertiesFrom(*this);
        e.isFile_ = true;
        e.setStorage(storage);
    });
}

Artifact ArtifactImpl::copyElementInto(const rk::ixo::Model& model, const Artifact& parent) const {
    return detail::createIn<Artifact>(model, "artifact", [&](ArtifactImpl& e) {
        e.copyPlainPropertiesFrom(*this);
        e.isFile_ = false;
        e.parent_ = parent;
    });
}

void ArtifactImpl::onDestroy() {
    ItemImpl::onDestroy();
    // The storage and the parent stay until the model has unlinked the element from its indexes
    // by them.
}

void ArtifactImpl::onDestroyed() {
    storage_.reset();
    parent_.reset();
}

Artifact::Builder& Artifact::Builder::doSetStorage(const ArtifactStorage& storage) {
    storage_ = storage;
    return *this;
}

Artifact Artifact::Builder::create() {
    return detail::createIn<Artifact>(model_, "artifact", [&](ArtifactImpl& e) {
        e.setId(id_);
        e.setType(type_);
        e.setAddress(address_);
        // The parent alone decides the kind: without one the result is a file and gets the
        // storage, with one it is an element and the builder's storage is ignored.
        e.setIsFile(!parent_);
        e.setParentArtifact(parent_);
        if (!parent_)
            e.setStorage(handle_cast<ArtifactStorage>(storage_));
        e.replaceCustomData(customData_);
        e.replaceNamedProperties(namedProperties_);
    });
}

} // namespace vesk
