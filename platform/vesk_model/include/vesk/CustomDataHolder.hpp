#pragma once

#include <vesk/Handles.hpp>
#include <vesk/detail/OnDemand.hpp>

#include <rk/ixo/Value.hpp>

#include <map>
#include <optional>
#include <string>

namespace vesk {

// Elements that carry custom data: UTF-16 keys to UTF-16 values.
class CustomDataHolderImpl : public rk::ixo::ModelElementImpl {
public:
    using CustomData = rk::ixo::TextMap;

    const CustomData& getCustomData() const { return customData_.get(); }
    // The value under the key, if there is one.
    const std::u16string* findCustomData(const std::u16string& key) const;
    void setCustomData(const std::u16string& key, const std::u16string& value);
    void replaceCustomData(CustomData data);

protected:
    using ModelElementImpl::ModelElementImpl;

private:
    detail::OnDemand<CustomData> customData_;
};

} // namespace vesk
