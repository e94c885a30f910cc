/*
 * Keeps an id and a custom id for each storage, but no list of its artifacts. Which artifacts
 * belong to it is answered by a model query on their storage reference, and destruction runs the
 * same query to clear those references.
 */
#include "Hooks.hpp"

#include <vesk/ArtifactStorage.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk {

namespace {
const rk::ixo::meta::Property& customIdProperty() {
    // Looked up by name on first use, then kept for later changes.
    static const auto p = detail::property(ArtifactStorage::metaClass(), u"CustomId");
    return p;
}

rk::ixo::query::Query<Artifact> artifactsIn(const rk::ixo::Model& model, ArtifactStorageImpl& storage) {
    rk::ixo::query::Query<Artifact> q(model);
    q.constrain(Artifact::storage(), 0,
                rk::ixo::Value(rk::ixo::meta::Type::reference(), rk::ixo::ModelElement(&storage)));
    return q;
}
} // namespace

ArtifactStorageImpl::ArtifactStorageImpl(const rk::ixo::meta::MetaClass& mc) : ModelElementImpl(mc) {}

void ArtifactStorageImpl::setId(const Uuid& id) {
    // Id is indexed, so the assignment stands between the two calls; CustomId below needs only a
    // plain change report.
    beginIndexedChange(ArtifactStorage::id());
    id_ = id;
    endIndexedChange(ArtifactStorage::id());
}

void ArtifactStorageImpl::setCustomId(const std::string& customId) {
    customId_ = customId;
    changed(customIdProperty());
}

std::vector<Artifact> ArtifactStorageImpl::getArtifacts() const {
    const rk::ixo::Model model = getModel();
    // Outside a model there is nothing to query, so the answer is empty.
    return model ? artifactsIn(model, const_cast<ArtifactStorageImpl&>(*this)).toVector()
                 : std::vector<Artifact>();
}

std::size_t ArtifactStorageImpl::getNumberOfArtifacts() const {
    const rk::ixo::Model model = getModel();
    return model ? artifactsIn(model, const_cast<ArtifactStorageImpl&>(*this)).count() : 0;
}

ArtifactStorage ArtifactStorageImpl::copyInto(const rk::ixo::Model& model) const {
    return detail::copyPlain<ArtifactStorage>(*this, model);
}

// The artifacts arrive as a separate vector, so clearing their references does not disturb this
// loop.
void ArtifactStorageImpl::onDestroy() {
    // The files stored here, the store's included, keep no storage.
    for (const Artifact& a : getArtifacts())
        a->setStorage(ArtifactStorage());
}

ArtifactStorage ArtifactStorage::Builder::create() {
    return detail::createIn<ArtifactStorage>(model_, "storage", [&](ArtifactStorageImpl& e) {
        e.setId(id_);
        e.setCustomId(customId_);
    });
}

} // namespace vesk
