// uuidFromUString on any text: a uuid or std::runtime_error("invalid uuid string"), exactly as an
// independent reading of the documented grammar says, and the uuid's text reads back to it.

#include "FuzzSupport.hpp"

#include <vesk/qrv/ModelHelpers.hpp>

#include <optional>
#include <stdexcept>

namespace {

int hex(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The header's grammar: 32 digits, or 8-4-4-4-12 with dashes, either optionally in braces.
std::optional<boost::uuids::uuid> reference(std::u16string t) {
    if (t.size() >= 2 && t.front() == u'{' && t.back() == u'}')
        t = t.substr(1, t.size() - 2);
    if (t.size() == 36) {
        for (std::size_t i : {8, 13, 18, 23}) {
            if (t[i] != u'-')
                return std::nullopt;
        }
        std::u16string digits;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (i != 8 && i != 13 && i != 18 && i != 23)
                digits += t[i];
        t = digits;
    }
    if (t.size() != 32)
        return std::nullopt;
    boost::uuids::uuid u{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = hex(t[2 * i]);
        const int low = hex(t[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        u.data[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return u;
}

std::optional<boost::uuids::uuid> parse(const std::u16string& text) {
    try {
        return vesk::qrv::uuidFromUString(text);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()) != "invalid uuid string")
            vesk::fuzz::finding(std::string("uuidFromUString threw \"") + e.what() + "\"");
        return std::nullopt;
    } catch (const std::exception& e) {
        vesk::fuzz::finding(std::string("uuidFromUString threw a ") + typeid(e).name() + ": " + e.what());
    }
}

} // namespace

// An input that starts with 'U' is read as little-endian UTF-16 units after that byte (so that
// surrogates and other non-ASCII units come in); any other input is one unit per byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    if (size > 0 && data[0] == 'U') {
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char16_t>(data[i]);
    }
    const std::optional<boost::uuids::uuid> got = parse(text);
    const std::optional<boost::uuids::uuid> expected = reference(text);
    if (got.has_value() != expected.has_value())
        vesk::fuzz::finding(got ? "a text outside the grammar was taken"
                                : "a text of the grammar was refused");
    if (got && *got != *expected)
        vesk::fuzz::finding("the text was read as another uuid");
    if (got) {
        const std::u16string canonical = vesk::qrv::uuidToUString(*got);
        if (canonical.size() != 36 || parse(canonical) != got)
            vesk::fuzz::finding("the uuid's own text does not read back to it");
    }
    return 0;
}
