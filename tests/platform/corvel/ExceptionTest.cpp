/*
 * Checks how a message becomes a C++ exception and what a catcher can read from it. throwMessage
 * or a direct throw wraps the message, which can then be caught by its exact type, by the message
 * interface or as a standard exception. The error id, the arguments and the what() text must be
 * the same whichever way it is caught.
 */
#include "corvel/core/except/Exception.hpp"
#include "TestMessages.hpp"
#include "corvel/core/except/bad_alloc.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

using corvel::core::except::Exception;
using corvel::core::except::IMsgIDException;
using corvel::core::except::throwMessage;
using corvel_tests::InvalidElement;

// Instantiated once for each type in CatchTypes, so the same throw is tested against three
// different handlers.
template <class Caught> class ExceptionCaughtAs : public ::testing::Test {};

using CatchTypes = ::testing::Types<Exception<InvalidElement>, IMsgIDException, std::exception>;
TYPED_TEST_SUITE(ExceptionCaughtAs, CatchTypes);

// Also checks the cross-cast to the interface, which needs the type information to be shared.
TYPED_TEST(ExceptionCaughtAs, KeepsTheErrorId) {
    try {
        throwMessage(InvalidElement(u"Storage"));
    } catch (const TypeParam& caught) {
        const auto* withId = dynamic_cast<const IMsgIDException*>(&caught);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->get_error_id(), "vesk:qrvmsg:InvalidElement");
        EXPECT_EQ(withId->getMessage().id, "InvalidElement");
        return;
    } catch (...) {
    }
    // Reached when nothing was thrown or when the catch-all took the exception. The matching
    // handler returns before it.
    FAIL() << "not caught as the expected type";
}

TEST(Exception, HoldsACopyOfTheMessage) {
    InvalidElement original(u"Storage");
    // The original is altered after this copy, so any sharing between the two would show up as
    // "Changed" or 7.
    const Exception<InvalidElement> error(original);
    original.id = "Changed";
    original.args[0] = 7L;

    EXPECT_EQ(error.get_error_id(), "vesk:qrvmsg:InvalidElement");
    EXPECT_EQ(error.message().id, "InvalidElement");
    EXPECT_EQ(std::get<std::u16string>(error.getMessage().args.at(0)), u"Storage");
    // The interface and the typed accessor must give the same stored object, not two copies.
    EXPECT_EQ(&error.getMessage(), &error.message());
}

TEST(Exception, WhatNamesTheErrorIdAndEveryArgument) {
    const Exception<corvel_tests::ValueOutOfRange> error(
        corvel_tests::ValueOutOfRange("depth", 1234, u"\u00B5m"));
    const std::string what = error.what();
    for (const std::string part : {"vesk:qrvmsg:ValueOutOfRange", "depth", "1234", "\xC2\xB5m"}) {
        EXPECT_NE(what.find(part), std::string::npos) << part << " missing from " << what;
    }
}

TEST(Exception, MessageWithoutArguments) {
    const Exception<corvel_tests::Interrupted> error{corvel_tests::Interrupted()};
    EXPECT_TRUE(error.getMessage().args.empty());
    EXPECT_STREQ(error.what(), "vesk:qrvmsg:Interrupted");
}

TEST(Exception, StringBaseGetsTheSameText) {
    try {
        // The second template argument selects the standard base class, which lets handlers for
        // std::runtime_error catch the message.
        throw Exception<InvalidElement, std::runtime_error>(InvalidElement(u"Storage"));
    } catch (const std::runtime_error& caught) {
        EXPECT_STREQ(caught.what(), "vesk:qrvmsg:InvalidElement(\"Storage\")");
        // The qualified call skips the virtual override and reads the text held by
        // std::runtime_error itself, so the base must have been constructed with the full
        // description.
        EXPECT_STREQ(caught.std::runtime_error::what(), caught.what());
    }
}

TEST(BadAlloc, IsAStandardBadAllocWithItsOwnText) {
    try {
        throw corvel::core::except::bad_alloc();
    } catch (const std::bad_alloc& caught) {
        EXPECT_STREQ(caught.what(), "out of memory");
    }
}

} // namespace
