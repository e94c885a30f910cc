/*
 * Checks conversion between UTF-8 and UTF-16 in both directions. Good texts must survive the round
 * trip exactly, including embedded NULs and characters beyond the BMP. Malformed input must not
 * fail but yield U+FFFD, and the tables fix how many replacements each kind of damage produces.
 */
#include "jw/i18n/convert.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using jw::i18n::to_string;
using jw::i18n::to_ustring;

// One table shape for all three suites: a round trip checks both directions, a bad input only the
// direction that reads it.
struct Conversion {
    const char* name;
    // For bad UTF-8 this is the input and utf16 the expected result. For bad UTF-16 the roles are
    // swapped.
    std::string utf8;
    std::u16string utf16;
};

std::string caseName(const ::testing::TestParamInfo<Conversion>& info) {
    return info.param.name;
}

// U+FFFD, the replacement character, encoded as UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

class ConvertRoundTrip : public ::testing::TestWithParam<Conversion> {};
class ConvertBadUtf8 : public ::testing::TestWithParam<Conversion> {};
class ConvertBadUtf16 : public ::testing::TestWithParam<Conversion> {};

TEST_P(ConvertRoundTrip, BothDirectionsAgree) {
    EXPECT_EQ(to_ustring(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(to_string(GetParam().utf16), GetParam().utf8);
}

TEST_P(ConvertBadUtf8, EachBadSequenceBecomesOneReplacement) {
    EXPECT_EQ(to_ustring(GetParam().utf8), GetParam().utf16);
}

TEST_P(ConvertBadUtf16, UnpairedSurrogateBecomesReplacement) {
    EXPECT_EQ(to_string(GetParam().utf16), GetParam().utf8);
}

// The embedded NUL case passes a length of 3, because construction from a bare literal would stop
// at the NUL and test only "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertRoundTrip,
    ::testing::Values(Conversion{"Empty", "", u""}, Conversion{"Ascii", "Storage 42", u"Storage 42"},
                      Conversion{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      Conversion{"TwoAndThreeBytes", "\xC3\xB6\xE2\x82\xAC", u"\u00F6\u20AC"},
                      Conversion{"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
                      Conversion{"Astral", "x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
                      Conversion{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
    caseName);

// A truncated, overlong or out-of-range sequence counts as one error however many bytes it has: E0
// 80 AF gives a single replacement. Stray continuation bytes count singly, so 80 BF gives two. The
// "b" is joined separately because "\x82b" would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertBadUtf8,
    ::testing::Values(Conversion{"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
                      Conversion{"TruncatedBeforeAscii", std::string("\xE2\x82") + "b", u"\uFFFDb"},
                      Conversion{"TruncatedFourBytes", "\xF0\x9F\x98", u"\uFFFD"},
                      Conversion{"OverlongTwoBytes", "\xC0\xAF", u"\uFFFD"},
                      Conversion{"OverlongThreeBytes", "\xE0\x80\xAFz", u"\uFFFDz"},
                      Conversion{"LoneContinuation", std::string("a\x80") + "b", u"a\uFFFDb"},
                      Conversion{"TwoLoneContinuations", "\x80\xBF", u"\uFFFD\uFFFD"},
                      Conversion{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      Conversion{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
                      Conversion{"ImpossibleByte", "\xFF", u"\uFFFD"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertBadUtf16,
    ::testing::Values(Conversion{"LeadAtEnd", "a" + replacement, std::u16string(u"a") + char16_t(0xD800)},
                      Conversion{"LeadBeforeAscii", replacement + "b",
                                 std::u16string{char16_t(0xD83D), u'b'}},
                      Conversion{"LoneTrail", replacement, std::u16string{char16_t(0xDC00)}},
                      Conversion{"ReversedPair", replacement + replacement,
                                 std::u16string{char16_t(0xDE00), char16_t(0xD83D)}},
                      Conversion{"LeadBeforeGoodPair", replacement + "\xF0\x9F\x98\x80",
                                 std::u16string{char16_t(0xD800)} + u"\U0001F600"}),
    caseName);

} // namespace
