#pragma once

#include <memory>
#include <string>

namespace rk::ixo::log {

// A named scope that serializers and parsers report under.
class Span {
public:
    static std::shared_ptr<Span> create(std::string name);
    const std::string& getName() const { return name_; }

private:
    explicit Span(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

} // namespace rk::ixo::log
