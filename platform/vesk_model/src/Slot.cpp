#include "Hooks.hpp"

#include <vesk/Artifact.hpp>
#include <vesk/ResolutionCriteria.hpp>
#include <vesk/Slot.hpp>

#include <rk/ixo/query/Query.hpp>

#include <algorithm>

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
    parentAddress_ = parentAddress;
    changed(parentAddressProperty());
}

void SlotImpl::setParentAddressResolutionStrategy(ResolutionType strategy) {
    strategy_ = strategy;
    changed(strategyProperty());
}

ResolutionCriteria SlotImpl::getParentAddressResolutionCriteria() const {
    return handle_cast<ResolutionCriteria>(criteria_);
}

void SlotImpl::setParentAddressResolutionCriteria(const ResolutionCriteria& criteria) {
    if (criteria_.get() == criteria.get())
        return;
    rk::ixo::ModelElement old = std::exchange(criteria_, criteria);
    changed(criteriaProperty());
    if (old && old.get()->isLive())
        old.get()->destroy();
}

void SlotImpl::setAddress(const std::u16string& address) {
    address_ = address;
    changed(addressProperty());
}

void SlotImpl::setHandlingArtifact(const Artifact& artifact) {
    handlingArtifact_ = artifact;
    changed(handlingProperty());
}

void SlotImpl::detachFromFile() {
    if (parentFile_ == nullptr)
        return;
    auto& slots = parentFile_->slots_;
    slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
    parentFile_ = nullptr;
}

void SlotImpl::refresh() {
    detachFromFile();
    if (strategy_ != ResolutionType::FILE_PATH || !isLive())
        return;
    rk::ixo::Model model = getModel();
    if (!model)
        return;
    rk::ixo::query::Query<Artifact> files(model);
    files.constrain(Artifact::address(), 0, rk::ixo::Value(rk::ixo::meta::Type::string(), parentAddress_));
    files.constrain(Artifact::parentArtifact(), 0,
                    rk::ixo::Value(rk::ixo::meta::Type::reference(), rk::ixo::ModelElement()));
    if (Artifact file = files.singleResult()) {
        parentFile_ = file.get();
        parentFile_->slots_.push_back(this);
    }
}

Artifact SlotImpl::getParentFile() const {
    return Artifact(parentFile_);
}

void SlotImpl::onDestroy() {
    ItemImpl::onDestroy();
    detachFromFile();
    rk::ixo::ModelElement criteria = std::move(criteria_);
    criteria_.reset();
    if (criteria && criteria.get()->isLive())
        criteria.get()->destroy();
    handlingArtifact_.reset();
}

Slot Slot::Builder::create() {
    return detail::createIn<Slot>(model_, "slot", [&](SlotImpl& e) {
        e.setType(type_);
        e.setParentAddress(parentAddress_);
        e.setParentAddressResolutionStrategy(strategy_);
        e.setAddress(address_);
    });
}

} // namespace vesk
