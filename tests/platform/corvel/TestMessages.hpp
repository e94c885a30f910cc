#pragma once

#include "lumvrex/BaseMsgID.hpp"

#include <string>
#include <utility>

namespace corvel_tests {

// Shaped like the project's generated message types: fixed catalog and id, arguments filled by position.
struct InvalidElement : lumvrex::BaseMsgID {
    explicit InvalidElement(std::u16string element) : BaseMsgID("vesk:qrvmsg", "InvalidElement", 1) {
        args[0] = std::move(element);
    }
};

struct ValueOutOfRange : lumvrex::BaseMsgID {
    ValueOutOfRange(std::string name, long value, std::u16string unit)
        : BaseMsgID("vesk:qrvmsg", "ValueOutOfRange", 3) {
        args[0] = std::move(name);
        args[1] = value;
        args[2] = std::move(unit);
    }
};

struct Interrupted : lumvrex::BaseMsgID {
    Interrupted() : BaseMsgID("vesk:qrvmsg", "Interrupted", 0) {}
};

} // namespace corvel_tests
