#include "Hooks.hpp"

#include <vesk/CustomDataHolder.hpp>

namespace vesk {

namespace {
const rk::ixo::meta::Property& customDataProperty() {
    static const auto p = detail::property(CustomDataHolder::metaClass(), u"CustomData");
    return p;
}
} // namespace

const std::u16string* CustomDataHolderImpl::findCustomData(const std::u16string& key) const {
    auto it = customData_.find(key);
    return it == customData_.end() ? nullptr : &it->second;
}

void CustomDataHolderImpl::setCustomData(const std::u16string& key, const std::u16string& value) {
    customData_[key] = value;
    changed(customDataProperty());
}

void CustomDataHolderImpl::replaceCustomData(CustomData data) {
    customData_ = std::move(data);
    changed(customDataProperty());
}

} // namespace vesk
