#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace lumvrex {

// A message identified by catalog and id, with positional arguments that the catalog text refers to.
class BaseMsgID {
public:
    using Arg = std::variant<long, std::string, std::u16string>;

    std::vector<Arg> args;
    std::string catalog;
    std::string id;

    // Every argument starts as the integer 0 until the concrete message fills it in.
    BaseMsgID(std::string catalog, std::string id, std::size_t numberOfArgs);
    virtual ~BaseMsgID();

    BaseMsgID(const BaseMsgID&) = default;
    BaseMsgID(BaseMsgID&&) = default;
    BaseMsgID& operator=(const BaseMsgID&) = default;
    BaseMsgID& operator=(BaseMsgID&&) = default;

    // "<catalog>:<id>"
    std::string errorId() const;

    // The error id followed by the quoted or decimal arguments, e.g. vesk:qrvmsg:InvalidElement("Storage");
    // just the error id when there are none.
    std::string describe() const;
};

} // namespace lumvrex
