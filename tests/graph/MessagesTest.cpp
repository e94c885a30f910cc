/*
 * Throws each listed message once and checks what a catcher can learn from the exception. A table
 * row pairs the expected catalog, id and arguments with a message built separately, and hides the
 * message's class behind two functions so that one loop can serve all rows. The loop raises the
 * message, catches it through the common interface, and compares the type, the combined error id
 * and the argument list.
 */
#include <vesk/qrvmsg/Messages.hpp>
#include <vesk/query/Messages.hpp>

#include <corvel/core/except/Exception.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Arg = lumvrex::BaseMsgID::Arg;
namespace except = corvel::core::except;

// The two std::function members erase the message class; without them rows for different classes
// could not share a vector.
struct MessageCase {
    std::string catalog;
    std::string id;
    std::vector<Arg> args;
    std::function<void()> raise;
    // Whether the exception is the template instance of the message's own class.
    std::function<bool(const except::IMsgIDException&)> isOwnType;
};

// The throwing lambda keeps its own copy of the message, so a row can outlive the call that made
// it. The type check captures nothing, as Msg is fixed at compile time.
template <class Msg> MessageCase row(std::string catalog, std::string id, std::vector<Arg> args, Msg msg) {
    return {std::move(catalog), std::move(id), std::move(args), [msg] { except::throwMessage(msg); },
            [](const except::IMsgIDException& e) {
                return dynamic_cast<const except::Exception<Msg>*>(&e) != nullptr;
            }};
}

// This and utf16 pick the variant alternative explicitly, so a row states the encoding it expects
// as well as the text.
Arg utf8(const char* text) {
    return Arg(std::string(text));
}
Arg utf16(const char16_t* text) {
    return Arg(std::u16string(text));
}

const std::u16string kUuidText = u"00010203-0405-0607-0809-0a0b0c0d0e0f";

// The expected arguments are spelled out beside the constructor call, not read from the message,
// so swapped or dropped arguments show up. Where there are two, the narrow type name comes before
// the UTF-16 property name.
std::vector<MessageCase> allMessages() {
    using namespace vesk::qrvmsg;
    const char* q = "vesk:qrvmsg";
    return {
        row(q, "InvalidElement", {utf8("Storage")}, InvalidElement("Storage")),
        row(q, "InvalidExternalElement", {utf8("Linked Item")}, InvalidExternalElement("Linked Item")),
        row(q, "RuleViolation", {utf8("RELATIONSHIP_1")}, RuleViolation("RELATIONSHIP_1")),
        row(q, "UniquenessConstraintViolation", {Arg(kUuidText)}, UniquenessConstraintViolation(kUuidText)),
        row(q, "AlreadyConnected", {}, AlreadyConnected()),
        row(q, "DisconnectNoSlot", {}, DisconnectNoSlot()),
        row(q, "NoFileArtifact", {}, NoFileArtifact()),
        row(q, "ResolutionMissingOwner", {}, ResolutionMissingOwner()),
        row(q, "ExpectedFileEndingMissing", {}, ExpectedFileEndingMissing()),
        row(q, "ResolutionCriteriaExpected", {utf16(u"file path")}, ResolutionCriteriaExpected(u"file path")),
        row(q, "NoResolutionCriteriaExpected", {utf16(u"file path")},
            NoResolutionCriteriaExpected(u"file path")),
        row(q, "ResolutionCriteriaTypeMismatch", {utf8("SYMBOL_RESOLUTION")},
            ResolutionCriteriaTypeMismatch("SYMBOL_RESOLUTION")),
        row(q, "InvalidPropertyName", {utf8("vesk.Artifact"), utf16(u"Adress")},
            InvalidPropertyName("vesk.Artifact", u"Adress")),
        row(q, "UnsupportedProperty", {utf8("vesk.Artifact"), utf16(u"Storage")},
            UnsupportedProperty("vesk.Artifact", u"Storage")),
        row(q, "InvalidPropertyValueStringBoolean", {utf8("vesk.Artifact"), utf16(u"IsFile")},
            InvalidPropertyValueStringBoolean("vesk.Artifact", u"IsFile")),
        row(q, "InvalidPropertyValueStringUuid", {utf8("vesk.Item"), utf16(u"Id")},
            InvalidPropertyValueStringUuid("vesk.Item", u"Id")),
        row(q, "FinalizedResult", {}, FinalizedResult()),
        row(q, "NonFinalizedResult", {}, NonFinalizedResult()),
        row(q, "NonAvailableAPI", {utf8("TRAVERSE")}, NonAvailableAPI("TRAVERSE")),
        row("vesk:query", "InvalidNamedQueryName", {utf16(u"NoSuchQuery")},
            vesk::query::InvalidNamedQueryName(u"NoSuchQuery")),
        row("vesk:query", "LockedNonExpressionQuery", {}, vesk::query::LockedNonExpressionQuery()),
    };
}

TEST(Messages, EachIsThrownWithItsCatalogIdAndArgumentsInOrder) {
    for (const MessageCase& c : allMessages()) {
        SCOPED_TRACE(c.id);
        try {
            c.raise();
            // Reached only if raise returned normally. An exception without the common interface
            // passes the handler below and ends the test, leaving later rows unchecked.
            ADD_FAILURE() << "nothing thrown";
        } catch (const except::IMsgIDException& e) {
            EXPECT_TRUE(c.isOwnType(e));
            EXPECT_NE(dynamic_cast<const std::exception*>(&e), nullptr) << "catchable as std::exception";
            // The error id joins both parts with a colon, as in vesk:qrvmsg:InvalidElement; the
            // catalog name already contains one colon itself.
            EXPECT_EQ(e.get_error_id(), c.catalog + ":" + c.id);
            const lumvrex::BaseMsgID& msg = e.getMessage();
            EXPECT_EQ(msg.catalog, c.catalog);
            EXPECT_EQ(msg.id, c.id);
            // Equality of the variants also compares the alternative: UTF-8 and UTF-16 differ.
            EXPECT_EQ(msg.args, c.args);
        }
    }
}

} // namespace
