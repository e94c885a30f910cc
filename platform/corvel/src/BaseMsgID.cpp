/*
 * Builds the text forms of a message. errorId joins catalog and id, and describe adds the
 * arguments, each formatted according to the type its variant holds.
 */
#include "lumvrex/BaseMsgID.hpp"

#include "jw/i18n/convert.hpp"

#include <utility>

namespace lumvrex {
namespace {

struct ArgFormatter {
    std::string operator()(long value) const { return std::to_string(value); }
    // Quotes inside the text are not escaped, so the result is meant for reading, not parsing.
    std::string operator()(const std::string& text) const { return '"' + text + '"'; }
    std::string operator()(const std::u16string& text) const { return '"' + jw::i18n::to_string(text) + '"'; }
};

} // namespace

BaseMsgID::BaseMsgID(std::string catalogName, std::string messageId, std::size_t numberOfArgs)
    : args(numberOfArgs, Arg(0L)), catalog(std::move(catalogName)), id(std::move(messageId)) {}

BaseMsgID::~BaseMsgID() = default;

std::string BaseMsgID::errorId() const {
    return catalog + ":" + id;
}

std::string BaseMsgID::describe() const {
    std::string text = errorId();
    if (args.empty()) {
        return text;
    }
    // Opens the list before the first argument and becomes a comma afterwards: a:b with 5 and "x"
    // gives a:b(5, "x").
    const char* separator = "(";
    for (const Arg& arg : args) {
        text += separator + std::visit(ArgFormatter{}, arg);
        separator = ", ";
    }
    return text + ")";
}

} // namespace lumvrex
