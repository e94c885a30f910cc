#pragma once

#include "lumvrex/BaseMsgID.hpp"

#include <string>

namespace corvel::core::except {

// Lets a handler read the message of any corvel exception without knowing its concrete type.
class IMsgIDException {
public:
    virtual ~IMsgIDException();
    virtual std::string get_error_id() const = 0;
    virtual const lumvrex::BaseMsgID& getMessage() const = 0;
};

} // namespace corvel::core::except
