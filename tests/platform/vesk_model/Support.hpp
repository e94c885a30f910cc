#pragma once

#include <vesk/ArtifactModel.hpp>
#include <vesk/TestHooks.hpp>

#include <corvel/core/except/IMsgIDException.hpp>
#include <rk/ixo/query/Query.hpp>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

using rk::ixo::Model;
using rk::ixo::ModelElement;
using rk::ixo::Value;
using rk::ixo::meta::MetaClass;
using rk::ixo::meta::Property;
using rk::ixo::meta::Type;
using rk::ixo::query::Query;

inline Value text(const std::u16string& s) {
    return Value(Type::string(), s);
}
inline Value stdText(const std::string& s) {
    return Value(Type::stdString(), s);
}
inline Value uuidValue(const Uuid& u) {
    return Value(Type::uuid(), u);
}
inline Value ref(const ModelElement& e) {
    return Value(Type::reference(), e);
}

// For failure messages: the text with every non-ASCII unit shown as '?'.
inline std::string ascii(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Compared as generic handles, so that lists of different handle classes compare alike.
template <class H> std::vector<ModelElement> generic(const std::vector<H>& handles) {
    return std::vector<ModelElement>(handles.begin(), handles.end());
}

// The message id a call raises; empty when it raises none.
inline std::string errorIdOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const corvel::core::except::IMsgIDException& e) {
        return e.get_error_id();
    }
    return "";
}

// Leaves no armed failure behind for the next test, whatever this one did.
class HookedTest : public ::testing::Test {
protected:
    void TearDown() override { testhooks::reset(); }
};

} // namespace vesk::test
