#pragma once

#include "corvel/core/except/IMsgIDException.hpp"
#include "lumvrex/BaseMsgID.hpp"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace corvel::core::except {

// Carries its own copy of the message, so later changes to the caller's message do not show here.
// A Base that takes a string (std::runtime_error and kin) gets the same text that what() returns.
template <class Msg, class Base = std::exception, class = void>
class Exception : public IMsgIDException, public Base {
    static_assert(std::is_base_of_v<lumvrex::BaseMsgID, Msg>, "Msg must derive from lumvrex::BaseMsgID");

public:
    explicit Exception(const Msg& msg) : Exception(msg, msg.describe()) {}

    std::string get_error_id() const override { return errorId_; }
    const lumvrex::BaseMsgID& getMessage() const override { return msg_; }
    const Msg& message() const { return msg_; }

    const char* what() const noexcept override { return what_.c_str(); }

private:
    Exception(const Msg& msg, std::string text)
        : Base(makeBase(text)), msg_(msg), errorId_(msg.errorId()), what_(std::move(text)) {}

    static Base makeBase(const std::string& text) {
        if constexpr (std::is_constructible_v<Base, const std::string&>) {
            return Base(text);
        } else {
            return Base();
        }
    }

    Msg msg_;
    std::string errorId_;
    std::string what_;
};

template <class Msg> [[noreturn]] void throwMessage(const Msg& msg) {
    throw Exception<Msg>(msg);
}

} // namespace corvel::core::except
