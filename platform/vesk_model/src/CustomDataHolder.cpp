/*
 * Keeps custom data as a text map and reports a change of the CustomData property after each
 * write.
 */
#include "Hooks.hpp"

#include <vesk/CustomDataHolder.hpp>

namespace vesk {

namespace {
const rk::ixo::meta::Property& customDataProperty() {
    static const auto p = detail::property(CustomDataHolder::metaClass(), u"CustomData");
    return p;
}
} // namespace

// The pointer leads into the stored map, so use it before the next write; null means that the key
// is absent.
const std::u16string* CustomDataHolderImpl::findCustomData(const std::u16string& key) const {
    const CustomData& data = customData_.get();
    auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second;
}

void CustomDataHolderImpl::setCustomData(const std::u16string& key, const std::u16string& value) {
    customData_.edit()[key] = value;
    changed(customDataProperty());
}

void CustomDataHolderImpl::replaceCustomData(CustomData data) {
    customData_.assign(std::move(data));
    changed(customDataProperty());
}

} // namespace vesk
