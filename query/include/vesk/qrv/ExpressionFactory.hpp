#pragma once

#include <vesk/qrv/Export.hpp>

#include <kelo/factory/StdShareable.hpp>

#include <string>

namespace vesk::qrv {

// The object the host holds for its expression factory class; the factories themselves are the
// free functions of ExpressionFactories.hpp.
class VESK_QRV_EXPORT ExpressionFactory : public kelo::factory::full::StdShareable {
public:
    ExpressionFactory();
    ~ExpressionFactory() override;

    int getSharingType() const override;
    std::string getFullyQualifiedKeloTypeName() const override;
};

} // namespace vesk::qrv
