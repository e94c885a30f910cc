/*
 * Describes a place for an artifact by its own address and by the address and resolution strategy
 * of its parent, and can look up the parent file in the model. The slot owns its resolution
 * criteria: replacing them or destroying the slot destroys them as well. The handling artifact is
 * merely referred to and outlives the slot.
 */
#include "Hooks.hpp"

#include <vesk/Artifact.hpp>
#include <vesk/ResolutionCriteria.hpp>
#include <vesk/Slot.hpp>

#include <rk/ixo/query/Query.hpp>

namespace vesk {

namespace {
#define VESK_SLOT_PROPERTY(fn, name)                                                                         \
    const rk::ixo::meta::Property& fn() {                                                                    \
        static const auto p = detail::property(Slot::metaClass(), name);                                     \
        return p;                                                                                            \
    }
VESK_SLOT_PROPERTY(parentAddressProperty, u"ParentAddress")
VESK_SLOT_PROPERTY(strategyProperty, u"ParentAddressResolutionStrategy")
VESK_SLOT_PROPERTY(criteriaProperty, u"ParentAddressResolutionCriteria")
VESK_SLOT_PROPERTY(addressProperty, u"Address")
VESK_SLOT_PROPERTY(handlingProperty, u"HandlingArtifact")
#undef VESK_SLOT_PROPERTY
} // namespace

void SlotImpl::setParentAddress(const std::u16string& parentAddress) {
    // The parent address is indexed, so the assignment must stay between these two calls.
    beginIndexedChange(parentAddressProperty());
    parentAddress_ = parentAddress;
    endIndexedChange(parentAddressProperty());
}

rk::ixo::meta::Property SlotImpl::parentAddress() {
    return parentAddressProperty();
}

void SlotImpl::setParentAddressResolutionStrategy(ResolutionType strategy) {
    strategy_ = strategy;
    changed(strategyProperty());
}

ResolutionCriteria SlotImpl::getParentAddressResolutionCriteria() const {
    return handle_cast<ResolutionCriteria>(detail::loaded(criteria_));
}

void SlotImpl::setParentAddressResolutionCriteria(const ResolutionCriteria& criteria) {
    // Without this return, setting the current criteria again would destroy the very element the
    // slot keeps.
    if (criteria_.get() == criteria.get())
        return;
    // The new criteria are in place and reported before the old ones are destroyed, so the slot
    // never refers to a destroyed element. The isLive() test skips criteria that are already gone.
    rk::ixo::ModelElement old = std::exchange(criteria_, criteria);
    changed(criteriaProperty());
    if (old && old.get()->isLive())
        old.get()->destroy();
}

void SlotImpl::setAddress(const std::u16string& address) {
    address_ = address;
    changed(addressProperty());
}

Artifact SlotImpl::getHandlingArtifact() const {
    return detail::loaded(handlingArtifact_);
}

void SlotImpl::setHandlingArtifact(const Artifact& artifact) {
    handlingArtifact_ = artifact;
    changed(handlingProperty());
}

Artifact SlotImpl::fileAt(const rk::ixo::Model& model, const std::u16string& address) {
    rk::ixo::query::Query<Artifact> files(model);
    files.constrain(Artifact::address(), 0, rk::ixo::Value(rk::ixo::meta::Type::string(), address));
    // A null parent reference limits the search to artifacts that have no parent, so one nested in
    // another artifact does not match even if its address is equal.
    files.constrain(Artifact::parentArtifact(), 0,
                    rk::ixo::Value(rk::ixo::meta::Type::reference(), rk::ixo::ModelElement()));
    return files.singleResult();
}

Artifact SlotImpl::getParentFile() const {
    const rk::ixo::Model model = getModel();
    // Only the FILE_PATH strategy treats the parent address as a file's address. Other strategies,
    // and a slot without a model, give a null artifact.
    if (strategy_ != ResolutionType::FILE_PATH || !model)
        return Artifact();
    return fileAt(model, parentAddress_);
}

void SlotImpl::onDestroy() {
    ItemImpl::onDestroy();
    // The handle is moved to a local and the member cleared first, so the slot no longer points to
    // the criteria while they are destroyed.
    rk::ixo::ModelElement criteria = std::move(criteria_);
    criteria_.reset();
    if (criteria && criteria.get()->isLive())
        criteria.get()->destroy();
    handlingArtifact_.reset();
}

Slot Slot::Builder::create() {
    // Criteria and handling artifact are not set here and have to be supplied through their
    // setters afterwards.
    return detail::createIn<Slot>(model_, "slot", [&](SlotImpl& e) {
        e.setType(type_);
        e.setParentAddress(parentAddress_);
        e.setParentAddressResolutionStrategy(strategy_);
        e.setAddress(address_);
    });
}

} // namespace vesk
