#pragma once

#include <rk/ixo/Model.hpp>

#include <string>

namespace rk::ixo::io {

// Reads a file into a target model, which the parser holds a reference to.
class Parser {
public:
    virtual ~Parser() = default;

    void setTargetModel(const Model& model) { target_ = model; }
    const Model& getTargetModel() const { return target_; }

    // updateModelUri 0 leaves the target model's own identity as it is.
    virtual void parseFile(const std::u16string& path, int updateModelUri) = 0;

protected:
    Model target_;
};

} // namespace rk::ixo::io
