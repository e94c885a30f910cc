#pragma once

#include <vesk/qrv/Export.hpp>

#include <lumvrex/BaseMsgID.hpp>

#include <string>

// Messages of catalog "vesk:query": what a query refuses. Thrown as
// corvel::core::except::Exception<Msg>.
namespace vesk::query {

inline constexpr const char* kCatalog = "vesk:query";

class VESK_QRV_EXPORT InvalidNamedQueryName : public lumvrex::BaseMsgID {
public:
    explicit InvalidNamedQueryName(std::u16string name);
};

class VESK_QRV_EXPORT LockedNonExpressionQuery : public lumvrex::BaseMsgID {
public:
    LockedNonExpressionQuery();
};

} // namespace vesk::query
