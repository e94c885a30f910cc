#pragma once

#include <vesk/qrv/QueryConfiguration.hpp>

namespace vesk::qrv {

// Makes named-query configurations in a model of its own; they stay valid while the factory lives
// (and longer, while a handle holds them and the model is kept).
class QueryConfigurationFactory {
public:
    QueryConfigurationFactory();
    QueryConfiguration createNamedQueryConfiguration(const std::u16string& name) const;
    const rk::ixo::Model& getModel() const { return model_; }

private:
    rk::ixo::Model model_;
};

} // namespace vesk::qrv
