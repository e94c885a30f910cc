#include "Hooks.hpp"

#include <vesk/ArtifactStorage.hpp>

namespace vesk {

namespace {
detail::Hook<ArtifactImpl>& storageHookOf(ArtifactImpl& a) {
    return a.storageHook;
}

const rk::ixo::meta::Property& customIdProperty() {
    static const auto p = detail::property(ArtifactStorage::metaClass(), u"CustomId");
    return p;
}
} // namespace

ArtifactStorageImpl::ArtifactStorageImpl(const rk::ixo::meta::MetaClass& mc)
    : ModelElementImpl(mc), artifacts_(&storageHookOf) {}

void ArtifactStorageImpl::setId(const Uuid& id) {
    beginIndexedChange(ArtifactStorage::id());
    id_ = id;
    endIndexedChange(ArtifactStorage::id());
}

void ArtifactStorageImpl::setCustomId(const std::string& customId) {
    customId_ = customId;
    changed(customIdProperty());
}

std::vector<Artifact> ArtifactStorageImpl::getArtifacts() const {
    std::vector<Artifact> out;
    out.reserve(artifacts_.size());
    for (ArtifactImpl* a : artifacts_.nodes())
        out.emplace_back(a);
    return out;
}

ArtifactStorage ArtifactStorageImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<ArtifactStorage>(*this, model);
}

void ArtifactStorageImpl::onDestroy() {
    while (ArtifactImpl* a = artifacts_.front()) {
        artifacts_.erase(*a);
        a->storage_.reset();
    }
}

ArtifactStorage ArtifactStorage::Builder::create() {
    return detail::createIn<ArtifactStorage>(model_, "storage", [&](ArtifactStorageImpl& e) {
        e.setId(id_);
        e.setCustomId(customId_);
    });
}

} // namespace vesk
