/*
 * Checks the message base that carries a catalog, an id and a fixed number of arguments. The
 * constructor sizes the argument list, callers fill it by position, and describe() renders the
 * error id followed by the arguments.
 */
#include "TestMessages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using lumvrex::BaseMsgID;

TEST(BaseMsgID, ArgumentsStartAsIntegerZero) {
    const BaseMsgID message("cat", "id", 3);
    ASSERT_EQ(message.args.size(), 3u);
    for (const BaseMsgID::Arg& arg : message.args) {
        // Index 0 has to be the long alternative, otherwise std::get<long> on the next line would
        // throw.
        EXPECT_EQ(arg.index(), 0u);
        EXPECT_EQ(std::get<long>(arg), 0);
    }
}

TEST(BaseMsgID, ErrorIdJoinsCatalogAndId) {
    EXPECT_EQ(BaseMsgID("vesk:qrvmsg", "InvalidElement", 0).errorId(), "vesk:qrvmsg:InvalidElement");
    // The colon stays even when both parts are empty.
    EXPECT_EQ(BaseMsgID("", "", 0).errorId(), ":");
}

struct DescribeCase {
    const char* name;
    BaseMsgID message;
    std::string text;
};

class BaseMsgIDDescribe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(BaseMsgIDDescribe, FormatsEachArgument) {
    EXPECT_EQ(GetParam().message.describe(), GetParam().text);
}

// Texts appear in quotes and numbers without, UTF-16 arguments come out as UTF-8, and a message
// with no arguments gets no parentheses.
INSTANTIATE_TEST_SUITE_P(
    Messages, BaseMsgIDDescribe,
    ::testing::Values(DescribeCase{"NoArgs", corvel_tests::Interrupted(), "vesk:qrvmsg:Interrupted"},
                      DescribeCase{"Untouched", BaseMsgID("c", "i", 2), "c:i(0, 0)"},
                      DescribeCase{"Utf16", corvel_tests::InvalidElement(u"Storage"),
                                   "vesk:qrvmsg:InvalidElement(\"Storage\")"},
                      DescribeCase{
                          "Mixed", corvel_tests::ValueOutOfRange("depth", -42, u"\u00B5m \U0001F600"),
                          "vesk:qrvmsg:ValueOutOfRange(\"depth\", -42, \"\xC2\xB5m \xF0\x9F\x98\x80\")"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
