#pragma once

#include <corvel/core/except/IMsgIDException.hpp>

#include <exception>
#include <string>

namespace vesk::qrv::test {

// What a call raised (a message with its arguments, or a standard exception's text), or "ok".
template <class F> std::string outcomeOf(F&& call) {
    try {
        call();
        return "ok";
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.getMessage().describe();
    } catch (const std::exception& e) {
        return std::string("std: ") + e.what();
    }
}

} // namespace vesk::qrv::test
